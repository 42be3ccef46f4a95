/*
 * Connects the canvas's pen and brush to cairo. TQkPen and TQkBrush keep copies of the settings of
 * the TPen and TBrush they wrap, and write every change through to them. Their ApplyTo methods
 * turn those settings into cairo state: a source colour, line width, dashes, join and cap, or a
 * repeating 8 by 8 hatch pattern. A set of file-level flags with a use count tracks a gdiPlus load
 * state. LoadGdiPlus and UnloadGdiPlus are meant to be called in pairs, and CanvasStaticInit
 * resets every flag except gdiPlusLoadFails.
 */
#include <algorithm>
#include <array>
#include <memory>

#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/render/QkCanvas.h"
#include "platform/gfx/HatchPattern.h"

namespace {

bool gdiPlusSwitch = true;
bool gdiPlusLoaded = false;
// When set, LoadGdiPlus still counts the use but leaves gdiPlusLoaded false.
bool gdiPlusLoadFails = false;
// Counts LoadGdiPlus calls not yet matched by UnloadGdiPlus; gdiPlusLoaded is cleared only when
// this count returns to 0.
int32_t gdiPlusUseCount = 0;

void SetSourceColor(cairo_t* cr, TColor color, uint8_t opacity)
{
    const TRGBAPixel p = ColorToRGBAPixel(color, opacity);
    // Each channel is scaled from 0..255 to cairo's 0..1 range; for example, 128 becomes about
    // 0.502.
    cairo_set_source_rgba(cr, p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0);
}

// Dash patterns in pen widths.
std::vector<double> DashPattern(TPenStyle style)
{
    switch (style) {
    // ApplyTo multiplies these values by the line width, taken as at least 1, so psDash at width 2
    // becomes 6 on and 2 off.
    case psDash: return {3, 1};
    case psDot: return {1, 1};
    case psDashDot: return {3, 1, 1, 1};
    case psDashDotDot: return {3, 1, 1, 1, 1, 1};
    default: return {};
    }
}

// 0 gives miter and 1 gives bevel; any other value, not only 2, gives round joins.
cairo_line_join_t CairoLineJoin(uint8_t join)
{
    switch (join) {
    case 0: return CAIRO_LINE_JOIN_MITER;
    case 1: return CAIRO_LINE_JOIN_BEVEL;
    default: return CAIRO_LINE_JOIN_ROUND;
    }
}

// Cairo's premultiplied ARGB.
uint32_t Premultiplied(TColor color, uint8_t opacity)
{
    const TRGBAPixel p = ColorToRGBAPixel(color, opacity);
    // Each channel is multiplied by the opacity argument and divided by 255 with rounding; for
    // example, channel 200 at opacity 128 gives (25600 + 127) / 255 = 100.
    auto scaled = [&](uint8_t channel) { return static_cast<uint32_t>((channel * opacity + 127) / 255); };
    return (uint32_t{opacity} << 24) | (scaled(p.r) << 16) | (scaled(p.g) << 8) | scaled(p.b);
}

struct TSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct TPatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};

std::unique_ptr<cairo_surface_t, TSurfaceDeleter> HatchCell(TBrushStyle style, uint32_t fore, uint32_t back)
{
    std::unique_ptr<cairo_surface_t, TSurfaceDeleter> cell(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
    // Cairo requires a flush before the surface's bytes are written directly and mark_dirty after,
    // so that it sees the new contents.
    cairo_surface_flush(cell.get());
    uint8_t* data = cairo_image_surface_get_data(cell.get());
    const int stride = cairo_image_surface_get_stride(cell.get());
    const uint64_t hatch = HatchBits(style);
    for (int y = 0; y < 8; ++y) {
        // Rows are found through the stride rather than by assuming 8 * 4 bytes per row, because
        // cairo may pad its rows.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x)
            row[x] = HatchLineAt(hatch, x, y) ? fore : back;
    }
    cairo_surface_mark_dirty(cell.get());
    return cell;
}

} // namespace

void CanvasStaticInit()
{
    gdiPlusSwitch = true;
    gdiPlusLoaded = false;
    gdiPlusUseCount = 0;
}

void CanvasStaticFinal() {}

bool IsGdiPlusLoaded() { return gdiPlusLoaded; }

bool IsGdiPlusActive() { return gdiPlusSwitch && gdiPlusLoaded; }

void LoadGdiPlus()
{
    // The use is counted even when the switch is off or loading fails, so each call still needs a
    // matching UnloadGdiPlus.
    ++gdiPlusUseCount;
    if (gdiPlusSwitch && !gdiPlusLoaded)
        gdiPlusLoaded = !gdiPlusLoadFails;
}

void UnloadGdiPlus()
{
    // An unload without a matching load changes nothing.
    if (gdiPlusUseCount == 0)
        return;
    --gdiPlusUseCount;
    if (gdiPlusUseCount == 0)
        gdiPlusLoaded = false;
}

bool GdiPlusSwitch() { return gdiPlusSwitch; }

void SetGdiPlusSwitch(bool on) { gdiPlusSwitch = on; }

void SetGdiPlusLoadFails(bool fails) { gdiPlusLoadFails = fails; }

TQkPen::TQkPen(TPen& pen)
    : FPen(pen), FColor(pen.Color()), FWidth(static_cast<float>(pen.Width())), FStyle(pen.Style()), FMode(pen.Mode())
{}

void TQkPen::SetColor(TColor value)
{
    FColor = value;
    FPen.SetColor(value);
}

void TQkPen::SetWidth(float value)
{
    FWidth = value;
    // The wrapped pen holds only integer widths. The clamp keeps the float inside int32_t range
    // before the cast truncates it, while FWidth keeps the fractional value.
    FPen.SetWidth(static_cast<int32_t>(std::clamp(value, -1e9f, 1e9f)));
}

void TQkPen::SetStyle(TPenStyle value)
{
    FStyle = value;
    FPen.SetStyle(value);
}

void TQkPen::SetMode(TPenMode value)
{
    FMode = value;
    FPen.SetMode(value);
}

void TQkPen::ApplyTo(cairo_t* cr) const
{
    // A psClear pen keeps its colour but draws fully transparent.
    SetSourceColor(cr, FColor, FStyle == psClear ? 0 : FOpacity);
    // A negative width becomes 0.
    const double width = std::clamp(static_cast<double>(FWidth), 0.0, 1e6);
    cairo_set_line_width(cr, width);
    std::vector<double> dashes = DashPattern(FStyle);
    for (double& dash : dashes)
        dash *= std::max(width, 1.0);
    // An empty pattern, as for psSolid and other undashed styles, turns dashing off.
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    cairo_set_line_join(cr, CairoLineJoin(FLineJoin));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

TQkBrush::TQkBrush(TBrush& brush) : FBrush(brush), FColor(brush.Color()), FStyle(brush.Style()) {}

void TQkBrush::SetColor(TColor value)
{
    FColor = value;
    FBrush.SetColor(value);
    // The cached style is read again from the wrapped brush after its colour is set, so FStyle
    // follows whatever style that brush now reports.
    FStyle = FBrush.Style();
}

void TQkBrush::SetStyle(TBrushStyle value)
{
    FStyle = value;
    FBrush.SetStyle(value);
}

void TQkBrush::ApplyTo(cairo_t* cr, double originX, double originY) const
{
    // Solid and clear brushes use a plain colour; bsClear keeps its colour at opacity 0.
    if (FStyle == bsSolid || FStyle == bsClear) {
        SetSourceColor(cr, FColor, FStyle == bsClear ? 0 : FOpacity);
        return;
    }
    // Every other style is drawn as a hatch. The foreground uses FColor with FOpacity and the
    // background uses FHatchBackColor with FHatchBackOpacity, both premultiplied as the ARGB32
    // cell requires.
    const auto cell =
        HatchCell(FStyle, Premultiplied(FColor, FOpacity), Premultiplied(FHatchBackColor, FHatchBackOpacity));
    std::unique_ptr<cairo_pattern_t, TPatternDeleter> pattern(cairo_pattern_create_for_surface(cell.get()));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    // Nearest filtering samples whole cell pixels, so the hatch is not interpolated between its
    // foreground and background.
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    cairo_matrix_t matrix;
    // The pattern matrix maps user space to pattern space, so user point (0, 0) samples the cell
    // at (originX, originY) modulo 8.
    cairo_matrix_init_translate(&matrix, originX, originY);
    cairo_pattern_set_matrix(pattern.get(), &matrix);
    // The local pattern and cell are released on return; cairo_set_source keeps its own reference
    // to the pattern, and the pattern holds the surface.
    cairo_set_source(cr, pattern.get());
}
