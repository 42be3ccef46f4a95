#pragma once
// The channel between the program and a scanner process: calls and their
// answers as messages of fields, each preceded by its size, and the waits
// for an answer, which a cancelled scan cuts short.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

#include "imaging/formats/scan/QkScanDevice.h"

namespace scan_channel {

// Where a scanner process finds its end of the channel.
constexpr int ScannerChannel = 3;

enum class TScanCall : int32_t {
    Devices,
    Open,
    SetOption,
    Start,
    GetParameters,
    Read,
    Cancel,
    Resolution,
    StatusText,
    FeederSelected,
};

// Fields in order; both ends are built from this header for the same
// machine, so integers travel as they are held.
class TScanMessage {
public:
    void Int(int32_t value) { Put(&value, sizeof value); }
    void Text(const std::string& text)
    {
        Int(int32_t(text.size()));
        Put(text.data(), text.size());
    }
    // A field past the message's end reads as zero or empty, and makes the
    // message short.
    int32_t TakeInt()
    {
        int32_t value = 0;
        Take(&value, sizeof value);
        return value;
    }
    std::string TakeText()
    {
        const auto size = size_t(uint32_t(TakeInt()));
        std::string text(std::min(size, Left()), '\0');
        Take(text.data(), text.size());
        short_ = short_ || text.size() < size;
        return text;
    }
    // Whether a field was taken that the message did not hold whole.
    bool Short() const { return short_; }

    std::vector<uint8_t> Data;
    // Sent after Data as part of the message, from where it lies: a read's
    // data.
    std::span<const uint8_t> Tail;

private:
    size_t Left() const { return Data.size() - at_; }
    void Put(const void* bytes, size_t count)
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        Data.insert(Data.end(), first, first + count);
    }
    // An empty message holds no bytes to copy from: its Data is null.
    void Take(void* bytes, size_t count)
    {
        const size_t taken = std::min(count, Left());
        if (taken > 0)
            std::memcpy(bytes, Data.data() + at_, taken);
        std::memset(static_cast<uint8_t*>(bytes) + taken, 0, count - taken);
        short_ = short_ || taken < count;
        at_ += taken;
    }

    size_t at_ = 0;
    bool short_ = false;
};

inline bool SendBytes(int channel, const uint8_t* bytes, size_t count)
{
    for (size_t sent = 0; sent < count;) {
        const ssize_t done = send(channel, bytes + sent, count - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        sent += size_t(done);
    }
    return true;
}

// The size, then the fields and the tail, each sent from where it lies: a
// page passes through here, and a buffer of its own for every message cost
// more than the scan.
inline bool SendMessage(int channel, const TScanMessage& message)
{
    const auto size = uint32_t(message.Data.size() + message.Tail.size());
    uint8_t header[sizeof size];
    std::memcpy(header, &size, sizeof size);
    return SendBytes(channel, header, sizeof header) && SendBytes(channel, message.Data.data(), message.Data.size()) &&
        SendBytes(channel, message.Tail.data(), message.Tail.size());
}

// Malformed: an answer out of form, too large, or short of a field.
enum class TReceipt { Received, Closed, TimedOut, Cancelled, Malformed };

// How long a cancelled scan still waits for the scanner, and how often a
// wait looks whether the scan is cancelled.
constexpr std::chrono::milliseconds CancelGrace{250};
constexpr std::chrono::milliseconds CancelLook{20};

// How long the program waits for an answer: at most the call limit, and
// once the scan is cancelled a short grace more, in which a scanner that
// works still answers and after which one that hangs is given up. An answer
// that has begun is taken whole, within the call limit, cancel or not: the
// channel then stays in step for the calls after it.
class TAnswerWait {
public:
    // `cancelled` may be empty or nullptr: nothing cancels.
    TAnswerWait(std::chrono::milliseconds limit, const TQkScanCancel* cancelled)
        : limit_(std::chrono::steady_clock::now() + limit), deadline_(limit_),
          cancelled_(cancelled != nullptr && *cancelled ? cancelled : nullptr)
    {}

    // The next answer is awaited: a cancel seen cuts the wait short again.
    void AwaitAnswer()
    {
        answering_ = false;
        if (cancelSeen_)
            deadline_ = std::min(limit_, graceEnd_);
    }
    // The answer's first bytes came.
    void Answering()
    {
        answering_ = true;
        deadline_ = limit_;
    }
    // Milliseconds the next poll may wait; 0 once the wait is over.
    int NextPoll()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!cancelSeen_ && cancelled_ != nullptr && (*cancelled_)()) {
            cancelSeen_ = true;
            graceEnd_ = now + CancelGrace;
            if (!answering_)
                deadline_ = std::min(deadline_, graceEnd_);
        }
        const int64_t left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
        if (left <= 0)
            return 0;
        return int(std::min<int64_t>(left, cancelled_ != nullptr ? CancelLook.count() : INT_MAX));
    }
    TReceipt Outcome() const { return cancelSeen_ && !answering_ ? TReceipt::Cancelled : TReceipt::TimedOut; }

private:
    std::chrono::steady_clock::time_point limit_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point graceEnd_;
    const TQkScanCancel* cancelled_;
    bool cancelSeen_ = false;
    bool answering_ = false;
};

// No message comes near this: the longest is a read's data.
constexpr uint32_t MessageLimit = uint32_t(1) << 24;
constexpr int32_t ReadBlockLimit = int32_t(MessageLimit / 2);
constexpr std::chrono::milliseconds ReadBlockTime{50};

// Waits as `wait` allows; without one, without end.
inline TReceipt ReceiveBytes(int channel, uint8_t* bytes, size_t count, TAnswerWait* wait)
{
    for (size_t received = 0; received < count;) {
        int timeout = -1;
        if (wait != nullptr) {
            timeout = wait->NextPoll();
            if (timeout == 0)
                return wait->Outcome();
        }
        pollfd readable{channel, POLLIN, 0};
        const int ready = poll(&readable, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return TReceipt::Closed;
        if (ready == 0)
            continue;
        const ssize_t got = recv(channel, bytes + received, count - received, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return TReceipt::Closed;
        if (wait != nullptr)
            wait->Answering();
        received += size_t(got);
    }
    return TReceipt::Received;
}

inline TReceipt ReceiveMessage(int channel, TScanMessage& message, TAnswerWait* wait)
{
    if (wait != nullptr)
        wait->AwaitAnswer();
    uint8_t header[sizeof(uint32_t)];
    const TReceipt receipt = ReceiveBytes(channel, header, sizeof header, wait);
    if (receipt != TReceipt::Received)
        return receipt;
    uint32_t size = 0;
    std::memcpy(&size, header, sizeof size);
    if (size > MessageLimit)
        return TReceipt::Malformed;
    message.Data.resize(size);
    return ReceiveBytes(channel, message.Data.data(), size, wait);
}

// A read's answer (see TScanServer::ReadBlock), its data straight into the
// caller's buffer.
struct TReadAnswer {
    uint8_t* Buffer = nullptr;
    int32_t Most = 0;
    int32_t Status = ssIOError;
    int32_t Ending = ssGood;
    int32_t Length = 0;
};

inline TReceipt ReceiveRead(int channel, TReadAnswer& answer, TAnswerWait* wait)
{
    if (wait != nullptr)
        wait->AwaitAnswer();
    int32_t header[4] = {};
    TReceipt receipt = ReceiveBytes(channel, reinterpret_cast<uint8_t*>(header), sizeof header, wait);
    if (receipt != TReceipt::Received)
        return receipt;
    const auto size = uint32_t(header[0]);
    answer.Status = header[1];
    answer.Ending = header[2];
    answer.Length = header[3];
    if (answer.Length < 0 || answer.Length > answer.Most || size != 3 * sizeof(int32_t) + uint32_t(answer.Length))
        return TReceipt::Malformed;
    return ReceiveBytes(channel, answer.Buffer, size_t(answer.Length), wait);
}

} // namespace scan_channel
