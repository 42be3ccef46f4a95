// The imaging core's pages: the canvas's shapes drawn plainly and
// anti-aliased side by side with the hatches, both hint boxes and the three
// shadow kinds; and the palette dialog.

#include "imaging/core/dialogs/QkHintBox.h"
#include "imaging/core/dialogs/QkPaletteDialog.h"
#include "imaging/core/render/QkCanvas.h"
#include "imaging/core/render/QkDrawing.h"
#include "platform/backend/Gallery.h"
#include "platform/ui/Controls.h"

namespace {

// The hint box's fill colour, also checked by the gallery probe inside the box.
constexpr TColor HintColor = RGB(255, 255, 225);
constexpr int32_t AntiAliasedLeft = 330;
constexpr int32_t HatchTop = 170;
constexpr int32_t HintTop = 230;
constexpr int32_t ShadowTop = 300;

// Draws an ellipse, a triangle, a rounded rectangle, a dashed arc and line, and a half-opaque
// green rectangle in a band 300 px wide starting at `left`.
void DrawShapes(TCanvas& canvas, int32_t left, bool antiAliased)
{
    TQkCanvas c(canvas, true, antiAliased);
    c.Pen().SetColor(clNavy);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(2.5f);
    c.Brush().SetColor(clYellow);
    c.Ellipse(left, 10, left + 90, 80);
    c.Polygon({{left + 100, 80}, {left + 150, 10}, {left + 200, 80}});
    c.RoundRect(left + 210, 10, left + 300, 80, 24, 24);
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psDash);
    c.Arc(left, 90, left + 90, 150, left + 90, 120, left, 120);
    c.DrawLine(left + 100, 150, left + 200, 95);
    c.Brush().SetColor(clGreen);
    // 128 of 255 makes the green fill about half opaque.
    c.Brush().SetOpacity(128);
    // A clear pen leaves the rectangle without an outline.
    c.Pen().SetStyle(psClear);
    c.Rectangle(left + 210, 95, left + 300, 150);
}

// Six 41 x 41 squares, one per hatch style, start at x = 10 and step 50 px. The cross hatch is the
// fifth, at 210, which the probes at x = 216 and 219 sample.
void DrawHatches(TCanvas& canvas)
{
    TQkCanvas c(canvas, true, true);
    c.Pen().SetStyle(psClear);
    c.Brush().SetColor(clBlack);
    c.Brush().SetHatchBackColor(clWhite);
    c.Brush().SetHatchBackOpacity(255);
    const TBrushStyle styles[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
    int32_t left = 10;
    for (const TBrushStyle style : styles) {
        c.Brush().SetStyle(style);
        c.FillRect(Rect(left, HatchTop, left + 41, HatchTop + 41));
        left += 50;
    }
}

void DrawHintBoxes(TCanvas& canvas)
{
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-12);
    TBrush brush;
    brush.SetColor(HintColor);
    TBitmap saved;
    int32_t x = 10, y = HintTop;
    DrawHintBox(canvas, x, y, "Hint box", font, brush, saved, 640, 400, clWhite, clGray);
    x = 200;
    DrawAlphaHintBox(canvas, x, y, "Semi-transparent hint box", "over the page");
}

void DrawShadows(TCanvas& canvas)
{
    // Kinds 1 to 3 sit 120 px apart, at left = 10, 130 and 250. Their right shadows span left + 60
    // to left + 69, where the probes look.
    for (int32_t kind = 1; kind <= 3; ++kind) {
        const int32_t left = 10 + (kind - 1) * 120;
        canvas.Brush()->SetColor(clBlue);
        canvas.FillRect(Rect(left, ShadowTop, left + 60, ShadowTop + 40));
        // The frame is one pixel smaller than the filled box, so it covers the box's own edge.
        Draw3DFrame(canvas, Rect(left, ShadowTop, left + 59, ShadowTop + 39), clSilver, clBlack);
        canvas.Brush()->SetColor(clGray);
        DrawRightShadow(canvas, nullptr, left + 60, ShadowTop, left + 69, ShadowTop + 39, kind);
        DrawBottomShadow(canvas, nullptr, left, ShadowTop + 40, left + 59, ShadowTop + 49, kind);
    }
}

class TDrawingBoard : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

protected:
    // The white fill comes first and each later part paints over the earlier ones. The probes rely
    // on the parts not overlapping.
    void Paint() override
    {
        TCanvas& canvas = *Canvas();
        canvas.Brush()->SetColor(clWhite);
        canvas.FillRect(ClientRect());
        // The same shapes are drawn plainly at x = 10 and anti-aliased at x = 330, so the two can
        // be compared side by side.
        DrawShapes(canvas, 10, false);
        DrawShapes(canvas, AntiAliasedLeft, true);
        DrawHatches(canvas);
        DrawHintBoxes(canvas);
        DrawShadows(canvas);
    }
};

std::unique_ptr<TCustomForm> CreateDrawingPage()
{
    LoadGdiPlus();
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 640, 400);
    auto* board = new TDrawingBoard(form.get());
    board->SetBoundsRect(Rect(0, 0, 640, 400));
    board->SetParent(form.get());
    return form;
}

// Registers the page's name, its factory and probe points with the colours expected there.
// Example: the plain ellipse spans 10..100 by 10..80, so its centre (55, 45) must be yellow.
const bool drawingRegistered = RegisterGalleryPage({
    "imaging-canvas",
    CreateDrawingPage,
    {
        {{55, 45}, clYellow}, // plain ellipse
        {{AntiAliasedLeft + 45, 45}, clYellow}, // anti-aliased ellipse
        {{AntiAliasedLeft + 255, 45}, clYellow}, // anti-aliased rounded rectangle
        {{216, HatchTop + 16}, clBlack}, // a line of the cross hatch
        {{219, HatchTop + 19}, clWhite}, // its background
        {{17, HintTop + 7}, HintColor}, // inside the hint box
        {{10 + 65, ShadowTop + 20}, clGray}, // kind 1: the brush
        {{130 + 60, ShadowTop + 20}, RGB(51, 51, 51)}, // kind 2: white darkened to 0.2
        {{250 + 60, ShadowTop + 30}, RGB(93, 93, 93)}, // kind 3: the gradient
    },
});

// Red steps by 17 across each run of 16 entries, green steps by 17 from one run to the next, and
// blue falls from 255 to 0. Example: index 37 gives red 5 * 17 = 85, green 2 * 17 = 34 and blue
// 218.
std::vector<TRGBPixel> GalleryPalette()
{
    std::vector<TRGBPixel> colours;
    for (int32_t i = 0; i < 256; ++i)
        colours.push_back(MakeRGBPixel(uint8_t((i % 16) * 17), uint8_t((i / 16) * 17), uint8_t(255 - i)));
    return colours;
}

std::unique_ptr<TCustomForm> CreatePalettePage()
{
    auto dialog = std::make_unique<TBrelvixPaletteDialog>(nullptr);
    const std::vector<TRGBPixel> colours = GalleryPalette();
    dialog->SetPalette(colours.data(), static_cast<int32_t>(colours.size()));
    return dialog;
}

// Takes the point 7 px right of and below the cell's top-left corner.
TPoint CellCentre(int32_t index)
{
    const TRect cell = TBrelvixPaletteDialog::CellRect(index);
    return {cell.Left + 7, cell.Top + 7};
}

// The first three probes expect each sampled cell to show its own palette colour. The last expects
// white at the top-left pixel of cell 37 instead.
const bool paletteRegistered = RegisterGalleryPage({
    "palette-dialog",
    CreatePalettePage,
    {
        {CellCentre(0), RGBPixelToColor(GalleryPalette()[0])},
        {CellCentre(37), RGBPixelToColor(GalleryPalette()[37])},
        {CellCentre(255), RGBPixelToColor(GalleryPalette()[255])},
        {TBrelvixPaletteDialog::CellRect(37).TopLeft(), clWhite},
    },
});

} // namespace
