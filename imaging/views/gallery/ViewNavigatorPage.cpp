// The image view's navigator page: a view scrolled into a card, and beside
// it the navigator showing the whole card, darkened outside the frame of
// the part the view shows.

#include "imaging/views/BrelvixView.h"
#include "imaging/views/gallery/ViewPageParts.h"
#include "platform/backend/Gallery.h"

namespace {

constexpr int32_t CardWidth = 600;
constexpr int32_t CardHeight = 450;
// Black at 150 of 255 over the card leaves 105 / 255 of each channel.
constexpr TColor ShadedLeft = RGB(16, 29, 82);
constexpr TColor ShadedRight = RGB(95, 82, 16);
// The navigator fits the card at 20 %: a navigator pixel is 5 card pixels.
constexpr TRect NavigatorBounds{270, 10, 390, 100};
constexpr TPoint ViewOrigin{200, 100};

std::unique_ptr<TCustomForm> CreateNavigatorPage()
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    TBrelvixView* view = NewBorderlessView(*form, Rect(0, 0, 260, PageHeight));
    view->SetScrollBars(ssNone);
    DrawStripedCard(*view->GetLegacyBitmap(), CardWidth, CardHeight, CardLeft, CardRight);
    view->Update();
    TBrelvixView* navigator = NewBorderlessView(*form, NavigatorBounds);
    view->SetNavigator(navigator, 2);
    view->SetViewXY(ViewOrigin.X, ViewOrigin.Y);
    return form;
}

// A navigator pixel on the page.
constexpr TPoint OnNavigator(int32_t x, int32_t y) { return {NavigatorBounds.Left + x, NavigatorBounds.Top + y}; }

const bool navigatorRegistered = RegisterGalleryPage({
    "view-navigator",
    CreateNavigatorPage,
    {
        // The view: card (210, 110) at its top-left.
        {{10, 10}, CardLeft},
        // The frame spans card (200, 100) to (460, 400), navigator (40, 20)
        // to (92, 80); card (250, 150) lies inside.
        {OnNavigator(50, 30), CardLeft},
        // Card (50, 250) and (550, 250) lie outside.
        {OnNavigator(10, 50), ShadedLeft},
        {OnNavigator(110, 50), ShadedRight},
        // The darkening has no seam where its bands meet, nor at the edges.
        {OnNavigator(10, 19), ShadedLeft},
        {OnNavigator(119, 89), ShadedRight},
    },
});

} // namespace
