/*
 * Tests two media layers: a graph that decodes a generated clip and paces its frames by the
 * platform clock, and a wrapper that turns the graph's sink callbacks into window messages and
 * paints the current frame. The FFMediaGraph fixture installs a hand-moved test clock, builds the
 * clip once per suite, and stops the graph before the clock is removed. The DirectShowWrapper
 * fixture installs a headless window system and attaches a fake graph that logs its calls into the
 * fixture's vector. The test then reads posted messages back from the queue.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "imaging/formats/media/QkDirectShow.h"
#include "imaging/formats/media/QkFFMediaGraph.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/Clock.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/WindowSystem.h"
#include "testing/MediaOracle.h"

namespace {

const std::string MediaFolder = std::string(TEST_BINARY_DIR) + "/media-graph/";
const std::string Clip = MediaFolder + "clip.mkv";
// Zero-based index, so with the post-increment in NewFrame the copy is taken on the eleventh
// frame.
constexpr int ChosenFrame = 10;
// 2 s at 25 fps gives 50 frames, and 1000 / 25 gives the 40 ms interval.
constexpr int ClipFrames = 50;
constexpr int FrameMs = 40;

// Waits (in real time) for the condition, at most five seconds.
bool WaitFor(const std::function<bool()>& condition)
{
    // 1000 tries of 5 ms each make the five seconds; the condition is checked once more
    // afterwards, so it also counts if it turned true during the last sleep.
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

// Counts frames and events, and keeps a copy of the chosen frame.
class TRecordingSink : public IQkMediaGraphSink {
public:
    explicit TRecordingSink(IQkMediaGraph& graph) : graph_(graph) {}
    // The test thread polls Frames and Events while the graph calls in, so every access holds
    // lock_.
    void NewFrame() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (frames_++ == ChosenFrame)
            graph_.CopyCurrentFrame(chosen_);
    }
    void GraphEvent(int32_t code) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(code);
    }
    int Frames()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return frames_;
    }
    std::vector<int32_t> Events()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    // Returned without the lock; the test reads it only after playback has ended.
    TBitmap& Chosen() { return chosen_; }

private:
    IQkMediaGraph& graph_;
    std::mutex lock_;
    int frames_ = 0;
    std::vector<int32_t> events_;
    TBitmap chosen_;
};

} // namespace

// A 2-second testsrc2 clip, lossless, made by the ffmpeg tool once per build tree; the
// platform clock is a test clock moved by hand.
class FFMediaGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // 160x120 at 25 fps for 2 s with a lossless codec, so frame contents can be compared
        // nearly exactly.
        media_oracle::Generate(Clip, "-f lavfi -i testsrc2=size=160x120:rate=25 -t 2 -c:v ffv1");
    }
    void SetUp() override { SetClock(&clock); }
    void TearDown() override
    {
        // Stops playback before the test clock is uninstalled, so the graph no longer paces
        // against it.
        graph.Stop();
        SetClock(nullptr);
    }

    TTestClock clock;
    TFFMediaGraph graph;
};

TEST_F(FFMediaGraph, PlaysAtTheClipsRateAndPausesOnTheClock)
{
    ASSERT_TRUE(graph.BuildGraph(Clip)) << graph.LastErrorText();
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(graph.NativeVideoSize(width, height));
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    TRecordingSink sink(graph);
    graph.SetEventSink(&sink);
    ASSERT_TRUE(graph.Run());
    // The first frame needs no clock movement.
    ASSERT_TRUE(WaitFor([&] { return sink.Frames() == 1; }));
    // 60 ms of real time pass while the test clock stands still, so a second frame would mean
    // pacing ignored the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sink.Frames(), 1) << "the second frame came before its time";
    clock.AdvanceMs(FrameMs);
    ASSERT_TRUE(WaitFor([&] { return sink.Frames() == 2; }));

    graph.Pause();
    EXPECT_EQ(graph.State(100), gsPaused);
    // The 1000 ms passed while paused must not be credited on resume; otherwise frames would pour
    // out after Run.
    clock.AdvanceMs(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sink.Frames(), 2) << "frames came while paused";
    graph.Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sink.Frames(), 2) << "the paused time counted";

    // Steps at most 100 frame intervals until the completion event; the 2 ms sleeps give the
    // playback thread time to react.
    for (int step = 0; step < 2 * ClipFrames && sink.Events().empty(); ++step) {
        clock.AdvanceMs(FrameMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WaitFor([&] { return !sink.Events().empty(); }));
    EXPECT_EQ(sink.Frames(), ClipFrames);
    EXPECT_EQ(sink.Events(), std::vector<int32_t>{GraphEventComplete});
    EXPECT_EQ(graph.State(100), gsStopped);

    // Frames came in order: the eleventh is the clip's eleventh.
    const std::string reference =
        CommandOutput(media_oracle::SingleThreadFfmpeg + " -i " + Clip + " -vf 'select=eq(n\\," +
                      std::to_string(ChosenFrame) + ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
    // The reference is raw bgr24: 160 * 120 * 3 = 57600 bytes, compared against the first three
    // channels of each pixel.
    TBitmap& chosen = sink.Chosen();
    ASSERT_EQ(reference.size(), size_t(160 * 120 * 3));
    ASSERT_EQ(chosen.Width(), 160);
    // Taken from BitCount so a 24- or 32-bit frame is indexed correctly.
    const int bytesPerPixel = chosen.BitCount() / 8;
    int worst = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst,
                                 std::abs(int(chosen.ScanLine(y)[x * bytesPerPixel + c]) -
                                          int(uint8_t(reference[size_t((y * 160 + x) * 3 + c)]))));
    // A difference of up to 2 per channel is allowed for colour conversion rounding.
    EXPECT_LE(worst, 2);
}

TEST_F(FFMediaGraph, MissingSourceFailsWithAReason)
{
    EXPECT_FALSE(graph.BuildGraph(MediaFolder + "no-such-clip.mkv"));
    EXPECT_FALSE(graph.LastErrorText().empty());
    // Run must also refuse once building has failed.
    EXPECT_FALSE(graph.Run());
}

namespace {

// A graph whose calls are recorded and whose sink the test drives.
class TFakeGraph : public IQkMediaGraph {
public:
    bool Run() override { return true; }
    void Pause() override {}
    void Stop() override { calls.push_back("Stop"); }
    // Logs each query with its timeout, so tests can count how often the wrapper polls state.
    TQkGraphState State(int32_t timeoutMs) override
    {
        calls.push_back("State " + std::to_string(timeoutMs));
        return state;
    }
    bool NativeVideoSize(int32_t& width, int32_t& height) override
    {
        width = 2;
        height = 2;
        return true;
    }
    // Four colours: red, green / blue, white.
    bool CopyCurrentFrame(TBitmap& bitmap) override
    {
        bitmap.ReshapeForOverwrite(2, 2, pf24bit);
        // BGR byte triples, two pixels per row.
        const uint8_t colours[2][6] = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
        for (int y = 0; y < 2; ++y)
            std::copy(colours[y], colours[y] + 6, bitmap.ScanLine(y));
        return true;
    }
    void SetEventSink(IQkMediaGraphSink* value) override
    {
        sink = value;
        // Only the null sink is logged, which makes Disconnect's detach visible in the log.
        if (!value)
            calls.push_back("Sink dropped");
    }

    TQkGraphState state = gsRunning;
    IQkMediaGraphSink* sink = nullptr;
    // Refers to the fixture's vector, so entries outlive the fake once the wrapper destroys it.
    std::vector<std::string>& calls;

    explicit TFakeGraph(std::vector<std::string>& log) : calls(log) {}
};

struct TPosted {
    uint32_t Msg;
    WPARAM WParam;
    LPARAM LParam;
    // Defaulted equality compares all three fields, letting whole message lists be compared.
    friend bool operator==(const TPosted&, const TPosted&) = default;
};

} // namespace

class DirectShowWrapper : public ::testing::Test {
protected:
    DirectShowWrapper()
    {
        // The window system must be installed before the window is created.
        InstallWindowSystem(backend);
        window = std::make_unique<TUtilityWindow>([](TMessage&) {});
    }
    ~DirectShowWrapper() override
    {
        // The wrapper goes first, then the window, then the window system they rely on.
        wrapper.reset();
        window.reset();
        UninstallWindowSystem();
    }

    TFakeGraph& Attach()
    {
        auto graph = std::make_unique<TFakeGraph>(calls);
        // The wrapper takes ownership; the returned reference is valid only while the wrapper
        // keeps the graph.
        TFakeGraph& fake = *graph;
        wrapper->AttachGraph(std::move(graph));
        return fake;
    }
    std::vector<TPosted> Delivered()
    {
        std::vector<TPosted> posted;
        TQueuedMessage queued;
        // Drains the whole queue; messages for other windows are discarded.
        while (WindowSystem().PeekMessage(queued)) {
            if (queued.Window == window->Handle())
                posted.push_back({queued.Message.Msg, queued.Message.WParam, queued.Message.LParam});
        }
        return posted;
    }

    THeadlessBackend backend;
    std::unique_ptr<TUtilityWindow> window;
    std::unique_ptr<TQkDirectShow> wrapper = std::make_unique<TQkDirectShow>();
    std::vector<std::string> calls;
};

namespace {

constexpr uint32_t NewFrameMessage = 8025;
constexpr uint32_t EventMessage = 8026;

} // namespace

TEST_F(DirectShowWrapper, WithoutAGraphNothingIsActive)
{
    EXPECT_FALSE(wrapper->HasGraph());
    EXPECT_FALSE(wrapper->IsGraphActive());
    EXPECT_FALSE(wrapper->UsesWindowlessRenderer());
    int32_t width = 7;
    int32_t height = 7;
    // With no graph the outputs are left untouched, so the 7 survives.
    wrapper->GetNativeVideoSize(width, height);
    EXPECT_EQ(width, 7);
    TFakeGraph& fake = Attach();
    EXPECT_TRUE(wrapper->IsGraphActive());
    EXPECT_TRUE(wrapper->UsesWindowlessRenderer());
    fake.state = gsStopped;
    EXPECT_FALSE(wrapper->IsGraphActive());
    // Each IsGraphActive call polls State(100) once; UsesWindowlessRenderer adds no query.
    EXPECT_EQ(calls, (std::vector<std::string>{"State 100", "State 100"}));
}

TEST_F(DirectShowWrapper, FramesAndEventsReachTheWindowCoalesced)
{
    TFakeGraph& fake = Attach();
    wrapper->SetNotifyWindow(window->Handle(), NewFrameMessage, EventMessage);
    // Both messages carry the wrapper's address in LParam.
    const auto self = reinterpret_cast<LPARAM>(wrapper.get());
    for (int i = 0; i < 3; ++i)
        fake.sink->NewFrame();
    fake.sink->GraphEvent(GraphEventComplete);
    // Three frames before any handling yield a single frame message.
    EXPECT_EQ(Delivered(), (std::vector<TPosted>{{NewFrameMessage, 0, self}, {EventMessage, 1, self}}));
    fake.sink->NewFrame();
    EXPECT_TRUE(Delivered().empty()) << "a second frame message while the first is not handled";
    // Handling the frame re-arms the next frame message.
    wrapper->FrameHandled();
    fake.sink->NewFrame();
    EXPECT_EQ(Delivered(), (std::vector<TPosted>{{NewFrameMessage, 0, self}}));

    wrapper->Disconnect();
    // Disconnect polls state once, stops the graph, then detaches the sink.
    EXPECT_EQ(calls, (std::vector<std::string>{"State 100", "Stop", "Sink dropped"}));
    EXPECT_FALSE(wrapper->HasGraph());
}

TEST_F(DirectShowWrapper, RepaintStretchesTheFrameIntoTheDestination)
{
    Attach();
    TBitmap target(6, 6, pf24bit);
    target.Canvas()->FillRect(TRect{0, 0, 6, 6});
    // The 2x2 source fills the 4x4 area from 2,2 to 6,6, so each source pixel covers a 2x2 block.
    wrapper->SetVideoPosition(TRect{0, 0, 2, 2}, TRect{2, 2, 6, 6});
    wrapper->RepaintVideo(*target.Canvas());
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = target.ScanLine(y) + x * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Top-left block is source pixel 0,0; 5,2 maps to 1,0; 3,5 to 0,1; 4,4 to 1,1.
    EXPECT_EQ(pixel(2, 2), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(pixel(5, 2), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(pixel(3, 5), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(4, 4), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixel(1, 1), (std::vector<int>{255, 255, 255})) << "drawn outside the destination";
    EXPECT_EQ(pixel(0, 5), (std::vector<int>{255, 255, 255}));
}
