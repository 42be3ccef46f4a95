/*
 * Measures and draws text for TCanvas. Draws lay out a glyph run either by shaping or character by
 * character, and place its baseline from the text alignment and the font's angle. They then paint
 * an optional background, blend each glyph's coverage into the surface row by row, and add
 * underline and strike-out bands. The face comes from CurrentFace, which is cached on the canvas
 * and refetched when the antialiasing choice changes. Drawing returns the device rectangle that
 * was painted, limited by the clip rectangle.
 */
#include "platform/core/Strings.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/CanvasState.h"
#include "platform/gfx/FontFace.h"
#include "platform/gfx/Shapes.h"

#include <cmath>

namespace {

// Draft and non-antialiased never smooth. The default quality smooths only at 15 bits per pixel or
// more, and every other quality always smooths.
bool WantsAntialiasing(TFontQuality quality, int bpp)
{
    switch (quality) {
    case fqDraft:
    case fqNonAntialiased: return false;
    case fqDefault: return bpp >= 15;
    default: return true;
    }
}

// Device offset of a step of `along` pixels on the baseline and `down`
// pixels perpendicular to it (toward the descent) at the given angle.
struct TTextFrame {
    // Rotation for the run's angle. Moving along the baseline subtracts in y because device y
    // grows downward: at 90 degrees, 10 pixels along gives an x of 0 and a y of -10, which is
    // straight up.
    double Cos = 1, Sin = 0;
    double X(double along, double down) const { return along * Cos + down * Sin; }
    double Y(double along, double down) const { return -along * Sin + down * Cos; }
};

// Halves go right and down wherever the text lies, so that text moved by
// whole pixels lands on the same pixels moved alike.
int32_t RoundToPixel(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// A glyph to draw and where its origin goes, in pixels from the run's
// start along the baseline and down from it.
struct TPlacedGlyph {
    // Shared with the face, so a placed glyph does not own its bitmap.
    std::shared_ptr<const TRenderedGlyph> Glyph;
    double Along = 0;
    double Down = 0;
};

struct TGlyphRun {
    std::vector<TPlacedGlyph> Glyphs;
    // The total advance of the run in pixels.
    int32_t Width = 0;
};

// Text that joins or runs right to left is shaped in visual order; other
// text, and any text with explicit advances, goes character by character.
TGlyphRun LayOutGlyphs(TFontFace& face, const std::u32string& text, const int32_t* dx)
{
    TGlyphRun run;
    // With explicit advances, dx must hold one entry per character of text, and each entry
    // replaces that character's own advance.
    if (!dx && NeedsShaping(text)) {
        const TShapedText shaped = face.Shape(text);
        for (const TShapedGlyph& glyph : shaped.Glyphs)
            run.Glyphs.push_back({face.Render(glyph), glyph.Along, glyph.Down});
        run.Width = shaped.Width;
        return run;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0x20) // control characters advance without ink
            run.Glyphs.push_back({face.Render(text[i]), static_cast<double>(run.Width), 0});
        run.Width += dx ? dx[i] : face.Advance(text[i]);
    }
    return run;
}

// Where a run of text starts: the device point on its baseline, and the
// baseline's direction.
struct TRunPlacement {
    double OriginX = 0;
    double OriginY = 0;
    TTextFrame Frame;
};

TRunPlacement PlaceRun(const TTextMetric& m, double angle, uint32_t align, TPoint reference, int32_t width)
{
    // These masks pick the whole horizontal and vertical alignment fields, so TA_RIGHT and
    // TA_BOTTOM are matched within them.
    const uint32_t horizontal = align & TA_CENTER, vertical = align & TA_BASELINE;
    // A right-aligned run starts its whole width back from the reference, and a centred one half
    // of it, rounded toward zero by integer division: 41 pixels shifts it by 20. Top alignment
    // moves the baseline down by the ascent, and bottom alignment moves it up by the descent.
    const double along = horizontal == TA_RIGHT ? -width : horizontal == TA_CENTER ? -(width / 2) : 0;
    const double down = vertical == TA_TOP ? m.tmAscent : vertical == TA_BOTTOM ? -m.tmDescent : 0;
    TRunPlacement run;
    run.Frame = {std::cos(angle), std::sin(angle)};
    run.OriginX = reference.X + run.Frame.X(along, down);
    run.OriginY = reference.Y + run.Frame.Y(along, down);
    return run;
}

// The current position after a run drawn with TA_UPDATECP.
TPoint MovedPenPosition(const TRunPlacement& run, uint32_t align, TPoint reference, int32_t width)
{
    const uint32_t horizontal = align & TA_CENTER;
    // Right alignment moves the pen back by the width, centring leaves it where it was, and left
    // alignment advances it.
    const int32_t move = horizontal == TA_RIGHT ? -width : horizontal == TA_CENTER ? 0 : width;
    return {reference.X + RoundToPixel(run.Frame.X(move, 0)), reference.Y + RoundToPixel(run.Frame.Y(move, 0))};
}

// A null clip passes the spans through. Otherwise each span is trimmed to the rectangle's columns
// and dropped if its row is outside or nothing is left.
std::vector<TSpan> ClipSpansToRect(std::vector<TSpan> spans, const TRect* clip)
{
    if (!clip)
        return spans;
    std::vector<TSpan> kept;
    for (TSpan s : spans) {
        s.X0 = std::max(s.X0, clip->Left);
        s.X1 = std::min(s.X1, clip->Right);
        if (s.Y >= clip->Top && s.Y < clip->Bottom && s.X0 < s.X1)
            kept.push_back(s);
    }
    return kept;
}

// The corners of a band along the run's baseline from `top` to `bottom`
// (measured down from the baseline): the text cell, underline and
// strike-out.
std::vector<TPoint> BandCorners(const TRunPlacement& run, int32_t width, double top, double bottom)
{
    std::vector<TPoint> corners;
    // The corners of a band from `top` to `bottom` below the baseline, rotated with the run and
    // rounded to pixels.
    for (auto [u, v] : {std::pair<double, double>{0, top}, {width, top}, {width, bottom}, {0, bottom}})
        corners.push_back(
            {RoundToPixel(run.OriginX + run.Frame.X(u, v)), RoundToPixel(run.OriginY + run.Frame.Y(u, v))});
    return corners;
}

std::vector<TSpan> BandSpans(const std::vector<TPoint>& corners, TRowWindow rows, const TRect* clip)
{
    // The band is filled as one alternate-rule polygon limited to the visible rows, then clipped.
    return ClipSpansToRect(PolygonSpans(corners, ALTERNATE, rows), clip);
}

// The pixels a polygon through the corners can cover.
TRect CornersBox(const std::vector<TPoint>& corners)
{
    // Each corner counts as a one-pixel square. The corners must not be empty, since front() is
    // read.
    TRect box{corners.front().X, corners.front().Y, corners.front().X + 1, corners.front().Y + 1};
    for (const TPoint& p : corners)
        box = UnionRect(box, {p.X, p.Y, p.X + 1, p.Y + 1});
    return box;
}

} // namespace

TFontFace& TCanvas::CurrentFace()
{
    const bool antialiased = WantsAntialiasing(FFont.Quality(), Surface().Bpp);
    // The face is fetched again when none is cached or when the wanted antialiasing differs from
    // the cached face's, for example after the surface depth changes.
    if (!FFace || FFaceAntialiased != antialiased) {
        FFace = TFontFace::Get(FFont, antialiased);
        FFaceAntialiased = antialiased;
    }
    return *FFace;
}

TTextMetric TCanvas::GetTextMetrics() { return CurrentFace().Metrics(); }

TTextCell TCanvas::TextCell(const std::string& text) { return CurrentFace().Cell(Utf8ToUtf32(text)); }

TSize TCanvas::TextExtent(const std::string& text)
{
    TFontFace& face = CurrentFace();
    const std::u32string characters = Utf8ToUtf32(text);
    // Measures like LayOutGlyphs without explicit advances, with the height always being the
    // font's full height.
    if (NeedsShaping(characters))
        return {face.Shape(characters).Width, face.Metrics().tmHeight};
    int32_t width = 0;
    for (char32_t c : characters)
        width += face.Advance(c);
    return {width, face.Metrics().tmHeight};
}

TRect TCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    const TRect reach = ExtTextOut(x, y, 0, nullptr, text);
    // With TA_UPDATECP the draw has already moved the pen. Otherwise the pen goes to the end of
    // the text in logical coordinates.
    if (!(FTextAlign & TA_UPDATECP))
        MoveTo(x + TextWidth(text), y);
    return reach;
}

TRect TCanvas::TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text)
{
    // Always clipped to the rectangle, which is filled with the background first unless the brush
    // is clear.
    const uint32_t options = ETO_CLIPPED | (FBrush.Style() != bsClear ? ETO_OPAQUE : 0);
    return ExtTextOut(x, y, options, &rect, text);
}

TRect TCanvas::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const std::string& text,
                          const int32_t* dx)
{
    const TRect reach = DrawGlyphRun(x, y, options, rect, Utf8ToUtf32(text), dx);
    FTarget->SetModified(true);
    return reach;
}

// Writes one row of a glyph's coverage starting at x0, skipping rows outside the surface or the
// clip. Coverage 0 leaves the pixel alone and 255 writes the text colour. Other values mix text
// and destination per channel with rounding: text 255, destination 0 and coverage 128 give 128.
void TCanvas::BlendCoverage(int32_t y, int32_t x0, const uint8_t* coverage, int32_t count, const TRect* clip,
                            uint32_t textRaw, TColor textRgb)
{
    const TRasterSurface s = Surface();
    if (y < 0 || y >= s.Height || (clip && (y < clip->Top || y >= clip->Bottom)))
        return;
    int32_t from = x0, to = x0 + count;
    if (clip) {
        from = std::max(from, clip->Left);
        to = std::min(to, clip->Right);
    }
    uint8_t* row = s.Row(y);
    ForEachVisible(y, from, to, [&](int32_t a, int32_t b) {
        for (int32_t x = a; x < b; ++x) {
            const uint32_t c = coverage[x - x0];
            if (c == 0)
                continue;
            if (c == 255) {
                WriteRaw(row, x, s.Bpp, textRaw);
                continue;
            }
            const TColor d = RawToRgb(ReadRaw(row, x, s.Bpp), s.Bpp, s.Palette);
            auto mix = [&](uint8_t t, uint8_t v) { return static_cast<uint8_t>((t * c + v * (255 - c) + 127) / 255); };
            const TColor out = RGB(mix(GetRValue(textRgb), GetRValue(d)), mix(GetGValue(textRgb), GetGValue(d)),
                                   mix(GetBValue(textRgb), GetBValue(d)));
            WriteRaw(row, x, s.Bpp, RgbToRaw(out, s.Bpp, s.Palette));
        }
    });
}

TRect TCanvas::DrawGlyphRun(int32_t x, int32_t y, uint32_t options, const TRect* rect, const std::u32string& text,
                            const int32_t* dx)
{
    TFontFace& face = CurrentFace();
    const TTextMetric& m = face.Metrics();
    const TGlyphRun glyphs = LayOutGlyphs(face, text, dx);
    const int32_t width = glyphs.Width;
    const bool updateCP = (FTextAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the run starts at the current position, which is moved before drawing.
    const TPoint reference = updateCP ? FPenPos : TPoint{x, y};
    const TRunPlacement run = PlaceRun(m, face.Angle(), FTextAlign, ToDevice(reference.X, reference.Y), width);
    if (updateCP)
        FPenPos = MovedPenPosition(run, FTextAlign, reference, width);

    std::optional<TRect> clip;
    // Only ETO_CLIPPED makes the rectangle clip the glyphs and bands.
    if (rect && (options & ETO_CLIPPED))
        clip = OffsetRect(*rect, FViewport.X, FViewport.Y);
    const TRect* clipRect = clip ? &*clip : nullptr;
    const TRowWindow rows{VisibleBox().Top, VisibleBox().Bottom};
    TRect opaque{}, inked{};
    // ETO_OPAQUE with a rectangle fills that rectangle with the background colour. Failing that,
    // an opaque background mode fills the text cell from the ascent above the baseline to the
    // descent below it.
    if ((options & ETO_OPAQUE) && rect) {
        opaque = OffsetRect(*rect, FViewport.X, FViewport.Y);
        PaintSpans(ShapeSpans(RectShape(opaque.Left, opaque.Top, opaque.Right, opaque.Bottom, rows)), RawOf(FBackColor),
                   R2_COPYPEN);
    } else if (FBackMode == OPAQUE && width > 0) {
        const std::vector<TPoint> cell = BandCorners(run, width, -m.tmAscent, m.tmDescent);
        PaintSpans(BandSpans(cell, rows, clipRect), RawOf(FBackColor), R2_COPYPEN);
        inked = CornersBox(cell);
    }

    const uint32_t textRaw = RawOf(FTextColor);
    const TColor textRgb = ColorToPixelRGB(FTextColor);
    for (const TPlacedGlyph& placed : glyphs.Glyphs) {
        const TRenderedGlyph& glyph = *placed.Glyph;
        // The origin is rounded first and the glyph's bitmap offsets added after, so every glyph
        // lands on whole pixels.
        const int32_t gx = RoundToPixel(run.OriginX + run.Frame.X(placed.Along, placed.Down)) + glyph.Left;
        const int32_t gy = RoundToPixel(run.OriginY + run.Frame.Y(placed.Along, placed.Down)) + glyph.Top;
        for (int32_t r = 0; r < glyph.Rows; ++r)
            BlendCoverage(gy + r, gx, glyph.Coverage.data() + static_cast<size_t>(r) * glyph.Width, glyph.Width,
                          clipRect, textRaw, textRgb);
        inked = UnionRect(inked, {gx, gy, gx + glyph.Width, gy + glyph.Rows});
    }
    // Underline and strike-out are bands in the text colour at the face's offset below the
    // baseline, each as thick as the face gives.
    const auto line = [&](int32_t offset, int32_t thickness) {
        const std::vector<TPoint> band = BandCorners(run, width, offset, offset + thickness);
        PaintSpans(BandSpans(band, rows, clipRect), textRaw, R2_COPYPEN);
        inked = UnionRect(inked, CornersBox(band));
    };
    if (face.Underline() && width > 0)
        line(face.UnderlineOffset(), face.UnderlineThickness());
    if (face.StrikeOut() && width > 0)
        line(face.StrikeOutOffset(), face.StrikeOutThickness());
    // The reach is the opaque rectangle plus the inked pixels, with the inked part cut to the clip
    // rectangle when there is one.
    return ClippedReach(UnionRect(opaque, clipRect ? IntersectRect(inked, *clipRect) : inked));
}
