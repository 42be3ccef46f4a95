// A navigator beside a view of an 800 x 600 image: the view shows 400 x 300
// at 100 %, the navigator fits the whole image at 12.5 % (100 x 75, drawn 12
// pixels down), so navigator pixels are image pixels / 8.

#include <gtest/gtest.h>

#include <functional>

#include "imaging/core/tests/FailingMemory.h"
#include "imaging/views/tests/ViewTestSupport.h"

namespace {

constexpr TColor ImageColour = RGB(200, 180, 160);
constexpr TColor NavigatorBackground = RGB(0, 0, 255);

class NavigatorTest : public ViewTest {
protected:
    NavigatorTest()
    {
        view->SetScrollBars(ssNone);
        SetImage(800, 600, ImageColour);
        navigator = new TBrelvixView(form.get());
        navigator->SetBorderStyle(bsNone);
        navigator->SetScrollBars(ssNone);
        navigator->SetBackground(NavigatorBackground);
        navigator->SetParent(form.get());
        navigator->SetBounds(400, 0, 100, 100);
    }
    // The frame in image pixels, as the navigator holds it.
    TRect Frame() const
    {
        const TPoint* p = navigator->GetSelectionPolygon();
        if (navigator->GetSelectionPolygonCount() != 4)
            return TRect{};
        return Rect(p[0].X, p[0].Y, p[2].X, p[2].Y);
    }
    // The navigator has painted, as it has before a user can reach it.
    void DragNavigator(TPoint from, TPoint to)
    {
        Pump();
        backend.MouseDown(At(*navigator, from.X, from.Y));
        backend.MouseMove(At(*navigator, (from.X + to.X) / 2, (from.Y + to.Y) / 2));
        backend.MouseMove(At(*navigator, to.X, to.Y));
        backend.MouseUp(At(*navigator, to.X, to.Y));
        Pump();
    }

    // From a handler of the view's, which touches nothing of its own once
    // the view is gone.
    void DestroyView()
    {
        delete view;
        view = nullptr;
    }

    TBrelvixView* navigator = nullptr;
};

TEST_F(NavigatorTest, TheFrameCoversWhatTheViewShows)
{
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        TRect Expected;
    };
    const std::vector<TCase> cases{
        {"attached", [] {}, Rect(0, 0, 400, 300)},
        {"scrolled", [&] { view->SetViewXY(100, 50); }, Rect(100, 50, 500, 350)},
        // The centre (200, 150) stays where it was.
        {"zoomed in", [&] { view->ChangeZoom(200); }, Rect(100, 75, 300, 225)},
        {"zoomed out at a point", [&] { view->ZoomAt(10, 10, false, 50); }, Rect(0, 0, 800, 600)},
        {"a smooth scroll",
         [&] {
             view->SmoothScrollDivisor = 0;
             view->SmoothScrollTo(400, 300);
         },
         Rect(400, 300, 800, 600)},
    };
    Show();
    view->SetNavigator(navigator, 0);
    EXPECT_TRUE(navigator->IsNavigator());
    EXPECT_EQ(view->Navigator(), navigator);
    EXPECT_EQ(navigator->GetImageBitmap(), view->GetImageBitmap());
    EXPECT_EQ(navigator->ZoomX(), 12.5);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        view->ChangeZoom(100);
        view->SetViewXY(0, 0);
        c.Change();
        EXPECT_EQ(Frame(), c.Expected);
        // A fixed frame: it moves but has no grips.
        EXPECT_EQ(navigator->SelectionShapeRatio, 0);
        EXPECT_FALSE(navigator->SelectionOptions.Contains(qksoSizeable));
        EXPECT_EQ(navigator->SelectionFixedWidth, c.Expected.Right - c.Expected.Left);
    }
}

TEST_F(NavigatorTest, DraggingTheFrameScrollsTheView)
{
    Show();
    view->SetNavigator(navigator, 0);
    // 20 and 10 navigator pixels are 160 and 80 image pixels.
    DragNavigator({25, 30}, {45, 40});
    EXPECT_EQ(view->ViewX(), 160);
    EXPECT_EQ(view->ViewY(), 80);
    EXPECT_EQ(Frame(), Rect(160, 80, 560, 380));
    EXPECT_TRUE(navigator->Selected());
    // The frame stops at the image's edge, and so does the view.
    DragNavigator({30, 30}, {95, 95});
    EXPECT_EQ(view->ViewX(), 400);
    EXPECT_EQ(view->ViewY(), 300);
    EXPECT_EQ(Frame(), Rect(400, 300, 800, 600));
    // A press beside the frame brings the frame, and the view, there.
    DragNavigator({10, 20}, {10, 20});
    EXPECT_EQ(view->ViewX(), navigator->GetSelectionLeft());
    EXPECT_LT(view->ViewX(), 100);
}

TEST_F(NavigatorTest, TheNavigatorsWheelStepsTheViewsZoom)
{
    struct TCase {
        uint8_t Options;
        uint8_t Variation;
        int32_t Value;
        bool Inverse;
        int32_t Delta;
        double Expected;
    };
    const std::vector<TCase> cases{
        // Forward zooms out, as the view's own wheel does.
        {1, 0, 10, false, 120, 90},
        {1, 0, 10, false, -120, 110},
        {1, 0, 10, true, 120, 110},
        {1, 1, 8, false, 120, 92},
        {1, 1, 8, true, 120, 108},
        // A percentage step is never below one.
        {1, 1, 0, false, -120, 101},
        {1, 2, 10, false, 120, 100},
        // Without option 1 the wheel stays the navigator's.
        {0, 0, 10, false, 120, 100},
        {2, 0, 10, false, 120, 100},
    };
    Show();
    std::vector<double> zoomsIn;
    view->OnZoomIn = [&](TObject*, double& zoom) { zoomsIn.push_back(zoom); };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Options) << "/" << int(c.Variation) << "/" << c.Value << "/"
                                        << c.Inverse << "/" << c.Delta);
        view->SetNavigator(navigator, c.Options);
        view->ChangeZoom(100);
        navigator->MouseWheel.Variation = c.Variation;
        navigator->MouseWheel.Value = c.Value;
        navigator->MouseWheel.InverseDirection = c.Inverse;
        zoomsIn.clear();
        Focus(*navigator);
        backend.Wheel(navigator->ClientToScreen({50, 50}), c.Delta);
        Pump();
        EXPECT_EQ(view->ZoomX(), c.Expected);
        EXPECT_EQ(zoomsIn.size(), c.Expected > 100 ? 1U : 0U);
    }
}

TEST_F(NavigatorTest, TheWheelZoomsAboutTheImagePointUnderTheMouse)
{
    Show();
    view->SetNavigator(navigator, 1);
    navigator->MouseWheel.Variation = 0;
    navigator->MouseWheel.Value = 100;
    navigator->MouseWheel.ZoomPosition = 1;
    Focus(*navigator);
    // Navigator (25, 30) is image (200, 144), which stays at view (200, 144).
    backend.Wheel(navigator->ClientToScreen({25, 30}), -120);
    Pump();
    EXPECT_EQ(view->ZoomX(), 200);
    EXPECT_NEAR(view->ScreenToBitmapX(200), 200, 1);
    EXPECT_NEAR(view->ScreenToBitmapY(144), 144, 1);
}

TEST_F(NavigatorTest, TheNavigatorDarkensTheImageOutsideItsFrame)
{
    view->SetNavigator(navigator, 2);
    Show();
    const TColor inside = StorePixel(*form, 400 + 20, 20);
    const TColor outside = StorePixel(*form, 400 + 80, 70);
    EXPECT_EQ(inside, ImageColour);
    EXPECT_LT(GetRValue(outside), GetRValue(ImageColour));
    EXPECT_LT(GetBValue(outside), GetBValue(ImageColour));
    // Only the image darkens, not the background around it.
    EXPECT_EQ(StorePixel(*form, 400 + 80, 5), NavigatorBackground);
    // The darkening follows the frame.
    DragNavigator({25, 30}, {75, 70});
    EXPECT_EQ(StorePixel(*form, 400 + 80, 70), ImageColour);
    EXPECT_EQ(StorePixel(*form, 400 + 20, 20), outside);
    // Without option 2 the picture is plain.
    view->SetNavigator(navigator, 0);
    Pump();
    EXPECT_EQ(StorePixel(*form, 400 + 20, 20), ImageColour);
}

// Its picture composed, a navigator whose shading buffer the memory refuses
// shows it unshaded until a paint finds the memory.
TEST_F(NavigatorTest, ANavigatorWithoutRoomToShadeShowsThePicturePlain)
{
    view->SetNavigator(navigator, 0);
    Show();
    {
        const TShortStorage shortStorage(0);
        view->SetNavigator(navigator, 2);
        Pump();
    }
    EXPECT_EQ(StorePixel(*form, 400 + 80, 70), ImageColour);
    navigator->Invalidate();
    Pump();
    EXPECT_LT(GetRValue(StorePixel(*form, 400 + 80, 70)), GetRValue(ImageColour));
}

TEST_F(NavigatorTest, TheNavigatorFollowsTheViewsCurrentImage)
{
    Show();
    view->SetNavigator(navigator, 2);
    auto layer = std::make_unique<TQkBitmap>(50, 40, qk24RGB);
    layer->Fill(clRed);
    const int32_t index = view->AddLayer(std::move(layer));
    view->SetCurrentLayer(index);
    EXPECT_EQ(navigator->GetImageBitmap(), view->GetImageBitmap());
    // The shown layer goes: the navigator must not keep it.
    view->RemoveLayer(index);
    EXPECT_EQ(navigator->GetImageBitmap(), view->GetImageBitmap());
    navigator->Repaint();
    Pump();
    EXPECT_EQ(StorePixel(*form, 400 + 20, 20), ImageColour);
}

TEST_F(NavigatorTest, AViewServesOneViewAtATime)
{
    auto* other = new TBrelvixView(form.get());
    other->SetParent(form.get());
    other->SetBounds(0, 300, 100, 100);
    Show();
    view->SetNavigator(navigator, 1);
    other->SetNavigator(navigator, 0);
    EXPECT_EQ(view->Navigator(), nullptr);
    EXPECT_EQ(other->Navigator(), navigator);
    EXPECT_EQ(navigator->GetImageBitmap(), other->GetImageBitmap());
    EXPECT_FALSE(navigator->OnMouseWheel);
    // A view is not its own navigator.
    view->SetNavigator(view, 0);
    EXPECT_EQ(view->Navigator(), nullptr);
    EXPECT_FALSE(view->IsNavigator());
}

TEST_F(NavigatorTest, TheNavigatorGoingFirstIsForgotten)
{
    Show();
    view->SetNavigator(navigator, 1);
    delete navigator;
    navigator = nullptr;
    EXPECT_EQ(view->Navigator(), nullptr);
    view->SetViewXY(100, 100);
    view->ChangeZoom(200);
    view->ZoomAt(10, 10, false, 300);
    view->Update();
    Pump();
    EXPECT_EQ(view->ZoomX(), 300);
}

TEST_F(NavigatorTest, TheViewGoingFirstLeavesTheNavigatorOnItsOwn)
{
    Show();
    view->SetNavigator(navigator, 1);
    delete view;
    view = nullptr;
    EXPECT_FALSE(navigator->IsNavigator());
    EXPECT_FALSE(navigator->OnSelectionChanging);
    EXPECT_FALSE(navigator->OnMouseWheel);
    // Its own image, which it may paint, drag on and wheel over.
    ASSERT_NE(navigator->GetImageBitmap(), nullptr);
    Pump();
    DragNavigator({25, 30}, {45, 40});
    Focus(*navigator);
    backend.Wheel(navigator->ClientToScreen({50, 50}), 120);
    Pump();
}

// The navigator's painting waits while the view zooms; a handler that ends
// the zoom by destroying the view leaves it painting again.
TEST_F(NavigatorTest, AViewDestroyedWhileItZoomsLeavesTheNavigatorPainting)
{
    Show();
    view->SetNavigator(navigator, 0);
    view->OnViewChange = [this](TObject*, int32_t) { DestroyView(); };
    view->ZoomAt(10, 10, false, 200);
    ASSERT_EQ(view, nullptr);
    EXPECT_EQ(navigator->PaintLock(), 0);
    EXPECT_FALSE(navigator->IsNavigator());
}

} // namespace
