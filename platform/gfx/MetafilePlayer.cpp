/*
 * Draws metafile records onto a canvas by keeping its own model of the device context: the world
 * transform, the window and viewport mapping, the selected pen, brush, font and palette, a fixed
 * object table and a stack of saved states. Logical coordinates go through Reference (world
 * transform, then window to viewport), then TargetOffset (layout bounds scaled onto the target
 * rectangle), then ToDevice rounding. Each selection is written into FState first and then pushed
 * to the canvas, so RestoreState can reapply pen, brush and font after popping. Every clip change
 * is intersected with the clip the canvas had when the player was built.
 */
#include "platform/gfx/MetafilePlayer.h"

#include "platform/core/ByteReader.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Font.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// Deeper SaveDC nesting than any drawing needs; past it saves are dropped.
constexpr size_t savedStateLimit = 256;
// Device coordinates stay well inside the canvas's integer range.
constexpr double coordinateLimit = 1 << 28;

// Binary raster operations R2_BLACK (1) to R2_WHITE (16).
constexpr TPenMode rop2Modes[] = {pmBlack, pmNotMerge,    pmMaskNotPen, pmNotCopy, pmMaskPenNot, pmNot,
                                  pmXor,   pmNotMask,     pmMask,       pmNotXor,  pmNop,        pmMergeNotPen,
                                  pmCopy,  pmMergePenNot, pmMerge,      pmWhite};

} // namespace

int32_t TMetafilePlayer::ToDevice(double value)
{
    // NaN becomes 0; anything else is clamped to ±2^28 (268435456) and rounded to nearest, halves
    // away from zero, so 1e12 gives 268435456 and -2.5 gives -3.
    return std::isnan(value) ? 0
                             : static_cast<int32_t>(std::lround(std::clamp(value, -coordinateLimit, coordinateLimit)));
}

TMetafilePlayer::TMetafilePlayer(TCanvas& canvas, const TRect& target, const TMetafile::TLayout& layout)
    : FCanvas(canvas), FTarget(target), FLayout(layout), FObjects(layout.Handles)
{
    // Window and viewport both start as the layout bounds and Scaled starts false, so Reference
    // first returns logical coordinates unchanged.
    FState.WindowOrg = FState.ViewportOrg = {layout.Left, layout.Top};
    FState.WindowExt = FState.ViewportExt = {layout.Right - layout.Left, layout.Bottom - layout.Top};
    // The canvas starts from the usual device context defaults: opaque white background, black
    // text, alternate fill and copy pen mode.
    FCanvas.SetBackgroundMode(OPAQUE);
    FCanvas.SetBackgroundColor(clWhite);
    FCanvas.SetTextColor(clBlack);
    FCanvas.SetPolyFillMode(ALTERNATE);
    FCanvas.Pen()->SetMode(pmCopy);
    SelectPen(FState.Pen);
    SelectBrush(FState.Brush);
    // When the canvas reports no clip region, FInitialClip stays empty and clips are later limited
    // by nothing else.
    if (TRegion clip; FCanvas.GetClipRgn(clip))
        FInitialClip = std::move(clip);
}

TMetafilePlayer::~TMetafilePlayer()
{
    // Clearing both the bitmap and the whole-bitmap flag leaves the brush plain, so it no longer
    // points at a pattern the player's objects may free.
    FCanvas.Brush()->SetBitmap(nullptr);
    FCanvas.Brush()->SetWholeBitmap(false);
}

TMetafilePlayer::TPoint64 TMetafilePlayer::Reference(double logicalX, double logicalY) const
{
    const TState& s = FState;
    const TXform& w = s.World;
    // Row-vector affine transform, applied before the window and viewport mapping.
    const double x = logicalX * w.M11 + logicalY * w.M21 + w.Dx;
    const double y = logicalX * w.M12 + logicalY * w.M22 + w.Dy;
    // Without Scaled the extents are ignored and only the origins shift. Example: WindowOrg (0,0),
    // WindowExt (1000,1000), ViewportExt (100,100), ViewportOrg (10,10) maps logical (500,200) to
    // (60,30).
    const double scaleX = s.Scaled ? s.ViewportExt.X / s.WindowExt.X : 1;
    const double scaleY = s.Scaled ? s.ViewportExt.Y / s.WindowExt.Y : 1;
    return {(x - s.WindowOrg.X) * scaleX + s.ViewportOrg.X, (y - s.WindowOrg.Y) * scaleY + s.ViewportOrg.Y};
}

TMetafilePlayer::TPoint64 TMetafilePlayer::TargetOffset(TPoint64 reference) const
{
    // Scales the layout bounds onto the target size; with layout width 2000 and target width 200,
    // a reference X of 500 (Left 0) gives an offset of 50.
    return {(reference.X - FLayout.Left) * FTarget.Width() / (FLayout.Right - FLayout.Left),
            (reference.Y - FLayout.Top) * FTarget.Height() / (FLayout.Bottom - FLayout.Top)};
}

TMetafilePlayer::TPoint64 TMetafilePlayer::MapExact(double logicalX, double logicalY) const
{
    // Keeps fractions that Map would round away.
    const TPoint64 offset = TargetOffset(Reference(logicalX, logicalY));
    return {FTarget.Left + offset.X, FTarget.Top + offset.Y};
}

TPoint TMetafilePlayer::MapReference(double referenceX, double referenceY) const
{
    const TPoint64 offset = TargetOffset({referenceX, referenceY});
    // Each axis is rounded after scaling and only then added to the target origin.
    return {FTarget.Left + ToDevice(offset.X), FTarget.Top + ToDevice(offset.Y)};
}

TPoint TMetafilePlayer::Map(double logicalX, double logicalY) const
{
    const TPoint64 reference = Reference(logicalX, logicalY);
    return MapReference(reference.X, reference.Y);
}

int32_t TMetafilePlayer::MapHeight(double height) const
{
    const TPoint origin = Map(0, 0);
    // Measured as the mapped length of a vertical segment from the origin, so both world and
    // window/viewport scale count; the two ends are rounded separately, and a result of 0 is
    // raised to 1.
    return std::max(1, std::abs(Map(0, height).Y - origin.Y));
}

int32_t TMetafilePlayer::MapWidth(double width) const
{
    const TPoint origin = Map(0, 0);
    // Only the X difference is used, so a shear's contribution to Y is ignored.
    return std::max(1, std::abs(Map(width, 0).X - origin.X));
}

TRect TMetafilePlayer::MapRect(double left, double top, double right, double bottom) const
{
    // Corners are not reordered; a flipped mapping can give Left > Right.
    const TPoint topLeft = Map(left, top);
    const TPoint bottomRight = Map(right, bottom);
    return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

void TMetafilePlayer::SelectPen(const TPenObject& pen)
{
    FState.Pen = pen;
    TPen& target = *FCanvas.Pen();
    target.SetStyle(pen.Style);
    target.SetColor(pen.Color);
    // Widths 0 and 1 stay one pixel at any scale; wider pens scale along X through MapWidth.
    target.SetWidth(pen.Width <= 1 ? 1 : MapWidth(pen.Width));
}

void TMetafilePlayer::SelectBrush(const TBrushObject& brush)
{
    FState.Brush = brush;
    // The canvas resets its background colour and mode with its brush; a
    // device context keeps them.
    const TColor background = FCanvas.BackgroundColor();
    const TBackgroundMode mode = FCanvas.BackgroundMode();
    TBrush& target = *FCanvas.Brush();
    target.SetColor(brush.Color);
    target.SetStyle(brush.Style);
    // The canvas gets a raw pointer; FState.Brush's shared pointer keeps the bitmap alive while it
    // is selected.
    target.SetBitmap(brush.Pattern.get());
    target.SetWholeBitmap(brush.Pattern != nullptr);
    FCanvas.SetBackgroundColor(background);
    FCanvas.SetBackgroundMode(mode);
}

void TMetafilePlayer::SelectFont(const TLogFont& font)
{
    FState.Font = font;
    // Saved here and put back at the end, after LogFontToFont has changed the canvas font.
    const TColor textColor = FCanvas.TextColor();
    TFont& target = *FCanvas.Font();
    TLogFont mapped = font;
    if (mapped.lfFaceName.empty())
        mapped.lfFaceName = target.Name();
    // The sign is kept through mapping, so -12 at half scale becomes -6 while 12 becomes 6.
    if (font.lfHeight == 0)
        mapped.lfHeight = target.Height();
    else
        mapped.lfHeight = font.lfHeight < 0 ? -MapHeight(-double(font.lfHeight)) : MapHeight(font.lfHeight);
    LogFontToFont(mapped, target);
    FCanvas.SetTextColor(textColor);
}

void TMetafilePlayer::DrawText(double x, double y, const std::u32string& text, uint32_t options, const TRect* rect,
                               const std::vector<double>& advances)
{
    const TPoint at = Map(x, y);
    std::vector<int32_t> dx;
    // Advances are used only when there is exactly one per character; otherwise dx stays empty and
    // the canvas spaces the text itself.
    if (advances.size() == text.size()) {
        double logical = x;
        int32_t previous = at.X;
        for (const double advance : advances) {
            logical += advance;
            // Each step maps the running logical position, so with advances of 3.4 the positions
            // 3.4, 6.8, 10.2 round to 3, 7, 10 and dx becomes 3, 4, 3.
            const int32_t next = Map(logical, y).X;
            dx.push_back(next - previous);
            previous = next;
        }
    }
    // Only the opaque and clipped flags reach the canvas.
    FCanvas.ExtTextOut(at.X, at.Y, options & (ETO_OPAQUE | ETO_CLIPPED), rect, Utf32ToUtf8(text),
                       dx.empty() ? nullptr : dx.data());
}

// Modes: 1 identity, 2 the new transform first, 3 the new one last, 4 set.
void TMetafilePlayer::ModifyWorldTransform(const TXform& xform, uint32_t mode)
{
    // Composes a then b: a point goes through a first. Example: a translating by Dx 10 and b
    // scaling M11 by 2 give Dx 20.
    const auto product = [](const TXform& a, const TXform& b) {
        return TXform{a.M11 * b.M11 + a.M12 * b.M21,      a.M11 * b.M12 + a.M12 * b.M22,
                      a.M21 * b.M11 + a.M22 * b.M21,      a.M21 * b.M12 + a.M22 * b.M22,
                      a.Dx * b.M11 + a.Dy * b.M21 + b.Dx, a.Dx * b.M12 + a.Dy * b.M22 + b.Dy};
    };
    const auto usable = [](const TXform& t) {
        for (double value : {t.M11, t.M12, t.M21, t.M22, t.Dx, t.Dy})
            if (!std::isfinite(value) || std::abs(value) > coordinateLimit)
                return false;
        return true;
    };
    // A mode other than 1 to 4 leaves the world as it was.
    TXform world = FState.World;
    if (mode == 1)
        world = TXform{};
    else if (mode == 2)
        world = product(xform, FState.World);
    else if (mode == 3)
        world = product(FState.World, xform);
    else if (mode == 4)
        world = xform;
    // Transforms that would carry coordinates out of range are ignored.
    if (usable(xform) && usable(world))
        FState.World = world;
}

// The outline in logical coordinates, each point mapped: an ellipse's arc
// runs counter-clockwise from the start ray to the end ray.
void TMetafilePlayer::DrawRotatedShape(TShape shape, double left, double top, double right, double bottom,
                                       TPoint64 start, TPoint64 end)
{
    std::vector<TPoint> outline;
    if (shape == TShape::Rectangle) {
        // Corners are mapped one by one so a rotation yields a rotated quadrilateral.
        for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}})
            outline.push_back(Map(x, y));
        FCanvas.Polygon(outline);
        return;
    }
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
    // A flat ellipse draws nothing.
    if (rx == 0 || ry == 0)
        return;
    // The offsets are scaled to the unit circle and Y is negated, so angles grow counter-clockwise
    // on screen; start and end are in logical units like cx and cy.
    const auto angle = [&](TPoint64 p) { return std::atan2(-(p.Y - cy) / ry, (p.X - cx) / rx); };
    const double from = shape == TShape::Ellipse ? 0 : angle(start);
    double to = shape == TShape::Ellipse ? 2 * M_PI : angle(end);
    // Equal rays give a full turn. Example: start at 1.5 rad and end at 0.5 rad make to 0.5 + 2π,
    // a sweep of about 5.28 rad.
    if (to <= from)
        to += 2 * M_PI;
    // About 96 segments per full turn, in proportion to the sweep, plus one: a full ellipse takes
    // 97 steps and 98 points, a half turn 49 steps.
    const int32_t steps = static_cast<int32_t>(std::ceil((to - from) / (2 * M_PI) * 96)) + 1;
    for (int32_t i = 0; i <= steps; ++i) {
        const double t = from + (to - from) * i / steps;
        outline.push_back(Map(cx + rx * std::cos(t), cy - ry * std::sin(t)));
    }
    // A pie closes through the centre; a chord's polygon closes straight from the end point back
    // to the start.
    if (shape == TShape::Pie)
        outline.push_back(Map(cx, cy));
    if (shape == TShape::Arc)
        FCanvas.Polyline(outline);
    else
        FCanvas.Polygon(outline);
}

int64_t TMetafilePlayer::FirstFreeSlot() const
{
    for (size_t i = 0; i < FObjects.size(); ++i)
        if (FObjects[i].Kind == TObjectKind::None)
            return static_cast<int64_t>(i);
    // -1 means the table is full; CreateObject then drops the object.
    return -1;
}

void TMetafilePlayer::CreateObject(const TObject& object, int64_t index)
{
    // The table size is fixed at construction from the layout's handle count; indexes outside it
    // are ignored.
    if (index >= 0 && static_cast<uint64_t>(index) < FObjects.size())
        FObjects[static_cast<size_t>(index)] = object;
}

void TMetafilePlayer::SelectObject(uint32_t index)
{
    if (index >= FObjects.size())
        return;
    // Out-of-range slots and palette, region or other kinds select nothing.
    const TObject& object = FObjects[index];
    if (object.Kind == TObjectKind::Pen)
        SelectPen(object.Pen);
    else if (object.Kind == TObjectKind::Brush)
        SelectBrush(object.Brush);
    else if (object.Kind == TObjectKind::Font)
        SelectFont(object.Font);
}

void TMetafilePlayer::SelectStockObject(uint32_t stock)
{
    // Stock indexes 0 to 4 are solid brushes from white through three greys to black, 5 is the
    // hollow brush, 6 and 7 are white and black pens, 8 is the null pen; other indexes are
    // ignored.
    constexpr TColor brushColours[] = {clWhite, 0xC0C0C0, 0x808080, 0x404040, clBlack};
    if (stock < std::size(brushColours))
        SelectBrush({bsSolid, brushColours[stock], nullptr});
    else if (stock == 5)
        SelectBrush({bsClear, clWhite, nullptr});
    else if (stock == 6 || stock == 7)
        SelectPen({psSolid, 1, stock == 6 ? clWhite : clBlack});
    else if (stock == 8)
        SelectPen({psClear, 1, clBlack});
}

void TMetafilePlayer::SelectPalette(uint32_t index)
{
    constexpr uint32_t stockDefaultPalette = 0x8000000F;
    if (index == stockDefaultPalette)
        FState.Palette.clear();
    else if (index < FObjects.size() && FObjects[index].Kind == TObjectKind::Palette)
        FState.Palette = FObjects[index].Palette;
}

void TMetafilePlayer::DeleteObject(uint32_t index)
{
    // Resetting the slot to None lets FirstFreeSlot reuse it; states that selected the object keep
    // their own copies.
    if (index < FObjects.size())
        FObjects[index] = TObject{};
}

void TMetafilePlayer::SelectClipRegion(const TRegion* region, uint32_t mode)
{
    // RGN_AND to RGN_COPY are the valid combine modes; any other value is ignored.
    if (mode < RGN_AND || mode > RGN_COPY)
        return;
    if (region == nullptr) {
        // A missing region with any other mode changes nothing.
        if (mode == RGN_COPY)
            FCanvas.SelectClipRgn(FInitialClip ? &*FInitialClip : nullptr);
        return;
    }
    const TPoint viewport = FCanvas.ViewportOrigin();
    TRegion device = *region;
    // The region is shifted by the canvas viewport origin into device coordinates, where the clip
    // regions live.
    device.Offset(viewport.X, viewport.Y);
    TRegion clip = device;
    if (mode != RGN_COPY) {
        TRegion current;
        // With no clip region, the canvas clip rectangle, shifted the same way, stands for the
        // current clip.
        if (!FCanvas.GetClipRgn(current))
            current = TRegion(OffsetRect(FCanvas.ClipRect(), viewport.X, viewport.Y));
        // The current clip is the first operand, so RGN_DIFF removes the new region from it.
        clip.Combine(current, device, TRegionCombine(mode));
    }
    // Intersecting with the initial clip means even RGN_COPY of a large region cannot widen the
    // drawable area.
    if (FInitialClip)
        clip.Combine(clip, *FInitialClip, RGN_AND);
    FCanvas.SelectClipRgn(&clip);
}

void TMetafilePlayer::SelectClipRegionObject(uint32_t index)
{
    if (index >= FObjects.size() || FObjects[index].Kind != TObjectKind::Region)
        return;
    std::vector<TRect> rects;
    for (const TRect& r : FObjects[index].Region) {
        // Each rectangle is mapped and then normalized, since a flipped mapping swaps its edges.
        const TRect mapped = MapRect(r.Left, r.Top, r.Right, r.Bottom);
        rects.push_back({std::min(mapped.Left, mapped.Right), std::min(mapped.Top, mapped.Bottom),
                         std::max(mapped.Left, mapped.Right), std::max(mapped.Top, mapped.Bottom)});
    }
    const TRegion region = TRegion::FromRects(rects);
    SelectClipRegion(&region, RGN_COPY);
}

void TMetafilePlayer::SaveState()
{
    // Past the cap neither FSaved nor the canvas DC grows; only the count goes up.
    if (FSaved.size() >= savedStateLimit) {
        ++FDroppedSaves;
        return;
    }
    // The pen position is stored so a restore can move the pen back.
    FState.Position = FCanvas.PenPos();
    FSaved.push_back(FState);
    FCanvas.SaveDC();
}

// A negative level counts back from the latest save; a positive one names
// the save to return to.
void TMetafilePlayer::RestoreState(int32_t level)
{
    const int64_t depth = int64_t(FSaved.size()) + FDroppedSaves;
    // Example with 3 kept saves and none dropped: level -1 pops 1, level 2 pops 3 - 2 + 1 = 2,
    // level 0 pops all 3, and a level above 3 pops none.
    int64_t pops = std::clamp<int64_t>(level < 0 ? -int64_t(level) : depth - level + 1, 0, depth);
    // Dropped saves are the newest, so they are consumed before any real one.
    const int64_t dropped = std::min<int64_t>(pops, FDroppedSaves);
    FDroppedSaves -= static_cast<int32_t>(dropped);
    for (pops -= dropped; pops > 0; --pops) {
        FState = FSaved.back();
        FSaved.pop_back();
        // One canvas restore per popped state keeps the canvas save stack in step with FSaved.
        FCanvas.RestoreDC(-1);
    }
    // Reapplied even when nothing was popped; the font height is remapped under the restored
    // transform.
    SelectPen(FState.Pen);
    SelectBrush(FState.Brush);
    SelectFont(FState.Font);
    FCanvas.SetPenPos(FState.Position);
}

void TMetafilePlayer::SetRop2(uint32_t rop2)
{
    // Values 1 to 16 index rop2Modes; others leave the pen mode unchanged.
    if (rop2 >= 1 && rop2 <= std::size(rop2Modes))
        FCanvas.Pen()->SetMode(rop2Modes[rop2 - 1]);
}

void TMetafilePlayer::DrawShape(TShape shape, const TRect& box, TPoint start, TPoint end)
{
    // The box and the ray points are already device coordinates; the canvas draws the arc.
    const auto [left, top, right, bottom] = std::tuple(box.Left, box.Top, box.Right, box.Bottom);
    switch (shape) {
    case TShape::Rectangle: FCanvas.Rectangle(box); break;
    case TShape::Ellipse: FCanvas.Ellipse(box); break;
    case TShape::Arc: FCanvas.Arc(left, top, right, bottom, start.X, start.Y, end.X, end.Y); break;
    case TShape::Pie: FCanvas.Pie(left, top, right, bottom, start.X, start.Y, end.X, end.Y); break;
    case TShape::Chord: FCanvas.Chord(left, top, right, bottom, start.X, start.Y, end.X, end.Y); break;
    }
}

void TMetafilePlayer::DrawPoints(const std::vector<TPoint>& points, bool closed)
{
    if (closed)
        FCanvas.Polygon(points);
    else
        FCanvas.Polyline(points);
}

namespace {

// Enough steps that a curve's chords stay within about a pixel of it.
int32_t BezierSteps(TPoint p0, TPoint p1, TPoint p2, TPoint p3)
{
    const auto distance = [](TPoint a, TPoint b) { return std::hypot(double(b.X - a.X), double(b.Y - a.Y)); };
    // The control polygon is at least as long as the curve.
    const double length = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
    // Two steps per square root of length, clamped to 2..256: length 100 gives 20, length 1 gives
    // 2, length 20000 gives 256.
    return static_cast<int32_t>(std::clamp(std::sqrt(length) * 2, 2.0, 256.0));
}

void AppendBezier(std::vector<TPoint>& line, TPoint p0, TPoint p1, TPoint p2, TPoint p3)
{
    const int32_t steps = BezierSteps(p0, p1, p2, p3);
    // Starts at i = 1 because p0 is already in the line, as its first point or the previous
    // segment's end.
    for (int32_t i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        line.push_back({TMetafilePlayer::ToDevice(a * p0.X + b * p1.X + c * p2.X + d * p3.X),
                        TMetafilePlayer::ToDevice(a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y)});
    }
}

} // namespace

void TMetafilePlayer::DrawBeziers(std::vector<TPoint> points, bool fromCurrent)
{
    // With the pen position prepended, three points are enough for one segment.
    if (fromCurrent)
        points.insert(points.begin(), FCanvas.PenPos());
    if (points.size() < 4)
        return;
    std::vector<TPoint> line{points.front()};
    // Points that do not complete a segment of three are ignored: with 6 points only the first
    // four are drawn.
    for (size_t i = 0; i + 3 < points.size(); i += 3)
        AppendBezier(line, points[i], points[i + 1], points[i + 2], points[i + 3]);
    FCanvas.Polyline(line);
    if (fromCurrent)
        FCanvas.MoveTo(line.back().X, line.back().Y);
}

void TMetafilePlayer::DrawLinesFromCurrent(std::vector<TPoint> points)
{
    if (points.empty())
        return;
    points.insert(points.begin(), FCanvas.PenPos());
    FCanvas.Polyline(points);
    FCanvas.MoveTo(points.back().X, points.back().Y);
}

std::vector<TPoint> TMetafilePlayer::ReadPoints(TByteReader& bytes, size_t offset, uint64_t count, bool wide)
{
    const size_t size = wide ? 4 : 2;
    std::vector<TPoint> points;
    // An empty result tells the caller the points run past the bytes.
    if (!bytes.Fits(offset, count, 2 * size))
        return points;
    // Reserving happens only after Fits has accepted count points.
    points.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const size_t at = offset + i * 2 * size;
        const double x = wide ? bytes.I32At(at) : bytes.I16At(at);
        const double y = wide ? bytes.I32At(at + size) : bytes.I16At(at + size);
        points.push_back(Map(x, y));
    }
    return points;
}

void TMetafilePlayer::DrawPolygons(TByteReader& bytes, size_t countsOffset, size_t countSize, uint32_t polygons,
                                   size_t pointsOffset, bool wide, bool closed)
{
    // Each polygon's own points are checked later by ReadPoints.
    if (!bytes.Fits(countsOffset, polygons, countSize))
        return;
    const size_t pointSize = wide ? 8 : 4;
    size_t at = pointsOffset;
    std::vector<std::vector<TPoint>> rings;
    for (uint32_t i = 0; i < polygons; ++i) {
        const uint32_t count = countSize == 4 ? bytes.U32At(countsOffset + i * 4) : bytes.U16At(countsOffset + i * 2);
        std::vector<TPoint> points = ReadPoints(bytes, at, count, wide);
        // A short polygon stops the whole call: polylines already drawn stay, gathered rings are
        // never filled. A count of 0 passes.
        if (points.size() != count)
            return;
        if (closed)
            rings.push_back(std::move(points));
        else
            FCanvas.Polyline(points);
        // Polygons' points lie back to back: with counts 3 and 4 and wide points, the second
        // starts 24 bytes after pointsOffset.
        at += size_t(count) * pointSize;
    }
    // The rings are one shape: under the fill mode an inner ring is a hole.
    if (closed)
        FCanvas.PolyPolygon(rings);
}
