// The records of Windows metafiles: 16-bit parameters after a six-byte
// record header, most of them in reverse order (y before x, bottom first).

#include "platform/core/ByteReader.h"
#include "platform/gfx/MetafilePlayer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each record starts with a 32-bit size counted in 16-bit words and a 16-bit function number. The
// parameters begin at byte 6.
constexpr size_t windowsRecordHeaderSize = 6;

// Function numbers handled by the dispatch chain. A number not listed in any switch ends in
// PlayWindowsBitmap, and wmfEof stops playback.
enum : uint16_t {
    wmfEof = 0x0000,
    wmfSaveDC = 0x001E,
    wmfSetBkColor = 0x0201,
    wmfSetBkMode = 0x0102,
    wmfSetMapMode = 0x0103,
    wmfSetRop2 = 0x0104,
    wmfSetPolyFillMode = 0x0106,
    wmfSetTextColor = 0x0209,
    wmfSetWindowOrg = 0x020B,
    wmfSetWindowExt = 0x020C,
    wmfRestoreDC = 0x0127,
    wmfSelectObject = 0x012D,
    wmfDeleteObject = 0x01F0,
    wmfCreatePenIndirect = 0x02FA,
    wmfCreateBrushIndirect = 0x02FC,
    wmfCreatePalette = 0x00F7,
    wmfSelectPalette = 0x0234,
    wmfCreatePatternBrush = 0x01F9,
    wmfDibCreatePatternBrush = 0x0142,
    wmfCreateFontIndirect = 0x02FB,
    wmfSetTextAlign = 0x012E,
    wmfTextOut = 0x0521,
    wmfExtTextOut = 0x0A32,
    wmfCreateRegion = 0x06FF,
    wmfMoveTo = 0x0214,
    wmfLineTo = 0x0213,
    wmfIntersectClipRect = 0x0416,
    wmfExcludeClipRect = 0x0415,
    wmfSelectClipRegion = 0x012C,
    wmfRectangle = 0x041B,
    wmfRoundRect = 0x061C,
    wmfEllipse = 0x0418,
    wmfArc = 0x0817,
    wmfPie = 0x081A,
    wmfChord = 0x0830,
    wmfPolyline = 0x0325,
    wmfPolygon = 0x0324,
    wmfPolyPolygon = 0x0538,
};

// A logical font's face name starts 18 bytes into its parameters and takes at most 32 bytes. A
// zero byte ends it earlier.
constexpr size_t windowsFaceNameOffset = 18, windowsFaceNameSize = 32;

// Single-byte text as Latin-1.
std::u32string ByteText(TByteReader& params, size_t offset, size_t count)
{
    // Each byte becomes one code point of the same value. The loop stops reading once the reader
    // has failed, and callers check Failed() before using the text.
    std::u32string text;
    for (size_t i = 0; i < count && !params.Failed(); ++i)
        text.push_back(params.U8At(offset + i));
    return text;
}

std::string WindowsFaceName(TByteReader& params)
{
    std::string face;
    // Each byte is tested with Fits before it is read, so a record that ends inside the name gives
    // a shorter name instead of a read past the end.
    for (size_t i = 0; i < windowsFaceNameSize && params.Fits(windowsFaceNameOffset + i, 1, 1); ++i) {
        const uint8_t c = params.U8At(windowsFaceNameOffset + i);
        if (c == 0)
            break;
        face.push_back(static_cast<char>(c));
    }
    return face;
}

// Fields are read at fixed offsets, and bytes 14 and 15 are skipped. Nothing here checks for
// failure: the caller tests p.Failed() before it creates the font object.
TLogFont ReadWindowsLogFont(TByteReader& p)
{
    TLogFont font;
    font.lfHeight = p.I16At(0);
    font.lfWidth = p.I16At(2);
    font.lfEscapement = p.I16At(4);
    font.lfOrientation = p.I16At(6);
    font.lfWeight = p.I16At(8);
    font.lfItalic = p.U8At(10);
    font.lfUnderline = p.U8At(11);
    font.lfStrikeOut = p.U8At(12);
    font.lfCharSet = p.U8At(13);
    font.lfQuality = p.U8At(16);
    font.lfPitchAndFamily = p.U8At(17);
    font.lfFaceName = WindowsFaceName(p);
    return font;
}

// A region object's scans from offset 22: each a count of x values, its top
// and bottom, the left and right pairs, and the count again.
bool ReadRegionScans(TByteReader& p, std::vector<TRect>& rects)
{
    // The scan count sits at byte 10, and the scans follow from byte 22.
    constexpr size_t scansOffset = 22;
    const uint16_t scans = p.U16At(10);
    size_t at = scansOffset;
    for (uint16_t i = 0; i < scans; ++i) {
        const uint16_t count = p.U16At(at);
        const int16_t top = p.I16At(at + 2), bottom = p.I16At(at + 4);
        // The x values come in left and right pairs, so an odd count rejects the region. Fits
        // checks that count 16-bit values follow the top and bottom.
        if (p.Failed() || count % 2 != 0 || !p.Fits(at + 6, count, 2))
            return false;
        for (uint16_t x = 0; x < count; x += 2)
            rects.push_back({p.I16At(at + 6 + 2 * size_t(x)), top, p.I16At(at + 8 + 2 * size_t(x)), bottom});
        // A scan takes 2 bytes for the count, 4 for top and bottom, 2 per x value and 2 for the
        // trailing count. For example, a count of 2 advances 12 bytes.
        at += 8 + 2 * size_t(count);
    }
    return !p.Failed();
}

} // namespace

void TMetafilePlayer::PlayWindowsRecords(const std::vector<uint8_t>& data)
{
    // Windows metafiles always map their window onto the target.
    FState.Scaled = true;
    // The loop only runs while a full six-byte header fits in the data that is left.
    for (size_t at = FLayout.RecordsOffset; at + windowsRecordHeaderSize <= data.size();) {
        TByteReader header(data.data() + at, data.size() - at);
        // The word count is doubled in 64 bits so that a large 32-bit field cannot wrap. A field
        // of 3 gives a 6-byte record with empty parameters.
        const uint64_t size = uint64_t(header.U32At(0)) * 2;
        const uint16_t function = header.U16At(4);
        // A size smaller than the header would stop the loop from moving forward, so playback ends
        // there. It also ends at EOF or when a record runs past the data.
        if (function == wmfEof || size < windowsRecordHeaderSize || size > data.size() - at)
            return;
        // The parameter reader is bounded to this record, so reads past its end fail instead of
        // reading the next record.
        TByteReader params(data.data() + at + windowsRecordHeaderSize,
                           static_cast<size_t>(size) - windowsRecordHeaderSize);
        // The result is ignored, so a dropped record does not stop the records after it.
        PlayWindowsRecord(function, params);
        at += static_cast<size_t>(size);
    }
}

// Records whose parameters run short are dropped.
bool TMetafilePlayer::PlayWindowsRecord(uint16_t function, TByteReader& p)
{
    TObject object;
    switch (function) {
    // The parameters come y first, then x.
    case wmfSetWindowOrg: FState.WindowOrg = {double(p.I16At(2)), double(p.I16At(0))}; break;
    case wmfSetWindowExt:
        // A zero extent, or one that did not read, keeps the previous extent.
        if (p.I16At(0) != 0 && p.I16At(2) != 0 && !p.Failed())
            FState.WindowExt = {double(p.I16At(2)), double(p.I16At(0))};
        break;
    // The map mode is accepted but changes nothing.
    case wmfSetMapMode: break;
    case wmfSaveDC: SaveState(); break;
    case wmfRestoreDC: RestoreState(p.I16At(0)); break;
    case wmfSetBkColor: FCanvas.SetBackgroundColor(MetafileColorRef(p, 0)); break;
    // Any mode other than TRANSPARENT is played as OPAQUE.
    case wmfSetBkMode: FCanvas.SetBackgroundMode(p.U16At(0) == TRANSPARENT ? TRANSPARENT : OPAQUE); break;
    case wmfSetTextColor: FCanvas.SetTextColor(MetafileColorRef(p, 0)); break;
    // Any mode other than WINDING is played as ALTERNATE.
    case wmfSetPolyFillMode: FCanvas.SetPolyFillMode(p.U16At(0) == WINDING ? WINDING : ALTERNATE); break;
    case wmfSetRop2: SetRop2(p.U16At(0)); break;
    case wmfCreatePenIndirect:
        object.Kind = TObjectKind::Pen;
        // A style past psInsideFrame falls back to psSolid. The width is at byte 2 and the colour
        // at byte 6.
        object.Pen = {p.U16At(0) <= psInsideFrame ? TPenStyle(p.U16At(0)) : psSolid, p.I16At(2),
                      MetafileColorRef(p, 6)};
        // The object takes a slot only when every field was read.
        if (!p.Failed())
            CreateObject(object, FirstFreeSlot());
        break;
    case wmfCreateBrushIndirect:
        object.Kind = TObjectKind::Brush;
        // Style 1 gives a clear brush and any other style a solid one. Style 2 then takes a hatch
        // from byte 6, but only when that index is in the table.
        object.Brush = {p.U16At(0) == 1 ? bsClear : bsSolid, MetafileColorRef(p, 2), nullptr};
        if (p.U16At(0) == 2 && p.U16At(6) < std::size(HatchStyles))
            object.Brush.Style = HatchStyles[p.U16At(6)];
        if (!p.Failed())
            CreateObject(object, FirstFreeSlot());
        break;
    case wmfCreateFontIndirect:
        object.Kind = TObjectKind::Font;
        object.Font = ReadWindowsLogFont(p);
        if (!p.Failed())
            CreateObject(object, FirstFreeSlot());
        break;
    case wmfSetTextAlign: FCanvas.SetTextAlign(p.U16At(0)); break;
    case wmfDibCreatePatternBrush: {
        // The style and colour usage come before the DIB. A BS_PATTERN
        // brush's DIB stands for a device bitmap: its colour usage is
        // ignored, and a monochrome one takes the text and background
        // colours as it is drawn.
        constexpr uint16_t bsPattern = 3;
        // At least one byte of DIB must follow the four-byte style and usage words.
        if (!p.Fits(4, 1, 1))
            return false;
        const bool devicePattern = p.U16At(0) == bsPattern;
        CreatePatternBrush(p.Data() + 4, p.Size() - 4, devicePattern ? uint32_t(dibRgbColors) : p.U16At(2),
                           FirstFreeSlot(), devicePattern);
        break;
    }
    case wmfCreatePatternBrush: CreateBitmapPatternBrush(p, 32, FirstFreeSlot()); break;
    case wmfCreatePalette:
        // The start word, the entry count, then red, green, blue and flags.
        if (!p.Fits(4, p.U16At(2), 4) || p.Failed())
            return false;
        object.Kind = TObjectKind::Palette;
        for (uint16_t i = 0; i < p.U16At(2); ++i)
            object.Palette.push_back(p.U32At(4 + 4 * size_t(i)) & 0xFFFFFF);
        CreateObject(object, FirstFreeSlot());
        break;
    case wmfSelectPalette: SelectPalette(p.U16At(0)); break;
    case wmfCreateRegion:
        // A region that does not read whole still takes its slot.
        object.Kind = TObjectKind::Other;
        // The region counts as a region only when every scan read whole.
        if (ReadRegionScans(p, object.Region))
            object.Kind = TObjectKind::Region;
        CreateObject(object, FirstFreeSlot());
        // The result is true even when the scans failed, because the slot was filled.
        return true;
    case wmfSelectClipRegion: SelectClipRegionObject(p.U16At(0)); break;
    case wmfSelectObject: SelectObject(p.U16At(0)); break;
    case wmfDeleteObject: DeleteObject(p.U16At(0)); break;
    // Unknown functions pass down the chain: shapes, then polygons, then text, then bitmaps.
    default: return PlayWindowsShape(function, p);
    }
    return !p.Failed();
}

bool TMetafilePlayer::PlayWindowsShape(uint16_t function, TByteReader& p)
{
    // Bounding rectangles come as bottom, right, top, left after any
    // leading parameters.
    const auto box = [&p, this](size_t at) {
        // MapRect receives left, top, right and bottom, read from at+6, at+4, at+2 and at. A
        // rectangle uses box(0); a rounded rectangle uses box(4) after its two corner sizes; an
        // arc, pie or chord uses box(8) after two points.
        return MapRect(p.I16At(at + 6), p.I16At(at + 4), p.I16At(at + 2), p.I16At(at));
    };
    switch (function) {
    case wmfMoveTo: {
        // The point is stored y first.
        const TPoint to = Map(p.I16At(2), p.I16At(0));
        if (!p.Failed())
            FCanvas.MoveTo(to.X, to.Y);
        break;
    }
    case wmfLineTo: {
        const TPoint to = Map(p.I16At(2), p.I16At(0));
        if (!p.Failed())
            FCanvas.LineTo(to.X, to.Y);
        break;
    }
    case wmfIntersectClipRect:
    case wmfExcludeClipRect: {
        const TRect r = box(0);
        if (p.Failed())
            break;
        if (function == wmfIntersectClipRect)
            FCanvas.IntersectClipRect(r.Left, r.Top, r.Right, r.Bottom);
        else
            FCanvas.ExcludeClipRect(r.Left, r.Top, r.Right, r.Bottom);
        break;
    }
    case wmfRectangle:
    case wmfEllipse: {
        const TRect r = box(0);
        if (!p.Failed())
            DrawShape(function == wmfRectangle ? TShape::Rectangle : TShape::Ellipse, r);
        break;
    }
    case wmfRoundRect: {
        const TRect r = box(4);
        // Height comes before width in the record. The canvas call takes width first.
        const int32_t height = MapWidth(p.I16At(0));
        const int32_t width = MapWidth(p.I16At(2));
        if (!p.Failed())
            FCanvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, width, height);
        break;
    }
    case wmfArc:
    case wmfPie:
    case wmfChord: {
        const TRect r = box(8);
        // The end point is at bytes 0 to 2 and the start point at bytes 4 to 6, each stored y
        // first.
        const TPoint end = Map(p.I16At(2), p.I16At(0));
        const TPoint start = Map(p.I16At(6), p.I16At(4));
        const TShape shape = function == wmfArc ? TShape::Arc : function == wmfPie ? TShape::Pie : TShape::Chord;
        if (!p.Failed())
            DrawShape(shape, r, start, end);
        break;
    }
    default: return PlayWindowsPolygons(function, p);
    }
    return !p.Failed();
}

bool TMetafilePlayer::PlayWindowsPolygons(uint16_t function, TByteReader& p)
{
    switch (function) {
    case wmfPolyline:
    case wmfPolygon: {
        const uint16_t count = p.U16At(0);
        // The point count is at byte 0 and the points start at byte 2.
        const std::vector<TPoint> points = ReadPoints(p, 2, count, false);
        // The shape is drawn only when all count points were read.
        if (points.size() == count && !p.Failed())
            DrawPoints(points, function == wmfPolygon);
        break;
    }
    case wmfPolyPolygon: {
        const uint16_t polygons = p.U16At(0);
        // The polygon count is at byte 0, and one 16-bit point count per polygon follows from byte
        // 2. The points begin after those counts: 3 polygons put them at byte 8.
        DrawPolygons(p, 2, 2, polygons, 2 + 2 * size_t(polygons), false, true);
        break;
    }
    default: return PlayWindowsText(function, p);
    }
    return !p.Failed();
}

bool TMetafilePlayer::PlayWindowsText(uint16_t function, TByteReader& p)
{
    if (function == wmfTextOut) {
        const int16_t count = p.I16At(0);
        // The string is padded to a whole word. A count of 5 gives 6, so y is read at byte 8 and x
        // at byte 10. A negative count is treated as zero.
        const size_t padded = (size_t(std::max<int16_t>(count, 0)) + 1) & ~size_t(1);
        const std::u32string text = ByteText(p, 2, size_t(std::max<int16_t>(count, 0)));
        const double y = p.I16At(2 + padded), x = p.I16At(4 + padded);
        // A zero or negative count draws nothing.
        if (count > 0 && !p.Failed())
            DrawText(x, y, text, 0, nullptr);
    } else if (function == wmfExtTextOut) {
        // The reference point comes y first.
        const double y = p.I16At(0), x = p.I16At(2);
        const int16_t count = p.I16At(4);
        const uint16_t options = p.U16At(6);
        // The rectangle is present only when the opaque or clipped option is set. It is read as
        // left, top, right, bottom.
        const bool withRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        const TRect rect = withRect ? MapRect(p.I16At(8), p.I16At(10), p.I16At(12), p.I16At(14)) : TRect{};
        // The text follows the rectangle, or the eight bytes of point, count and options when
        // there is no rectangle.
        const size_t textOffset = withRect ? 16 : 8;
        const size_t characters = size_t(std::max<int16_t>(count, 0));
        const std::u32string text = ByteText(p, textOffset, characters);
        // The advances follow the text, padded to whole words, when the
        // record has room for them.
        std::vector<double> advances;
        // Three characters at offset 16 pad to 4 bytes, so the advances start at byte 20.
        const size_t advancesOffset = textOffset + ((characters + 1) & ~size_t(1));
        // When the advances do not fit, the vector stays empty and the text is still drawn.
        if (characters > 0 && p.Fits(advancesOffset, characters, 2))
            for (size_t i = 0; i < characters; ++i)
                advances.push_back(p.I16At(advancesOffset + 2 * i));
        // A zero count is still drawn, so an opaque or clipping rectangle takes effect with no
        // text.
        if (count >= 0 && !p.Failed())
            DrawText(x, y, text, options, withRect ? &rect : nullptr, advances);
    } else {
        return PlayWindowsBitmap(function, p);
    }
    return !p.Failed();
}
