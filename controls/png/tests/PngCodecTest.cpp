// Decoding and encoding against libpng, for every layout the format allows.

#include "PngTestSupport.h"

#include "controls/png/pngimage.h"

#include <gtest/gtest.h>

namespace {

uint32_t PackedSample(const std::vector<uint8_t>& row, uint32_t index, uint32_t bits)
{
    // Returns sample number `index` of width `bits` from a packed row, with the first sample in
    // the high bits of each byte; `bits` must be 1, 2, 4 or 8. For example, bits 2 and index 3
    // give bit 6, so the shift is 8 - 2 - 6 = 0 and the mask 3 keeps the low two bits of byte 0.
    const uint32_t bit = index * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

uint32_t StoredPackedSample(const uint8_t* row, uint32_t index, uint32_t bits)
{
    // Same extraction as PackedSample, applied to the store's raw row pointers.
    const uint32_t bit = index * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// The store keeps what libpng decodes: sub-byte samples as they are (2-bit
// gray widened to 4 bits), 16-bit samples by their high byte, colour as
// blue-green-red and alpha in its own plane.
void ExpectStoreHolds(TPNGObject& png, const TRawPng& raw)
{
    const TChunkIHDR& header = *png.Header();
    ASSERT_EQ(header.Width, raw.Width);
    ASSERT_EQ(header.Height, raw.Height);
    const TPngImageStore& store = header.ImageData;
    // Bytes per sample: 2 at depth 16, 1 at depth 8, and 0 below 8. Only the colour and gray-alpha
    // cases use it, and those types allow only 8 or 16 bits.
    const uint32_t bytes = raw.BitDepth / 8;
    for (uint32_t y = 0; y < raw.Height; ++y) {
        const auto& row = raw.Rows[y];
        const uint8_t* stored = store.Row(y);
        const uint8_t* alpha = store.AlphaRow(y);
        for (uint32_t x = 0; x < raw.Width; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            switch (raw.ColorType) {
            case 0:
            case 3: {
                // At depth 16, row[2 * x] is the big-endian high byte, the only part the store
                // keeps. For 2-bit gray, the times-5 maps 0..3 to 0, 5, 10, 15; for example 2
                // (binary 10) becomes 1010.
                uint32_t expected = raw.BitDepth == 16 ? row[2 * x] : PackedSample(row, x, raw.BitDepth);
                if (raw.ColorType == 0 && raw.BitDepth == 2)
                    expected *= 5;
                // BitsPerPixel reports the stored width, 4 for widened 2-bit gray, so the stored
                // sample is unpacked at that width and not at the file's depth.
                ASSERT_EQ(StoredPackedSample(stored, x, store.BitsPerPixel()), expected);
                break;
            }
            case 2:
            case 6: {
                const uint32_t channels = raw.ColorType == 2 ? 3 : 4;
                // Points at pixel x's first sample. With 16-bit samples, bytes is 2, so
                // pixel[bytes] is green's high byte and pixel[3 * bytes] is alpha's high byte.
                const uint8_t* pixel = row.data() + x * channels * bytes;
                // Stored colour rows hold 3 bytes per pixel in blue-green-red order, so the file's
                // red lands at offset 2.
                ASSERT_EQ(stored[3 * x + 2], pixel[0]);
                ASSERT_EQ(stored[3 * x + 1], pixel[bytes]);
                ASSERT_EQ(stored[3 * x], pixel[2 * bytes]);
                if (channels == 4) {
                    ASSERT_EQ(alpha[x], pixel[3 * bytes]);
                }
                break;
            }
            case 4:
                // Gray-alpha is stored as one gray byte per pixel, with alpha in the separate
                // plane.
                ASSERT_EQ(stored[x], row[2 * x * bytes]);
                ASSERT_EQ(alpha[x], row[2 * x * bytes + bytes]);
                break;
            }
        }
    }
    // Compares only as many entries as the file's PLTE holds; for types without a palette the raw
    // palette is empty and the loop does nothing.
    for (size_t i = 0; i < raw.Palette.size() / 3; ++i) {
        EXPECT_EQ(store.Palette[i].Red, raw.Palette[3 * i]);
        EXPECT_EQ(store.Palette[i].Green, raw.Palette[3 * i + 1]);
        EXPECT_EQ(store.Palette[i].Blue, raw.Palette[3 * i + 2]);
    }
}

struct TSize2 {
    uint32_t Width;
    uint32_t Height;
};
// One pixel, sizes that leave Adam7 passes empty or ragged, and rows long
// enough for the filters to matter.
const TSize2 Sizes[] = {{1, 1}, {3, 2}, {9, 7}, {37, 19}};

} // namespace

TEST(PngCodec, DecodesEveryLayoutAsLibpngDoes)
{
    // The seed increases with each case, so every layout, interlace and size combination decodes a
    // different pattern.
    uint32_t seed = 1;
    for (const TLayout& layout : AllLayouts)
        for (uint8_t interlace : {0, 1})
            for (const TSize2& size : Sizes) {
                SCOPED_TRACE(testing::Message()
                             << "type " << int(layout.ColorType) << " depth " << int(layout.BitDepth) << " interlace "
                             << int(interlace) << " " << size.Width << "x" << size.Height);
                // libpng writes the file, TPNGObject loads it, and libpng's own decode of the same
                // file is the reference.
                const std::string file = WriteWithLibpng(
                    MakePattern(size.Width, size.Height, layout.ColorType, layout.BitDepth, interlace, seed++));
                TPNGObject png;
                LoadPng(png, file);
                ExpectStoreHolds(png, ReadWithLibpng(file));
            }
}

TEST(PngCodec, EncodedFilesDecodeWithLibpngToTheSamePixels)
{
    // A single filter, no filtering, all five filters, and a pair, so the encoder's choice among
    // several filters is exercised too.
    const TFilters filterSets[] = {pfSub, pfNone, pfNone | pfSub | pfUp | pfAverage | pfPaeth, pfUp | pfPaeth};
    uint32_t seed = 100;
    for (const TLayout& layout : AllLayouts)
        for (uint8_t interlace : {0, 1})
            for (TFilters filters : filterSets) {
                SCOPED_TRACE(testing::Message() << "type " << int(layout.ColorType) << " depth " << int(layout.BitDepth)
                                                << " interlace " << int(interlace) << " filters " << int(filters));
                TPNGObject png;
                // The source is always loaded non-interlaced, so interlacing in the saved file
                // comes only from SetInterlaceMethod.
                LoadPng(png, WriteWithLibpng(MakePattern(13, 11, layout.ColorType, layout.BitDepth, 0, seed++)));
                png.SetInterlaceMethod(interlace);
                png.SetFilters(filters);
                const TRawPng written = ReadWithLibpng(SavePng(png));
                EXPECT_EQ(written.Interlace, interlace);
                // 2-bit gray is held widened to 4 bits, so it is written back at depth 4.
                EXPECT_EQ(written.BitDepth, layout.BitDepth == 2 ? 4 : layout.BitDepth);
                // The object's store is checked against libpng's reading of the file the object
                // wrote.
                ExpectStoreHolds(png, written);
            }
}

TEST(PngCodec, SixteenBitSamplesAreWrittenWithALowByteOfZero)
{
    TPNGObject png;
    LoadPng(png, WriteWithLibpng(MakePattern(4, 2, 6, 16, 0, 7)));
    const TRawPng written = ReadWithLibpng(SavePng(png));
    // Odd byte offsets are the low bytes of the big-endian 16-bit samples. The store kept only the
    // high bytes, so each low byte is zero.
    for (const auto& row : written.Rows)
        for (size_t i = 1; i < row.size(); i += 2)
            EXPECT_EQ(row[i], 0) << "byte " << i;
}
