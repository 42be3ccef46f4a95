// The selection overlays of the rendering: the same two-part selection
// (a rectangle and a triangle) filled by inversion in the left view and
// marked by a gray checker around it in the right view.

#include <vector>

#include "imaging/core/selection/QkMask.h"
#include "imaging/views/BrelvixView.h"
#include "platform/backend/Gallery.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

constexpr int32_t ViewWidth = 200;
constexpr int32_t ViewHeight = 300;
constexpr TColor Ground = RGB(40, 70, 200);
constexpr TColor Inverted = RGB(215, 185, 55);
constexpr TColor Checker = RGB(97, 97, 97);

TBrelvixView* NewSelectedView(TCustomForm& form, int32_t left, TQkSelectionOption overlay)
{
    auto* view = new TBrelvixView(&form);
    view->SetBorderStyle(bsNone);
    view->SetParent(&form);
    view->SetBounds(left, 0, ViewWidth, ViewHeight);
    TBitmap& image = *view->GetLegacyBitmap();
    image.SetSize(ViewWidth, ViewHeight);
    image.Canvas()->FillSolidRect(Rect(0, 0, ViewWidth, ViewHeight), Ground);
    image.Canvas()->FillSolidRect(Rect(0, 140, ViewWidth, 160), clWhite);
    view->Update();
    view->SetSelectionPolygon(
        {{30, 30}, {170, 30}, {170, 120}, {30, 120}, {MaskPolygonSeparator, 0}, {100, 180}, {170, 280}, {30, 280}});
    view->ApplySelectionToMask();
    view->SelectionOptions = {overlay};
    view->Update();
    return view;
}

std::unique_ptr<TCustomForm> CreateSelectionOverlaysPage()
{
    auto form = NewGalleryForm(2 * ViewWidth, ViewHeight);
    NewSelectedView(*form, 0, qksoFilled);
    NewSelectedView(*form, ViewWidth, qksoMarkOuter);
    return form;
}

const bool selectionOverlayPageRegistered = RegisterGalleryPage({
    "view-selection-overlays",
    CreateSelectionOverlaysPage,
    {
        {{100, 75}, Inverted},
        {{100, 250}, Inverted},
        {{10, 75}, Ground},
        {{ViewWidth + 100, 75}, Ground},
        // The checker follows the view's own pixels: (10, 10) is set, (11, 10) not.
        {{ViewWidth + 10, 10}, Checker},
        {{ViewWidth + 11, 10}, Ground},
    },
});

} // namespace
