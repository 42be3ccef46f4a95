/*
 * Tests the raw bitmap record: a 100-byte golden file that must match a save byte for byte, round
 * trips across formats, row alignments, palettes, alpha channels and storage locations, and the
 * rejection of wrong, cut or impossible records. The helpers snapshot stored rows including their
 * padding, fill them with a repeatable pattern, save into a memory stream and compare every field.
 * A wrong signature or version must leave the bitmap as it was and stop the stream just after that
 * field, while any other failed load must leave the bitmap empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkRawBitmap.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/Streams.h"

namespace {

std::vector<uint8_t> GoldenRecord()
{
    // TEST_SOURCE_DIR must be defined when the test is built.
    const std::filesystem::path file = std::filesystem::path(TEST_SOURCE_DIR) / "golden" / "raw-3x2.qkraw";
    std::ifstream in(file, std::ios::binary);
    // A missing file yields an empty vector, and the size check in the golden test then fails.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every stored byte of every row, padding included.
std::vector<uint8_t> StoredRows(TQkBitmap& bitmap)
{
    std::vector<uint8_t> bytes;
    for (int32_t row = 0; row < bitmap.GetHeight(); ++row)
        bytes.insert(bytes.end(), bitmap.GetScanline(row), bitmap.GetScanline(row) + bitmap.GetRowLen());
    return bytes;
}

void FillStoredRows(TQkBitmap& bitmap, uint8_t seed)
{
    for (int32_t row = 0; row < bitmap.GetHeight(); ++row)
        for (int32_t i = 0; i < bitmap.GetRowLen(); ++i)
            bitmap.GetScanline(row)[i] = static_cast<uint8_t>(seed + row * 31 + i * 7);
}

std::vector<uint8_t> Save(TQkBitmap& bitmap)
{
    TMemoryStream stream;
    SaveRawToStream(bitmap, stream);
    // The stream's memory lasts only as long as the stream does, so the bytes are copied out
    // before returning.
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return {bytes, bytes + stream.Size()};
}

// Blue, green, red of every palette entry.
std::vector<uint8_t> PaletteBytes(TQkBitmap& bitmap)
{
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < bitmap.GetPaletteLength(); ++i) {
        const TRGBPixel& entry = bitmap.GetPalette()[i];
        bytes.insert(bytes.end(), {entry.b, entry.g, entry.r});
    }
    return bytes;
}

void ExpectSameBitmap(TQkBitmap& loaded, TQkBitmap& original)
{
    EXPECT_EQ(loaded.GetWidth(), original.GetWidth());
    EXPECT_EQ(loaded.GetHeight(), original.GetHeight());
    // An empty bitmap has no pixels, so no format worth keeping.
    if (!original.IsEmpty()) {
        EXPECT_EQ(loaded.GetPixelFormat(), original.GetPixelFormat());
    }
    EXPECT_EQ(loaded.RowAlign(), original.RowAlign());
    EXPECT_EQ(loaded.GetRowLen(), original.GetRowLen());
    EXPECT_EQ(StoredRows(loaded), StoredRows(original));
    EXPECT_EQ(PaletteBytes(loaded), PaletteBytes(original));
    EXPECT_EQ(loaded.Full(), original.Full());
    EXPECT_EQ(loaded.PaletteColors(), original.PaletteColors());
    EXPECT_EQ(loaded.RangeMin(), original.RangeMin());
    EXPECT_EQ(loaded.RangeMax(), original.RangeMax());
    EXPECT_TRUE(loaded.RenderAdjustments() == original.RenderAdjustments());
    ASSERT_EQ(loaded.HasAlphaChannel(), original.HasAlphaChannel());
    if (original.HasAlphaChannel()) {
        EXPECT_EQ(StoredRows(*loaded.GetAlphaChannel()), StoredRows(*original.GetAlphaChannel()));
        EXPECT_EQ(loaded.GetAlphaChannel()->Full(), original.GetAlphaChannel()->Full());
    }
}

// The golden record's bitmap, set up field by field.
void MakeGoldenBitmap(TQkBitmap& bitmap)
{
    bitmap.SetLocation(qkMemory);
    // Three 24-bit pixels take 9 bytes per row, and the loop fills them with 1 to 18.
    ASSERT_TRUE(bitmap.Allocate(3, 2, qk24RGB));
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t i = 0; i < 9; ++i)
            bitmap.GetScanline(row)[i] = static_cast<uint8_t>(1 + row * 9 + i);
    bitmap.SetRange(1.5, 2.0);
    bitmap.RenderAdjustments() = TQkRenderAdjustments{{1, -2, 3, 0}, true, 10};
}

} // namespace

TEST(RawBitmap, GoldenRecordIsWrittenAndReadByteForByte)
{
    const std::vector<uint8_t> golden = GoldenRecord();
    ASSERT_EQ(golden.size(), 100u);
    TQkBitmap bitmap;
    MakeGoldenBitmap(bitmap);
    EXPECT_EQ(RawRecordSize(bitmap), 100);
    EXPECT_EQ(Save(bitmap), golden);

    std::vector<uint8_t> block(100, 0xEE);
    // A 99-byte buffer is one byte short, so the save must fail without writing anything into the
    // 0xEE filler.
    EXPECT_FALSE(SaveRawToStream(bitmap, block.data(), 99));
    EXPECT_EQ(block, std::vector<uint8_t>(100, 0xEE));
    ASSERT_TRUE(SaveRawToStream(bitmap, block.data(), 100));
    EXPECT_EQ(block, golden);

    TQkBitmap loaded;
    loaded.SetLocation(qkMemory);
    ASSERT_TRUE(LoadRawFromStream(loaded, golden.data(), 100));
    ExpectSameBitmap(loaded, bitmap);
}

TEST(RawBitmap, RoundTripKeepsEveryField)
{
    struct TCase {
        const char* Name;
        int32_t Width, Height;
        TQkPixelFormat Format;
        int32_t RowAlign;
        int32_t RowLen;
        int32_t PaletteLength;
        bool Alpha, AlphaFull;
        TQkLocation Location;
    };
    const TCase cases[] = {
        {"palette and alpha", 5, 4, qk8p, 32, 8, 7, true, false, qkMemory},
        {"opaque alpha", 4, 3, qk24RGB, 32, 12, 0, true, true, qkMemory},
        {"byte-aligned rows", 3, 2, qk24RGB, 8, 9, 0, false, false, qkMemory},
        {"gray words", 7, 3, qk16g, 64, 16, 0, false, false, qkMemory},
        {"bilevel in a file", 13, 5, qk1g, 32, 4, 2, true, false, qkFile},
        {"empty", 0, 0, qkNone, 32, 0, 0, false, false, qkMemory},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQkBitmap original;
        original.SetLocation(c.Location);
        original.SetRowAlign(c.RowAlign);
        // The empty case skips Allocate, so FillStoredRows runs over zero rows and the bitmap
        // keeps format qkNone.
        if (c.Width > 0) {
            ASSERT_TRUE(original.Allocate(c.Width, c.Height, c.Format));
        }
        FillStoredRows(original, 3);
        std::vector<TRGBPixel> palette;
        for (int32_t i = 0; i < c.PaletteLength; ++i)
            palette.push_back(TRGBPixel{uint8_t(i), uint8_t(40 + i), uint8_t(200 - i)});
        original.AssignPalette(palette);
        original.SetFull(true);
        original.SetPaletteColors(17);
        // Extreme range values check that both doubles survive the record exactly.
        original.SetRange(-0.25, 1e9);
        original.RenderAdjustments() = TQkRenderAdjustments{{-100, 0, 255, 9}, true, -100};
        if (c.Alpha) {
            FillStoredRows(*original.GetAlphaChannel(), 90);
            original.GetAlphaChannel()->SetFull(c.AlphaFull);
        }

        const std::vector<uint8_t> record = Save(original);
        // RawRecordSize must predict the length of what is actually saved.
        EXPECT_EQ(int64_t(record.size()), RawRecordSize(original));
        TQkBitmap loaded;
        loaded.SetLocation(qkMemory);
        // loaded starts with other pixels, another format and whatever GetAlphaChannel sets up, so
        // the comparison shows that the load replaces all of it.
        ASSERT_TRUE(loaded.Allocate(2, 2, qk8g));
        loaded.GetAlphaChannel();
        ASSERT_TRUE(LoadRawFromStream(loaded, record.data(), int64_t(record.size())));
        ExpectSameBitmap(loaded, original);
        EXPECT_EQ(loaded.GetRowLen(), c.RowLen);
    }
}

TEST(RawBitmap, OtherDataLeavesTheBitmapAlone)
{
    std::vector<uint8_t> record = GoldenRecord();
    // Changing byte 11 breaks the signature, and the stream is expected to stop at 12, after the
    // signature bytes.
    record[11] = 'w';
    TQkBitmap bitmap;
    bitmap.SetLocation(qkMemory);
    ASSERT_TRUE(bitmap.Allocate(4, 4, qk8g));
    TQkMemStream wrongSignature(record.data(), int64_t(record.size()));
    EXPECT_FALSE(LoadRawFromStream(bitmap, wrongSignature));
    EXPECT_EQ(wrongSignature.Position(), 12);

    record = GoldenRecord();
    // Byte 15 is the high byte of the little-endian version at offset 12, so 0x80 makes it
    // negative; the bitmap must stay 4 wide.
    record[15] = 0x80;
    TQkMemStream negativeVersion(record.data(), int64_t(record.size()));
    EXPECT_FALSE(LoadRawFromStream(bitmap, negativeVersion));
    EXPECT_EQ(negativeVersion.Position(), 16);
    EXPECT_EQ(bitmap.GetWidth(), 4);
}

TEST(RawBitmap, CutOrImpossibleRecordsLeaveAnEmptyBitmap)
{
    const std::vector<uint8_t> golden = GoldenRecord();
    // Every prefix shorter than the full record must fail, and because the bitmap starts out
    // allocated, IsEmpty shows that the load cleared it.
    for (int64_t length = 0; length < int64_t(golden.size()); ++length) {
        SCOPED_TRACE(length);
        TQkBitmap bitmap;
        bitmap.SetLocation(qkMemory);
        ASSERT_TRUE(bitmap.Allocate(4, 4, qk8g));
        EXPECT_FALSE(LoadRawFromStream(bitmap, golden.data(), length));
        EXPECT_TRUE(bitmap.IsEmpty());
    }

    // Offset, bytes (little-endian) and what they break.
    struct TPatch {
        const char* Name;
        size_t Offset;
        std::vector<uint8_t> Bytes;
    };
    // Offsets follow the record's layout: palette length at 16, width at 20, height at 24, format
    // at 28, alignment at 71 and the alpha flag in the last byte, 99.
    const TPatch patches[] = {
        {"negative palette length", 16, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"palette beyond the data", 16, {0x00, 0x00, 0x00, 0x40}},
        {"huge width", 20, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"huge height", 24, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"negative height", 24, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"unknown format", 28, {200}},
        {"alignment of 7 bits", 71, {7, 0, 0, 0}},
        {"alignment beyond the data", 71, {0, 0, 0, 0x40}},
        {"alpha flag of 2", 99, {2}},
        {"alpha rows missing", 99, {1}},
    };
    for (const TPatch& patch : patches) {
        SCOPED_TRACE(patch.Name);
        std::vector<uint8_t> record = golden;
        // The patch overwrites bytes in place, so the record keeps its 100-byte length.
        std::copy(patch.Bytes.begin(), patch.Bytes.end(), record.begin() + ptrdiff_t(patch.Offset));
        TQkBitmap bitmap;
        bitmap.SetLocation(qkMemory);
        EXPECT_FALSE(LoadRawFromStream(bitmap, record.data(), int64_t(record.size())));
        EXPECT_TRUE(bitmap.IsEmpty());
    }
}
