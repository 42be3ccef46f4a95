#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sane/sane.h>

#include "imaging/formats/scan/QkScanDevice.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/DynamicLibrary.h"

std::string SaneLibraryName = "libsane.so.1";
std::chrono::milliseconds ScanCallLimit{60000};

namespace {

// libsane's entry points, bound by name so that the program starts without
// the library.
struct TSaneApi {
    decltype(&sane_init) Init = nullptr;
    decltype(&sane_exit) Exit = nullptr;
    decltype(&sane_get_devices) GetDevices = nullptr;
    decltype(&sane_open) Open = nullptr;
    decltype(&sane_close) Close = nullptr;
    decltype(&sane_get_option_descriptor) GetOptionDescriptor = nullptr;
    decltype(&sane_control_option) ControlOption = nullptr;
    decltype(&sane_get_parameters) GetParameters = nullptr;
    decltype(&sane_start) Start = nullptr;
    decltype(&sane_read) Read = nullptr;
    decltype(&sane_cancel) Cancel = nullptr;
    decltype(&sane_strstatus) StrStatus = nullptr;
};

template <typename T>
bool Bind(TLibraryHandle library, const char* name, T& entry)
{
    entry = reinterpret_cast<T>(GetLibrarySymbol(library, name));
    return entry != nullptr;
}

bool BindAll(TLibraryHandle library, TSaneApi& api)
{
    return Bind(library, "sane_init", api.Init) && Bind(library, "sane_exit", api.Exit) &&
        Bind(library, "sane_get_devices", api.GetDevices) && Bind(library, "sane_open", api.Open) &&
        Bind(library, "sane_close", api.Close) &&
        Bind(library, "sane_get_option_descriptor", api.GetOptionDescriptor) &&
        Bind(library, "sane_control_option", api.ControlOption) &&
        Bind(library, "sane_get_parameters", api.GetParameters) && Bind(library, "sane_start", api.Start) &&
        Bind(library, "sane_read", api.Read) && Bind(library, "sane_cancel", api.Cancel) &&
        Bind(library, "sane_strstatus", api.StrStatus);
}

// ---- The scanner process: libsane and its devices ----

// libsane loaded and started for the life of the object.
class TSaneLibrary {
public:
    TSaneLibrary()
    {
        library_ = LoadDynamicLibrary(SaneLibraryName);
        if (library_ == nullptr || !BindAll(library_, api))
            return;
        SANE_Int version = 0;
        started_ = api.Init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~TSaneLibrary()
    {
        if (started_)
            api.Exit();
        if (library_ != nullptr)
            FreeDynamicLibrary(library_);
    }
    TSaneLibrary(const TSaneLibrary&) = delete;
    TSaneLibrary& operator=(const TSaneLibrary&) = delete;

    bool Started() const { return started_; }

    TSaneApi api;

private:
    TLibraryHandle library_ = nullptr;
    bool started_ = false;
};

std::string Text(SANE_String_Const text) { return text != nullptr ? text : ""; }

bool ParseBool(const std::string& value, SANE_Word& word)
{
    if (value == "yes" || value == "true" || value == "1")
        word = SANE_TRUE;
    else if (value == "no" || value == "false" || value == "0")
        word = SANE_FALSE;
    else
        return false;
    return true;
}

bool ParseNumber(const std::string& value, SANE_Value_Type type, SANE_Word& word)
{
    if (value.empty())
        return false;
    char* end = nullptr;
    if (type == SANE_TYPE_INT) {
        const long number = std::strtol(value.c_str(), &end, 10);
        if (*end != '\0' || number < INT32_MIN || number > INT32_MAX)
            return false;
        word = static_cast<SANE_Word>(number);
        return true;
    }
    const double number = std::strtod(value.c_str(), &end);
    if (*end != '\0' || !std::isfinite(number) || std::fabs(number) >= 32767.0)
        return false;
    word = SANE_FIX(number);
    return true;
}

// An open device of the library, in the scanner process.
class TSaneDevice : public IQkScanDevice {
public:
    TSaneDevice(const TSaneApi& api, SANE_Handle handle) : api_(api), handle_(handle) {}
    ~TSaneDevice() override
    {
        api_.Cancel(handle_);
        api_.Close(handle_);
    }
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;

    std::string SetOption(const std::string& name, const std::string& value) override
    {
        const SANE_Int option = FindOption(name);
        if (option < 0)
            return "no such option";
        const SANE_Option_Descriptor* descriptor = api_.GetOptionDescriptor(handle_, option);
        if (!SANE_OPTION_IS_ACTIVE(descriptor->cap) || !SANE_OPTION_IS_SETTABLE(descriptor->cap))
            return "the option cannot be set now";
        std::vector<SANE_Word> words(size_t(std::max<SANE_Int>(descriptor->size, 4)) / sizeof(SANE_Word) + 1, 0);
        void* buffer = words.data();
        bool parsed = true;
        switch (descriptor->type) {
        case SANE_TYPE_BOOL: parsed = ParseBool(value, words[0]); break;
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED: parsed = ParseNumber(value, descriptor->type, words[0]); break;
        case SANE_TYPE_STRING:
            parsed = value.size() < size_t(descriptor->size);
            if (parsed)
                std::memcpy(buffer, value.c_str(), value.size() + 1);
            break;
        case SANE_TYPE_BUTTON: buffer = nullptr; break;
        default: parsed = false; break;
        }
        if (!parsed)
            return "invalid value \"" + value + "\"";
        SANE_Int info = 0;
        const SANE_Status status = api_.ControlOption(handle_, option, SANE_ACTION_SET_VALUE, buffer, &info);
        if (status != SANE_STATUS_GOOD)
            return Text(api_.StrStatus(status));
        // The device changed the value to one it can use: not what was asked.
        if ((info & SANE_INFO_INEXACT) != 0)
            return "value \"" + value + "\" not supported";
        return {};
    }

    TQkScanStatus Start() override { return static_cast<TQkScanStatus>(api_.Start(handle_)); }

    TQkScanStatus GetParameters(TQkScanFrameParams& params) override
    {
        SANE_Parameters sane{};
        const SANE_Status status = api_.GetParameters(handle_, &sane);
        params.Format = sane.format;
        params.LastFrame = sane.last_frame != SANE_FALSE;
        params.BytesPerLine = sane.bytes_per_line;
        params.PixelsPerLine = sane.pixels_per_line;
        params.Lines = sane.lines;
        params.Depth = sane.depth;
        return static_cast<TQkScanStatus>(status);
    }

    TQkScanStatus Read(uint8_t* buffer, int32_t maxLength, int32_t& length) override
    {
        SANE_Int got = 0;
        const SANE_Status status = api_.Read(handle_, buffer, maxLength, &got);
        length = got;
        return static_cast<TQkScanStatus>(status);
    }

    void Cancel() override { api_.Cancel(handle_); }

    int32_t Resolution(bool vertical) override
    {
        SANE_Int option = FindOption(vertical ? "y-resolution" : "x-resolution");
        if (option < 0)
            option = FindOption("resolution");
        if (option < 0)
            return 0;
        const SANE_Option_Descriptor* descriptor = api_.GetOptionDescriptor(handle_, option);
        if ((descriptor->type != SANE_TYPE_INT && descriptor->type != SANE_TYPE_FIXED) ||
            descriptor->size < SANE_Int(sizeof(SANE_Word)) || !SANE_OPTION_IS_ACTIVE(descriptor->cap))
            return 0;
        std::vector<SANE_Word> words(size_t(descriptor->size) / sizeof(SANE_Word), 0);
        if (api_.ControlOption(handle_, option, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
            return 0;
        if (descriptor->type == SANE_TYPE_INT)
            return words[0];
        return static_cast<int32_t>(std::lround(SANE_UNFIX(words[0])));
    }

    std::string StatusText(TQkScanStatus status) override
    {
        return Text(api_.StrStatus(static_cast<SANE_Status>(status)));
    }

    bool FeederSelected() override
    {
        const SANE_Int option = FindOption("source");
        if (option < 0)
            return false;
        const SANE_Option_Descriptor* descriptor = api_.GetOptionDescriptor(handle_, option);
        if (descriptor->type != SANE_TYPE_STRING || descriptor->size <= 0)
            return false;
        std::string value(size_t(descriptor->size), '\0');
        if (api_.ControlOption(handle_, option, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return false;
        value.resize(std::strlen(value.c_str()));
        for (const char* mark : {"ADF", "Feeder", "feeder"})
            if (value.find(mark) != std::string::npos)
                return true;
        return false;
    }

private:
    // -1 when the device has no option of that name.
    SANE_Int FindOption(const std::string& name)
    {
        const SANE_Option_Descriptor* first = api_.GetOptionDescriptor(handle_, 0);
        SANE_Word count = 0;
        if (first == nullptr ||
            api_.ControlOption(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
            return -1;
        for (SANE_Int option = 1; option < count; ++option) {
            const SANE_Option_Descriptor* descriptor = api_.GetOptionDescriptor(handle_, option);
            if (descriptor != nullptr && descriptor->name != nullptr && name == descriptor->name &&
                descriptor->type != SANE_TYPE_GROUP)
                return option;
        }
        return -1;
    }

    const TSaneApi& api_;
    SANE_Handle handle_;
};

// ---- Messages between the program and the scanner process ----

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

// Fields in order; both ends run the same program, so integers travel as
// they are held.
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

bool SendBytes(int channel, const uint8_t* bytes, size_t count)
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
bool SendMessage(int channel, const TScanMessage& message)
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
// How long a scanner process whose channel the program closed may take to
// end.
constexpr std::chrono::milliseconds ExitGrace{2000};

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
TReceipt ReceiveBytes(int channel, uint8_t* bytes, size_t count, TAnswerWait* wait)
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

TReceipt ReceiveMessage(int channel, TScanMessage& message, TAnswerWait* wait)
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

TReceipt ReceiveRead(int channel, TReadAnswer& answer, TAnswerWait* wait)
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

// The scanner process's side of the calls: the library, and the device it
// opened.
class TScanServer {
public:
    explicit TScanServer(const TSaneLibrary& library) : library_(library) {}

    void Answer(TScanMessage& request, TScanMessage& reply)
    {
        const auto call = TScanCall(request.TakeInt());
        if (call == TScanCall::Devices)
            return ListDevices(reply);
        if (call == TScanCall::Open)
            return OpenDevice(request.TakeText(), reply);
        if (!device_) {
            reply.Int(ssInvalid);
            // A read's answer has a form of its own.
            if (call == TScanCall::Read) {
                reply.Int(ssInvalid);
                reply.Int(0);
            }
            return;
        }
        // A block read ahead belongs to the frame the device was reading.
        if (call == TScanCall::Start || call == TScanCall::Cancel)
            block_ = TBlock();
        switch (call) {
        case TScanCall::SetOption: {
            const std::string name = request.TakeText();
            reply.Text(device_->SetOption(name, request.TakeText()));
            break;
        }
        case TScanCall::Start: reply.Int(device_->Start()); break;
        case TScanCall::GetParameters: {
            TQkScanFrameParams params;
            reply.Int(device_->GetParameters(params));
            for (const int32_t field : {params.Format, int32_t(params.LastFrame), params.BytesPerLine,
                                        params.PixelsPerLine, params.Lines, params.Depth})
                reply.Int(field);
            break;
        }
        case TScanCall::Read:
            ReadBlock(request.TakeInt(), reply);
            readLast_ = true;
            break;
        case TScanCall::Cancel: device_->Cancel(); break;
        case TScanCall::Resolution: reply.Int(device_->Resolution(request.TakeInt() != 0)); break;
        case TScanCall::StatusText: reply.Text(device_->StatusText(TQkScanStatus(request.TakeInt()))); break;
        case TScanCall::FeederSelected: reply.Int(device_->FeederSelected()); break;
        default: break;
        }
    }

    // After an answer is sent: the block after a read's block that left the
    // frame going is read while the program takes that one.
    void ReadAhead()
    {
        if (std::exchange(readLast_, false) && !block_.Ahead && block_.Got > 0 && block_.Ending == ssGood) {
            Gather(block_.Wanted);
            block_.Ahead = true;
        }
    }

private:
    // A block of the device's data, read for an answer or ahead of its call.
    struct TBlock {
        int32_t Wanted = 0;
        int32_t Got = 0;
        TQkScanStatus Ending = ssGood;
        // Read ahead, not answered yet.
        bool Ahead = false;
    };

    // The answer: the status (good when data came), the status that ended
    // the block, the data's length and the data.
    void ReadBlock(int32_t most, TScanMessage& reply)
    {
        const int32_t wanted = std::clamp<int32_t>(most, 0, ReadBlockLimit);
        if (!block_.Ahead || block_.Wanted != wanted)
            Gather(wanted);
        block_.Ahead = false;
        reply.Int(block_.Got > 0 ? ssGood : block_.Ending);
        reply.Int(block_.Ending);
        reply.Int(block_.Got);
        reply.Tail = {data_.data(), size_t(block_.Got)};
    }

    // Reads until the block is full, the device stops with a status, or a
    // moment has passed with data in hand: a device that answers in small
    // pieces costs the program one call, not one a piece, and progress and
    // cancels still come often.
    void Gather(int32_t wanted)
    {
        data_.resize(size_t(wanted));
        block_.Wanted = wanted;
        block_.Got = 0;
        block_.Ending = ssGood;
        const auto start = std::chrono::steady_clock::now();
        while (block_.Got < wanted && block_.Ending == ssGood) {
            int32_t length = 0;
            block_.Ending = device_->Read(data_.data() + block_.Got, wanted - block_.Got, length);
            block_.Got += std::clamp(length, 0, wanted - block_.Got);
            if (block_.Got > 0 && std::chrono::steady_clock::now() - start >= ReadBlockTime)
                break;
        }
    }

    void ListDevices(TScanMessage& reply)
    {
        const SANE_Device** list = nullptr;
        std::vector<TQkScanDeviceInfo> devices;
        if (library_.api.GetDevices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list != nullptr)
            for (; *list != nullptr; ++list)
                devices.push_back(
                    {Text((*list)->name), Text((*list)->vendor), Text((*list)->model), Text((*list)->type)});
        reply.Int(int32_t(devices.size()));
        for (const TQkScanDeviceInfo& device : devices)
            for (const std::string* field : {&device.Name, &device.Vendor, &device.Model, &device.Type})
                reply.Text(*field);
    }

    // The answer: the status, and why the device did not open.
    void OpenDevice(const std::string& name, TScanMessage& reply)
    {
        SANE_Handle handle = nullptr;
        const SANE_Status status = library_.api.Open(name.c_str(), &handle);
        reply.Int(status);
        if (status != SANE_STATUS_GOOD) {
            reply.Text(Text(library_.api.StrStatus(status)));
            return;
        }
        device_ = std::make_unique<TSaneDevice>(library_.api, handle);
        block_ = TBlock();
    }

    const TSaneLibrary& library_;
    std::unique_ptr<TSaneDevice> device_;
    TBlock block_;
    // The block's data, kept from read to read.
    std::vector<uint8_t> data_;
    // The last answer carried a block.
    bool readLast_ = false;
};

// Answers calls until the program closes the channel; the device closes
// and the library ends on the way out. The first message says whether the
// library started.
void ServeScanner(int channel)
{
    TSaneLibrary library;
    TScanMessage started;
    started.Int(library.Started());
    if (!SendMessage(channel, started) || !library.Started())
        return;
    TScanServer server(library);
    for (TScanMessage request; ReceiveMessage(channel, request, nullptr) == TReceipt::Received;
         request = TScanMessage()) {
        TScanMessage reply;
        server.Answer(request, reply);
        if (!SendMessage(channel, reply))
            return;
        server.ReadAhead();
    }
}

// The scanner process outlives no program: once the program's end of the
// channel closes, a backend call that hangs has the call limit to return
// before the process ends. Not the parent-death signal: that follows the
// thread that started the process, a worker that may end first.
void WatchProgram(int channel)
{
    const std::chrono::milliseconds grace = ScanCallLimit;
    try {
        std::thread([channel, grace] {
            pollfd hangup{channel, POLLRDHUP, 0};
            while (poll(&hangup, 1, -1) < 0 && errno == EINTR) {}
            std::this_thread::sleep_for(grace);
            _exit(0);
        }).detach();
    } catch (const std::system_error&) {
        // Unwatched, the process still ends with the channel when idle.
    }
}

// Backends hand a scan's data from a thread of their own through a pipe,
// which a cancel closes under it: the write that follows must end that
// scan, not the process. Ignoring the signal would not last: libsane sets
// the default action back whenever one of its threads ends, whatever it was
// before, while another of them may be writing. Blocked in the thread that
// starts them all, it is blocked in every thread they start, and such a
// write fails with EPIPE instead.
void BlockBrokenPipeSignal()
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

// The process keeps its channel and the standard streams alone. Scanner
// processes start side by side, each from the thread of its own scan:
// another's channel, taken along by the fork, would keep that scan's
// process from seeing the program close its channel, and the program from
// seeing that process end, until this one ends.
void CloseInheritedDescriptors(int channel)
{
    constexpr int firstInherited = 3;
    if (channel > firstInherited)
        close_range(firstInherited, unsigned(channel - 1), 0);
    close_range(unsigned(std::max(channel + 1, firstInherited)), ~0U, 0);
}

// The scanner process's life, from the fork to its end.
[[noreturn]] void RunScanner(int channel)
{
    CloseInheritedDescriptors(channel);
    TakeChildCrashActions();
    BlockBrokenPipeSignal();
    // The program's free memory is shared with this process until either
    // writes to it: given up here, the program's next image takes it back
    // without copying it page by page.
    malloc_trim(0);
    WatchProgram(channel);
    ServeScanner(channel);
    _exit(0);
}

// ---- The program's side ----

// Waits at most `limit` for the process to end, kills it past that, and
// reaps it: its wait status. The process's exit descriptor wakes the wait
// the moment it ends (glibc's wrapper lacks C linkage in its header).
int WaitForChild(pid_t child, std::chrono::milliseconds limit)
{
    if (const int exitDescriptor = int(syscall(SYS_pidfd_open, child, 0)); exitDescriptor >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        pollfd ended{exitDescriptor, POLLIN, 0};
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const int ready = left.count() > 0 ? poll(&ended, 1, int(std::min<int64_t>(left.count(), INT_MAX))) : 0;
            if (ready >= 0 || errno != EINTR)
                break;
        }
        close(exitDescriptor);
    }
    int status = 0;
    if (const pid_t reaped = waitpid(child, &status, WNOHANG); reaped == child || reaped < 0)
        return status;
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

void KillChild(pid_t child)
{
    kill(child, SIGKILL);
    WaitForChild(child, ScanCallLimit);
}

// How a process that ended by itself ended.
TChildResult Outcome(int status)
{
    if (WIFSIGNALED(status))
        return {TChildOutcome::Crashed, WTERMSIG(status)};
    return {TChildOutcome::Failed, WEXITSTATUS(status)};
}

// Takes a call's answer from the channel, within the wait.
using TAnswerReceiver = std::function<TReceipt(int, TAnswerWait&)>;
// Takes the fields of an answer that came whole.
using TAnswerFields = std::function<void(TScanMessage&)>;

// libsane, and the device it opens, in a process of their own: a backend
// that crashes or hangs ends one scan and not the program, and two devices
// never share a backend's state. Its owner makes one call at a time. A call
// waits at most ScanCallLimit for its answer, and once its scan is
// cancelled only a moment more: a process that fails a call, by crashing,
// by not answering in time or by answering out of form, is ended, and every
// later call fails at once with the reason.
class TScannerProcess {
public:
    // Returns once the library has started in the new process, or has not;
    // Running() tells which.
    explicit TScannerProcess(const TQkScanCancel& cancelled = {})
    {
        Start();
        if (!Running())
            return;
        TAnswerWait wait(ScanCallLimit, &cancelled);
        TScanMessage started;
        const TReceipt receipt = ReceiveMessage(channel_, started, &wait);
        if (receipt != TReceipt::Received) {
            Fail(receipt);
        } else if (started.TakeInt() == 0) {
            Exit();
            failure_ = "the scanner library did not start";
        }
    }
    // The closed channel ends the process, which closes its device and ends
    // the library first, in a moment.
    ~TScannerProcess() { Exit(); }
    TScannerProcess(const TScannerProcess&) = delete;
    TScannerProcess& operator=(const TScannerProcess&) = delete;

    bool Running() const { return child_ > 0; }
    // Why the process is not running.
    const std::string& Failure() const { return failure_; }

    // Sends the request and takes the answer; false when the call failed.
    bool Call(const TScanMessage& request, const TAnswerReceiver& receive, const TQkScanCancel& cancelled)
    {
        if (!Running())
            return false;
        TAnswerWait wait(ScanCallLimit, &cancelled);
        const TReceipt receipt = SendMessage(channel_, request) ? receive(channel_, wait) : TReceipt::Closed;
        if (receipt == TReceipt::Received)
            return true;
        Fail(receipt);
        return false;
    }
    // The same for an answer of fields: one short of a field fails the call.
    bool Call(const TScanMessage& request, const TAnswerFields& take, const TQkScanCancel& cancelled = {})
    {
        const auto receive = [&take](int channel, TAnswerWait& wait) {
            TScanMessage reply;
            const TReceipt receipt = ReceiveMessage(channel, reply, &wait);
            if (receipt != TReceipt::Received)
                return receipt;
            take(reply);
            return reply.Short() ? TReceipt::Malformed : TReceipt::Received;
        };
        return Call(request, receive, cancelled);
    }

    // Whether the process runs still: one that ended by itself since its
    // last call (killed from outside) has its failure say how.
    bool StillRunning()
    {
        int status = 0;
        if (Running() && waitpid(child_, &status, WNOHANG) == child_) {
            TakeChild();
            failure_ = "the scanner " + Outcome(status).Describe();
        }
        return Running();
    }

    // Ends the process at once, without the grace of a closed channel.
    void Kill()
    {
        if (const pid_t child = TakeChild(); child > 0)
            KillChild(child);
    }

private:
    void Start()
    {
        int channels[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channels) != 0) {
            failure_ = "the scanner " + TChildResult{TChildOutcome::NotStarted, errno}.Describe();
            return;
        }
        // Room for a read's block and more, so that the scanner process
        // reads ahead while the program takes the block; what the system
        // allows.
        const int room = 4 * ScanReadBlock;
        setsockopt(channels[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        const pid_t child = fork();
        if (child == 0)
            RunScanner(channels[1]);
        const int forkError = errno;
        close(channels[1]);
        if (child < 0) {
            close(channels[0]);
            failure_ = "the scanner " + TChildResult{TChildOutcome::NotStarted, forkError}.Describe();
            return;
        }
        channel_ = channels[0];
        child_ = child;
    }
    // Closes the channel and hands the process over to be ended.
    pid_t TakeChild()
    {
        if (channel_ >= 0)
            close(channel_);
        channel_ = -1;
        return std::exchange(child_, -1);
    }
    // A process that closed the channel ended by itself; one that did not
    // answer in time, or answered out of form, is killed.
    void Fail(TReceipt receipt)
    {
        const pid_t child = TakeChild();
        if (receipt == TReceipt::Closed) {
            failure_ = "the scanner " + Outcome(WaitForChild(child, ScanCallLimit)).Describe();
            return;
        }
        KillChild(child);
        if (receipt == TReceipt::Malformed) {
            failure_ = "the scanner sent a malformed answer";
            return;
        }
        const auto outcome = receipt == TReceipt::Cancelled ? TChildOutcome::Cancelled : TChildOutcome::TimedOut;
        failure_ = "the scanner " + TChildResult{outcome, 0, ScanCallLimit}.Describe();
    }
    // Not always in a moment: a backend thread that a cancel stopped can
    // leave the library's unloading waiting for a lock nobody will free,
    // and the process is then ended without it.
    void Exit()
    {
        if (const pid_t child = TakeChild(); child > 0)
            WaitForChild(child, ExitGrace);
    }

    int channel_ = -1;
    pid_t child_ = -1;
    std::string failure_;
};

// The scanner process that lists devices: one for the whole program, shared
// by every manager, until the last of them is gone or the library shuts
// down. Managers made before the shut-down list no devices and open none
// afterwards; devices open keep scanning, each in its own process, until
// they close. A listing process that failed, or was killed, gives way to a
// new one at the next listing, and so does one that a device took.
class TSaneListing {
public:
    // Nullptr when no scanner process starts: the library is missing or
    // does not start.
    static std::shared_ptr<TSaneListing> Acquire()
    {
        std::lock_guard<std::mutex> guard(CreationLock());
        std::weak_ptr<TSaneListing>& current = Current();
        if (auto listing = current.lock(); listing && !listing->ShutDown())
            return listing;
        auto process = std::make_unique<TScannerProcess>();
        if (!process->Running())
            return nullptr;
        auto listing = std::shared_ptr<TSaneListing>(new TSaneListing(std::move(process)));
        current = listing;
        return listing;
    }
    static void Shutdown()
    {
        std::lock_guard<std::mutex> guard(CreationLock());
        if (auto listing = Current().lock()) {
            const std::lock_guard<std::mutex> turn(listing->lock_);
            listing->shutDown_ = true;
            listing->process_.reset();
        }
    }

    bool ShutDown() const { return shutDown_; }

    std::vector<TQkScanDeviceInfo> Devices()
    {
        const std::lock_guard<std::mutex> turn(lock_);
        if (shutDown_)
            return {};
        if (!process_ || !process_->StillRunning())
            process_ = std::make_unique<TScannerProcess>();
        TScanMessage request;
        request.Int(int32_t(TScanCall::Devices));
        std::vector<TQkScanDeviceInfo> devices;
        const auto take = [&devices](TScanMessage& reply) {
            for (int32_t count = reply.TakeInt(); count > 0 && !reply.Short(); --count) {
                TQkScanDeviceInfo device;
                for (std::string* field : {&device.Name, &device.Vendor, &device.Model, &device.Type})
                    *field = reply.TakeText();
                devices.push_back(std::move(device));
            }
        };
        if (!process_->Call(request, take))
            devices.clear();
        return devices;
    }

    // The listing's process, for a device to open in, when it runs and no
    // listing is under way: a scan after a listing starts no process of its
    // own, as one of scanimage does not.
    std::unique_ptr<TScannerProcess> TakeProcess()
    {
        const std::unique_lock<std::mutex> turn(lock_, std::try_to_lock);
        if (!turn.owns_lock() || shutDown_ || !process_ || !process_->StillRunning())
            return nullptr;
        return std::move(process_);
    }

private:
    explicit TSaneListing(std::unique_ptr<TScannerProcess> process) : process_(std::move(process)) {}

    static std::mutex& CreationLock()
    {
        static std::mutex creation;
        return creation;
    }
    static std::weak_ptr<TSaneListing>& Current()
    {
        static std::weak_ptr<TSaneListing> current;
        return current;
    }

    // One listing at a time, and the shut-down after it.
    std::mutex lock_;
    std::unique_ptr<TScannerProcess> process_;
    std::atomic<bool> shutDown_{false};
};

// A device open in a scanner process of its own, which ends with it. Like
// any device, it takes one call at a time.
class TSaneDeviceProxy : public IQkScanDevice {
public:
    TSaneDeviceProxy(std::unique_ptr<TScannerProcess> process, TQkScanCancel cancelled)
        : process_(std::move(process)), cancelled_(std::move(cancelled))
    {}
    // A frame stopped midway ends the process at once: the backend stopped
    // the thread that fed it wherever it was, which can leave the library's
    // unloading waiting for good.
    ~TSaneDeviceProxy() override
    {
        if (framing_ || frameCut_)
            process_->Kill();
    }
    TSaneDeviceProxy(const TSaneDeviceProxy&) = delete;
    TSaneDeviceProxy& operator=(const TSaneDeviceProxy&) = delete;

    std::string SetOption(const std::string& name, const std::string& value) override
    {
        TScanMessage request = Request(TScanCall::SetOption);
        request.Text(name);
        request.Text(value);
        std::string refused;
        return Ask(request, [&refused](TScanMessage& reply) { refused = reply.TakeText(); }) ? refused
                                                                                             : process_->Failure();
    }

    TQkScanStatus Start() override
    {
        pending_ = ssGood;
        const TQkScanStatus status = StatusOf(Request(TScanCall::Start));
        framing_ = status == ssGood;
        return status;
    }

    TQkScanStatus GetParameters(TQkScanFrameParams& params) override
    {
        TQkScanStatus status = ssIOError;
        TQkScanFrameParams announced;
        const auto take = [&](TScanMessage& reply) {
            status = TQkScanStatus(reply.TakeInt());
            announced.Format = reply.TakeInt();
            announced.LastFrame = reply.TakeInt() != 0;
            announced.BytesPerLine = reply.TakeInt();
            announced.PixelsPerLine = reply.TakeInt();
            announced.Lines = reply.TakeInt();
            announced.Depth = reply.TakeInt();
        };
        if (!Ask(Request(TScanCall::GetParameters), take))
            return ssIOError;
        params = announced;
        return status;
    }

    // A block of data, ended by a status the next read gives.
    TQkScanStatus Read(uint8_t* buffer, int32_t maxLength, int32_t& length) override
    {
        length = 0;
        if (pending_ != ssGood)
            return std::exchange(pending_, ssGood);
        TScanMessage request = Request(TScanCall::Read);
        request.Int(maxLength);
        TReadAnswer answer{buffer, maxLength};
        const auto receive = [&answer](int channel, TAnswerWait& wait) { return ReceiveRead(channel, answer, &wait); };
        if (!process_->Call(request, receive, cancelled_))
            return ssIOError;
        length = answer.Length;
        if (answer.Status == ssGood)
            pending_ = TQkScanStatus(answer.Ending);
        framing_ = answer.Status == ssGood && answer.Ending == ssGood;
        return TQkScanStatus(answer.Status);
    }

    void Cancel() override
    {
        frameCut_ = frameCut_ || framing_;
        framing_ = false;
        pending_ = ssGood;
        Ask(Request(TScanCall::Cancel), [](TScanMessage&) {});
    }

    int32_t Resolution(bool vertical) override
    {
        TScanMessage request = Request(TScanCall::Resolution);
        request.Int(vertical);
        int32_t resolution = 0;
        return Ask(request, [&resolution](TScanMessage& reply) { resolution = reply.TakeInt(); }) ? resolution : 0;
    }

    // Once the scanner process has failed, every status reads as why.
    std::string StatusText(TQkScanStatus status) override
    {
        TScanMessage request = Request(TScanCall::StatusText);
        request.Int(status);
        std::string text;
        return Ask(request, [&text](TScanMessage& reply) { text = reply.TakeText(); }) ? text : process_->Failure();
    }

    bool FeederSelected() override
    {
        bool selected = false;
        return Ask(Request(TScanCall::FeederSelected),
                   [&selected](TScanMessage& reply) { selected = reply.TakeInt() != 0; }) &&
            selected;
    }

private:
    static TScanMessage Request(TScanCall call)
    {
        TScanMessage request;
        request.Int(int32_t(call));
        return request;
    }

    bool Ask(const TScanMessage& request, const TAnswerFields& take)
    {
        return process_->Call(request, take, cancelled_);
    }

    TQkScanStatus StatusOf(const TScanMessage& request)
    {
        int32_t status = ssIOError;
        return Ask(request, [&status](TScanMessage& reply) { status = reply.TakeInt(); }) ? TQkScanStatus(status)
                                                                                          : ssIOError;
    }

    std::unique_ptr<TScannerProcess> process_;
    TQkScanCancel cancelled_;
    // The status that ended the last block, for the next read.
    TQkScanStatus pending_ = ssGood;
    // A frame is under way, as far as the scanner has said.
    bool framing_ = false;
    // A frame was cancelled before its end.
    bool frameCut_ = false;
};

class TSaneDeviceManager : public IQkScanDeviceManager {
public:
    explicit TSaneDeviceManager(std::shared_ptr<TSaneListing> listing) : listing_(std::move(listing)) {}

    std::vector<TQkScanDeviceInfo> Devices() override { return listing_->Devices(); }

    // In a scanner process of its own, which the device takes along.
    std::unique_ptr<IQkScanDevice> Open(const std::string& name, std::string& error,
                                        const TQkScanCancel& cancelled) override
    {
        if (listing_->ShutDown()) {
            error = "the scanner service has ended";
            return nullptr;
        }
        std::unique_ptr<TScannerProcess> process = listing_->TakeProcess();
        if (!process)
            process = std::make_unique<TScannerProcess>(cancelled);
        TScanMessage request;
        request.Int(int32_t(TScanCall::Open));
        request.Text(name);
        bool opened = false;
        const auto take = [&](TScanMessage& reply) {
            opened = reply.TakeInt() == ssGood;
            if (!opened)
                error = reply.TakeText();
        };
        if (!process->Call(request, take, cancelled))
            error = process->Failure();
        if (!process->Running() || !opened)
            return nullptr;
        return std::make_unique<TSaneDeviceProxy>(std::move(process), cancelled);
    }

private:
    std::shared_ptr<TSaneListing> listing_;
};

} // namespace

std::unique_ptr<IQkScanDeviceManager> CreateSaneDeviceManager()
{
    std::shared_ptr<TSaneListing> listing = TSaneListing::Acquire();
    if (!listing)
        return nullptr;
    return std::make_unique<TSaneDeviceManager>(std::move(listing));
}

void ShutdownSaneService() { TSaneListing::Shutdown(); }
