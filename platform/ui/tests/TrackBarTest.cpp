/*
 * Tests for TTrackBar with a range up to 100, ticks every 5 positions, and a 10-pixel thumb. The
 * fixture records the position at every OnChange, so each expectation is the sequence of positions
 * a step passed through. The tests cover clamping, keys, clicks and drags on the channel, held
 * presses that repeat on timed waits, tick drawing, and reading from form resource text.
 */
#include "platform/ui/TrackBar.h"

#include "UiTestSupport.h"
#include "platform/ui/FormResources.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/StandardControlsRegistration.h"

namespace {

class TrackBarTest : public UiTest {
protected:
    void SetUp() override
    {
        form = MakeForm(100, 100, 240, 80);
        bar = new TTrackBar(form.get());
        bar->SetParent(form.get());
        bar->SetBounds(10, 10, 200, 45);
        bar->SetMax(100);
        bar->SetFrequency(5);
        bar->SetThumbLength(10);
        bar->OnChange = [this](TObject*) { changes.push_back(bar->Position()); };
        form->Show();
        Pump();
    }
    // The result is in the track bar's own coordinates; tests add 10 to convert to the form's.
    int32_t ThumbCentre() const { return (bar->ThumbRect().Left + bar->ThumbRect().Right) / 2; }

    std::unique_ptr<TForm> form;
    TTrackBar* bar = nullptr;
    std::vector<int32_t> changes;
};

TEST_F(TrackBarTest, EveryChangeOfPositionFiresOnChangeOnce)
{
    struct TStep {
        const char* What;
        std::function<void()> Act;
        std::vector<int32_t> Changes;
    };
    // Steps share the position in order. SetPosition(150) clamps to 100 and -5 clamps to 0. Page
    // Down moves from 1 to 3, and a click right of the thumb at 0 pages to 2.
    const std::vector<TStep> steps = {
        {"from code", [&] { bar->SetPosition(30); }, {30}},
        {"the same position", [&] { bar->SetPosition(30); }, {}},
        {"above the range", [&] { bar->SetPosition(150); }, {100}},
        {"below the range", [&] { bar->SetPosition(-5); }, {0}},
        {"Right",
         [&] {
             Focus(*bar);
             Press(VK_RIGHT);
         },
         {1}},
        {"Page Down", [&] { Press(VK_NEXT); }, {3}},
        {"End", [&] { Press(VK_END); }, {100}},
        {"Right at the end", [&] { Press(VK_RIGHT); }, {}},
        {"Home", [&] { Press(VK_HOME); }, {0}},
        {"a click on the channel right of the thumb", [&] { ClickAt(*bar, 150, bar->ThumbRect().Top + 2); }, {2}},
        {"a click left of it", [&] { ClickAt(*bar, 9, bar->ThumbRect().Top + 2); }, {0}},
        {"the range shrinking under the position",
         [&] {
             // Shrinking Max below the position fires twice: first 80, then the clamped 50.
             bar->SetPosition(80);
             bar->SetMax(50);
         },
         {80, 50}},
    };
    for (const TStep& step : steps) {
        changes.clear();
        step.Act();
        EXPECT_EQ(changes, step.Changes) << step.What;
    }
}

TEST_F(TrackBarTest, DraggingTheThumbFollowsTheMouseToTheEnds)
{
    // Measures where the thumb centre sits at 40, so the drag can aim there, then returns the
    // thumb to 0.
    bar->SetPosition(40);
    const int32_t at40 = ThumbCentre();
    bar->SetPosition(0);
    const int32_t y = bar->ThumbRect().Top + 3;
    changes.clear();
    backend.MouseDown(At(*bar, ThumbCentre(), y));
    backend.MouseMove(At(*bar, at40, y));
    Pump();
    EXPECT_EQ(bar->Position(), 40);
    // Dragging far past the right end clamps to 100, and the whole drag fires only twice.
    backend.MouseMove(At(*bar, 500, y));
    backend.MouseUp(At(*bar, 500, y));
    Pump();
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(changes, (std::vector<int32_t>{40, 100}));
    // After the release the mouse moves the thumb no more.
    backend.MouseMove(At(*bar, 20, y));
    Pump();
    EXPECT_EQ(bar->Position(), 100);
}

TEST_F(TrackBarTest, AHeldPressOnTheChannelPagesUntilTheThumbReachesTheMouse)
{
    bar->SetPageSize(10);
    bar->SetPosition(35);
    // With a page size of 10, the press lands on the thumb's spot for 35. Paging gives 10 at once,
    // 20 after the repeat delay, then 30 and 40, and stops once the thumb covers the mouse.
    const int32_t target = ThumbCentre();
    bar->SetPosition(0);
    const TPoint press = At(*bar, target, bar->ThumbRect().Top + 2);
    changes.clear();
    backend.MouseDown(press);
    Pump();
    EXPECT_EQ(changes, (std::vector<int32_t>{10}));
    Wait(ScrollRepeatDelayMs);
    EXPECT_EQ(changes, (std::vector<int32_t>{10, 20}));
    for (int i = 0; i < 5; ++i)
        Wait(ScrollRepeatIntervalMs);
    EXPECT_EQ(changes, (std::vector<int32_t>{10, 20, 30, 40})) << "the thumb stops under the mouse";
    backend.MouseUp(press);
    Pump();
    Wait(ScrollRepeatDelayMs);
    EXPECT_EQ(bar->Position(), 40);
}

TEST_F(TrackBarTest, TicksStandEveryFrequencyPositionsBelowTheThumb)
{
    // tickY is 3 pixels below the thumb in form coordinates. tickAt takes x from the thumb centre
    // at the given position, then moves the thumb to 50 and repaints before reading the pixel.
    const int32_t tickY = 10 + bar->ThumbRect().Bottom + 3;
    const auto tickAt = [&](int32_t position) {
        bar->SetPosition(position);
        const int32_t x = 10 + ThumbCentre();
        bar->SetPosition(50);
        Pump();
        return StorePixel(*form, x, tickY) == ColorToPixelRGB(clWindowText);
    };
    EXPECT_TRUE(tickAt(0));
    EXPECT_TRUE(tickAt(5));
    EXPECT_TRUE(tickAt(100));
    EXPECT_FALSE(tickAt(3));

    // A range far wider than the channel keeps its end ticks.
    bar->SetMax(INT32_MAX);
    bar->SetFrequency(1);
    EXPECT_TRUE(tickAt(0));
    EXPECT_TRUE(tickAt(INT32_MAX));
}

// Position 60 is read before Max 100 and is kept rather than clamped, and reading fires no
// OnChange; a later SetPosition fires once.
TEST(TrackBarResourceTest, APositionReadBeforeTheRangeIsKeptAndFiresNothing)
{
    THeadlessDesktop desktop;
    RegisterStandardControls();
    TForm form(nullptr);
    int changes = 0;
    THandlerTable handlers;
    handlers.Add("BarChange", TNotifyEvent([&](TObject*) { ++changes; }));
    ReadComponentText(&form, R"(object F: TForm
  object Bar: TTrackBar
    Position = 60
    Max = 100
    Frequency = 5
    ThumbLength = 10
    OnChange = BarChange
  end
end
)",
                      &handlers);
    auto* bar = dynamic_cast<TTrackBar*>(form.FindComponent("Bar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->Position(), 60);
    EXPECT_EQ(bar->Frequency(), 5);
    EXPECT_EQ(bar->ThumbLength(), 10);
    EXPECT_EQ(changes, 0);
    bar->SetPosition(70);
    EXPECT_EQ(changes, 1);
}

} // namespace
