// The scanner process: libsane, and a device of it, in a process of its own
// that the acquisition code starts for each scan (see QkSaneDevice.cpp). It
// answers the program's calls on the channel it finds at ScannerChannel.
//   scanner_process <SANE library> <call limit in milliseconds>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <sane/sane.h>

#include "imaging/formats/scan/QkScanChannel.h"
#include "imaging/formats/scan/QkScanDevice.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/DynamicLibrary.h"

namespace {

using namespace scan_channel;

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

// libsane loaded and started for the life of the object.
class TSaneLibrary {
public:
    explicit TSaneLibrary(const std::string& name)
    {
        library_ = LoadDynamicLibrary(name);
        if (library_ == nullptr || !BindAll(library_, Api))
            return;
        SANE_Int version = 0;
        started_ = Api.Init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~TSaneLibrary()
    {
        if (started_)
            Api.Exit();
        if (library_ != nullptr)
            FreeDynamicLibrary(library_);
    }
    TSaneLibrary(const TSaneLibrary&) = delete;
    TSaneLibrary& operator=(const TSaneLibrary&) = delete;

    bool Started() const { return started_; }

    TSaneApi Api;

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
        if (library_.Api.GetDevices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list != nullptr)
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
        const SANE_Status status = library_.Api.Open(name.c_str(), &handle);
        reply.Int(status);
        if (status != SANE_STATUS_GOOD) {
            reply.Text(Text(library_.Api.StrStatus(status)));
            return;
        }
        device_ = std::make_unique<TSaneDevice>(library_.Api, handle);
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
void ServeScanner(int channel, const std::string& libraryName)
{
    TSaneLibrary library(libraryName);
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
void WatchProgram(int channel, std::chrono::milliseconds grace)
{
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

} // namespace

// Crashes end the process with their signal, which the program reports.
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    TakeChildCrashActions();
    BlockBrokenPipeSignal();
    WatchProgram(ScannerChannel, std::chrono::milliseconds(std::atoll(argv[2])));
    ServeScanner(ScannerChannel, argv[1]);
    return 0;
}
