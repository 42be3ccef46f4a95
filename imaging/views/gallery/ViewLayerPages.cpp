// The image view's layer pages: three layers over a card with the current
// one's box and grips, a turned layer and a round lens; and the version
// banner in the corner of a view.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/gallery/ViewPageParts.h"
#include "platform/backend/Gallery.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

constexpr TColor BoxLayer = RGB(200, 30, 30);
constexpr TColor TurnedLayer = RGB(30, 160, 60);
constexpr TPoint BoxCorner{40, 40};

std::unique_ptr<TQkBitmap> Solid(int32_t width, int32_t height, TColor colour)
{
    auto bitmap = std::make_unique<TQkBitmap>(width, height, qk24RGB);
    bitmap->Fill(colour);
    return bitmap;
}

std::unique_ptr<TCustomForm> CreateLayersPage()
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    TBrelvixView* view = NewBorderlessView(*form, Rect(0, 0, PageWidth, PageHeight));
    DrawStripedCard(*view->GetLegacyBitmap(), PageWidth, PageHeight, CardLeft, CardRight);
    view->Update();
    const int32_t boxed = view->AddLayer(Solid(80, 60, BoxLayer));
    view->Layer(boxed).Left = BoxCorner.X;
    view->Layer(boxed).Top = BoxCorner.Y;
    const int32_t turned = view->AddLayer(Solid(90, 40, TurnedLayer));
    view->Layer(turned).Left = 240;
    view->Layer(turned).Top = 60;
    const int32_t lens = view->AddLayer(Solid(100, 100, clBlack));
    TQkLayer& lensLayer = view->Layer(lens);
    lensLayer.Left = 150;
    lensLayer.Top = 160;
    lensLayer.LensEnabled = true;
    lensLayer.LensShape = 1;
    view->ShowAllLayerBoxes = true;
    view->SetCurrentLayer(boxed);
    // Leaving rotation bakes angles: the turn comes after the interaction set.
    view->SetMouseInteract({miMoveLayers, miResizeLayers});
    view->Layer(turned).SetAngle(30);
    view->Update();
    return form;
}

const bool layersRegistered = RegisterGalleryPage({
    "view-layers",
    CreateLayersPage,
    {
        {{80, 70}, BoxLayer},
        {{10, 280}, CardLeft},
        {{390, 280}, CardRight},
        // The lens's corner lies outside its round shape.
        {{151, 161}, CardLeft},
    },
});

constexpr TColor LegacyImage = RGB(60, 90, 150);

std::unique_ptr<TCustomForm> CreateLegacyPage()
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    TBrelvixView* view = NewBorderlessView(*form, Rect(0, 0, PageWidth, PageHeight));
    TBitmap& image = *view->GetLegacyBitmap();
    image.SetSize(PageWidth, PageHeight);
    image.Canvas()->FillSolidRect(Rect(0, 0, PageWidth, PageHeight), LegacyImage);
    view->Update();
    view->SetDrawVersion(true);
    return form;
}

const bool legacyRegistered = RegisterGalleryPage({
    "view-legacy",
    CreateLegacyPage,
    {
        // The banner's white box reaches the client's last pixel.
        {{PageWidth - 1, PageHeight - 1}, clWhite},
        {{10, 10}, LegacyImage},
        {{PageWidth - 1, 10}, LegacyImage},
    },
});

} // namespace
