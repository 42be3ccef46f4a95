#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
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
    Close,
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
    // A short message reads as zeros and empty texts.
    int32_t TakeInt()
    {
        int32_t value = 0;
        Take(&value, sizeof value);
        return value;
    }
    std::string TakeText()
    {
        std::string text(std::clamp<size_t>(size_t(TakeInt()), 0, Left()), '\0');
        Take(text.data(), text.size());
        return text;
    }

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
    void Take(void* bytes, size_t count)
    {
        const size_t taken = std::min(count, Left());
        std::memcpy(bytes, Data.data() + at_, taken);
        std::memset(static_cast<uint8_t*>(bytes) + taken, 0, count - taken);
        at_ += taken;
    }

    size_t at_ = 0;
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

enum class TReceipt { Received, Closed, TimedOut, Cancelled };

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

// A size past MessageLimit counts as a broken channel.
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
        return TReceipt::Closed;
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
        return TReceipt::Closed;
    return ReceiveBytes(channel, answer.Buffer, size_t(answer.Length), wait);
}

// The scanner process's side of one call.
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
        const int32_t id = request.TakeInt();
        const auto found = devices_.find(id);
        if (found == devices_.end()) {
            reply.Int(ssInvalid);
            // A read's answer has a form of its own.
            if (call == TScanCall::Read) {
                reply.Int(ssInvalid);
                reply.Int(0);
            }
            return;
        }
        TOpenDevice& open = found->second;
        IQkScanDevice& device = *open.Device;
        // A block read ahead belongs to the frame the device was reading.
        if (call == TScanCall::Start || call == TScanCall::Cancel)
            open.Block = TBlock();
        switch (call) {
        case TScanCall::Close: devices_.erase(found); break;
        case TScanCall::SetOption: {
            const std::string name = request.TakeText();
            reply.Text(device.SetOption(name, request.TakeText()));
            break;
        }
        case TScanCall::Start: reply.Int(device.Start()); break;
        case TScanCall::GetParameters: {
            TQkScanFrameParams params;
            reply.Int(device.GetParameters(params));
            for (const int32_t field : {params.Format, int32_t(params.LastFrame), params.BytesPerLine,
                                        params.PixelsPerLine, params.Lines, params.Depth})
                reply.Int(field);
            break;
        }
        case TScanCall::Read:
            ReadBlock(open, request.TakeInt(), reply);
            lastRead_ = id;
            break;
        case TScanCall::Cancel: device.Cancel(); break;
        case TScanCall::Resolution: reply.Int(device.Resolution(request.TakeInt() != 0)); break;
        case TScanCall::StatusText: reply.Text(device.StatusText(TQkScanStatus(request.TakeInt()))); break;
        case TScanCall::FeederSelected: reply.Int(device.FeederSelected()); break;
        default: break;
        }
    }

    // After an answer is sent: the block after a read's block that left the
    // frame going is read while the program takes that one. Each device
    // keeps its own, so that scans of several devices at once take turns.
    void ReadAhead()
    {
        const auto found = devices_.find(std::exchange(lastRead_, 0));
        if (found == devices_.end())
            return;
        TOpenDevice& open = found->second;
        if (!open.Block.Ahead && open.Block.Got > 0 && open.Block.Ending == ssGood) {
            Gather(open, open.Block.Wanted);
            open.Block.Ahead = true;
        }
    }

private:
    // A block of a device's data, read for an answer or ahead of its call.
    struct TBlock {
        int32_t Wanted = 0;
        int32_t Got = 0;
        TQkScanStatus Ending = ssGood;
        // Read ahead, not answered yet.
        bool Ahead = false;
    };

    struct TOpenDevice {
        std::unique_ptr<TSaneDevice> Device;
        TBlock Block;
        // The block's data, kept from read to read.
        std::vector<uint8_t> Data;
    };

    // The answer: the status (good when data came), the status that ended
    // the block, the data's length and the data.
    void ReadBlock(TOpenDevice& open, int32_t most, TScanMessage& reply)
    {
        const int32_t wanted = std::clamp<int32_t>(most, 0, ReadBlockLimit);
        if (!open.Block.Ahead || open.Block.Wanted != wanted)
            Gather(open, wanted);
        open.Block.Ahead = false;
        reply.Int(open.Block.Got > 0 ? ssGood : open.Block.Ending);
        reply.Int(open.Block.Ending);
        reply.Int(open.Block.Got);
        reply.Tail = {open.Data.data(), size_t(open.Block.Got)};
    }

    // Reads until the block is full, the device stops with a status, or a
    // moment has passed with data in hand: a device that answers in small
    // pieces costs the program one call, not one a piece, and progress and
    // cancels still come often.
    static void Gather(TOpenDevice& open, int32_t wanted)
    {
        TBlock& block = open.Block;
        open.Data.resize(size_t(wanted));
        block.Wanted = wanted;
        block.Got = 0;
        block.Ending = ssGood;
        const auto start = std::chrono::steady_clock::now();
        while (block.Got < wanted && block.Ending == ssGood) {
            int32_t length = 0;
            block.Ending = open.Device->Read(open.Data.data() + block.Got, wanted - block.Got, length);
            block.Got += std::clamp(length, 0, wanted - block.Got);
            if (block.Got > 0 && std::chrono::steady_clock::now() - start >= ReadBlockTime)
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

    void OpenDevice(const std::string& name, TScanMessage& reply)
    {
        SANE_Handle handle = nullptr;
        const SANE_Status status = library_.api.Open(name.c_str(), &handle);
        if (status != SANE_STATUS_GOOD) {
            reply.Int(0);
            reply.Text(Text(library_.api.StrStatus(status)));
            return;
        }
        devices_[nextId_].Device = std::make_unique<TSaneDevice>(library_.api, handle);
        reply.Int(nextId_++);
    }

    const TSaneLibrary& library_;
    std::map<int32_t, TOpenDevice> devices_;
    int32_t nextId_ = 1;
    // The device whose block the last answer carried; 0 for none.
    int32_t lastRead_ = 0;
};

// Answers calls until the program closes the channel; the devices close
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
// scan, not the process and every other device's scan with it. Ignoring the
// signal would not last: libsane sets the default action back whenever one
// of its threads ends, whatever it was before, while another device's thread
// may be writing. Blocked in the thread that starts them all, it is blocked
// in every thread they start, and such a write fails with EPIPE instead.
void BlockBrokenPipeSignal()
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

// ---- The program's side ----

// One call at a time goes to the scanner process. A call of a scan that is
// cancelled waits for its turn only the cancel's grace, as another device's
// call may hold the turn until its scanner answers.
class TScannerTurns {
public:
    // Without `cancelled`, waits as long as it takes; false without the turn.
    bool Take(const TQkScanCancel* cancelled)
    {
        std::unique_lock<std::mutex> guard(lock_);
        std::optional<std::chrono::steady_clock::time_point> graceEnd;
        while (taken_) {
            if (cancelled == nullptr || !*cancelled) {
                freed_.wait(guard);
                continue;
            }
            freed_.wait_for(guard, CancelLook);
            const auto now = std::chrono::steady_clock::now();
            if (!graceEnd && (*cancelled)())
                graceEnd = now + CancelGrace;
            if (graceEnd && now >= *graceEnd && taken_)
                return false;
        }
        taken_ = true;
        return true;
    }
    bool TryTake()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return !std::exchange(taken_, true);
    }
    void Give()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            taken_ = false;
        }
        freed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable freed_;
    bool taken_ = false;
};

// A turn held for a scope.
class TScannerTurn {
public:
    enum TWait { Waiting, NotWaiting };

    explicit TScannerTurn(TScannerTurns& turns, TWait wait = Waiting)
        : turns_(turns), held_(wait == Waiting ? turns.Take(nullptr) : turns.TryTake())
    {}
    TScannerTurn(TScannerTurns& turns, const TQkScanCancel& cancelled) : turns_(turns), held_(turns.Take(&cancelled)) {}
    ~TScannerTurn()
    {
        if (held_)
            turns_.Give();
    }
    TScannerTurn(const TScannerTurn&) = delete;
    TScannerTurn& operator=(const TScannerTurn&) = delete;

    bool Held() const { return held_; }

private:
    TScannerTurns& turns_;
    bool held_;
};

int WaitForChild(pid_t child, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            return status;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            return status;
        }
        poll(nullptr, 0, 5);
    }
}

// One scanner process for the whole program, shared by every manager and
// device: it ends when the last of them is gone, or at the library's
// shut-down once no device is open, or when it fails a call. Managers that
// outlive the shut-down find the service ended; devices still open keep
// working until they close. Every call waits at most ScanCallLimit for its
// answer: a backend that hangs or crashes ends the process, and with it
// the calls of every device, which then report why; a manager then starts
// a new process for its next listing or opening, as it does after a scan
// stopped in the middle of a frame (see Retire). A cancelled scan ends only its own calls: while other
// devices are open, a call that does not answer within the cancel's grace
// is left to answer later, its answer passed over by the next call, and a
// device closed meanwhile is closed by that call.
class TSaneService {
public:
    static std::shared_ptr<TSaneService> Acquire()
    {
        std::lock_guard<std::mutex> guard(CreationLock());
        std::weak_ptr<TSaneService>& current = Current();
        if (auto service = current.lock(); service && !service->Ended())
            return service;
        auto service = std::shared_ptr<TSaneService>(new TSaneService());
        if (!service->started_)
            return nullptr;
        current = service;
        return service;
    }
    static void Shutdown()
    {
        std::lock_guard<std::mutex> guard(CreationLock());
        if (auto service = Current().lock()) {
            const TScannerTurn turn(service->Turns);
            service->shutDown_ = true;
            if (service->openDevices_ == 0)
                service->Exit();
        }
    }
    ~TSaneService()
    {
        if (retired_)
            Kill();
        else
            Exit();
    }
    TSaneService(const TSaneService&) = delete;
    TSaneService& operator=(const TSaneService&) = delete;

    // In its turn: whether devices may be listed and opened.
    bool Running() const { return started_ && !shutDown_; }
    // A later Acquire starts a new service once this one has ended, never
    // before: a new scanner process while devices are open in this one
    // would reset the backends under them. A retired one is the exception:
    // a frame started in it may never start, while its devices open go on
    // to their ends. Asked without a turn, which a call of another device
    // may hold until its scanner answers.
    bool Ended() const { return !started_ || retired_ || (shutDown_ && openDevices_ == 0); }
    // In its turn.
    void DeviceOpened() { ++openDevices_; }
    void DeviceClosed()
    {
        if (--openDevices_ != 0)
            return;
        if (retired_)
            Kill();
        else if (shutDown_)
            Exit();
    }
    // A scan was stopped in the middle of a frame. Backends stop the thread
    // that feeds a frame wherever it is, which can leave the process's
    // loader waiting for a lock nobody will free, and the next frame started
    // in it, or the library's unloading, waiting for good: the next listing
    // or opening starts a new process, and this one is ended once its
    // devices are closed.
    void Retire() { retired_ = true; }
    // A device whose closing could not wait for its turn: the next call
    // closes it.
    void CloseLater(int32_t id)
    {
        std::lock_guard<std::mutex> guard(laterLock_);
        closeLater_.push_back(id);
        --openDevices_;
    }

    // In its turn: sends the request and takes the answer; false when it
    // fails, with the process ended unless the call was cancelled while
    // other devices are open. `opening` tells a device's opening, whose late
    // answer closes the device it opened.
    bool Call(const TScanMessage& request, TScanMessage& reply, const TQkScanCancel& cancelled = {},
              bool opening = false)
    {
        return Call(
            request, [&reply](int channel, TAnswerWait& wait) { return ReceiveMessage(channel, reply, &wait); },
            cancelled, opening);
    }
    // The same with the answer taken by `receive`.
    bool Call(const TScanMessage& request, const std::function<TReceipt(int, TAnswerWait&)>& receive,
              const TQkScanCancel& cancelled, bool opening = false)
    {
        if (!started_)
            return false;
        TAnswerWait wait(ScanCallLimit, &cancelled);
        TReceipt receipt = SettleEarlierCalls(wait);
        const bool sent = receipt == TReceipt::Received;
        if (sent)
            receipt = SendMessage(channel_, request) ? receive(channel_, wait) : TReceipt::Closed;
        if (receipt == TReceipt::Received)
            return true;
        if (receipt == TReceipt::Cancelled && openDevices_ > (opening ? 0 : 1)) {
            if (sent)
                owed_.push_back(opening ? TOwed::CloseOpened : TOwed::Skip);
            return false;
        }
        const pid_t child = child_;
        Close();
        failure_ = "the scanner " + End(child, receipt).Describe();
        return false;
    }
    // Whether a manager's next listing or opening goes to a new process:
    // this one failed, a call of it or ended by itself since the last call
    // (killed from outside), or is retired; not after the library was shut
    // down. A call under way finds out itself, and is not waited for.
    bool GivesWay()
    {
        const TScannerTurn turn(Turns, TScannerTurn::NotWaiting);
        if (turn.Held()) {
            // Its last device may have closed without a turn.
            if (retired_ && openDevices_ == 0)
                Kill();
            int status = 0;
            if (started_ && waitpid(child_, &status, WNOHANG) == child_) {
                Close();
                failure_ = "the scanner " + Outcome(status).Describe();
            }
        }
        return !shutDown_ && (retired_ || !started_);
    }
    // In its turn: why the last call failed.
    const std::string& Failure() const { return failure_; }

    TScannerTurns Turns;

private:
    TSaneService()
    {
        int channels[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channels) != 0)
            return;
        // Room for a read's block and more, so that the scanner process
        // reads ahead while the program takes the block; what the system
        // allows.
        const int room = 4 * ScanReadBlock;
        setsockopt(channels[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        child_ = fork();
        if (child_ == 0) {
            close(channels[0]);
            TakeChildCrashActions();
            BlockBrokenPipeSignal();
            // The program's free memory is shared with this process until
            // either writes to it: given up here, the program's next image
            // takes it back without copying it page by page.
            malloc_trim(0);
            WatchProgram(channels[1]);
            ServeScanner(channels[1]);
            _exit(0);
        }
        close(channels[1]);
        channel_ = channels[0];
        if (child_ < 0) {
            Close();
            return;
        }
        started_ = true;
        TScanMessage answer;
        TAnswerWait wait(ScanCallLimit, nullptr);
        if (ReceiveMessage(channel_, answer, &wait) != TReceipt::Received || answer.TakeInt() == 0)
            Exit();
    }
    static std::mutex& CreationLock()
    {
        static std::mutex creation;
        return creation;
    }
    static std::weak_ptr<TSaneService>& Current()
    {
        static std::weak_ptr<TSaneService> current;
        return current;
    }
    // How a process that ended by itself ended.
    static TChildResult Outcome(int status)
    {
        if (WIFSIGNALED(status))
            return {TChildOutcome::Crashed, WTERMSIG(status)};
        return {TChildOutcome::Failed, WEXITSTATUS(status)};
    }
    // Waits for the process of a failed call: one that closed the channel
    // ended by itself, one that did not answer is killed.
    static TChildResult End(pid_t child, TReceipt receipt)
    {
        if (receipt == TReceipt::Closed)
            return Outcome(WaitForChild(child, ScanCallLimit));
        kill(child, SIGKILL);
        WaitForChild(child, ScanCallLimit);
        const auto outcome = receipt == TReceipt::Cancelled ? TChildOutcome::Cancelled : TChildOutcome::TimedOut;
        return {outcome, 0, ScanCallLimit};
    }
    void Close()
    {
        if (channel_ >= 0)
            close(channel_);
        channel_ = -1;
        child_ = -1;
        started_ = false;
        owed_.clear();
    }
    // Closes the devices left to close, then takes the answers of the calls
    // that stopped waiting for them, in the order they were asked.
    TReceipt SettleEarlierCalls(TAnswerWait& wait)
    {
        {
            std::lock_guard<std::mutex> guard(laterLock_);
            for (const int32_t id : std::exchange(closeLater_, {}))
                if (!SendClose(id))
                    return TReceipt::Closed;
        }
        while (!owed_.empty()) {
            TScanMessage answer;
            const TReceipt receipt = ReceiveMessage(channel_, answer, &wait);
            if (receipt != TReceipt::Received)
                return receipt;
            const TOwed owed = owed_.front();
            owed_.pop_front();
            if (const int32_t opened = answer.TakeInt();
                owed == TOwed::CloseOpened && opened != 0 && !SendClose(opened))
                return TReceipt::Closed;
        }
        return TReceipt::Received;
    }
    bool SendClose(int32_t id)
    {
        TScanMessage request;
        request.Int(int32_t(TScanCall::Close));
        request.Int(id);
        owed_.push_back(TOwed::Skip);
        return SendMessage(channel_, request);
    }
    void Kill()
    {
        const pid_t child = child_;
        Close();
        if (child > 0) {
            kill(child, SIGKILL);
            WaitForChild(child, ScanCallLimit);
        }
    }
    // The closed channel ends the process, which closes its devices and
    // ends the library first, in a moment. Not always: a backend thread that
    // a cancel stopped can leave the library's unloading waiting for a lock
    // nobody will free, and the process is then ended without it.
    void Exit()
    {
        if (!started_ && channel_ < 0)
            return;
        const pid_t child = child_;
        Close();
        if (child > 0)
            WaitForChild(child, ExitGrace);
    }

    // What the answer of a call that stopped waiting asks for.
    enum class TOwed { Skip, CloseOpened };

    int channel_ = -1;
    pid_t child_ = -1;
    // Written in a turn.
    std::atomic<bool> started_{false};
    std::atomic<bool> shutDown_{false};
    std::atomic<bool> retired_{false};
    std::atomic<int32_t> openDevices_{0};
    std::string failure_;
    // In a turn: the answers still to come of calls that stopped
    // waiting, in order.
    std::deque<TOwed> owed_;
    std::mutex laterLock_;
    std::vector<int32_t> closeLater_;
};

// A device open in the scanner process.
class TSaneDeviceProxy : public IQkScanDevice {
public:
    // In the service's turn.
    TSaneDeviceProxy(std::shared_ptr<TSaneService> service, int32_t id, TQkScanCancel cancelled)
        : service_(std::move(service)), id_(id), cancelled_(std::move(cancelled))
    {
        service_->DeviceOpened();
    }
    ~TSaneDeviceProxy() override
    {
        if (framing_)
            service_->Retire();
        const TScannerTurn turn(service_->Turns, cancelled_);
        if (!turn.Held()) {
            service_->CloseLater(id_);
            return;
        }
        TScanMessage reply;
        service_->Call(Request(TScanCall::Close), reply, cancelled_);
        service_->DeviceClosed();
    }
    TSaneDeviceProxy(const TSaneDeviceProxy&) = delete;
    TSaneDeviceProxy& operator=(const TSaneDeviceProxy&) = delete;

    std::string SetOption(const std::string& name, const std::string& value) override
    {
        TScanMessage request = Request(TScanCall::SetOption);
        request.Text(name);
        request.Text(value);
        TScanMessage reply;
        std::string failure;
        return Ask(request, reply, &failure) ? reply.TakeText() : failure;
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
        TScanMessage reply;
        if (!Ask(Request(TScanCall::GetParameters), reply))
            return ssIOError;
        const auto status = TQkScanStatus(reply.TakeInt());
        params.Format = reply.TakeInt();
        params.LastFrame = reply.TakeInt() != 0;
        params.BytesPerLine = reply.TakeInt();
        params.PixelsPerLine = reply.TakeInt();
        params.Lines = reply.TakeInt();
        params.Depth = reply.TakeInt();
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
        if (!Ask(request, receive))
            return ssIOError;
        length = answer.Length;
        if (answer.Status == ssGood)
            pending_ = TQkScanStatus(answer.Ending);
        framing_ = answer.Status == ssGood && answer.Ending == ssGood;
        return TQkScanStatus(answer.Status);
    }

    void Cancel() override
    {
        if (std::exchange(framing_, false))
            service_->Retire();
        pending_ = ssGood;
        TScanMessage reply;
        Ask(Request(TScanCall::Cancel), reply);
    }

    int32_t Resolution(bool vertical) override
    {
        TScanMessage request = Request(TScanCall::Resolution);
        request.Int(vertical);
        TScanMessage reply;
        return Ask(request, reply) ? reply.TakeInt() : 0;
    }

    // Once the scanner process has failed, every status reads as why.
    std::string StatusText(TQkScanStatus status) override
    {
        TScanMessage request = Request(TScanCall::StatusText);
        request.Int(status);
        TScanMessage reply;
        std::string failure;
        return Ask(request, reply, &failure) ? reply.TakeText() : failure;
    }

    bool FeederSelected() override
    {
        TScanMessage reply;
        return Ask(Request(TScanCall::FeederSelected), reply) && reply.TakeInt() != 0;
    }

private:
    TScanMessage Request(TScanCall call) const
    {
        TScanMessage request;
        request.Int(int32_t(call));
        request.Int(id_);
        return request;
    }

    // The call in the service's turn; false when it failed, with
    // `failure` (when given) set to why: the scanner process's failure, or
    // "cancelled" for a cancelled scan that stopped waiting.
    bool Ask(const TScanMessage& request, const std::function<TReceipt(int, TAnswerWait&)>& receive,
             std::string* failure = nullptr)
    {
        const TScannerTurn turn(service_->Turns, cancelled_);
        if (turn.Held() && service_->Call(request, receive, cancelled_))
            return true;
        if (failure != nullptr)
            *failure = turn.Held() && !service_->Failure().empty() ? service_->Failure() : "cancelled";
        return false;
    }
    bool Ask(const TScanMessage& request, TScanMessage& reply, std::string* failure = nullptr)
    {
        return Ask(
            request, [&reply](int channel, TAnswerWait& wait) { return ReceiveMessage(channel, reply, &wait); },
            failure);
    }

    TQkScanStatus StatusOf(const TScanMessage& request)
    {
        TScanMessage reply;
        return Ask(request, reply) ? TQkScanStatus(reply.TakeInt()) : ssIOError;
    }

    std::shared_ptr<TSaneService> service_;
    int32_t id_;
    TQkScanCancel cancelled_;
    // The status that ended the last block, for the next read.
    TQkScanStatus pending_ = ssGood;
    // A frame is under way, as far as the scanner has said.
    bool framing_ = false;
};

class TSaneDeviceManager : public IQkScanDeviceManager {
public:
    explicit TSaneDeviceManager(std::shared_ptr<TSaneService> service) : service_(std::move(service)) {}

    std::vector<TQkScanDeviceInfo> Devices() override
    {
        TScanMessage request;
        request.Int(int32_t(TScanCall::Devices));
        TScanMessage reply;
        std::vector<TQkScanDeviceInfo> devices;
        RenewFailedService();
        const TScannerTurn turn(service_->Turns);
        if (!service_->Running() || !service_->Call(request, reply))
            return devices;
        for (int32_t count = reply.TakeInt(); count > 0; --count) {
            TQkScanDeviceInfo device;
            for (std::string* field : {&device.Name, &device.Vendor, &device.Model, &device.Type})
                *field = reply.TakeText();
            devices.push_back(std::move(device));
        }
        return devices;
    }

    std::unique_ptr<IQkScanDevice> Open(const std::string& name, std::string& error,
                                        const TQkScanCancel& cancelled) override
    {
        TScanMessage request;
        request.Int(int32_t(TScanCall::Open));
        request.Text(name);
        TScanMessage reply;
        RenewFailedService();
        const TScannerTurn turn(service_->Turns, cancelled);
        if (!turn.Held()) {
            error = "cancelled";
            return nullptr;
        }
        if (!service_->Running()) {
            error = service_->Failure().empty() ? "the scanner service has ended" : service_->Failure();
            return nullptr;
        }
        if (!service_->Call(request, reply, cancelled, true)) {
            error = service_->Failure().empty() ? "cancelled" : service_->Failure();
            return nullptr;
        }
        const int32_t id = reply.TakeInt();
        if (id == 0) {
            error = reply.TakeText();
            return nullptr;
        }
        return std::make_unique<TSaneDeviceProxy>(service_, id, cancelled);
    }

private:
    // A scanner process that crashed, hung or was killed leaves its place
    // to a new one, and so does a retired one; the open devices of the first
    // keep reporting why they failed, those of the second finish in it.
    void RenewFailedService()
    {
        if (!service_->GivesWay())
            return;
        if (std::shared_ptr<TSaneService> fresh = TSaneService::Acquire())
            service_ = std::move(fresh);
    }

    std::shared_ptr<TSaneService> service_;
};

} // namespace

std::unique_ptr<IQkScanDeviceManager> CreateSaneDeviceManager()
{
    std::shared_ptr<TSaneService> service = TSaneService::Acquire();
    if (!service)
        return nullptr;
    return std::make_unique<TSaneDeviceManager>(std::move(service));
}

void ShutdownSaneService() { TSaneService::Shutdown(); }
