// The image view's navigator page: a view scrolled into a card, and beside
// it the navigator showing the whole card, darkened outside the frame of
// the part the view shows.

#include "imaging/views/BrelvixView.h"
#include "platform/backend/Gallery.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

constexpr int32_t PageWidth = 400;
constexpr int32_t PageHeight = 300;
constexpr int32_t CardWidth = 600;
constexpr int32_t CardHeight = 450;
constexpr TColor CardLeft = RGB(40, 70, 200);
constexpr TColor CardRight = RGB(230, 200, 40);
constexpr TColor Stripe = RGB(255, 255, 255);
// Black at 150 of 255 over the card leaves 105 / 255 of each channel.
constexpr TColor ShadedLeft = RGB(16, 29, 82);
constexpr TColor ShadedRight = RGB(95, 82, 16);
// The navigator fits the card at 20 %: a navigator pixel is 5 card pixels.
constexpr TRect NavigatorBounds{270, 10, 390, 100};
constexpr TPoint ViewOrigin{200, 100};

TBrelvixView* NewPageView(TCustomForm& form, const TRect& bounds)
{
    auto* view = new TBrelvixView(&form);
    view->SetBorderStyle(bsNone);
    view->SetParent(&form);
    view->SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
    return view;
}

// Two halves with white stripes every 20 pixels.
void DrawCard(TBitmap& card)
{
    card.SetSize(CardWidth, CardHeight);
    TCanvas& canvas = *card.Canvas();
    canvas.FillSolidRect(Rect(0, 0, CardWidth / 2, CardHeight), CardLeft);
    canvas.FillSolidRect(Rect(CardWidth / 2, 0, CardWidth, CardHeight), CardRight);
    for (int32_t x = 0; x < CardWidth; x += 20)
        canvas.FillSolidRect(Rect(x, 0, x + 2, CardHeight), Stripe);
}

std::unique_ptr<TCustomForm> CreateNavigatorPage()
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    TBrelvixView* view = NewPageView(*form, Rect(0, 0, 260, PageHeight));
    view->SetScrollBars(ssNone);
    DrawCard(*view->GetLegacyBitmap());
    view->Update();
    TBrelvixView* navigator = NewPageView(*form, NavigatorBounds);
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
