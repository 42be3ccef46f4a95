/*
 * Checks that bitmap records in Windows and enhanced metafiles play back as the same blits,
 * stretches, pattern fills and palette lookups done directly on a canvas, and that the BMP codec
 * reads packed DIBs correctly and refuses bad ones. Small test bitmaps become packed DIBs by
 * writing a BMP file and cutting off its 14-byte file header. Helpers then reshape them into
 * bands, top-down rows, palette indexes or run-length data, and MetafileWriter wraps them in
 * records. In the main test each case writes records, plays the file and compares the result with
 * a bitmap drawn directly; later tests feed DIBs that are cut short or oversized and must be
 * dropped or rejected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "MetafilePlayback.h"
#include "MetafileWriter.h"
#include "platform/gfx/BmpCodec.h"
#include "platform/gfx/Metafile.h"

namespace {

// A 4 x 3 picture of distinct colours, so a flipped, shifted or misread
// DIB shows.
std::unique_ptr<TBitmap> Source(TPixelFormat format)
{
    auto bitmap = MakeBitmap(4, 3, format);
    const TColor colors[] = {clRed,   clLime, clBlue,   clYellow, clFuchsia, clAqua,
                             clBlack, clGray, clMaroon, clNavy,   clOlive,   clTeal};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            bitmap->Canvas()->SetPixel(x, y, colors[y * 4 + x]);
    return bitmap;
}

// An 8 x 8 brush pattern: a checker with one odd pixel.
std::unique_ptr<TBitmap> Pattern()
{
    auto bitmap = MakeBitmap(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            bitmap->Canvas()->SetPixel(x, y, (x + y) % 2 ? clRed : clNavy);
    // The lime pixel at (1, 0) breaks the checker, so a pattern played flipped or shifted shows.
    bitmap->Canvas()->SetPixel(1, 0, clLime);
    return bitmap;
}

// The source as a packed DIB: its header (with colour table) and its bits.
struct PackedDib {
    std::vector<uint8_t> header, bits;
};

PackedDib Pack(TBitmap& bitmap)
{
    TMemoryStream stream;
    WriteBmp(stream, bitmap);
    std::vector<uint8_t> file(static_cast<size_t>(stream.Size()));
    stream.SetPosition(0);
    stream.ReadBuffer(file.data(), int64_t(file.size()));
    // Bytes 10 and 11 of a BMP file hold the low half of the offset to the pixel bits; the header
    // and colour table run from byte 14, after the file header, up to that offset.
    const size_t offBits = file[10] | file[11] << 8;
    return {{file.begin() + 14, file.begin() + offBits}, {file.begin() + offBits, file.end()}};
}

std::vector<uint8_t> Joined(const PackedDib& dib)
{
    std::vector<uint8_t> bytes = dib.header;
    bytes.insert(bytes.end(), dib.bits.begin(), dib.bits.end());
    return bytes;
}

// Bytes as little-endian items of `size` bytes, the last one padded.
std::vector<int32_t> Items(const std::vector<uint8_t>& bytes, size_t size)
{
    // The item count is rounded up: 5 bytes of size 2 give 3 items, the last holding only byte 4;
    // bytes {0x34, 0x12, 0x56} give {0x1234, 0x56}.
    std::vector<int32_t> items((bytes.size() + size - 1) / size, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        items[i / size] |= int32_t(bytes[i]) << (8 * (i % size));
    return items;
}

// A Windows bitmap record: the 32-bit raster operation (if any), the
// 16-bit fields, then the DIB.
void WmfBitmap(MetafileWriter& w, uint16_t function, std::vector<int32_t> words, const std::vector<uint8_t>& dib)
{
    // Windows records carry 16-bit words, so the DIB follows the fixed fields as little-endian
    // byte pairs.
    const std::vector<int32_t> dibWords = Items(dib, 2);
    words.insert(words.end(), dibWords.begin(), dibWords.end());
    w.WmfWords(function, words);
}

// The 32-bit raster operation as two words, low half first.
std::vector<int32_t> Rop(uint32_t rop) { return {int32_t(rop & 0xFFFF), int32_t(rop >> 16)}; }

std::vector<int32_t> operator+(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An enhanced bitmap record: the fields `before` the DIB's
// offsets and sizes, the fields `after` them, then the DIB's header and bits.
void EmfBitmap(MetafileWriter& w, uint32_t type, const std::vector<int32_t>& before, const std::vector<int32_t>& after,
               const PackedDib& dib)
{
    std::vector<int32_t> values = before;
    // The four zeros after `before` hold the places of the header offset, header size, bits offset
    // and bits size, filled below once the field count is known.
    const size_t fields = values.size();
    values = values + std::vector<int32_t>(4, 0) + after;
    // Offsets count 8 bytes ahead of the fields plus 4 per field, so the header starts right after
    // them. With BlitFields' 19 values, 4 placeholders and no `after`, this is 8 + 4 × 23 = 100,
    // and the bits follow at 100 plus the header size.
    const auto headerOffset = int32_t(8 + 4 * values.size());
    const auto headerSize = int32_t(dib.header.size());
    values[fields] = headerOffset;
    values[fields + 1] = headerSize;
    values[fields + 2] = headerOffset + headerSize;
    values[fields + 3] = int32_t(dib.bits.size());
    w.EmfValues(type, values + Items(Joined(dib), 4));
}

// Empty bounds, then the fields of the record.
std::vector<int32_t> Bounded(const std::vector<int32_t>& fields) { return std::vector<int32_t>{0, 0, 0, 0} + fields; }

// BitBlt's fields before the DIB: destination, operation, source origin,
// identity source transform, background colour, colour usage.
std::vector<int32_t> BlitFields(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop)
{
    const int32_t one = 0x3F800000;
    // With the empty bounds this makes 19 values; `one` is the bit pattern of the float 1.0.
    return Bounded({x, y, width, height, int32_t(rop), 0, 0, one, 0, 0, one, 0, 0, 0, 0});
}

// The `count` stored rows from `first` on, as SetDIBitsToDevice's bands
// carry them; the header keeps the whole DIB's height.
PackedDib Band(const PackedDib& dib, size_t first, size_t count)
{
    // The source DIBs have 3 rows, so a third of the bits is one stored row, padding included; in
    // a bottom-up DIB, stored row 0 is the picture's bottom row.
    const size_t stride = dib.bits.size() / 3;
    return {dib.header, {dib.bits.begin() + first * stride, dib.bits.begin() + (first + count) * stride}};
}

// The same DIB stored top-down.
PackedDib TopDown(const PackedDib& dib)
{
    PackedDib flipped = dib;
    const size_t stride = dib.bits.size() / 3;
    // Stored row r moves to 2 - r, swapping the first and the last of the three.
    for (size_t row = 0; row < 3; ++row)
        std::copy_n(dib.bits.begin() + (2 - row) * stride, stride, flipped.bits.begin() + row * stride);
    // The four height bytes, 8 to 11 of the info header, become 0xFD 0xFF 0xFF 0xFF: little-endian
    // -3, a negative height that marks the rows as stored top-down.
    for (size_t i = 8; i < 12; ++i)
        flipped.header[i] = 0xFF;
    flipped.header[8] = uint8_t(-3);
    return flipped;
}

// The DIB with its colour table as 16-bit indexes into a logical palette
// that holds the table's colours in reverse order; also that palette, as
// the words of a Windows palette record.
PackedDib PaletteIndexed(const PackedDib& dib, std::vector<int32_t>& paletteWords)
{
    // Keeps the 40-byte info header and drops the RGB colour table; 256 two-byte indexes take its
    // place.
    PackedDib indexed{{dib.header.begin(), dib.header.begin() + 40}, dib.bits};
    paletteWords = {0x300, 256};
    for (int i = 0; i < 256; ++i) {
        // Palette position i takes table entry 255 - i, while index slot i stores 255 - i, so each
        // slot still resolves to its own colour: slot 0 stores 255, and palette position 255 holds
        // table entry 0.
        const size_t entry = 40 + 4 * size_t(255 - i);
        // Table entries are stored blue, green, red, so red (low byte) and green share the first
        // word and blue fills the second.
        paletteWords.push_back(dib.header[entry + 2] | dib.header[entry + 1] << 8);
        paletteWords.push_back(dib.header[entry]);
        indexed.header.push_back(uint8_t(255 - i));
        indexed.header.push_back(0);
    }
    return indexed;
}

// An 8 x 2 one-bit DIB whose table names the default palette's red and
// blue, rows (top first) 0x0F and 0xF0.
PackedDib DefaultPaletteDib()
{
    PackedDib dib;
    // The info header as little-endian 32-bit fields: a 40-byte header, 8 wide, 2 high, one bit
    // per pixel, 8 bytes of bits and two table entries.
    for (uint32_t field : {40u, 8u, 2u, 0x00010001u, 0u, 8u, 0u, 0u, 2u, 0u})
        for (int shift = 0; shift < 32; shift += 8)
            dib.header.push_back(uint8_t(field >> shift));
    // Two 16-bit palette indexes, 13 and 16, take the place of colours in the table.
    dib.header.insert(dib.header.end(), {13, 0, 16, 0});
    // Each one-byte row is padded to 4 bytes; the rows are stored bottom-up, so 0xF0 is the bottom
    // row and 0x0F the top.
    dib.bits = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
    return dib;
}

// An 8 x 8 monochrome pattern: a checker with one odd pixel.
std::unique_ptr<TBitmap> MonoPattern()
{
    auto bitmap = MakeBitmap(8, 8, pf1bit);
    for (int32_t y = 0; y < 8; ++y)
        bitmap->ScanLine(y)[0] = uint8_t(y % 2 ? 0x55 : y == 0 ? 0xEA : 0xAA);
    return bitmap;
}

// An 8-bit run-length DIB of the given size whose data only ends the
// bitmap: a few bytes that may ask for any size.
PackedDib RunLengthDib(uint32_t width, uint32_t height)
{
    PackedDib dib;
    // The header may state any width and height with run-length compression, while the two data
    // bytes only end the bitmap, so the data can never confirm the stated size.
    for (uint32_t field : {40u, width, height, 0x00080001u, 1u, 2u, 0u, 0u, 2u, 0u})
        for (int shift = 0; shift < 32; shift += 8)
            dib.header.push_back(uint8_t(field >> shift));
    dib.header.insert(dib.header.end(), {0, 0, 255, 0, 0, 255, 0, 0});
    dib.bits = {0, 1};
    return dib;
}

// One case: `records` writes the metafile, `direct` draws the expected picture on a canvas, and
// `enhanced` chooses the file kind.
struct BitmapCase {
    const char* name;
    bool enhanced;
    std::function<void(MetafileWriter&)> records;
    std::function<void(TCanvas&)> direct;
};

// A blue brush, so pattern operations show.
void BlueBrush(MetafileWriter& w, bool enhanced)
{
    if (enhanced) {
        w.Emf(39, {1, 0, 0xFF0000, 0});
        w.Emf(37, {1});
    } else {
        w.Wmf(0x02FC, {0, 0x0000, 0x00FF, 0});
        w.Wmf(0x012D, {0});
    }
}

TEST(MetafilePlayer, BitmapRecordsDrawAsTheSameBlitsOnTheCanvas)
{
    const auto rgb = Source(pf24bit);
    const auto indexed = Source(pf8bit);
    const PackedDib rgbDib = Pack(*rgb), indexedDib = Pack(*indexed);
    const PackedDib topDownDib = TopDown(rgbDib);
    TCanvas* src = rgb->Canvas();
    const auto pattern = Pattern();
    const PackedDib patternDib = Pack(*pattern);
    // The expected picture: the pattern filling the rectangle that the pattern-brush records draw.
    const auto patternRectangle = [&](TCanvas& c) {
        c.Brush()->SetBitmap(pattern.get());
        c.Rectangle(3, 2, 33, 25);
    };
    std::vector<int32_t> paletteWords;
    const PackedDib paletteIndexedDib = PaletteIndexed(Pack(*indexed), paletteWords);
    const auto monoPattern = MonoPattern();
    const auto monoRectangle = [&](TColor text, TColor background) {
        // Text and background are captured by value, so each returned lambda keeps its own colours
        // after monoRectangle returns.
        return [&, text, background](TCanvas& c) {
            c.Brush()->SetBitmap(monoPattern.get());
            c.SetTextColor(text);
            c.SetBackgroundColor(background);
            c.Rectangle(3, 2, 33, 25);
        };
    };
    // 13 x 10, each pixel its own colour.
    const auto largePattern = MakeBitmap(13, 10);
    // Each pixel gets its own colour, so a pattern cut down to 8 x 8 or tiled from the wrong
    // origin shows.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 13; ++x)
            largePattern->Canvas()->SetPixel(x, y, TColor(0x102030 + x * 0x11 + y * 0x1100));
    const BitmapCase cases[] = {
        {"Windows DIB blit", false,
         [&](MetafileWriter& w) {
             // The Windows fields run in reverse: after the operation, 0, 0, 3, 4, 5, 6 read
             // backwards as destination (6, 5), size 4 x 3 and source (0, 0), the BitBlt below.
             WmfBitmap(w, 0x0940, Rop(SRCCOPY) + std::vector<int32_t>{0, 0, 3, 4, 5, 6}, Joined(rgbDib));
         },
         [&](TCanvas& c) { c.BitBlt(6, 5, 4, 3, src, 0, 0, SRCCOPY); }},
        {"Windows DIB stretch, inverting", false,
         [&](MetafileWriter& w) {
             // Read backwards, the words give destination (3, 2) at 16 x 12 and source (1, 1) at 3
             // x 2.
             WmfBitmap(w, 0x0B41, Rop(SRCINVERT) + std::vector<int32_t>{2, 3, 1, 1, 12, 16, 2, 3}, Joined(rgbDib));
         },
         [&](TCanvas& c) { c.StretchBlt(3, 2, 16, 12, src, 1, 1, 3, 2, SRCINVERT); }},
        {"Windows stretched palette DIB, mirrored", false,
         [&](MetafileWriter& w) {
             // Read backwards, destination x 30 with width -20 mirrors the picture, and source y 0
             // counts from the bottom of the 3-row DIB, so its 2 rows are canvas rows 1 and 2.
             WmfBitmap(w, 0x0F43, Rop(SRCCOPY) + std::vector<int32_t>{0, 2, 2, 0, 1, 9, -20, 1, 30},
                       Joined(indexedDib));
         },
         [&](TCanvas& c) { // Source rows count from the bottom of the bottom-up DIB.
             c.StretchBlt(30, 1, -20, 9, indexed->Canvas(), 1, 1, 2, 2, SRCCOPY);
         }},
        {"Windows DIB to device", false,
         [&](MetafileWriter& w) {
             WmfBitmap(w, 0x0D33, {0, 3, 0, 0, 0, 3, 4, 7, 8}, Joined(rgbDib));
         },
         [&](TCanvas& c) { c.BitBlt(8, 7, 4, 3, src, 0, 0, SRCCOPY); }},
        {"Windows DIB to device in bands", false,
         [&](MetafileWriter& w) {
             WmfBitmap(w, 0x0D33, {0, 2, 1, 0, 0, 3, 4, 7, 8}, Joined(Band(rgbDib, 1, 2)));
             WmfBitmap(w, 0x0D33, {0, 1, 0, 0, 0, 3, 4, 7, 20}, Joined(Band(rgbDib, 0, 1)));
         },
         [&](TCanvas& c) {
             c.BitBlt(8, 7, 4, 2, src, 0, 0, SRCCOPY);
             c.BitBlt(20, 9, 4, 1, src, 0, 2, SRCCOPY);
         }},
        {"Windows pattern blit without a DIB", false,
         [](MetafileWriter& w) {
             BlueBrush(w, false);
             // This record carries no DIB, only the operation and the destination, so it fills
             // with the selected blue brush.
             w.WmfWords(0x0940, Rop(PATCOPY) + std::vector<int32_t>{0, 0, 0, 10, 20, 4, 5});
         },
         [](TCanvas& c) {
             c.Brush()->SetColor(clBlue);
             c.PatBlt(5, 4, 20, 10, PATCOPY);
         }},
        {"Windows DIB blit in a scaled window", false,
         [&](MetafileWriter& w) {
             // Scales the window, so the blit at (1, 2) of 4 x 3 lands doubled on the canvas, at
             // (2, 4) and 8 x 6.
             w.Wmf(0x020C, {15, 20});
             WmfBitmap(w, 0x0940, Rop(SRCCOPY) + std::vector<int32_t>{0, 0, 3, 4, 2, 1}, Joined(rgbDib));
         },
         [&](TCanvas& c) { c.StretchBlt(2, 4, 8, 6, src, 0, 0, 4, 3, SRCCOPY); }},
        {"Windows DIB pattern brush", false,
         [&](MetafileWriter& w) {
             WmfBitmap(w, 0x0142, {5, 0}, Joined(patternDib));
             w.Wmf(0x012D, {0});
             // The rectangle fields read backwards as 3, 2, 33, 25, the rectangle drawn directly.
             w.Wmf(0x041B, {25, 33, 2, 3});
         },
         patternRectangle},
        {"Windows BS_PATTERN DIB brush, coloured as a device bitmap", false,
         [&](MetafileWriter& w) {
             // Its colour usage (palette indexes) is ignored.
             WmfBitmap(w, 0x0142, {3, 1}, Joined(Pack(*monoPattern)));
             // Red and navy, the text and background colours that monoRectangle(clRed, clNavy)
             // sets for the one-bit pattern.
             w.Wmf(0x0209, {0x00FF, 0});
             w.Wmf(0x0201, {0, 0x80});
             w.Wmf(0x012D, {0});
             w.Wmf(0x041B, {25, 33, 2, 3});
         },
         monoRectangle(clRed, clNavy)},
        {"enhanced DIB pattern brush wider and taller than 8 pixels", true,
         [&](MetafileWriter& w) {
             // The 13 x 10 pattern must be used whole and not cut to 8 x 8, hence SetWholeBitmap
             // on the directly drawn brush.
             EmfBitmap(w, 94, {3, 0}, {}, Pack(*largePattern));
             w.Emf(37, {3});
             w.Emf(43, {3, 2, 33, 25});
         },
         [&](TCanvas& c) {
             c.Brush()->SetBitmap(largePattern.get());
             c.Brush()->SetWholeBitmap(true);
             c.Rectangle(3, 2, 33, 25);
         }},
        {"enhanced DIB pattern brush", true,
         [&](MetafileWriter& w) {
             EmfBitmap(w, 94, {3, 0}, {}, patternDib);
             w.Emf(37, {3});
             w.Emf(43, {3, 2, 33, 25});
         },
         patternRectangle},
        {"Windows stretch of a DIB indexing the selected palette", false,
         [&](MetafileWriter& w) {
             // The reversed palette is written and selected before the blit, so the DIB's indexes
             // resolve through it.
             w.WmfWords(0x00F7, paletteWords);
             w.Wmf(0x0234, {0});
             // Read backwards: destination (1, 1) at 20 x 9 and source (0, 0) at 4 x 3, the whole
             // picture.
             WmfBitmap(w, 0x0F43, Rop(SRCCOPY) + std::vector<int32_t>{1, 3, 4, 0, 0, 9, 20, 1, 1},
                       Joined(paletteIndexedDib));
         },
         [&](TCanvas& c) { c.StretchBlt(1, 1, 20, 9, indexed->Canvas(), 0, 0, 4, 3, SRCCOPY); }},
        {"enhanced one-bit DIB indexing the default palette", true,
         [&](MetafileWriter& w) {
             // The 8 x 2 DIB lands at (9, 2): its top row 0x0F paints four pixels of one colour
             // and then four of the other, and the bottom row does the reverse, as the four fills
             // below show.
             EmfBitmap(w, 80, Bounded({9, 2, 0, 0, 8, 2}), {1, 0, 2}, DefaultPaletteDib());
         },
         [&](TCanvas& c) {
             c.Brush()->SetColor(clRed);
             c.FillRect(Rect(9, 2, 13, 3));
             c.FillRect(Rect(13, 3, 17, 4));
             c.Brush()->SetColor(clBlue);
             c.FillRect(Rect(13, 2, 17, 3));
             c.FillRect(Rect(9, 3, 13, 4));
         }},
        {"Windows monochrome pattern brush", false,
         [&](MetafileWriter& w) {
             // A header for an 8 x 8 bitmap at one bit per pixel, followed by one word per pattern
             // row, top row first.
             std::vector<int32_t> words{0, 8, 8, 2, 0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
             for (int32_t y = 0; y < 8; ++y)
                 words.push_back(monoPattern->ScanLine(y)[0]);
             w.WmfWords(0x01F9, words);
             w.Wmf(0x0209, {0x00FF, 0});
             w.Wmf(0x0201, {0, 0x80});
             w.Wmf(0x012D, {0});
             w.Wmf(0x041B, {25, 33, 2, 3});
         },
         monoRectangle(clRed, clNavy)},
        {"enhanced monochrome brush", true,
         [&](MetafileWriter& w) {
             // Starts from the one-bit DIB but keeps only its 40-byte info header, so no colour
             // table follows.
             PackedDib mono{Joined(DefaultPaletteDib()), {}};
             mono.header.resize(40);
             mono.header[8] = 8; // 8 x 8, no colour table
             // Rows go in from the bottom, each padded to 4 bytes, as a bottom-up DIB stores them.
             for (int32_t y = 7; y >= 0; --y)
                 mono.bits.insert(mono.bits.end(), {monoPattern->ScanLine(y)[0], 0, 0, 0});
             EmfBitmap(w, 93, {2, 2}, {}, mono);
             w.Emf(37, {2});
             // Lime and then blue, the text and background colours that monoRectangle(clLime,
             // clBlue) uses.
             w.Emf(24, {0xFF00});
             w.Emf(25, {0xFF0000});
             w.Emf(43, {3, 2, 33, 25});
         },
         monoRectangle(clLime, clBlue)},
        {"enhanced blit", true,
         [&](MetafileWriter& w) { EmfBitmap(w, 76, BlitFields(6, 5, 4, 3, SRCCOPY), {}, rgbDib); },
         [&](TCanvas& c) { c.BitBlt(6, 5, 4, 3, src, 0, 0, SRCCOPY); }},
        {"enhanced stretch, painting", true,
         [&](MetafileWriter& w) {
             w.Emf(43, {0, 0, 20, 20});
             // SRCPAINT combines the stretched source with the rectangle drawn first, so the
             // result depends on what lies below; `after` gives the source size, 4 x 3.
             EmfBitmap(w, 77, BlitFields(2, 3, 24, 15, SRCPAINT), {4, 3}, rgbDib);
         },
         [&](TCanvas& c) {
             c.Rectangle(0, 0, 20, 20);
             c.StretchBlt(2, 3, 24, 15, src, 0, 0, 4, 3, SRCPAINT);
         }},
        {"enhanced stretched palette DIB, flipped", true,
         [&](MetafileWriter& w) {
             // Height -18 flips the picture about destination y 25; source y 1 counts from the
             // bottom of the 3-row DIB, so its 2 rows are canvas rows 0 and 1.
             EmfBitmap(w, 81, Bounded({3, 25, 2, 1, 2, 2}), {0, int32_t(SRCCOPY), 12, -18}, indexedDib);
         },
         [&](TCanvas& c) { c.StretchBlt(3, 25, 12, -18, indexed->Canvas(), 2, 0, 2, 2, SRCCOPY); }},
        {"enhanced DIB to device", true,
         [&](MetafileWriter& w) {
             EmfBitmap(w, 80, Bounded({9, 2, 0, 0, 4, 3}), {0, 0, 3}, rgbDib);
         },
         [&](TCanvas& c) { c.BitBlt(9, 2, 4, 3, src, 0, 0, SRCCOPY); }},
        {"enhanced DIB to device in bands, top-down and cut by the source", true,
         [&](MetafileWriter& w) {
             EmfBitmap(w, 80, Bounded({9, 2, 0, 0, 4, 3}), {0, 1, 2}, Band(rgbDib, 1, 2));
             // This band holds the top two rows stored top-down, but its source rectangle starts
             // at row 1, so only one row, source row 1, lands at (20, 2).
             EmfBitmap(w, 80, Bounded({20, 2, 0, 1, 4, 2}), {0, 0, 2}, Band(topDownDib, 0, 2));
         },
         [&](TCanvas& c) {
             c.BitBlt(9, 2, 4, 2, src, 0, 0, SRCCOPY);
             c.BitBlt(20, 2, 4, 1, src, 0, 1, SRCCOPY);
         }},
        {"enhanced pattern blit without a DIB", true,
         [](MetafileWriter& w) {
             BlueBrush(w, true);
             // An empty DIB gives header and bits sizes of 0, so only the pattern operation with
             // the selected brush is drawn.
             EmfBitmap(w, 76, BlitFields(5, 4, 20, 10, PATINVERT), {}, {});
         },
         [](TCanvas& c) {
             c.Brush()->SetColor(clBlue);
             c.PatBlt(5, 4, 20, 10, PATINVERT);
         }},
    };
    // Every case gets a fresh writer, and its played file is compared with a bitmap of the same
    // size drawn directly.
    for (const BitmapCase& item : cases) {
        MetafileWriter writer;
        item.records(writer);
        auto played = Played(item.enhanced ? writer.EnhancedFile(targetWidth, targetHeight)
                                           : writer.WindowsFile(true, targetWidth, targetHeight));
        auto direct = MakeBitmap(targetWidth, targetHeight);
        item.direct(*direct->Canvas());
        ExpectSamePixels(*played, *direct, item.name);
    }
}

// Under a world transform that turns by a quarter, each source pixel lands
// on its turned place; a second, inverting blit there takes it all back.
TEST(MetafilePlayer, TurnedBitmapsLandOnTheTurnedPixels)
{
    const auto rgb = Source(pf24bit);
    const PackedDib dib = Pack(*rgb);
    const auto turnedBlit = [&](MetafileWriter& w, uint32_t rop) {
        const int32_t one = 0x3F800000, minusOne = int32_t(0xBF800000);
        w.Emf(35, {0, one, minusOne, 0, 0x41200000 /* 10 */, 0x40A00000 /* 5 */});
        EmfBitmap(w, 81, Bounded({2, 1, 0, 0, 4, 3}), {0, int32_t(rop), 8, 6}, dib);
    };
    MetafileWriter writer;
    turnedBlit(writer, SRCCOPY);
    auto played = Played(writer.EnhancedFile(targetWidth, targetHeight));
    // x' = 10 - y, y' = x + 5: the 8 x 6 destination at (2, 1) covers
    // columns 3..8 and rows 7..14, source column = (row - 7) / 2 and
    // source row = (8 - column) / 2.
    int32_t coloured = 0;
    for (int32_t y = 0; y < targetHeight; ++y)
        for (int32_t x = 0; x < targetWidth; ++x) {
            const bool inside = x >= 3 && x <= 8 && y >= 7 && y <= 14;
            // For example, x 8 and y 7 read source (0, 0), and x 3 and y 14 read source (3, 2).
            const uint32_t expected =
                inside ? rgb->Canvas()->Pixels((y - 7) / 2, (8 - x) / 2) : ColorToPixelRGB(clWhite);
            coloured += inside;
            EXPECT_EQ(played->Canvas()->Pixels(x, y), expected) << x << "," << y;
        }
    // 6 columns × 8 rows = 48 pixels.
    EXPECT_EQ(coloured, 48);
    // One inverting blit over the copy XORs it to black and the second brings the picture back;
    // Source holds no white, so 48 pixels are again not white.
    turnedBlit(writer, SRCINVERT);
    turnedBlit(writer, SRCINVERT);
    played = Played(writer.EnhancedFile(targetWidth, targetHeight));
    EXPECT_EQ(CountInk(*played, clWhite), targetWidth * targetHeight - 48);
}

// DIBs whose header, colour table or rows run past their record draw
// nothing, nor make a pattern brush, and leave the records after them
// playing.
TEST(MetafilePlayer, BitmapsPastTheirRecordAreDropped)
{
    const auto rgb = Source(pf24bit);
    const auto indexed = Source(pf8bit);
    const PackedDib rgbDib = Pack(*rgb);
    PackedDib shortRows = rgbDib;
    // Cutting 4 bytes ends the bits before the last stored row does.
    shortRows.bits.resize(shortRows.bits.size() - 4);
    PackedDib shortTable = Pack(*indexed);
    // Keeps the 40-byte info header and only 16 bytes, 4 colours, of the colour table.
    shortTable.header.resize(40 + 16);
    PackedDib huge = rgbDib;
    // Byte 6 is the third byte of the width field, so 65536 is added to the width of 4.
    huge.header[6] = 0x01; // width 65540, rows far past the bits
    const PackedDib hugeRunLength = RunLengthDib(65536, 65536);
    // A header cut to 30 of its 40 bytes.
    const std::vector<uint8_t> cutWindowsDib(rgbDib.header.begin(), rgbDib.header.begin() + 30);

    MetafileWriter windows;
    WmfBitmap(windows, 0x0940, Rop(SRCCOPY) + std::vector<int32_t>{0, 0, 3, 4, 5, 6}, Joined(shortRows));
    WmfBitmap(windows, 0x0F43, Rop(SRCCOPY) + std::vector<int32_t>{0, 3, 4, 0, 0, 9, 20, 1, 1}, Joined(shortTable));
    WmfBitmap(windows, 0x0B41, Rop(SRCCOPY) + std::vector<int32_t>{3, 4, 0, 0, 9, 9, 0, 0}, cutWindowsDib);
    WmfBitmap(windows, 0x0D33, {0, 3, 0, 0, 0, 3, 4, 7, 8}, Joined(huge));
    WmfBitmap(windows, 0x0F43, Rop(SRCCOPY) + std::vector<int32_t>{0, 3, 4, 0, 0, 9, 20, 1, 1}, Joined(hugeRunLength));
    // A blit record holding only its operation, with no other fields.
    windows.WmfWords(0x0940, Rop(SRCCOPY));
    // Read backwards, the fields give the rectangle drawn directly below; every bitmap record
    // before it must draw nothing and must not stop playback.
    windows.Wmf(0x041B, {20, 30, 3, 4});

    MetafileWriter enhanced;
    EmfBitmap(enhanced, 76, BlitFields(6, 5, 4, 3, SRCCOPY), {}, shortRows);
    EmfBitmap(enhanced, 81, Bounded({3, 25, 0, 0, 4, 3}), {0, int32_t(SRCCOPY), 12, 18}, huge);
    EmfBitmap(enhanced, 81, Bounded({3, 25, 0, 0, 4, 3}), {0, int32_t(SRCCOPY), 12, 18}, hugeRunLength);
    // Header and bits stated past the record's end.
    std::vector<int32_t> pastEnd = std::vector<int32_t>{0, 0, 0, 0, 1, 1, 0, 0, 4, 3} +
        std::vector<int32_t>{200, 40, 240, 36, 0, int32_t(SRCCOPY), 4, 3};
    // Header offset 200 and bits offset 240 lie past this record, whose 18 fields end at byte 80.
    enhanced.EmfValues(81, pastEnd);
    // 8 + 4 × 18 - 20 = 60, so the 40-byte header starts inside the record but runs 20 bytes past
    // its end at 80.
    pastEnd[10] = 8 + 4 * int32_t(pastEnd.size()) - 20;
    enhanced.EmfValues(81, pastEnd);
    // A stretch record whose fields stop before any offsets.
    enhanced.Emf(77, {0, 0, 0, 0, 1, 1, 4, 3});
    // Pattern brush 4 points past its record, so no brush 4 is made, and after selecting it the
    // rectangle must still match the directly drawn one.
    enhanced.Emf(94, {4, 0, 200, 40, 240, 36});
    enhanced.Emf(37, {4});
    enhanced.Emf(43, {4, 3, 30, 20});

    auto direct = MakeBitmap(targetWidth, targetHeight);
    direct->Canvas()->Rectangle(4, 3, 30, 20);
    ExpectSamePixels(*Played(windows.WindowsFile(true, targetWidth, targetHeight)), *direct, "Windows");
    ExpectSamePixels(*Played(enhanced.EnhancedFile(targetWidth, targetHeight)), *direct, "enhanced");
}

TEST(BmpCodec, PackedDibReadsAsItsFile)
{
    const auto indexed = Source(pf8bit);
    const std::vector<uint8_t> bytes = Joined(Pack(*indexed));
    TBitmap read;
    // The packed DIB holds header, table and bits with no file header.
    ReadPackedDib(bytes.data(), bytes.size(), read);
    ASSERT_EQ(read.Width(), 4);
    ASSERT_EQ(read.Height(), 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(read.Canvas()->Pixels(x, y), indexed->Canvas()->Pixels(x, y)) << x << "," << y;
    // One byte short of the bits must throw EInvalidGraphic.
    EXPECT_THROW(ReadPackedDib(bytes.data(), bytes.size() - 1, read), EInvalidGraphic);
}

// Run-length data cannot vouch for the size it covers, so the bitmap's
// pixel count is bounded before anything is allocated.
TEST(BmpCodec, RunLengthDibsAreBoundedByPixelCount)
{
    TBitmap read;
    const std::vector<uint8_t> small = Joined(RunLengthDib(300, 200));
    ReadPackedDib(small.data(), small.size(), read);
    EXPECT_EQ(read.Width(), 300);
    EXPECT_EQ(read.Height(), 200);
    // 65536 × 65536 and 16385 × 16384 (268,451,840 pixels) must both be refused while 300 × 200
    // loads, and a refused read leaves the earlier 300-wide bitmap in `read`.
    for (const auto& [width, height] : {std::pair{65536u, 65536u}, std::pair{16385u, 16384u}}) {
        const std::vector<uint8_t> bytes = Joined(RunLengthDib(width, height));
        EXPECT_THROW(ReadPackedDib(bytes.data(), bytes.size(), read), EInvalidGraphic) << width << "x" << height;
        EXPECT_EQ(read.Width(), 300);
    }
}

} // namespace
