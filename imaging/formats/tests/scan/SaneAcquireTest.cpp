#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/scan/QkScanDevice.h"
#include "imaging/formats/scan/QkWia.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "testing/Commands.h"

namespace {

// A SANE configuration that offers only the test backend, with this many
// devices.
constexpr size_t TestDevices = 3;
const std::string ConfigFolder = std::string(TEST_BINARY_DIR) + "/sane-config-" + std::to_string(getpid());

struct TPnm {
    std::string Magic;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t MaxValue = 1;
    std::string Pixels;
};

TPnm ParsePnm(const std::string& bytes)
{
    TPnm pnm;
    std::istringstream in(bytes);
    in >> pnm.Magic;
    in >> std::ws;
    while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
    }
    in >> pnm.Width >> pnm.Height;
    if (pnm.Magic != "P4")
        in >> pnm.MaxValue;
    in.get();
    pnm.Pixels = bytes.substr(size_t(in.tellg()));
    return pnm;
}

// The image in the layout of scanimage's PNM data: 1 for black in P4, big
// endian words for 16 bits, red before blue.
// The bits of 1-bit row byte `i` that hold pixels: a bitmap's bits past the
// row's end are undefined, where the PNM file has zeros.
uint8_t PaddingMask(int32_t width, int32_t i)
{
    const int32_t pixels = std::min(8, width - 8 * i);
    return uint8_t(0xFF << (8 - pixels));
}

std::string AsPnmPixels(TQkBitmap& bitmap)
{
    std::string bytes;
    const int32_t width = bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanline(y);
        switch (bitmap.GetPixelFormat()) {
        case qk1g:
            for (int32_t i = 0; i < (width + 7) / 8; ++i)
                bytes.push_back(char(~row[i] & PaddingMask(width, i)));
            break;
        case qk8g: bytes.append(reinterpret_cast<const char*>(row), size_t(width)); break;
        case qk24RGB:
            for (int32_t x = 0; x < width; ++x)
                bytes += {char(row[3 * x + 2]), char(row[3 * x + 1]), char(row[3 * x])};
            break;
        default: {
            const int32_t words = bitmap.GetPixelFormat() == qk16g ? width : 3 * width;
            for (int32_t i = 0; i < words; ++i)
                bytes += {char(row[2 * i + 1]), char(row[2 * i])};
        }
        }
    }
    return bytes;
}

// scanimage writes whole device lines, the padding of a device that loses
// pixels at the end of each line included.
std::string WithoutPadding(const TPnm& pnm)
{
    const size_t samples = pnm.Magic == "P6" ? 3 : 1;
    const size_t bytes =
        pnm.Magic == "P4" ? size_t(pnm.Width + 7) / 8 : size_t(pnm.Width) * samples * (pnm.MaxValue > 255 ? 2 : 1);
    const size_t stride = pnm.Height > 0 ? pnm.Pixels.size() / size_t(pnm.Height) : 0;
    std::string pixels;
    for (int32_t y = 0; y < pnm.Height && stride >= bytes; ++y) {
        pixels += pnm.Pixels.substr(size_t(y) * stride, bytes);
        if (pnm.Magic == "P4")
            pixels.back() = char(pixels.back() & PaddingMask(pnm.Width, int32_t(bytes) - 1));
    }
    return pixels;
}

// The scanner processes, the listing's and the open devices': the test
// program's children.
std::vector<pid_t> ScannerProcesses()
{
    std::vector<pid_t> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t child = 0; list >> child;)
            children.push_back(child);
    }
    return children;
}

// Kills the scanner processes and returns once they have ended, leaving
// their statuses to the program (which may have taken them already, in a
// call).
void KillScanners()
{
    const std::vector<pid_t> scanners = ScannerProcesses();
    ASSERT_FALSE(scanners.empty());
    for (const pid_t scanner : scanners) {
        ASSERT_EQ(kill(scanner, SIGKILL), 0);
        siginfo_t info{};
        const int waited = waitid(P_PID, id_t(scanner), &info, WEXITED | WNOWAIT);
        ASSERT_TRUE(waited == 0 || errno == ECHILD);
    }
}

// How long scanimage may take to end once its page is written, and to
// write it.
constexpr std::chrono::milliseconds ScanimageExitGrace{2000};
constexpr std::chrono::milliseconds ScanimageLimit{120000};

// Whether the watch saw the file named `name` closed after writing.
bool SawClosed(int watch, const std::string& name)
{
    alignas(inotify_event) char events[4096];
    bool closed = false;
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            closed = closed || (event->len > 0 && name == event->name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    return closed;
}

// Waits for scanimage to end, or to close its page and then end within the
// grace, and kills it past those: why the wait failed, empty when the tool
// ended with success or closed its page.
std::string AwaitScanimage(pid_t tool, int watch, const std::string& page)
{
    const int exited = int(syscall(SYS_pidfd_open, tool, 0));
    auto deadline = std::chrono::steady_clock::now() + ScanimageLimit;
    bool closed = false;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready[] = {{exited, POLLIN, 0}, {watch, POLLIN, 0}};
        if (left.count() <= 0 || (poll(ready, 2, int(left.count())) < 0 && errno != EINTR)) {
            kill(tool, SIGKILL);
            break;
        }
        ended = (ready[0].revents & POLLIN) != 0;
        if ((ready[1].revents & POLLIN) != 0 && !closed && SawClosed(watch, page)) {
            closed = true;
            deadline = std::min(deadline, std::chrono::steady_clock::now() + ScanimageExitGrace);
        }
    }
    close(exited);
    int status = 0;
    while (waitpid(tool, &status, 0) < 0 && errno == EINTR) {}
    if (ended && WIFSIGNALED(status))
        return "scanimage ended with signal " + std::to_string(WTERMSIG(status));
    if (ended && WEXITSTATUS(status) != 0)
        return "scanimage ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (!ended && !closed)
        return "scanimage wrote no page within " + std::to_string(ScanimageLimit.count()) + " ms";
    return {};
}

// scanimage's page of the device, as the tool wrote it to a file. The tool
// now and then never ends after its page, on a machine under load: at its
// exit the library's unloading waits for a lock that the test backend's
// reader thread, cancelled at the page's end, left held. The tool closes the
// file first, so a page it closed is whole, and the tool is waited for only
// a moment past that.
std::string Scanimage(const std::vector<std::string>& options, const std::string& device = "test:0")
{
    const std::string name = "page-" + device.substr(device.find(':') + 1) + ".pnm";
    const std::string path = ConfigFolder + "/" + name;
    std::filesystem::remove(path);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(inotify_add_watch(watch, ConfigFolder.c_str(), IN_CLOSE_WRITE), 0);
    std::vector<std::string> arguments = {"scanimage", "-d", device, "--format=pnm", "--output-file=" + path};
    for (const std::string& option : options)
        arguments.push_back("--" + option);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t tool = -1;
    if (const int error = posix_spawnp(&tool, "scanimage", nullptr, nullptr, argv.data(), environ); error != 0)
        ADD_FAILURE() << "cannot start scanimage: " << std::strerror(error);
    else if (const std::string failure = AwaitScanimage(tool, watch, name); !failure.empty())
        ADD_FAILURE() << failure;
    close(watch);
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string ScanimageArguments(const std::vector<std::string>& options)
{
    std::string arguments;
    for (const std::string& option : options)
        arguments += " '--" + option + "'";
    return arguments;
}

// The faulty library in place of the scanner library, with its own call
// limit, for a scope.
class TFaultyLibrary {
public:
    explicit TFaultyLibrary(std::chrono::milliseconds limit) : kept_(SaneLibraryName), limit_(ScanCallLimit)
    {
        SaneLibraryName = FAULTY_SANE_MODULE;
        ScanCallLimit = limit;
    }
    ~TFaultyLibrary()
    {
        SaneLibraryName = kept_;
        ScanCallLimit = limit_;
    }
    TFaultyLibrary(const TFaultyLibrary&) = delete;
    TFaultyLibrary& operator=(const TFaultyLibrary&) = delete;

private:
    std::string kept_;
    std::chrono::milliseconds limit_;
};

// The named pipe the faulty library's hanging device writes a byte into
// once its read hangs, for a scope. Read and written here too, so that it
// never stands without a writer: the scanner processes keep no descriptor
// of the program's.
class THangNotice {
public:
    THangNotice()
    {
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
        notice_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(notice_, 0);
        setenv("FAULTY_SANE_HANGING", path_.c_str(), 1);
    }
    ~THangNotice()
    {
        unsetenv("FAULTY_SANE_HANGING");
        close(notice_);
        unlink(path_.c_str());
    }
    THangNotice(const THangNotice&) = delete;
    THangNotice& operator=(const THangNotice&) = delete;

    // Whether a read began hanging within 20 s.
    bool Came() const
    {
        pollfd readable{notice_, POLLIN, 0};
        char byte = 0;
        return poll(&readable, 1, 20000) == 1 && read(notice_, &byte, 1) == 1;
    }

private:
    std::string path_ = std::string(TEST_BINARY_DIR) + "/hang-notice-" + std::to_string(getpid());
    int notice_ = -1;
};

} // namespace

class SaneAcquire : public FormatsTest {
protected:
    static void SetUpTestSuite()
    {
        std::filesystem::create_directories(ConfigFolder);
        std::ofstream(ConfigFolder + "/dll.conf") << "test\n";
        std::ofstream(ConfigFolder + "/test.conf") << "number_of_devices " << TestDevices << "\n";
        setenv("SANE_CONFIG_DIR", ConfigFolder.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(ConfigFolder); }

    void SetUp() override
    {
        FormatsTest::SetUp();
        Renew();
    }
    void TearDown() override
    {
        io.reset();
        FormatsTest::TearDown();
    }

    // A new component, with a new scanner service when the old one was its
    // only user: the library may have changed.
    void Renew()
    {
        io.reset();
        io = std::make_unique<TBrelvixIO>(nullptr);
        wia = io->GetWia();
        wia->RefreshItems();
    }
    bool Scan(const std::vector<std::string>& options)
    {
        wia->ScanOptions.Clear();
        for (const std::string& option : options)
            wia->ScanOptions.Add(option);
        io->Acquire();
        return !io->Aborting();
    }

    std::unique_ptr<TBrelvixIO> io;
    TQkWia* wia = nullptr;
};

namespace {

TEST_F(SaneAcquire, ItemsAreTheDevicesScanimageLists)
{
    const std::string listed = CommandOutput("SANE_CONFIG_DIR=" + ConfigFolder + " scanimage -f '%d %v %m %t%n'");
    std::string ours;
    for (const auto& item : wia->Items)
        ours +=
            item->Device.Name + " " + item->Device.Vendor + " " + item->Device.Model + " " + item->Device.Type + "\n";
    EXPECT_EQ(ours, listed);
    EXPECT_EQ(wia->Items.size(), TestDevices);
    EXPECT_EQ(wia->LastEvent, weTreeUpdated);
    int events = 0;
    wia->OnDeviceEvent = [&](TObject*) { ++events; };
    wia->RefreshItems();
    EXPECT_EQ(events, 0);
}

TEST_F(SaneAcquire, PagesEqualScanimagesOutput)
{
    const std::vector<std::vector<std::string>> cases = {
        {"mode=Color", "depth=8", "test-picture=Grid", "resolution=50"},
        {"mode=Gray", "depth=8", "test-picture=Color pattern", "resolution=40"},
        {"mode=Gray", "depth=1", "test-picture=Solid black", "resolution=30"},
        {"mode=Gray", "depth=1", "test-picture=Grid", "resolution=50"},
        {"mode=Color", "depth=16", "test-picture=Color pattern", "resolution=25"},
        {"mode=Gray", "depth=16", "test-picture=Grid", "resolution=25"},
        {"mode=Color", "three-pass=yes", "test-picture=Color pattern", "resolution=30"},
        {"mode=Gray", "hand-scanner=yes", "test-picture=Grid", "resolution=30"},
        {"mode=Color", "ppl-loss=7", "test-picture=Grid", "resolution=50"},
    };
    for (const std::vector<std::string>& options : cases) {
        SCOPED_TRACE(ScanimageArguments(options));
        Renew();
        ASSERT_TRUE(Scan(options)) << wia->LastError;
        const TPnm pnm = ParsePnm(Scanimage(options));
        EXPECT_EQ(io->Bitmap()->GetWidth(), pnm.Width);
        EXPECT_EQ(io->Bitmap()->GetHeight(), pnm.Height);
        EXPECT_EQ(io->Params().Width, pnm.Width);
        EXPECT_TRUE(AsPnmPixels(*io->Bitmap()) == WithoutPadding(pnm));
        const int32_t dpi = std::stoi(options.back().substr(options.back().find('=') + 1));
        EXPECT_EQ(io->Params().DpiX, dpi);
        EXPECT_EQ(io->Params().DpiY, dpi);
        EXPECT_EQ(io->AcquireCounter(), 1);
    }
    io->ResetCounter();
    EXPECT_EQ(io->AcquireCounter(), 0);
}

TEST_F(SaneAcquire, FeederBatchDeliversEveryPage)
{
    int delivered = 0;
    io->OnAcquireBitmap = [&](TObject*, TQkBitmap&, bool&) { ++delivered; };
    wia->ScanAllPages = true;
    ASSERT_TRUE(Scan({"source=Automatic Document Feeder", "resolution=10"})) << wia->LastError;
    EXPECT_EQ(delivered, 10);
    EXPECT_EQ(io->AcquireCounter(), 10);
}

TEST_F(SaneAcquire, FailuresDeliverNothing)
{
    struct Case {
        std::vector<std::string> options;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"no-such-option=1"}, "option no-such-option: no such option"},
        {{"mode=Sepia"}, "option mode: Invalid argument"},
        {{"resolution=fast"}, "option resolution: invalid value \"fast\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Renew();
        int delivered = 0;
        io->OnAcquireBitmap = [&](TObject*, TQkBitmap&, bool&) { ++delivered; };
        EXPECT_FALSE(Scan(c.options));
        EXPECT_EQ(wia->LastError, c.error);
        EXPECT_EQ(delivered, 0);
        EXPECT_EQ(io->AcquireCounter(), 0);
    }
}

TEST_F(SaneAcquire, CancellingFromProgressDeliversNothing)
{
    int delivered = 0;
    io->OnAcquireBitmap = [&](TObject*, TQkBitmap&, bool&) { ++delivered; };
    int32_t firstPercent = -1;
    io->OnProgress = [&](TObject*, int32_t percent) {
        if (firstPercent < 0)
            firstPercent = percent;
        io->SetAborting(true);
    };
    // A page of several read blocks.
    EXPECT_FALSE(Scan({"resolution=600"}));
    EXPECT_LT(firstPercent, 100);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(wia->LastError, "cancelled");
}

TEST_F(SaneAcquire, HandledImagesLeaveTheComponentAlone)
{
    io->Bitmap()->Allocate(3, 2, qk24RGB);
    io->OnAcquireBitmap = [](TObject*, TQkBitmap&, bool& handled) { handled = true; };
    ASSERT_TRUE(Scan({"resolution=50"}));
    EXPECT_EQ(io->Bitmap()->GetWidth(), 3);
    EXPECT_EQ(io->Params().Width, 0);
    EXPECT_EQ(io->AcquireCounter(), 1);
}

TEST_F(SaneAcquire, MissingLibraryLeavesNoDeviceManager)
{
    io.reset();
    const std::string kept = SaneLibraryName;
    SaneLibraryName = "libsane-missing.so.1";
    Renew();
    SaneLibraryName = kept;
    EXPECT_FALSE(wia->ServiceInitialized);
    EXPECT_EQ(wia->DeviceManager, nullptr);
    EXPECT_TRUE(wia->Items.empty());
    EXPECT_FALSE(Scan({}));
    EXPECT_EQ(wia->LastError, "no scanner service");
}

// The library's shut-down ends the service under a component that outlives
// it; a device open at that moment keeps scanning until it closes, beside
// the scans of a component made after the shut-down.
TEST_F(SaneAcquire, ShutDownEndsTheServiceButNotAnOpenDevice)
{
    LibraryStaticFinal();
    LibraryStaticInit();
    wia->RefreshItems();
    EXPECT_TRUE(wia->Items.empty());
    wia->Items.push_back(std::make_unique<TQkWiaItem>());
    wia->Items.back()->Device.Name = "test:0";
    EXPECT_FALSE(Scan({"resolution=50"}));
    EXPECT_EQ(wia->LastError, "test:0: the scanner service has ended");
    Renew();
    EXPECT_EQ(wia->Items.size(), TestDevices);
    ASSERT_TRUE(Scan({"resolution=50"})) << wia->LastError;

    std::string error;
    std::unique_ptr<IQkScanDevice> device = wia->DeviceManager->Open("test:0", error, {});
    ASSERT_NE(device, nullptr) << error;
    LibraryStaticFinal();
    LibraryStaticInit();
    Renew();
    EXPECT_EQ(wia->Items.size(), TestDevices);
    ASSERT_TRUE(Scan({"resolution=50"})) << wia->LastError;
    EXPECT_EQ(device->SetOption("resolution", "50"), "");
    ASSERT_EQ(device->Start(), ssGood);
    TQkScanFrameParams params;
    ASSERT_EQ(device->GetParameters(params), ssGood);
    std::vector<uint8_t> line(size_t(params.BytesPerLine));
    int32_t length = 0;
    EXPECT_EQ(device->Read(line.data(), params.BytesPerLine, length), ssGood);
    EXPECT_GT(length, 0);
    device.reset();
    Renew();
    EXPECT_EQ(wia->Items.size(), TestDevices);
    EXPECT_TRUE(Scan({"resolution=50"})) << wia->LastError;
}

// A backend that never answers a read, or dies in one, ends the scan with
// the reason instead of hanging or ending the program; the next scan starts
// a new scanner process.
TEST_F(SaneAcquire, HangingOrCrashingBackendsFailTheScan)
{
    io.reset();
    const TFaultyLibrary faulty(std::chrono::milliseconds(1000));
    const std::pair<int32_t, const char*> cases[] = {
        {0, "the scanner took longer than 1000 ms"},
        {1, "the scanner crashed with signal 11 (Segmentation fault)"},
        {0, "the scanner took longer than 1000 ms"},
    };
    for (const auto& [item, error] : cases) {
        SCOPED_TRACE(error);
        Renew();
        ASSERT_EQ(wia->Items.size(), 3u);
        wia->ItemIndex = item;
        int delivered = 0;
        io->OnAcquireBitmap = [&](TObject*, TQkBitmap&, bool&) { ++delivered; };
        EXPECT_FALSE(Scan({}));
        EXPECT_EQ(wia->LastError, error);
        EXPECT_EQ(delivered, 0);
    }
    io.reset();
}

// A scanner process killed between scans gives way to a new one, for a
// listing and for a scan. A scan takes the listing's process along, and the
// listing after it starts another.
TEST_F(SaneAcquire, AScanAfterTheScannerProcessWasKilledSucceeds)
{
    ASSERT_TRUE(Scan({"resolution=50"})) << wia->LastError;
    wia->RefreshItems();
    KillScanners();
    wia->RefreshItems();
    EXPECT_EQ(wia->Items.size(), TestDevices);
    ASSERT_TRUE(Scan({"resolution=50"})) << wia->LastError;
    EXPECT_EQ(io->Bitmap()->GetWidth(), 157);
    wia->RefreshItems();
    KillScanners();
    EXPECT_TRUE(Scan({"resolution=50"})) << wia->LastError;
}

// A scan whose backend hangs in a read, on a worker, ended by a cancel, by a
// kill of the scanner process, or by the component's destruction: each ends
// the wait long before the call limit, and the same component scans again.
TEST_F(SaneAcquire, ACancelKillOrDestructionEndsAHungScan)
{
    const THangNotice hang;
    io.reset();
    const TFaultyLibrary faulty(std::chrono::milliseconds(20000));
    Renew();
    TQkBitmap target;
    io->SetAttachedQkBitmap(&target);
    io->SetAsynchronous(true);
    std::string finished;
    io->OnFinishWork = [&](TObject*) { finished = wia->LastError; };
    const auto hangs = [&] {
        io->Acquire();
        return hang.Came();
    };
    const struct {
        const char* Name;
        std::function<void()> End;
        const char* Error;
    } cases[] = {
        {"cancel", [&] { io->SetAborting(true); }, "cancelled"},
        {"kill", [&] { KillScanners(); }, "the scanner crashed with signal 9 (Killed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        finished = "not finished";
        ASSERT_TRUE(hangs());
        c.End();
        io->WaitWorkerThreads(false);
        EXPECT_TRUE(io->Aborting());
        EXPECT_EQ(finished, c.Error);
    }
    finished = "not finished";
    ASSERT_TRUE(hangs());
    io.reset();
    EXPECT_EQ(finished, "cancelled");
}

// A component that scans a device on its worker into a bitmap of its own.
struct TConcurrentScan {
    TConcurrentScan(const std::string& device, const std::vector<std::string>& options)
    {
        Io->SetAttachedQkBitmap(&Target);
        Io->SetAsynchronous(true);
        TQkWia& scanner = *Io->GetWia();
        scanner.Items.push_back(std::make_unique<TQkWiaItem>());
        scanner.Items.back()->Device.Name = device;
        for (const std::string& option : options)
            scanner.ScanOptions.Add(option);
        // Both on the worker, which the caller's wait or the destruction
        // joins before reading them.
        Io->OnProgress = [this](TObject*, int32_t) {
            HasData = true;
            HasData.notify_one();
        };
        Io->OnFinishWork = [this, &scanner](TObject*) { Finished = scanner.LastError; };
    }
    // Returns once the scan has data, or has ended.
    void AwaitData() const { HasData.wait(false); }

    std::unique_ptr<TBrelvixIO> Io = std::make_unique<TBrelvixIO>(nullptr);
    TQkBitmap Target;
    std::atomic<bool> HasData{false};
    std::string Finished = "not finished";
};

std::string TestDevice(size_t index) { return "test:" + std::to_string(index); }

// The scan has ended with scanimage's page.
void ExpectPage(TConcurrentScan& scan, const TPnm& page)
{
    ASSERT_FALSE(scan.Io->Aborting()) << scan.Finished;
    EXPECT_EQ(scan.Target.GetWidth(), page.Width);
    EXPECT_EQ(scan.Target.GetHeight(), page.Height);
    EXPECT_TRUE(AsPnmPixels(scan.Target) == WithoutPadding(page));
}

// Two and then three components start scanning a page each from their own
// device at the same moment, on their workers, twenty times over: each gets
// its own device's page whole, as scanimage does, without waiting on the
// others. Two devices of the test backend started at once in one process
// now and then both wait for good, in a program of libsane alone too.
TEST_F(SaneAcquire, ScansStartedTogetherGetTheirPages)
{
    const std::vector<std::string> options[TestDevices] = {
        {"mode=Color", "test-picture=Color pattern", "resolution=200"},
        {"mode=Gray", "test-picture=Grid", "resolution=300"},
        {"mode=Color", "depth=16", "test-picture=Color pattern", "resolution=100"},
    };
    std::vector<TPnm> pages;
    for (size_t i = 0; i < TestDevices; ++i)
        pages.push_back(ParsePnm(Scanimage(options[i], TestDevice(i))));
    for (const size_t devices : {size_t(2), TestDevices})
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE(std::to_string(devices) + " devices, run " + std::to_string(run));
            std::vector<std::unique_ptr<TConcurrentScan>> scans;
            for (size_t i = 0; i < devices; ++i)
                scans.push_back(std::make_unique<TConcurrentScan>(TestDevice(i), options[i]));
            for (const auto& scan : scans)
                scan->Io->Acquire();
            for (size_t i = 0; i < devices; ++i) {
                SCOPED_TRACE(TestDevice(i));
                scans[i]->Io->WaitWorkerThreads(false);
                ExpectPage(*scans[i], pages[i]);
            }
        }
}

// Three components start scanning from three devices at the same moment;
// once they have data, one is cancelled and one destroyed: each ends its own
// scan alone, and the third gets its page whole, as scanimage does, twenty
// times over. The backend pauses in the pages, longer in the two that end,
// so that the cancel and the destruction come in the middle of them while
// the third still reads; the pauses leave the pages as they are.
TEST_F(SaneAcquire, ACancelOrADestructionEndsOnlyItsOwnScan)
{
    const std::vector<std::string> page = {"mode=Color", "test-picture=Color pattern", "resolution=300"};
    const auto paused = [&page](const std::string& microseconds) {
        std::vector<std::string> options = page;
        options.insert(options.end(), {"read-delay=yes", "read-delay-duration=" + microseconds});
        return options;
    };
    const TPnm expected = ParsePnm(Scanimage(page, TestDevice(2)));
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TConcurrentScan survivor(TestDevice(2), paused("10000"));
        TConcurrentScan cancelled(TestDevice(0), paused("50000"));
        TConcurrentScan destroyed(TestDevice(1), paused("50000"));
        for (const TConcurrentScan* scan : {&survivor, &cancelled, &destroyed})
            scan->Io->Acquire();
        cancelled.AwaitData();
        cancelled.Io->SetAborting(true);
        destroyed.AwaitData();
        destroyed.Io.reset();
        cancelled.Io->WaitWorkerThreads(false);
        survivor.Io->WaitWorkerThreads(false);
        EXPECT_EQ(cancelled.Finished, "cancelled");
        EXPECT_EQ(destroyed.Finished, "cancelled");
        ExpectPage(survivor, expected);
    }
}

// Scans of the faulty library's devices: a scan cancelled while another
// scan goes on ends at once, alone. The other's slow page still comes
// whole; another's hanging read is still hanging.
TEST_F(SaneAcquire, ACancelEndsItsScanWhileAnotherGoesOn)
{
    const THangNotice hang;
    io.reset();
    const TFaultyLibrary faulty(std::chrono::milliseconds(20000));
    // Cancelled at once, while its scanner starts or in its first call.
    const auto cancelledScan = [] {
        TConcurrentScan cancelled("slow", {});
        cancelled.Io->Acquire();
        cancelled.Io->WaitWorkerThreads(true);
        return cancelled.Finished;
    };
    {
        TConcurrentScan going("slow", {});
        going.Io->Acquire();
        going.AwaitData();
        EXPECT_EQ(cancelledScan(), "cancelled");
        going.Io->WaitWorkerThreads(false);
        ASSERT_FALSE(going.Io->Aborting()) << going.Finished;
        ASSERT_EQ(going.Target.GetWidth(), 8);
        ASSERT_EQ(going.Target.GetHeight(), 4);
        for (int32_t y = 0; y < 4; ++y)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(going.Target.GetScanline(y)), 8),
                      std::string(8, char(32 * y)))
                << y;
    }
    {
        TConcurrentScan hung("hang", {});
        hung.Io->Acquire();
        ASSERT_TRUE(hang.Came());
        EXPECT_EQ(cancelledScan(), "cancelled");
        EXPECT_EQ(hung.Finished, "not finished");
        hung.Io->SetAborting(true);
        hung.Io->WaitWorkerThreads(false);
        EXPECT_EQ(hung.Finished, "cancelled");
    }
}

TEST_F(SaneAcquire, OneWiaWhoseProgressStopsOnceAborting)
{
    EXPECT_EQ(io->GetWia(), wia);
    EXPECT_TRUE(wia->ProgressCallback(10));
    io->SetAborting(true);
    EXPECT_FALSE(wia->ProgressCallback(20));
}

} // namespace
