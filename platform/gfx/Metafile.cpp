/*
 * Holds a metafile as its raw bytes plus a layout worked out at load time, and replays those bytes
 * onto a canvas when drawn. Loading reads the rest of the stream and picks the enhanced or the
 * Windows path from header fields. It then checks that each record's stated size lies inside the
 * data, and sets the records offset, handle count, logical rectangle and a pixel size at 96 per
 * inch. Every Malformed throw comes before any member is assigned, so a failed load keeps the
 * previous picture. Draw hands the bytes and layout to a TMetafilePlayer inside a saved, clipped
 * canvas state.
 */
#include "platform/gfx/Metafile.h"

#include <algorithm>
#include <limits>

#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/MetafilePlayer.h"

namespace {

constexpr uint32_t placeableKey = 0x9AC6CDD7;
// A placeable file carries this many bytes before the standard Windows header, which then starts
// at this offset.
constexpr size_t placeableHeaderSize = 22;
constexpr size_t windowsHeaderSize = 18;
// FindWindow reads the logical rectangle from these two record functions.
constexpr uint16_t windowsSetWindowOrg = 0x020B;
constexpr uint16_t windowsSetWindowExt = 0x020C;
constexpr uint32_t enhancedSignature = 0x464D4520;
constexpr size_t enhancedHeaderMinimum = 88;
// The enhanced record type that ends CheckRecords' walk.
constexpr uint32_t enhancedEof = 14;
// Reported widths and heights assume this many pixels per inch.
constexpr int64_t pixelsPerInch = 96;
// Hundredths of a millimetre in an inch.
constexpr int64_t frameUnitsPerInch = 2540;

// Every load failure surfaces as EInvalidGraphic with the reason appended.
[[noreturn]] void Malformed(const char* why) { throw EInvalidGraphic(std::string("Invalid metafile: ") + why); }

int32_t ClampToInt(int64_t value)
{
    // Negative sizes become 0 and sizes past the int32 range become its maximum: 3000000000 gives
    // 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// Every record's size must lie inside the data, from the first record up
// to the end record or the end of the data.
template <typename Size, typename IsEnd>
void CheckRecords(const std::vector<uint8_t>& data, size_t offset, size_t headerSize, Size recordSize, IsEnd isEnd)
{
    // The walk ends quietly when fewer than a header's bytes remain, so data without an end
    // record, or with a short tail, still passes.
    while (offset + headerSize <= data.size()) {
        TByteReader record(data.data() + offset, data.size() - offset);
        // The size comes back as 64 bits so that doubling a 32-bit word count cannot overflow.
        const uint64_t size = recordSize(record);
        // Requiring at least a header's bytes means each step advances, so a zero size cannot loop
        // forever.
        if (size < headerSize || size > data.size() - offset)
            Malformed("a record runs past the end of the data");
        // The end record is tested only after its own size has been checked, so it too must fit
        // the data.
        if (isEnd(record))
            return;
        offset += static_cast<size_t>(size);
    }
}

} // namespace

void TMetafile::SetWidth(int32_t value)
{
    // The size is stored as given and Changed is raised; the data and layout are left as loaded.
    FWidth = value;
    Changed();
}

void TMetafile::SetHeight(int32_t value)
{
    FHeight = value;
    Changed();
}

void TMetafile::LoadFromStream(TStream& stream)
{
    // Everything from the stream's current position to its end is read; a position at or past the
    // end gives empty data.
    std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(stream.Size() - stream.Position(), 0)));
    if (!data.empty())
        stream.ReadBuffer(data.data(), int64_t(data.size()));
    TByteReader bytes(data.data(), data.size());
    // Record type 1 at offset 0 with the signature at offset 40 selects the enhanced path;
    // anything else is tried as a Windows metafile, which throws if its header does not match.
    if (bytes.U32At(0) == 1 && bytes.U32At(40) == enhancedSignature)
        LoadEnhancedMetafile(std::move(data));
    else
        LoadWindowsMetafile(std::move(data));
    // Reached only after a load succeeded; a throw skips it.
    Changed();
}

void TMetafile::LoadWindowsMetafile(std::vector<uint8_t> data)
{
    TByteReader bytes(data.data(), data.size());
    // The key at offset 0 marks a placeable file, whose header holds a bounding box and a
    // units-per-inch value.
    const bool placeable = bytes.U32At(0) == placeableKey;
    TLayout layout;
    const size_t header = placeable ? placeableHeaderSize : 0;
    const uint16_t type = bytes.U16At(header);
    // The header must fit, its type word must be 1 or 2, and the word at offset 2 must be 9.
    if (!bytes.Fits(header, 1, windowsHeaderSize) || (type != 1 && type != 2) || bytes.U16At(header + 2) != 9)
        Malformed("no Windows metafile header");
    layout.RecordsOffset = header + windowsHeaderSize;
    // The handle count sits 10 bytes into the standard header.
    layout.Handles = bytes.U16At(header + 10);
    // A Windows record's size at offset 0 counts 16-bit words, hence the doubling (a value of 5 is
    // 10 bytes); a record needs at least 6 bytes, and function 0 at offset 4 ends the list.
    CheckRecords(
        data, layout.RecordsOffset, 6, [](TByteReader& r) { return uint64_t(r.U32At(0)) * 2; },
        [](TByteReader& r) { return r.U16At(4) == 0; });
    int64_t width = 0, height = 0;
    if (placeable) {
        const int64_t inch = bytes.U16At(14);
        // Checked before it is used as a divisor below.
        if (inch == 0)
            Malformed("no units per inch");
        layout.Left = bytes.I16At(6);
        layout.Top = bytes.I16At(8);
        layout.Right = bytes.I16At(10);
        layout.Bottom = bytes.I16At(12);
        // Example: a box from 0 to 1440 at 1440 units per inch gives 1440 * 96 / 1440 = 96 pixels.
        width = (int64_t(layout.Right) - int64_t(layout.Left)) * pixelsPerInch / inch;
        height = (int64_t(layout.Bottom) - int64_t(layout.Top)) * pixelsPerInch / inch;
    } else {
        // Without a placeable header, the size comes from the window origin and extent records.
        FindWindow(data, layout);
        width = int64_t(layout.Right - layout.Left);
        height = int64_t(layout.Bottom - layout.Top);
    }
    FData = std::move(data);
    FLayout = layout;
    FEnhanced = false;
    // A flipped box gives a negative extent; its absolute value is the size.
    FWidth = ClampToInt(width < 0 ? -width : width);
    FHeight = ClampToInt(height < 0 ? -height : height);
}

// A plain metafile's logical rectangle: its first window origin and extent.
void TMetafile::FindWindow(const std::vector<uint8_t>& data, TLayout& layout)
{
    // Only the first origin counts; the first extent ends the search, so an origin after it is
    // ignored.
    bool originFound = false;
    // CheckRecords has already run, so every size read here is at least 6 bytes and each step
    // moves forward.
    for (size_t at = layout.RecordsOffset; at + 10 <= data.size();) {
        TByteReader record(data.data() + at, data.size() - at);
        const uint16_t function = record.U16At(4);
        if (function == 0)
            break;
        // The record stores y before x.
        const double y = record.I16At(6), x = record.I16At(8);
        if (function == windowsSetWindowOrg && !originFound) {
            layout.Left = x;
            layout.Top = y;
            originFound = true;
        } else if (function == windowsSetWindowExt) {
            // The extent is added to whatever origin the layout holds at this point.
            layout.Right = layout.Left + x;
            layout.Bottom = layout.Top + y;
            return;
        }
        at += size_t(record.U32At(0)) * 2;
    }
}

void TMetafile::LoadEnhancedMetafile(std::vector<uint8_t> data)
{
    TByteReader bytes(data.data(), data.size());
    // The header is itself the first record; its byte size at offset 4 must be at least 88, a
    // multiple of 4, and within the data.
    const uint32_t headerSize = bytes.U32At(4);
    if (headerSize < enhancedHeaderMinimum || headerSize % 4 != 0 || headerSize > data.size())
        Malformed("the enhanced header does not fit");
    // Enhanced records start at offset 0, hold their byte size at offset 4, and are at least 8
    // bytes long.
    CheckRecords(
        data, 0, 8, [](TByteReader& r) { return uint64_t(r.U32At(4)); },
        [](TByteReader& r) { return r.U32At(0) == enhancedEof; });
    // The frame is in hundredths of a millimetre; the records draw in the
    // reference device's pixels.
    const int64_t frameLeft = bytes.I32At(24), frameTop = bytes.I32At(28);
    const int64_t frameRight = bytes.I32At(32), frameBottom = bytes.I32At(36);
    // Reference device pixels (offsets 72 and 76) over its size in millimetres (80 and 84), times
    // 100, give pixels per frame unit: 1920 pixels over 480 mm is 1920 / 48000 = 0.04, so a frame
    // from 0 to 25400 maps to 0 to 1016.
    const double devicePerFrameX = double(bytes.I32At(72)) / (double(bytes.I32At(80)) * 100);
    const double devicePerFrameY = double(bytes.I32At(76)) / (double(bytes.I32At(84)) * 100);
    // The negated test also rejects a NaN ratio, as well as a zero or negative one.
    if (!(devicePerFrameX > 0) || !(devicePerFrameY > 0))
        Malformed("no reference device size");
    TLayout layout;
    layout.RecordsOffset = 0;
    // The handle count sits at offset 56 of the header.
    layout.Handles = bytes.U16At(56);
    layout.Left = double(frameLeft) * devicePerFrameX;
    layout.Top = double(frameTop) * devicePerFrameY;
    layout.Right = double(frameRight) * devicePerFrameX;
    layout.Bottom = double(frameBottom) * devicePerFrameY;
    FData = std::move(data);
    FLayout = layout;
    FEnhanced = true;
    // Example: a frame from 0 to 2540 hundredths of a millimetre gives 2540 * 96 / 2540 = 96
    // pixels; a frame whose right lies left of its left gives 0 here, unlike the Windows path.
    FWidth = ClampToInt((frameRight - frameLeft) * pixelsPerInch / frameUnitsPerInch);
    FHeight = ClampToInt((frameBottom - frameTop) * pixelsPerInch / frameUnitsPerInch);
}

void TMetafile::SaveToStream(TStream& stream) const
{
    // The bytes are written exactly as loaded, any placeable header included; an empty picture
    // writes nothing.
    if (!FData.empty())
        stream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect)
{
    // Empty data, a zero-width or zero-height logical rectangle, or an empty target draws nothing.
    if (FData.empty() || FLayout.Right == FLayout.Left || FLayout.Bottom == FLayout.Top || rect.Width() <= 0 ||
        rect.Height() <= 0)
        return;
    // Saving first keeps the clip and any state the records change from outliving this call.
    const int level = canvas.SaveDC();
    canvas.IntersectClipRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    {
        // The inner block ends the player's life before the canvas state is restored.
        TMetafilePlayer player(canvas, rect, FLayout);
        if (FEnhanced)
            player.PlayEnhancedRecords(FData);
        else
            player.PlayWindowsRecords(FData);
    }
    canvas.RestoreDC(level);
}

std::unique_ptr<TGraphic> TMetafile::Clone() const
{
    // The bytes and derived fields are copied as they are, so the copy needs no parsing and raises
    // no Changed.
    auto copy = std::make_unique<TMetafile>();
    copy->FData = FData;
    copy->FLayout = FLayout;
    copy->FEnhanced = FEnhanced;
    copy->FWidth = FWidth;
    copy->FHeight = FHeight;
    return copy;
}
