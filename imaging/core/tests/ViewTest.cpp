/*
 * Tests the base view: its bitmap-change handler registry, its defaults and never-negative
 * paint-lock counter, and the window frame chosen by border style and Ctl3D. It also covers
 * pointer enter and leave events and looking effects up by number. The handler and default tests
 * run on a headless UI fixture. The window tests use a fixture that makes forms, pumps messages
 * and reads painted pixels back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QkHeadlessUi.h"
#include "imaging/core/QkView.h"
#include "imaging/core/effects/QkEffects.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using QkViewTest = HeadlessUiTest;

TEST_F(QkViewTest, HandlersHearChangesAndDestructionAndStaleHandlesAreHarmless)
{
    std::vector<std::string> heard;
    auto view = std::make_unique<TQkView>(nullptr);
    TObject* sender = nullptr;
    // Handlers are called in registration order. Each gets the view as sender and a flag that
    // tells destruction apart from an ordinary change.
    const TBitmapChangeHandle first = view->RegisterBitmapChangeHandler([&](TObject* s, bool destroying) {
        sender = s;
        heard.push_back(destroying ? "first destroying" : "first");
    });
    const TBitmapChangeHandle second = view->RegisterBitmapChangeHandler(
        [&](TObject*, bool destroying) { heard.push_back(destroying ? "second destroying" : "second"); });
    view->CallBitmapChangeHandlers();
    EXPECT_EQ(sender, view.get());

    // Unregistering twice, handle 0 and a handle never issued are all ignored, so only the first
    // handler is called next time.
    view->UnregisterBitmapChangeHandler(second);
    view->UnregisterBitmapChangeHandler(second);
    view->UnregisterBitmapChangeHandler(0);
    view->UnregisterBitmapChangeHandler(first + 100);
    view->CallBitmapChangeHandlers();
    // Destroying the view calls the remaining handler once more with destroying set, which is why
    // the list ends with first destroying.
    view.reset();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "first", "first destroying"}));
}

TEST_F(QkViewTest, AHandlerMayUnregisterAnotherWhileCalled)
{
    // Declared before the view: its destruction calls the handlers once more.
    int laterCalls = 0;
    TBitmapChangeHandle later = 0;
    TQkView view(nullptr);
    // This handler removes the later one during the same dispatch, and the removed handler is not
    // called, so laterCalls stays 0.
    view.RegisterBitmapChangeHandler([&](TObject*, bool) { view.UnregisterBitmapChangeHandler(later); });
    later = view.RegisterBitmapChangeHandler([&](TObject*, bool) { ++laterCalls; });
    view.CallBitmapChangeHandlers();
    EXPECT_EQ(laterCalls, 0);
}

TEST_F(QkViewTest, BaseDefaultsAndThePaintLockNeverBelowZero)
{
    TQkView view(nullptr);
    EXPECT_EQ(view.GetImageBitmap(), nullptr);
    EXPECT_EQ(view.GetLegacyBitmap(), nullptr);
    EXPECT_EQ(view.AsBrelvixView(), nullptr);
    EXPECT_EQ(view.AsBrelvixVect(), nullptr);
    // Ending with no lock held returns 0 and leaves the count at 0. After two begins, the first
    // end reports the one lock still held.
    EXPECT_EQ(view.EndPaintLockNoRefresh(), 0);
    view.BeginPaintLock();
    view.BeginPaintLock();
    EXPECT_EQ(view.EndPaintLockNoRefresh(), 1);
    EXPECT_EQ(view.EndPaintLockNoRefresh(), 0);
    EXPECT_EQ(view.EndPaintLockNoRefresh(), 0);
    view.SetBackground(clRed);
    EXPECT_EQ(view.Background(), clRed);
    EXPECT_NE(GetViewCanvas(view), nullptr);
    // A zero DPI argument leaves that axis as it was, so the second call changes only the vertical
    // value and 72 and 150 remain.
    view.SetDpi(72, 96);
    view.SetDpi(0, 150);
    EXPECT_EQ(view.DpiX(), 72);
    EXPECT_EQ(view.DpiY(), 150);
}

// Counts the windows it creates.
class TCountingView : public TQkView {
public:
    using TQkView::TQkView;
    // Raised by each CreateWnd, so a test can tell whether a property change rebuilt the window.
    int32_t Created = 0;

protected:
    void CreateWnd() override
    {
        ++Created;
        TQkView::CreateWnd();
    }
};

using QkViewWindowTest = UiTest;

TEST_F(QkViewWindowTest, BorderStyleAndCtl3DChooseTheFrameAndRecreateOnlyOnAChange)
{
    auto form = MakeForm(0, 0, 200, 150);
    auto* view = new TCountingView(form.get());
    view->SetParent(form.get());
    view->SetBounds(10, 10, 100, 80);
    form->Show();
    Pump();
    struct TCase {
        TBorderStyle Style;
        bool Ctl3D;
        int32_t Edge;
    };
    // Each case sets a style pair and pumps, then sets the same pair again; the repeat must not
    // create a new window. Edge is the frame width per side: 2 for a 3D single border, 1 for a
    // flat one, 0 for none. The 100x80 view's client area shrinks by twice the edge, e.g. to 96x76
    // with the 3D border. The last case returns to the first.
    for (const TCase& c : {TCase{bsSingle, true, 2}, TCase{bsSingle, false, 1}, TCase{bsNone, true, 0},
                           TCase{bsNone, false, 0}, TCase{bsSingle, true, 2}}) {
        view->SetBorderStyle(c.Style);
        view->SetCtl3D(c.Ctl3D);
        Pump();
        const int32_t created = view->Created;
        view->SetBorderStyle(c.Style);
        view->SetCtl3D(c.Ctl3D);
        EXPECT_EQ(view->Created, created) << c.Edge;
        EXPECT_EQ(view->ClientWidth(), 100 - 2 * c.Edge) << c.Edge;
        EXPECT_EQ(view->ClientHeight(), 80 - 2 * c.Edge) << c.Edge;
        const TPoint origin = view->ClientOrigin();
        EXPECT_EQ(origin.X, form->ClientOrigin().X + 10 + c.Edge) << c.Edge;
    }
    // The sunken edge: shadow above and left, highlight below and right.
    EXPECT_EQ(StorePixel(*form, 10, 40), ColorToRGB(clBtnShadow));
    // Column 109 is the view's right-most column (left 10 plus width 100, minus one), where the
    // final 3D border draws its highlight.
    EXPECT_EQ(StorePixel(*form, 109, 40), ColorToRGB(clBtnHighlight));
}

TEST_F(QkViewWindowTest, PointerCrossingFiresEnterThenLeave)
{
    auto form = MakeForm(0, 0, 200, 150);
    auto* view = new TQkView(form.get());
    view->SetParent(form.get());
    view->SetBounds(50, 50, 60, 40);
    std::vector<std::string> heard;
    view->OnMouseEnter = [&](TObject* sender) { heard.push_back(sender == view ? "enter" : "?"); };
    view->OnMouseLeave = [&](TObject* sender) { heard.push_back(sender == view ? "leave" : "?"); };
    form->Show();
    Pump();
    // The pointer starts on the form outside the view, moves inside, then out to the form's far
    // corner, so one enter and one leave are expected, in that order.
    backend.MouseMove(form->ClientToScreen({10, 10}));
    Pump();
    backend.MouseMove(At(*view, 20, 20));
    Pump();
    backend.MouseMove(form->ClientToScreen({180, 140}));
    Pump();
    EXPECT_EQ(heard, (std::vector<std::string>{"enter", "leave"}));
}

} // namespace

namespace {

TEST(Effects, NumbersPaintThroughTheRowBefore)
{
    // Effects are numbered from 1, so number 31 maps to element 30 and 214 to element 213. Number
    // 0, numbers past 214 and negatives give null, and so do 30 and 213.
    EXPECT_EQ(Effects().size(), 214u);
    EXPECT_EQ(EffectOfNumber(31), &Effects()[30]);
    EXPECT_EQ(EffectOfNumber(214), &Effects()[213]);
    for (const int32_t none : {0, 30, 213, 215, -1})
        EXPECT_EQ(EffectOfNumber(none), nullptr) << none;
    // A found effect can still have no painter, as number 100 shows.
    EXPECT_EQ(EffectOfNumber(100)->Painter, nullptr);
}

} // namespace
