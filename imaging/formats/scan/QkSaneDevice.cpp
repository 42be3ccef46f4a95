#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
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

// How long the program waits for an answer: at most the call limit, and
// once the scan is cancelled a short grace more, in which a scanner that
// works still answers and after which one that hangs is given up.
class TAnswerWait {
public:
    // `cancelled` may be empty or nullptr: nothing cancels.
    TAnswerWait(std::chrono::milliseconds limit, const TQkScanCancel* cancelled)
        : deadline_(std::chrono::steady_clock::now() + limit),
          cancelled_(cancelled != nullptr && *cancelled ? cancelled : nullptr)
    {}

    // Milliseconds the next poll may wait; 0 once the wait is over.
    int NextPoll()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!cancelSeen_ && cancelled_ != nullptr && (*cancelled_)()) {
            cancelSeen_ = true;
            deadline_ = std::min(deadline_, now + CancelGrace);
        }
        const int64_t left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
        if (left <= 0)
            return 0;
        return int(std::min<int64_t>(left, cancelled_ != nullptr ? CancelLook.count() : INT_MAX));
    }
    TReceipt Outcome() const { return cancelSeen_ ? TReceipt::Cancelled : TReceipt::TimedOut; }

private:
    static constexpr std::chrono::milliseconds CancelGrace{250};
    static constexpr std::chrono::milliseconds CancelLook{20};

    std::chrono::steady_clock::time_point deadline_;
    const TQkScanCancel* cancelled_;
    bool cancelSeen_ = false;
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
        received += size_t(got);
    }
    return TReceipt::Received;
}

// A size past MessageLimit counts as a broken channel.
TReceipt ReceiveMessage(int channel, TScanMessage& message, TAnswerWait* wait)
{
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

// ---- The program's side ----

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
// a new process for its next listing or opening.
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
            std::lock_guard<std::mutex> serviceGuard(service->lock);
            service->shutDown_ = true;
            if (service->openDevices_ == 0)
                service->Exit();
        }
    }
    ~TSaneService() { Exit(); }
    TSaneService(const TSaneService&) = delete;
    TSaneService& operator=(const TSaneService&) = delete;

    // Under the lock: whether devices may be listed and opened.
    bool Running() const { return started_ && !shutDown_; }
    // A later Acquire starts a new service once this one has ended, never
    // before: a new scanner process while devices are open in this one
    // would reset the backends under them.
    bool Ended()
    {
        std::lock_guard<std::mutex> guard(lock);
        return !started_ || (shutDown_ && openDevices_ == 0);
    }
    // Under the lock.
    void DeviceOpened() { ++openDevices_; }
    void DeviceClosed()
    {
        if (--openDevices_ == 0 && shutDown_)
            Exit();
    }
    // Under the lock: sends the request and takes the answer; false, with
    // the process ended, when it fails. A cancel that comes while the call
    // waits ends the process unless it answers at once.
    bool Call(const TScanMessage& request, TScanMessage& reply, const TQkScanCancel& cancelled = {})
    {
        return Call(
            request, [&reply](int channel, TAnswerWait& wait) { return ReceiveMessage(channel, reply, &wait); },
            cancelled);
    }
    // The same with the answer taken by `receive`.
    bool Call(const TScanMessage& request, const std::function<TReceipt(int, TAnswerWait&)>& receive,
              const TQkScanCancel& cancelled)
    {
        if (!started_)
            return false;
        TAnswerWait wait(ScanCallLimit, &cancelled);
        const TReceipt receipt = SendMessage(channel_, request) ? receive(channel_, wait) : TReceipt::Closed;
        if (receipt == TReceipt::Received)
            return true;
        const pid_t child = child_;
        Close();
        failure_ = "the scanner " + End(child, receipt).Describe();
        return false;
    }
    // Whether the process failed, a call of it or ended by itself since the
    // last call (killed from outside); not when the library was shut down.
    bool Failed()
    {
        std::lock_guard<std::mutex> guard(lock);
        int status = 0;
        if (started_ && waitpid(child_, &status, WNOHANG) == child_) {
            Close();
            failure_ = "the scanner " + Outcome(status).Describe();
        }
        return !started_ && !shutDown_;
    }
    // Under the lock: why the last call failed.
    const std::string& Failure() const { return failure_; }

    std::mutex lock;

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
    }
    // The closed channel ends the process, which closes its devices and
    // ends the library first.
    void Exit()
    {
        if (!started_ && channel_ < 0)
            return;
        const pid_t child = child_;
        Close();
        if (child > 0)
            WaitForChild(child, ScanCallLimit);
    }

    int channel_ = -1;
    pid_t child_ = -1;
    bool started_ = false;
    bool shutDown_ = false;
    int32_t openDevices_ = 0;
    std::string failure_;
};

// A device open in the scanner process.
class TSaneDeviceProxy : public IQkScanDevice {
public:
    // Under the service's lock.
    TSaneDeviceProxy(std::shared_ptr<TSaneService> service, int32_t id, TQkScanCancel cancelled)
        : service_(std::move(service)), id_(id), cancelled_(std::move(cancelled))
    {
        service_->DeviceOpened();
    }
    ~TSaneDeviceProxy() override
    {
        std::lock_guard<std::mutex> guard(service_->lock);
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
        std::lock_guard<std::mutex> guard(service_->lock);
        return service_->Call(request, reply, cancelled_) ? reply.TakeText() : service_->Failure();
    }

    TQkScanStatus Start() override
    {
        pending_ = ssGood;
        return StatusOf(Request(TScanCall::Start));
    }

    TQkScanStatus GetParameters(TQkScanFrameParams& params) override
    {
        TScanMessage reply;
        std::lock_guard<std::mutex> guard(service_->lock);
        if (!service_->Call(Request(TScanCall::GetParameters), reply, cancelled_))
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
        std::lock_guard<std::mutex> guard(service_->lock);
        const auto receive = [&answer](int channel, TAnswerWait& wait) { return ReceiveRead(channel, answer, &wait); };
        if (!service_->Call(request, receive, cancelled_))
            return ssIOError;
        length = answer.Length;
        if (answer.Status == ssGood)
            pending_ = TQkScanStatus(answer.Ending);
        return TQkScanStatus(answer.Status);
    }

    void Cancel() override
    {
        pending_ = ssGood;
        TScanMessage reply;
        std::lock_guard<std::mutex> guard(service_->lock);
        service_->Call(Request(TScanCall::Cancel), reply, cancelled_);
    }

    int32_t Resolution(bool vertical) override
    {
        TScanMessage request = Request(TScanCall::Resolution);
        request.Int(vertical);
        TScanMessage reply;
        std::lock_guard<std::mutex> guard(service_->lock);
        return service_->Call(request, reply, cancelled_) ? reply.TakeInt() : 0;
    }

    // Once the scanner process has failed, every status reads as why.
    std::string StatusText(TQkScanStatus status) override
    {
        TScanMessage request = Request(TScanCall::StatusText);
        request.Int(status);
        TScanMessage reply;
        std::lock_guard<std::mutex> guard(service_->lock);
        return service_->Call(request, reply, cancelled_) ? reply.TakeText() : service_->Failure();
    }

    bool FeederSelected() override
    {
        TScanMessage reply;
        std::lock_guard<std::mutex> guard(service_->lock);
        return service_->Call(Request(TScanCall::FeederSelected), reply, cancelled_) && reply.TakeInt() != 0;
    }

private:
    TScanMessage Request(TScanCall call) const
    {
        TScanMessage request;
        request.Int(int32_t(call));
        request.Int(id_);
        return request;
    }

    TQkScanStatus StatusOf(const TScanMessage& request)
    {
        TScanMessage reply;
        std::lock_guard<std::mutex> guard(service_->lock);
        return service_->Call(request, reply, cancelled_) ? TQkScanStatus(reply.TakeInt()) : ssIOError;
    }

    std::shared_ptr<TSaneService> service_;
    int32_t id_;
    TQkScanCancel cancelled_;
    // The status that ended the last block, for the next read.
    TQkScanStatus pending_ = ssGood;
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
        std::lock_guard<std::mutex> guard(service_->lock);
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
        std::lock_guard<std::mutex> guard(service_->lock);
        if (!service_->Running()) {
            error = service_->Failure().empty() ? "the scanner service has ended" : service_->Failure();
            return nullptr;
        }
        if (!service_->Call(request, reply, cancelled)) {
            error = service_->Failure();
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
    // to a new one; its open devices keep reporting why they failed.
    void RenewFailedService()
    {
        if (!service_->Failed())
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
