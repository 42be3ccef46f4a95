// The image view's selection pages, each driven by the mouse as a user
// would: a rectangle with its grips and grid, an ellipse being dragged, a
// polygon with its rubber line, a magic-wand outline, and a layer turned
// mid-way with its angle hint.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/gallery/ViewPageParts.h"
#include "platform/backend/Gallery.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

constexpr TColor CardPaper = RGB(235, 235, 225);
constexpr TColor CardBand = RGB(40, 90, 170);
constexpr TColor Disc = RGB(200, 40, 40);
constexpr TColor GripFill = 0xBAFFFF;
constexpr TRect DiscBox{150, 90, 250, 190};

// A page with a view of a paper card with a blue band and a red disc.
std::unique_ptr<TCustomForm> NewSelectionPage(TQkMouseInteract interact)
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    auto* view = new TBrelvixView(form.get());
    view->SetBorderStyle(bsNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, PageWidth, PageHeight);
    view->SetCenter(false);
    TBitmap& card = *view->GetLegacyBitmap();
    card.SetSize(PageWidth, PageHeight);
    TCanvas& canvas = *card.Canvas();
    canvas.FillSolidRect(Rect(0, 0, PageWidth, PageHeight), CardPaper);
    canvas.FillSolidRect(Rect(0, 230, PageWidth, 260), CardBand);
    canvas.Brush()->SetColor(Disc);
    canvas.Pen()->SetColor(Disc);
    canvas.Ellipse(DiscBox.Left, DiscBox.Top, DiscBox.Right, DiscBox.Bottom);
    view->Update();
    view->SetMouseInteract(interact);
    return form;
}

TBrelvixView& PageView(TCustomForm& form) { return dynamic_cast<TBrelvixView&>(*form.Controls(0)); }

void Mouse(TCustomForm& form, TInputKind kind, int32_t x, int32_t y)
{
    InjectMouse(kind, PageView(form).ClientToScreen({x, y}));
}

void Click(TCustomForm& form, int32_t x, int32_t y)
{
    Mouse(form, TInputKind::MouseMove, x, y);
    Mouse(form, TInputKind::MouseDown, x, y);
    Mouse(form, TInputKind::MouseUp, x, y);
}

// ---- Rectangle: released, with grips and a 3 x 3 grid ----

const bool rectRegistered = RegisterGalleryPage({
    "view-select-rect",
    [] {
        auto form = NewSelectionPage({miSelect});
        PageView(*form).SelectionGridCells = 3;
        return form;
    },
    {
        // Inside the round grips of the top-left corner and the right side,
        // outside the selection.
        {{58, 62}, GripFill},
        {{318, 122}, GripFill},
        {{200, 150}, Disc},
    },
    [](TCustomForm& form) {
        Mouse(form, TInputKind::MouseMove, 60, 60);
        Mouse(form, TInputKind::MouseDown, 60, 60);
        Mouse(form, TInputKind::MouseMove, 200, 120);
        Mouse(form, TInputKind::MouseMove, 320, 180);
        Mouse(form, TInputKind::MouseUp, 320, 180);
    },
});

// ---- Ellipse: dragged from the disc's centre, the button still held ----

const bool ellipseRegistered = RegisterGalleryPage({
    "view-select-ellipse",
    [] { return NewSelectionPage({miSelectCircle}); },
    {
        // The outline starts at its rightmost point with the first dash colour.
        {{290, 140}, clBlack},
        {{293, 140}, CardPaper},
        {{200, 140}, Disc},
    },
    [](TCustomForm& form) {
        Mouse(form, TInputKind::MouseMove, 200, 140);
        Mouse(form, TInputKind::MouseDown, 200, 140);
        Mouse(form, TInputKind::MouseMove, 250, 170);
        Mouse(form, TInputKind::MouseMove, 290, 200);
    },
});

// ---- Polygon: four vertices, closed by a double click ----

const bool polygonRegistered = RegisterGalleryPage({
    "view-select-polygon",
    [] { return NewSelectionPage({}); },
    {
        {{200, 140}, Disc},
        {{390, 20}, CardPaper},
        {{20, 280}, CardPaper},
    },
    [](TCustomForm& form) {
        // The desktop's first pointer report arrives with the first press,
        // from wherever the real pointer is: a click without a mode takes it.
        Click(form, 390, 150);
        PageView(form).SetMouseInteract({miSelectPolygon});
        Click(form, 40, 40);
        Click(form, 340, 70);
        Click(form, 300, 270);
        Click(form, 80, 250);
        Click(form, 80, 250);
    },
});

// ---- Magic wand: the disc's outline ----

const bool wandRegistered = RegisterGalleryPage({
    "view-select-wand",
    [] {
        auto form = NewSelectionPage({miSelectMagicWand});
        PageView(*form).WandMode = 0;
        return form;
    },
    {
        {{200, 140}, Disc},
        {{20, 20}, CardPaper},
        {{20, 245}, CardBand},
    },
    [](TCustomForm& form) { Click(form, 200, 140); },
});

// ---- A layer turned mid-way, its angle hint beside the mouse ----

constexpr TColor LayerColour = RGB(30, 150, 70);

const bool rotateRegistered = RegisterGalleryPage({
    "view-layer-rotate",
    [] {
        auto form = NewSelectionPage({miRotateLayers});
        TBrelvixView& view = PageView(*form);
        auto layer = std::make_unique<TQkBitmap>(120, 80, qk24RGB);
        layer->Fill(LayerColour);
        const int32_t index = view.AddLayer(std::move(layer));
        view.Layer(index).Left = 140;
        view.Layer(index).Top = 100;
        view.SetCurrentLayer(index);
        view.Update();
        return form;
    },
    {
        // The rotation centre's grip stays where it was while the layer turns.
        {{200, 140}, GripFill},
        {{20, 20}, CardPaper},
    },
    [](TCustomForm& form) {
        Mouse(form, TInputKind::MouseMove, 60, 220);
        Mouse(form, TInputKind::MouseDown, 60, 220);
        Mouse(form, TInputKind::MouseMove, 100, 220);
        Mouse(form, TInputKind::MouseMove, 160, 220);
    },
});

} // namespace
