// The records of enhanced metafiles: a type and a size, then 32-bit
// parameters in reading order; the poly records also come with 16-bit
// points.

#include "platform/core/ByteReader.h"
#include "platform/gfx/MetafilePlayer.h"

#include <string>
#include <vector>

#include "platform/core/Strings.h"

namespace {

constexpr size_t enhancedRecordHeaderSize = 8;
// A selected handle with this bit set names a stock object; the remaining bits are its index.
constexpr uint32_t stockObjectFlag = 0x80000000;

enum : uint32_t {
    emrPolyBezier = 2,
    emrPolygon = 3,
    emrPolyline = 4,
    emrPolyBezierTo = 5,
    emrPolylineTo = 6,
    emrPolyPolyline = 7,
    emrPolyPolygon = 8,
    emrSetWindowExtEx = 9,
    emrSetWindowOrgEx = 10,
    emrSetViewportExtEx = 11,
    emrSetViewportOrgEx = 12,
    emrEof = 14,
    emrSetMapMode = 17,
    emrSetBkMode = 18,
    emrSetPolyFillMode = 19,
    emrSetRop2 = 20,
    emrSetTextAlign = 22,
    emrSetTextColor = 24,
    emrSetBkColor = 25,
    emrMoveToEx = 27,
    emrExcludeClipRect = 29,
    emrIntersectClipRect = 30,
    emrExtSelectClipRgn = 75,
    emrSaveDC = 33,
    emrRestoreDC = 34,
    emrSetWorldTransform = 35,
    emrModifyWorldTransform = 36,
    emrSelectObject = 37,
    emrCreatePen = 38,
    emrCreateBrushIndirect = 39,
    emrDeleteObject = 40,
    emrEllipse = 42,
    emrRectangle = 43,
    emrRoundRect = 44,
    emrArc = 45,
    emrChord = 46,
    emrPie = 47,
    emrCreatePalette = 49,
    emrSelectPalette = 48,
    emrLineTo = 54,
    emrExtCreateFontIndirectW = 82,
    emrExtTextOutW = 84,
    emrPolyBezier16 = 85,
    emrPolygon16 = 86,
    emrPolyline16 = 87,
    emrPolyBezierTo16 = 88,
    emrPolylineTo16 = 89,
    emrPolyPolyline16 = 90,
    emrPolyPolygon16 = 91,
    emrExtCreatePen = 95,
};

// Only these map modes turn on scaling by the window and viewport extents.
constexpr uint32_t mmIsotropic = 7, mmAnisotropic = 8;

// The face name follows the LOGFONTW's fixed fields as at most 32 UTF-16 units.
constexpr size_t enhancedFaceNameOffset = 40, enhancedFaceNameCharacters = 32;

// UTF-16 text; a lone surrogate becomes U+FFFD. `units`, when given, gets
// the number of UTF-16 units each character took.
std::u32string WideText(TByteReader& record, size_t offset, size_t count, bool endAtNul,
                        std::vector<size_t>* units = nullptr)
{
    std::u32string text;
    // Reading stops as soon as the reader reports failure, so a count running past the record
    // yields only what was read.
    for (size_t i = 0; i < count && !record.Failed(); ++i) {
        const char32_t unit = record.U16At(offset + 2 * i);
        // Face names stop at their NUL padding; text output passes false and keeps NUL units as
        // characters.
        if (unit == 0 && endAtNul)
            break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            const char32_t low = record.U16At(offset + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                if (units)
                    units->push_back(2);
                ++i;
                continue;
            }
        }
        // A low surrogate alone, or a high one not followed by a low, becomes U+FFFD.
        text.push_back(unit >= 0xD800 && unit < 0xE000 ? U'\uFFFD' : unit);
        // One entry a character lets ReadAdvances sum the advances of both units of a pair.
        if (units)
            units->push_back(1);
    }
    return text;
}

// One advance a UTF-16 unit, or an x and a y advance with ETO_PDY, at the
// record's offset; a character made of two units advances by both. None
// when the record has no array or it does not fit.
std::vector<double> ReadAdvances(TByteReader& r, uint32_t count, uint32_t options, const std::vector<size_t>& units)
{
    constexpr uint32_t etoPdy = 0x2000;
    // The ExtTextOutW record holds the advance array's offset at 72, counted from the record's
    // start.
    const uint32_t offset = r.U32At(72);
    const size_t step = (options & etoPdy) ? 8 : 4;
    std::vector<double> advances;
    // The check covers `count` entries of `step` bytes; a zero offset means no array.
    if (r.Failed() || offset == 0 || !r.Fits(offset, count, step))
        return advances;
    size_t unit = 0;
    for (const size_t taken : units) {
        double advance = 0;
        for (size_t i = 0; i < taken; ++i, ++unit)
            advance += r.I32At(offset + unit * step);
        advances.push_back(advance);
    }
    return advances;
}

std::string EnhancedFaceName(TByteReader& record)
{
    // When all 32 units do not fit, the name is empty rather than partial.
    const size_t characters =
        record.Fits(enhancedFaceNameOffset, enhancedFaceNameCharacters, 2) ? enhancedFaceNameCharacters : 0;
    return Utf32ToUtf8(WideText(record, enhancedFaceNameOffset, characters, true));
}

// The LOGFONTW after the object index.
TLogFont ReadEnhancedLogFont(TByteReader& r)
{
    TLogFont font;
    // The font fields follow the 4-byte object index at offset 8; bytes 36 and 37 are skipped.
    font.lfHeight = r.I32At(12);
    font.lfWidth = r.I32At(16);
    font.lfEscapement = r.I32At(20);
    font.lfOrientation = r.I32At(24);
    font.lfWeight = r.I32At(28);
    font.lfItalic = r.U8At(32);
    font.lfUnderline = r.U8At(33);
    font.lfStrikeOut = r.U8At(34);
    font.lfCharSet = r.U8At(35);
    font.lfQuality = r.U8At(38);
    font.lfPitchAndFamily = r.U8At(39);
    font.lfFaceName = EnhancedFaceName(r);
    return font;
}

TPenStyle PenStyle(uint32_t style)
{
    // The low four bits select the style; a value above psInsideFrame falls back to solid.
    const uint32_t kind = style & 0x0F;
    return kind <= psInsideFrame ? TPenStyle(kind) : psSolid;
}

} // namespace

void TMetafilePlayer::PlayEnhancedRecords(const std::vector<uint8_t>& data)
{
    // Playback starts at the layout's records offset and stops at the end record, at a size under
    // 8 bytes, or at a size past the data; everything after is dropped.
    for (size_t at = FLayout.RecordsOffset; at + enhancedRecordHeaderSize <= data.size();) {
        TByteReader header(data.data() + at, data.size() - at);
        const uint32_t type = header.U32At(0);
        const uint32_t size = header.U32At(4);
        if (type == emrEof || size < enhancedRecordHeaderSize || size > data.size() - at)
            return;
        // The reader is bounded by this record's own size, so a read past it fails instead of
        // reaching into the next record.
        TByteReader record(data.data() + at, size);
        // The result is ignored: a failing record is skipped and playback goes on.
        PlayEnhancedRecord(type, record);
        at += size;
    }
}

// Handles state and object records; any other type passes down a chain through PlayEnhancedShape,
// PlayEnhancedPolygons and PlayEnhancedText to PlayEnhancedBitmap, each taking its own types. The
// result is false when a read ran past the record.
bool TMetafilePlayer::PlayEnhancedRecord(uint32_t type, TByteReader& r)
{
    TObject object;
    // Two 32-bit values at offsets 8 and 12, as an x and a y.
    const auto pair = [&r] { return TPoint64{double(r.I32At(8)), double(r.I32At(12))}; };
    switch (type) {
    case emrSetWindowExtEx:
    case emrSetViewportExtEx: {
        const TPoint64 extent = pair();
        // A zero or unreadable extent leaves the previous extent in place.
        if (extent.X != 0 && extent.Y != 0 && !r.Failed())
            (type == emrSetWindowExtEx ? FState.WindowExt : FState.ViewportExt) = extent;
        break;
    }
    case emrSetWindowOrgEx: FState.WindowOrg = pair(); break;
    case emrSetViewportOrgEx: FState.ViewportOrg = pair(); break;
    // Any other map mode turns scaling off.
    case emrSetMapMode: FState.Scaled = r.U32At(8) == mmIsotropic || r.U32At(8) == mmAnisotropic; break;
    case emrSetWorldTransform:
    case emrModifyWorldTransform: {
        const TXform xform{r.F32At(8), r.F32At(12), r.F32At(16), r.F32At(20), r.F32At(24), r.F32At(28)};
        // A set passes the fixed mode 4; a modify reads its mode at offset 32.
        const uint32_t mode = type == emrSetWorldTransform ? 4 : r.U32At(32);
        if (!r.Failed())
            ModifyWorldTransform(xform, mode);
        break;
    }
    case emrSaveDC: SaveState(); break;
    case emrRestoreDC: RestoreState(r.I32At(8)); break;
    case emrSetBkColor: FCanvas.SetBackgroundColor(MetafileColorRef(r, 8)); break;
    // Any value other than TRANSPARENT gives OPAQUE.
    case emrSetBkMode: FCanvas.SetBackgroundMode(r.U32At(8) == TRANSPARENT ? TRANSPARENT : OPAQUE); break;
    case emrSetTextColor: FCanvas.SetTextColor(MetafileColorRef(r, 8)); break;
    case emrSetPolyFillMode: FCanvas.SetPolyFillMode(r.U32At(8) == WINDING ? WINDING : ALTERNATE); break;
    case emrSetRop2: SetRop2(r.U32At(8)); break;
    case emrCreatePen:
        object.Kind = TObjectKind::Pen;
        // The object index is at 8, then the style, the width taken as the x at 16 (the y at 20 is
        // skipped), and the colour at 24.
        object.Pen = {PenStyle(r.U32At(12)), r.I32At(16), MetafileColorRef(r, 24)};
        if (!r.Failed())
            CreateObject(object, r.U32At(8));
        break;
    case emrExtCreatePen:
        object.Kind = TObjectKind::Pen;
        // Only the low 16 bits of the width at 32 are kept; style and colour sit at 28 and 40.
        object.Pen = {PenStyle(r.U32At(28)), static_cast<int32_t>(r.U32At(32) & 0xFFFF), MetafileColorRef(r, 40)};
        if (!r.Failed())
            CreateObject(object, r.U32At(8));
        break;
    case emrCreateBrushIndirect:
        object.Kind = TObjectKind::Brush;
        // Brush style 1 is clear and every other style solid; style 2 with an in-range hatch index
        // at 20 becomes that hatch, and an out-of-range index stays solid.
        object.Brush = {r.U32At(12) == 1 ? bsClear : bsSolid, MetafileColorRef(r, 16), nullptr};
        if (r.U32At(12) == 2 && r.U32At(20) < std::size(HatchStyles))
            object.Brush.Style = HatchStyles[r.U32At(20)];
        if (!r.Failed())
            CreateObject(object, r.U32At(8));
        break;
    case emrExtCreateFontIndirectW:
        object.Kind = TObjectKind::Font;
        object.Font = ReadEnhancedLogFont(r);
        if (!r.Failed())
            CreateObject(object, r.U32At(8));
        break;
    case emrSetTextAlign: FCanvas.SetTextAlign(r.U32At(8)); break;
    case emrCreatePalette:
        // A logical palette: version, entry count, then red, green, blue and
        // flags.
        if (!r.Fits(16, r.U16At(14), 4) || r.Failed())
            return false;
        object.Kind = TObjectKind::Palette;
        for (uint16_t i = 0; i < r.U16At(14); ++i)
            object.Palette.push_back(r.U32At(16 + 4 * size_t(i)) & 0xFFFFFF);
        CreateObject(object, r.U32At(8));
        break;
    case emrSelectPalette: SelectPalette(r.U32At(8)); break;
    case emrSelectObject:
        if (r.U32At(8) & stockObjectFlag)
            SelectStockObject(r.U32At(8) & ~stockObjectFlag);
        else
            SelectObject(r.U32At(8));
        break;
    case emrDeleteObject: DeleteObject(r.U32At(8)); break;
    case emrExtSelectClipRgn: return PlayClipRegion(r);
    default: return PlayEnhancedShape(type, r);
    }
    return !r.Failed();
}

// The region data's size and the combination mode, then a region header
// and its rectangles in the reference device's units; no data with RGN_COPY
// returns to the default clip.
bool TMetafilePlayer::PlayClipRegion(TByteReader& r)
{
    // The region header is 32 bytes from offset 16, so the rectangles begin at 48.
    constexpr size_t headerOffset = 16, rectsOffset = 48;
    const uint32_t dataSize = r.U32At(8), mode = r.U32At(12);
    if (r.Failed())
        return false;
    // No data clears the clip region through SelectClipRegion with a null region.
    if (dataSize == 0) {
        SelectClipRegion(nullptr, mode);
        return true;
    }
    const uint32_t count = r.U32At(headerOffset + 8);
    // The rectangles, 16 bytes each, must fit in the data after its 32-byte header and in the
    // record: data of 64 bytes holds at most 2. The product is taken in 64 bits so it cannot
    // overflow.
    if (r.Failed() || !r.Fits(headerOffset, dataSize, 1) || uint64_t(count) * 16 > dataSize - 32 ||
        !r.Fits(rectsOffset, count, 16))
        return false;
    std::vector<TRect> rects;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = rectsOffset + 16 * size_t(i);
        const TPoint a = MapReference(r.I32At(at), r.I32At(at + 4));
        const TPoint b = MapReference(r.I32At(at + 8), r.I32At(at + 12));
        // Corners are sorted after mapping, since the mapping can flip either axis.
        rects.push_back({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
    }
    const TRegion region = TRegion::FromRects(rects);
    SelectClipRegion(&region, mode);
    return true;
}

bool TMetafilePlayer::PlayEnhancedShape(uint32_t type, TByteReader& r)
{
    // Reading past a short record marks it failed: only the fields the
    // record has are read.
    if (type == emrMoveToEx || type == emrLineTo) {
        // Both coordinates are read before the failure check, so a short record moves and draws
        // nothing.
        const TPoint point = Map(r.I32At(8), r.I32At(12));
        if (r.Failed())
            return false;
        if (type == emrMoveToEx)
            FCanvas.MoveTo(point.X, point.Y);
        else
            FCanvas.LineTo(point.X, point.Y);
        return true;
    }
    // Every remaining type reads these four bounds first, even when passed on down the chain.
    const double left = r.I32At(8), top = r.I32At(12), right = r.I32At(16), bottom = r.I32At(20);
    // The range runs from emrEllipse to emrPie, so rectangles and rounded rectangles also take the
    // rotated path.
    if (Rotated() && type >= emrEllipse && type <= emrPie)
        return PlayRotatedShape(type, r, left, top, right, bottom);
    const TRect box = MapRect(left, top, right, bottom);
    switch (type) {
    case emrIntersectClipRect:
        if (!r.Failed())
            FCanvas.IntersectClipRect(box.Left, box.Top, box.Right, box.Bottom);
        break;
    case emrExcludeClipRect:
        if (!r.Failed())
            FCanvas.ExcludeClipRect(box.Left, box.Top, box.Right, box.Bottom);
        break;
    case emrRectangle:
    case emrEllipse:
        if (!r.Failed())
            DrawShape(type == emrRectangle ? TShape::Rectangle : TShape::Ellipse, box);
        break;
    case emrRoundRect: {
        const int32_t width = MapWidth(r.I32At(24));
        const int32_t height = MapWidth(r.I32At(28));
        if (!r.Failed())
            FCanvas.RoundRect(box.Left, box.Top, box.Right, box.Bottom, width, height);
        break;
    }
    case emrArc:
    case emrChord:
    case emrPie: {
        const TPoint start = Map(r.I32At(24), r.I32At(28));
        const TPoint end = Map(r.I32At(32), r.I32At(36));
        // emrChord is the only type left by the two tests.
        const TShape shape = type == emrArc ? TShape::Arc : type == emrPie ? TShape::Pie : TShape::Chord;
        if (!r.Failed())
            DrawShape(shape, box, start, end);
        break;
    }
    default: return PlayEnhancedPolygons(type, r);
    }
    return !r.Failed();
}

// A rounded rectangle under a rotation keeps its corners square.
bool TMetafilePlayer::PlayRotatedShape(uint32_t type, TByteReader& r, double left, double top, double right,
                                       double bottom)
{
    const TPoint64 start{double(r.I32At(24)), double(r.I32At(28))};
    const TPoint64 end{double(r.I32At(32)), double(r.I32At(36))};
    // An ellipse or rectangle needs no start and end points, so a record too short for them still
    // draws; arcs, chords and pies are dropped.
    if (r.Failed() && type != emrEllipse && type != emrRectangle)
        return false;
    const TShape shape = type == emrEllipse ? TShape::Ellipse
        : type == emrArc                    ? TShape::Arc
        : type == emrPie                    ? TShape::Pie
        : type == emrChord                  ? TShape::Chord
                                            : TShape::Rectangle;
    DrawRotatedShape(shape, left, top, right, bottom, start, end);
    return true;
}

bool TMetafilePlayer::PlayEnhancedPolygons(uint32_t type, TByteReader& r)
{
    // After the bounds: a count, then points (or polygon counts, then points).
    const bool wide = type < emrPolyBezier16;
    switch (type) {
    case emrPolyBezier:
    case emrPolyBezierTo:
    case emrPolylineTo:
    case emrPolyBezier16:
    case emrPolyBezierTo16:
    case emrPolylineTo16: {
        // The point count is at 24 and the points start at 28.
        const uint32_t count = r.U32At(24);
        std::vector<TPoint> points = ReadPoints(r, 28, count, wide);
        // Fewer points than the count means they did not fit, and the record draws nothing.
        if (points.size() != count || r.Failed())
            break;
        if (type == emrPolylineTo || type == emrPolylineTo16)
            DrawLinesFromCurrent(std::move(points));
        else
            DrawBeziers(std::move(points), type == emrPolyBezierTo || type == emrPolyBezierTo16);
        break;
    }
    case emrPolygon:
    case emrPolyline:
    case emrPolygon16:
    case emrPolyline16: {
        const uint32_t count = r.U32At(24);
        const std::vector<TPoint> points = ReadPoints(r, 28, count, wide);
        if (points.size() == count && !r.Failed())
            DrawPoints(points, type == emrPolygon || type == emrPolygon16);
        break;
    }
    case emrPolyPolygon:
    case emrPolyPolyline:
    case emrPolyPolygon16:
    case emrPolyPolyline16: {
        const uint32_t polygons = r.U32At(24);
        // One 32-bit count per polygon starts at 32 (the total point count at 28 is not read), and
        // the points follow the counts.
        if (!r.Fits(32, polygons, 4))
            break;
        const bool closed = type == emrPolyPolygon || type == emrPolyPolygon16;
        DrawPolygons(r, 32, 4, polygons, 32 + size_t(polygons) * 4, wide, closed);
        break;
    }
    default: return PlayEnhancedText(type, r);
    }
    return !r.Failed();
}

bool TMetafilePlayer::PlayEnhancedText(uint32_t type, TByteReader& r)
{
    if (type != emrExtTextOutW)
        return PlayEnhancedBitmap(type, r);
    // The text block starts at 36: reference point, unit count, string offset from the record's
    // start, options, then the rectangle at 56.
    const double x = r.I32At(36), y = r.I32At(40);
    const uint32_t count = r.U32At(44);
    const uint32_t offset = r.U32At(48);
    const uint32_t options = r.U32At(52);
    const TRect rect = MapRect(r.I32At(56), r.I32At(60), r.I32At(64), r.I32At(68));
    // The string's UTF-16 units must fit from its offset before any are read.
    if (r.Failed() || !r.Fits(offset, count, 2))
        return false;
    std::vector<size_t> units;
    const std::u32string text = WideText(r, offset, count, false, &units);
    // The rectangle goes along only when the opaque or clipped option is set.
    DrawText(x, y, text, options, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &rect : nullptr,
             ReadAdvances(r, count, options, units));
    return true;
}
