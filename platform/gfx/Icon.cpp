/*
 * Reads and writes icon files for TIcon, which holds its picture as one premultiplied 32-bit
 * bitmap. Loading reads the directory and picks the largest entry, then the deepest. It wraps that
 * entry's colour part in a bitmap file header so the BMP reader can decode it. It then sets each
 * pixel's alpha from the colour part's own alpha or from the AND mask that follows. Saving always
 * writes a single 32-bit entry with unpremultiplied colour and a mask that marks fully transparent
 * pixels.
 */
#include "platform/gfx/Icon.h"

#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"
#include "platform/gfx/BmpCodec.h"
#include "platform/gfx/Canvas.h"

#include <cstring>
#include <vector>

namespace {

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic("Icon image is not valid"); }

// Writes v little-endian, low byte first: Put(out, 0x1234, 2) appends 0x34 and then 0x12.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct TIconEntry {
    int32_t Width = 0;
    int32_t Height = 0;
    int BitCount = 0;
    uint32_t Size = 0;
    uint32_t Offset = 0;
};

// ReadBestImage rejects a directory with no entries, so front() always has an entry to return. The
// larger area wins, and a tie goes to the greater bit count. For example, 48x48 at 8 bits beats
// 32x32 at 32 bits. A full tie keeps the earlier entry.
TIconEntry BestEntry(const std::vector<TIconEntry>& entries)
{
    TIconEntry best = entries.front();
    for (const TIconEntry& e : entries) {
        const int64_t area = int64_t{e.Width} * e.Height, bestArea = int64_t{best.Width} * best.Height;
        if (area > bestArea || (area == bestArea && e.BitCount > best.BitCount))
            best = e;
    }
    return best;
}

// The colour part of an icon image as a bitmap: the image's header with
// the height halved, behind a bitmap file header.
void DecodeColourPart(const std::vector<uint8_t>& data, uint32_t headerSize, uint32_t paletteBytes, TBitmap& out)
{
    // The 14-byte file header holds the signature, the file size, a reserved word and the pixel
    // offset. With a 40-byte header and 16 palette colours, the offset is 14 + 40 + 64 = 118.
    std::vector<uint8_t> file{'B', 'M'};
    Put(file, static_cast<uint32_t>(14 + data.size()), 4);
    Put(file, 0, 4);
    Put(file, 14 + headerSize + paletteBytes, 4);
    file.insert(file.end(), data.begin(), data.end());
    // An icon's header counts the height of the colour part and the mask together, so a 32x32
    // image says 64. The halved value goes into the header's height field, at file offset 14 + 8.
    const uint32_t halfHeight = LoadLe32(&data[8]) / 2;
    std::memcpy(&file[14 + 8], &halfHeight, 4);
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    stream.SetPosition(0);
    ReadBmp(stream, out);
}

// The bytes of the file's largest, deepest image.
std::vector<uint8_t> ReadBestImage(TStream& stream)
{
    // Entry offsets count from the start of the icon data, not from the start of the stream.
    const int64_t start = stream.Position();
    uint8_t dir[6];
    // The reserved word must be 0, the type must be 1 and there must be at least one entry. Any
    // other type is rejected.
    if (stream.Read(dir, 6) != 6 || LoadLe16(dir) != 0 || LoadLe16(dir + 2) != 1 || LoadLe16(dir + 4) == 0)
        InvalidIcon();
    std::vector<TIconEntry> entries;
    for (int i = 0; i < LoadLe16(dir + 4); ++i) {
        uint8_t e[16];
        if (stream.Read(e, 16) != 16)
            InvalidIcon();
        // A width or height byte of 0 stands for 256. Each 16-byte entry keeps its bit count at
        // offset 6, its size at 8 and its data offset at 12.
        entries.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, LoadLe16(e + 6), LoadLe32(e + 8), LoadLe32(e + 12)});
    }
    const TIconEntry entry = BestEntry(entries);
    // The image must be at least large enough for a 40-byte header and no larger than 64 MiB.
    if (entry.Size < 40 || entry.Size > (64u << 20))
        InvalidIcon();
    std::vector<uint8_t> data(entry.Size);
    stream.SetPosition(start + entry.Offset);
    if (stream.Read(data.data(), entry.Size) != entry.Size)
        InvalidIcon();
    return data;
}

bool HasAlpha(const TBitmap& colour)
{
    // Only a 32-bit colour part can carry alpha. One whose alpha bytes are all zero counts as
    // having none, so the mask decides instead of everything turning invisible.
    if (colour.BitCount() != 32)
        return false;
    for (int32_t y = 0; y < colour.Height(); ++y)
        for (int32_t x = 0; x < colour.Width(); ++x)
            if ((ReadRaw(colour.ScanLine(y), x, 32) >> 24) != 0)
                return true;
    return false;
}

// The premultiplied 32-bit image: the colour part's own alpha when it has
// any, else opaque except where the AND mask after it is set.
void ComposeImage(const TBitmap& colour, const std::vector<uint8_t>& data, size_t maskOffset, TBitmap& image)
{
    const int32_t width = colour.Width(), height = colour.Height();
    const auto maskStride = static_cast<int32_t>(RowStride(width, 1));
    // The mask is used only if all its rows lie inside the data. Otherwise every pixel is opaque.
    const bool hasMask = maskOffset + static_cast<size_t>(maskStride) * height <= data.size();
    const bool ownAlpha = HasAlpha(colour);
    const int bpp = colour.BitCount();
    image.SetPixelFormat(pf32bit);
    image.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* maskRow =
            hasMask ? &data[maskOffset + static_cast<size_t>(height - 1 - y) * maskStride] : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t raw = ReadRaw(colour.ScanLine(y), x, bpp);
            uint32_t alpha = 255;
            if (ownAlpha)
                alpha = raw >> 24;
            else if (maskRow && ((maskRow[x >> 3] >> (7 - (x & 7))) & 1))
                alpha = 0;
            const TColor c = RawToRgb(raw, bpp, &colour.Palette());
            // Colours are premultiplied. Red 200 at alpha 128 is stored as 200 * 128 / 255 = 100.
            const uint32_t r = GetRValue(c) * alpha / 255, g = GetGValue(c) * alpha / 255,
                           b = GetBValue(c) * alpha / 255;
            WriteRaw(image.ScanLine(y), x, 32, (alpha << 24) | (r << 16) | (g << 8) | b);
        }
    }
}

} // namespace

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

// An icon's size changes only through SetSize or by loading.
void TIcon::SetWidth(int32_t) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetHeight(int32_t) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetSize(int32_t width, int32_t height)
{
    TBitmap image(width, height, pf32bit);
    // Every byte is zeroed, so the new image is black and fully transparent.
    for (int32_t y = 0; y < height; ++y)
        std::memset(image.ScanLine(y), 0, static_cast<size_t>(image.RowBytes()));
    FImage.Assign(&image);
    Changed();
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect)
{
    if (Empty())
        return;
    // The blend function marks the source as premultiplied, and the image is scaled to fill rect.
    canvas.AlphaBlend(rect.Left, rect.Top, rect.Width(), rect.Height(), FImage.Canvas(), 0, 0, Width(), Height(),
                      TBlendFunction{255, true});
}

void TIcon::LoadFromStream(TStream& stream)
{
    const std::vector<uint8_t> data = ReadBestImage(stream);
    const uint32_t headerSize = LoadLe32(&data[0]);
    // Checked before bytes 14 and 32 are read. A header of at least 40 bytes with data beyond it
    // keeps those reads inside the data.
    if (headerSize < 40 || headerSize >= data.size())
        InvalidIcon();
    const int bitCount = LoadLe16(&data[14]);
    const uint32_t colorsUsed = LoadLe32(&data[32]);
    // Palette size is 4 bytes per colour, with a count of zero meaning 2^bitCount colours. For
    // example, 4 bits with no count gives 16 * 4 = 64 bytes.
    const uint32_t paletteBytes = bitCount <= 8 ? (colorsUsed ? colorsUsed : (1u << bitCount)) * 4 : 0;
    TBitmap colour;
    try {
        DecodeColourPart(data, headerSize, paletteBytes, colour);
    } catch (const EInvalidGraphic&) {
        // Any decoding failure of the colour part is reported as an invalid icon.
        InvalidIcon();
    }
    const size_t maskOffset =
        headerSize + paletteBytes + static_cast<size_t>(RowStride(colour.Width(), bitCount)) * colour.Height();
    TBitmap image;
    ComposeImage(colour, data, maskOffset, image);
    FImage.Assign(&image);
    Changed();
}

void TIcon::SaveToStream(TStream& stream) const
{
    if (Empty())
        throw EInvalidGraphicOperation("Cannot save an empty icon");
    const int32_t w = Width(), h = Height();
    const auto maskStride = static_cast<int32_t>(RowStride(w, 1));
    // The entry's size: a 40-byte header, 4 bytes per pixel and one mask row per image row.
    const uint32_t imageBytes = static_cast<uint32_t>(40 + w * 4 * h + maskStride * h);
    std::vector<uint8_t> out;
    // Directory: reserved 0, type 1 (icon), one entry.
    Put(out, 0, 2);
    Put(out, 1, 2);
    Put(out, 1, 2);
    // A side of 256 pixels or more is written as 0. The real size is in the header written below.
    out.push_back(w >= 256 ? 0 : static_cast<uint8_t>(w));
    out.push_back(h >= 256 ? 0 : static_cast<uint8_t>(h));
    // Colour count and reserved byte, then 1 plane, 32 bits, the entry size and the offset 22 (6
    // directory bytes plus 16 entry bytes).
    Put(out, 0, 2);
    Put(out, 1, 2);
    Put(out, 32, 2);
    Put(out, imageBytes, 4);
    Put(out, 22, 4);
    // Header size, width and doubled height, since the height field covers the colour part and the
    // mask. After it come 1 plane, 32 bits, and six zero words for compression, sizes, resolutions
    // and colour counts.
    for (uint32_t v : {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(2 * h)})
        Put(out, v, 4);
    Put(out, 1, 2);
    Put(out, 32, 2);
    for (int i = 0; i < 6; ++i)
        Put(out, 0, 4);
    std::vector<uint8_t> mask;
    // Rows are written bottom-up, as the bitmap format stores them.
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint8_t* row = FImage.ScanLine(y);
        std::vector<uint8_t> maskRow(static_cast<size_t>(maskStride), 0);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = ReadRaw(row, x, 32), a = p >> 24;
            // Undoes the premultiplication with rounding, capped at 255. Stored 100 at alpha 128
            // becomes (25500 + 64) / 128 = 199. Alpha 0 gives black.
            auto unmultiply = [a](uint32_t v) { return a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0; };
            Put(out,
                (a << 24) | (unmultiply((p >> 16) & 0xFF) << 16) | (unmultiply((p >> 8) & 0xFF) << 8) |
                    unmultiply(p & 0xFF),
                4);
            // Only fully transparent pixels set a mask bit, so a reader that ignores alpha still
            // sees the shape.
            if (a == 0)
                maskRow[static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        mask.insert(mask.end(), maskRow.begin(), maskRow.end());
    }
    out.insert(out.end(), mask.begin(), mask.end());
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

std::unique_ptr<TGraphic> TIcon::Clone() const
{
    auto copy = std::make_unique<TIcon>();
    copy->Assign(this);
    // A fresh clone starts out unmodified, even though Assign raised a change.
    copy->SetModified(false);
    return copy;
}

void TIcon::Assign(const TPersistent* source)
{
    if (const auto* icon = dynamic_cast<const TIcon*>(source)) {
        // Assigning an icon to itself does nothing and raises no change.
        if (icon != this) {
            FImage.Assign(&icon->FImage);
            Changed();
        }
        return;
    }
    // Sources other than icons go to the base class.
    TPersistent::Assign(source);
}
