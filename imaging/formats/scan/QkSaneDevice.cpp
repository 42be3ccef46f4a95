#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "imaging/formats/scan/QkScanChannel.h"
#include "imaging/formats/scan/QkScanDevice.h"
#include "platform/core/ChildProcess.h"

// Never destroyed: scans read them on workers while the process ends.
std::string& SaneLibraryName = *new std::string("libsane.so.1");
std::string& ScannerProgram = *new std::string(SCANNER_PROCESS_PROGRAM);
std::chrono::milliseconds ScanCallLimit{60000};

namespace {

using namespace scan_channel;

// How long a scanner process whose channel the program closed may take to
// end.
constexpr std::chrono::milliseconds ExitGrace{2000};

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
        pid_t child = -1;
        const int error = Spawn(channels[1], child);
        close(channels[1]);
        if (error != 0) {
            close(channels[0]);
            failure_ = "the scanner " + TChildResult{TChildOutcome::NotStarted, error}.Describe();
            return;
        }
        channel_ = channels[0];
        child_ = child;
    }
    // A new program, not a fork: the program's other threads may hold
    // locks that a fork's copy would wait for, forever. It gets its end of
    // the channel and no other descriptor of the program's.
    static int Spawn(int channel, pid_t& child)
    {
        std::string program = ScannerProgram;
        std::string library = SaneLibraryName;
        std::string limit = std::to_string(ScanCallLimit.count());
        char* const arguments[] = {program.data(), library.data(), limit.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, channel, ScannerChannel);
        posix_spawn_file_actions_addclosefrom_np(&actions, ScannerChannel + 1);
        const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        return error;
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
    // Never destroyed: scans reach it on workers while the process ends.
    static std::weak_ptr<TSaneListing>& Current()
    {
        static auto& current = *new std::weak_ptr<TSaneListing>;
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
