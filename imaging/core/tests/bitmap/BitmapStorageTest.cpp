/*
 * Checks how TQkBitmap stores its pixels. Pixel formats must give the expected bits, channels and
 * row lengths. The memory threshold and a replaceable pixel allocator choose between one block,
 * blocks of rows and a temporary file. File rows are mapped one at a time or through views, and
 * images move between locations, by TakeOver and TakeOverImage, and into TBitmap stores. The
 * fixture points TemporaryDirectory at a test folder and resets MemoryThresholdOverride
 * afterwards; tests that install an allocator or turn off the file fallback set those back
 * themselves. The last test requires oversized requests to be refused before any memory or file is
 * taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixelBlock.h"
#include "imaging/core/bitmap/QkWorkBitmap.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "testing/TestFolders.h"

namespace {

// Temporary files go to a test folder; the threshold is the test's.
class BitmapStorageTest : public ::testing::Test {
protected:
    BitmapStorageTest() { TemporaryDirectory = folder.Path(); }
    // Setting the override back to -1 keeps a threshold set in one test from carrying into the
    // next.
    ~BitmapStorageTest() override
    {
        TemporaryDirectory.clear();
        MemoryThresholdOverride = -1;
    }

    TestFolder folder;
};

// One pixel format: its bit count, its channel count, and its row length in bytes at three widths
// and alignments.
struct TFormatCase {
    TQkPixelFormat Format;
    int32_t Bits;
    int32_t Channels;
    int32_t RowLen3At32; // width 3, 32-bit rows
    int32_t RowLen3At8; // width 3, byte rows
    int32_t RowLen5At16; // width 5, 16-bit rows
};

TEST_F(BitmapStorageTest, FormatsGiveBitsChannelsAndRowLengths)
{
    // A row is width × bits rounded up to the alignment. qk24RGB at width 3 uses 9 bytes, padded
    // to 12 at 32-bit alignment; at width 5 and 16-bit alignment its 15 bytes become 16. qk1g at
    // width 3 needs one byte, padded to 4.
    const TFormatCase cases[] = {
        {qk1g, 1, 1, 4, 1, 2},        {qk8p, 8, 1, 4, 3, 6},        {qk8g, 8, 1, 4, 3, 6},
        {qk16g, 16, 1, 8, 6, 10},     {qk24RGB, 24, 3, 12, 9, 16},  {qk32f, 32, 1, 12, 12, 20},
        {qkCMYK, 32, 4, 12, 12, 20},  {qkRGB48, 48, 3, 20, 18, 30}, {qkCIELab, 24, 3, 12, 9, 16},
        {qk32RGB, 32, 4, 12, 12, 20},
    };
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Format));
        TQkBitmap bitmap(3, 2, c.Format);
        EXPECT_EQ(bitmap.GetBitCount(), c.Bits);
        EXPECT_EQ(bitmap.GetChannelCount(), c.Channels);
        EXPECT_EQ(bitmap.GetRowLen(), c.RowLen3At32);
        TQkBitmap bytes;
        bytes.SetRowAlign(8);
        ASSERT_TRUE(bytes.Allocate(3, 2, c.Format));
        EXPECT_EQ(bytes.GetRowLen(), c.RowLen3At8);
        TQkBitmap words;
        words.SetRowAlign(16);
        ASSERT_TRUE(words.Allocate(5, 1, c.Format));
        EXPECT_EQ(words.GetRowLen(), c.RowLen5At16);
    }
    // qkNone and a zero width are both refused, and the bitmap stays empty.
    TQkBitmap none;
    EXPECT_FALSE(none.Allocate(3, 2, qkNone));
    EXPECT_FALSE(none.Allocate(0, 10, qk24RGB));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetWidth(), 0);
}

TEST_F(BitmapStorageTest, ThresholdChoosesFileOrMemory)
{
    // A threshold of 0 sends even a 300-byte image to a file, while 2^40 keeps a 3 MB image in
    // memory.
    MemoryThresholdOverride = 0;
    TQkBitmap small(10, 10, qk24RGB);
    EXPECT_EQ(small.Location(), qkFile);
    MemoryThresholdOverride = int64_t(1) << 40;
    TQkBitmap large(1000, 1000, qk24RGB);
    EXPECT_EQ(large.Location(), qkMemory);
    // One-block memory stores row 0 last.
    EXPECT_EQ(large.GetScanline(0), large.GetScanline(999) + 999 * large.GetRowLen());
}

// Refuses chosen requests: every request above `limit` bytes fails.
class TFailingAllocator : public IQkPixelAllocator {
public:
    explicit TFailingAllocator(size_t limit) : FLimit(limit) {}
    // Records the size asked for, then returns zeroed memory from calloc up to the limit and
    // nullptr beyond it.
    void* Allocate(size_t size) override
    {
        Requests.push_back(size);
        return size > FLimit ? nullptr : std::calloc(1, size);
    }
    void Free(void* block) override { std::free(block); }

    // Every size requested, in order, whether refused or not, so a test can check the sequence of
    // attempts.
    std::vector<size_t> Requests;

private:
    size_t FLimit;
};

TEST_F(BitmapStorageTest, FailedMemoryFallsBackToRowBlocksThenToAFile)
{
    const int32_t width = 100;
    const int32_t height = 40; // rows of 300 bytes
    {
        // Rows are 300 bytes and the limit is ten rows. The single block for all 40 rows is
        // refused, so the bitmap must fall back to four blocks of ten rows.
        TFailingAllocator allocator(300 * 10);
        SetPixelAllocator(&allocator);
        TQkBitmap blocks(width, height, qk24RGB);
        // The allocator is reset before any check, so a failing ASSERT cannot leave it installed.
        SetPixelAllocator(nullptr);
        EXPECT_EQ(blocks.Location(), qkMemory);
        ASSERT_GE(allocator.Requests.size(), 5u);
        EXPECT_GT(allocator.Requests[0], size_t(300 * 40)); // the one block
        EXPECT_EQ(allocator.Requests[1], size_t(300 * 10)); // then four blocks of ten rows
        // Row blocks run top-down.
        EXPECT_EQ(blocks.GetScanline(1), blocks.GetScanline(0) + 300);
        // Forty distinct row addresses show that no two rows share storage across the blocks.
        std::set<const uint8_t*> rows;
        for (int32_t y = 0; y < height; ++y)
            rows.insert(blocks.GetScanline(y));
        EXPECT_EQ(rows.size(), size_t(height));
    }
    // An allocator that refuses every request forces the file fallback, and the bitmap still ends
    // up allocated.
    TFailingAllocator nothing(0);
    SetPixelAllocator(&nothing);
    TQkBitmap file(width, height, qk24RGB);
    SetPixelAllocator(nullptr);
    EXPECT_EQ(file.Location(), qkFile);
    EXPECT_FALSE(file.IsEmpty());

    // With the file fallback turned off, the same refusal makes Allocate fail and leaves the
    // bitmap empty. The flag is restored before the final check.
    FileFallbackOnMemoryFailure = false;
    SetPixelAllocator(&nothing);
    TQkBitmap refused;
    EXPECT_FALSE(refused.Allocate(width, height, qk24RGB));
    SetPixelAllocator(nullptr);
    FileFallbackOnMemoryFailure = true;
    EXPECT_TRUE(refused.IsEmpty());
}

TEST_F(BitmapStorageTest, FileRowsStayValidOneAtATimeUnlessViewed)
{
    // Threshold 0 puts even this 12-byte image in a file, where GetScanline maps rows one at a
    // time.
    MemoryThresholdOverride = 0;
    TQkBitmap bitmap(4, 3, qk8g);
    ASSERT_EQ(bitmap.Location(), qkFile);
    for (int32_t y = 0; y < 3; ++y)
        std::memset(bitmap.GetScanline(y), 10 + y, 4);
    // The row mapped last is handed out again; a new row writes the old one back.
    EXPECT_EQ(bitmap.GetScanline(2), bitmap.GetScanline(2));
    // Reading row 0 after row 2 brings back the value written earlier, so writes through a row
    // already mapped away reached the file.
    EXPECT_EQ(bitmap.GetScanline(0)[3], 10);

    // Views stay valid together until released, so writes through two of them at once both land.
    uint8_t* first = bitmap.GetScanlineView(0);
    uint8_t* second = bitmap.GetScanlineView(1);
    first[0] = 50;
    second[0] = 60;
    EXPECT_EQ(first[1], 10);
    EXPECT_EQ(second[1], 11);
    bitmap.ReleaseScanlineView(0);
    bitmap.ReleaseScanlineView(1);
    // Releasing a row that was never viewed, here one past the height of 3, must do no harm.
    bitmap.ReleaseScanlineView(7);
    EXPECT_EQ(bitmap.GetScanline(0)[0], 50);
    EXPECT_EQ(bitmap.GetScanline(1)[0], 60);
}

TEST_F(BitmapStorageTest, MovesBetweenMemoryAndFileKeepEverything)
{
    // Five 8-bit pixels sit in rows padded to 8 bytes. The pattern fills the padding too, so the
    // test can check that the moves keep it.
    TQkBitmap bitmap(5, 3, qk8p);
    ASSERT_EQ(bitmap.Location(), qkMemory);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < bitmap.GetRowLen(); ++x)
            bitmap.GetScanline(y)[x] = static_cast<uint8_t>(y * 16 + x); // padding too
    TRGBPixel red{};
    red.r = 200;
    bitmap.SetPaletteColor(7, red);
    bitmap.SetAlpha(4, 2, 33);
    const std::vector<uint8_t> before = RowBytes(bitmap);

    // The threshold is set on the bitmap itself so that each SetLocation is allowed: 0 permits the
    // file, and 2^40 permits memory again.
    bitmap.SetMemoryThreshold(0);
    bitmap.SetLocation(qkFile);
    EXPECT_EQ(bitmap.Location(), qkFile);
    bitmap.SetMemoryThreshold(int64_t(1) << 40);
    bitmap.SetLocation(qkMemory);
    EXPECT_EQ(bitmap.Location(), qkMemory);
    EXPECT_EQ(RowBytes(bitmap), before);
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(bitmap.GetScanline(y)[7], y * 16 + 7) << "padding of row " << y;
    TRGBPixel entry{};
    bitmap.GetPaletteColor(7, entry);
    EXPECT_EQ(entry.r, 200);
    // The palette keeps all 256 entries, and alpha pixels that were never set still read 255.
    EXPECT_EQ(bitmap.GetPaletteLength(), 256);
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.GetAlpha(4, 2), 33);
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 255);
}

// Every byte of the alpha channel's rows, padding too, from the top.
std::vector<uint8_t> AlphaBytes(TQkBitmap& bitmap)
{
    TQkBitmap& alpha = *bitmap.GetAlphaChannel();
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < alpha.GetHeight(); ++y)
        bytes.insert(bytes.end(), alpha.GetScanline(y), alpha.GetScanline(y) + alpha.GetRowLen());
    return bytes;
}

// A new alpha channel gives its rows their 255 only as they are asked for;
// wherever the rows go before that, they read as in a channel filled at once.
TEST_F(BitmapStorageTest, ANewAlphaChannelIsOpaqueWhereverItsRowsGo)
{
    // Each case applies one change to two bitmaps that differ only in whether their alpha channel
    // was filled explicitly. After the change both must read the same, with rows not yet asked for
    // still coming out as 255.
    const struct {
        const char* Name;
        std::function<void(TQkBitmap&)> Change;
    } cases[] = {
        {"as made", [](TQkBitmap&) {}},
        {"to a file and back",
         [](TQkBitmap& bitmap) {
             TQkBitmap& alpha = *bitmap.GetAlphaChannel();
             alpha.SetMemoryThreshold(0);
             alpha.SetLocation(qkFile);
             alpha.SetMemoryThreshold(int64_t(1) << 40);
             alpha.SetLocation(qkMemory);
         }},
        {"rows realigned", [](TQkBitmap& bitmap) { bitmap.GetAlphaChannel()->SetRowAlign(8); }},
        {"grown", [](TQkBitmap& bitmap) { bitmap.Resize(9, 6, 0, 128, 1, 1); }},
        {"narrowed", [](TQkBitmap& bitmap) { bitmap.SetWidth(4); }},
        {"copied there and back",
         [](TQkBitmap& bitmap) {
             TQkBitmap copy;
             copy.Assign(&bitmap);
             bitmap.Assign(&copy);
         }},
        {"taken over there and back",
         [](TQkBitmap& bitmap) {
             TQkBitmap other;
             EXPECT_TRUE(other.TakeOver(bitmap));
             EXPECT_TRUE(bitmap.TakeOver(other));
         }},
    };
    EXPECT_TRUE(TQkBitmap(7, 5, qk24RGB).GetAlphaChannel()->Full());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQkBitmap fresh(7, 5, qk24RGB);
        TQkBitmap filled(7, 5, qk24RGB);
        filled.GetAlphaChannel()->Fill(255);
        for (TQkBitmap* bitmap : {&fresh, &filled}) {
            // One alpha value set before the change gives each case a non-opaque pixel to carry
            // through.
            bitmap->SetAlpha(3, 1, 40);
            c.Change(*bitmap);
        }
        EXPECT_EQ(AlphaBytes(fresh), AlphaBytes(filled));
        EXPECT_EQ(fresh.GetAlphaChannel()->Full(), filled.GetAlphaChannel()->Full());
    }
    // An alpha channel kept in a file is filled at once.
    MemoryThresholdOverride = 0;
    // With threshold 0 the alpha channel also goes to a file, and there every byte, padding
    // included, must read 255.
    TQkBitmap filed(7, 5, qk24RGB);
    ASSERT_EQ(filed.GetAlphaChannel()->Location(), qkFile);
    EXPECT_TRUE(filed.GetAlphaChannel()->Full());
    const std::vector<uint8_t> bytes = AlphaBytes(filed);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 255), std::ptrdiff_t(bytes.size()));
}

// Pixel (4, 2) of a qk8p bitmap: index 7, whose palette entry has red 200,
// and alpha 33.
void MarkPixel(TQkBitmap& bitmap)
{
    bitmap.GetScanline(2)[4] = 7;
    TRGBPixel red{};
    red.r = 200;
    bitmap.SetPaletteColor(7, red);
    bitmap.SetAlpha(4, 2, 33);
}

TEST_F(BitmapStorageTest, TakeOverMovesMemoryBlocksAndFiles)
{
    TQkBitmap source(5, 3, qk8p);
    MarkPixel(source);
    // Keeping the first row's address lets the test check that TakeOver hands over the block
    // itself rather than a copy.
    const uint8_t* block = source.GetScanline(0);
    TQkBitmap bitmap(2, 2, qk24RGB);
    // The 2×2 24-bit target is replaced wholesale: format, pixels, palette and alpha all come from
    // the source, which is left empty.
    ASSERT_TRUE(bitmap.TakeOver(source));
    EXPECT_EQ(bitmap.GetScanline(0), block);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(bitmap.GetPixelFormat(), qk8p);
    EXPECT_EQ(bitmap.GetPixel8(4, 2), 7);
    TRGBPixel entry{};
    bitmap.GetPaletteColor(7, entry);
    EXPECT_EQ(entry.r, 200);
    EXPECT_EQ(bitmap.GetAlpha(4, 2), 33);

    // A source kept in a file hands the file over, with its alpha channel:
    // a copy would need memory, which may be what sent it to a file.
    TQkBitmap filed(4, 2, qk24RGB);
    // The threshold of 0 lets SetLocation move this bitmap's rows into a file.
    filed.SetMemoryThreshold(0);
    filed.SetLocation(qkFile);
    FillPattern(filed);
    filed.SetAlpha(3, 1, 44);
    const std::vector<uint8_t> pixels = RowBytes(filed);
    // After the takeover the target is itself in the file and reads back the same rows and alpha.
    ASSERT_TRUE(bitmap.TakeOver(filed));
    EXPECT_TRUE(filed.IsEmpty());
    EXPECT_EQ(bitmap.Location(), qkFile);
    EXPECT_EQ(RowBytes(bitmap), pixels);
    EXPECT_EQ(bitmap.GetAlpha(3, 1), 44);
}

TEST_F(BitmapStorageTest, TakeOverImageKeepsTheBitmapsAlphaAndRowLayout)
{
    TQkBitmap bitmap(3, 3, qk24RGB);
    // Setting an alpha value gives the bitmap an alpha channel, and that object must survive
    // TakeOverImage.
    bitmap.SetAlpha(0, 0, 9);
    const TQkBitmap* alpha = bitmap.GetAlphaChannel();
    TQkBitmap source(2, 4, qk24RGB);
    FillPattern(source);
    source.SetAlpha(1, 1, 5);
    const std::vector<uint8_t> pixels = RowBytes(source);
    const uint8_t* block = source.GetScanline(0);
    // Only the rows move: the block address and the bytes come from the source, the alpha channel
    // object stays the bitmap's own, and the emptied source still has an alpha channel.
    ASSERT_TRUE(bitmap.TakeOverImage(source));
    EXPECT_EQ(bitmap.GetScanline(0), block);
    EXPECT_EQ(RowBytes(bitmap), pixels);
    EXPECT_EQ(bitmap.GetAlphaChannel(), alpha);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_TRUE(source.HasAlphaChannel());

    // Rows of another alignment are copied into the bitmap's own.
    TQkBitmap packed(3, 2, qk24RGB);
    packed.SetRowAlign(8);
    FillPattern(packed);
    // At 8-bit alignment the source rows are 9 bytes long. The bitmap keeps its 12-byte rows and
    // copies into them, so the source is not emptied.
    ASSERT_TRUE(bitmap.TakeOverImage(packed));
    EXPECT_EQ(bitmap.GetRowLen(), 12);
    EXPECT_FALSE(packed.IsEmpty());
    EXPECT_EQ(RowBytes(bitmap), RowBytes(packed));
}

// Between TBitmap stores the rows change hands: the caller's TBitmap stays
// the object it holds and shows the new image.
TEST_F(BitmapStorageTest, TakeOverBetweenStoresHandsTheRowsToTheCallersTBitmap)
{
    TBitmap shown(40, 30, pf24bit);
    TQkBitmap bitmap;
    // From here on the bitmap works on the rows of shown.
    bitmap.EncapsulateTBitmap(&shown, true);
    TQkBitmap source;
    // TakeOverLocation gives the location a source must be in for its rows to change hands with
    // this bitmap.
    source.SetLocation(bitmap.TakeOverLocation());
    source.Allocate(5, 3, qk8p);
    MarkPixel(source);
    const uint8_t* row = source.GetScanline(2);

    // After TakeOver, shown itself holds the source's rows at the same address and takes on width
    // 5, the 8-bit format and palette entry 7.
    ASSERT_TRUE(bitmap.TakeOver(source));
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(bitmap.GetVclBitmap(), &shown);
    EXPECT_EQ(bitmap.GetScanline(2), row);
    EXPECT_EQ(shown.ScanLine(2), row);
    EXPECT_EQ(shown.Width(), 5);
    EXPECT_EQ(shown.PixelFormat(), pf8bit);
    EXPECT_EQ(shown.Palette().Entry(7).peRed, 200);
    EXPECT_EQ(bitmap.GetPixel8(4, 2), 7);
    EXPECT_EQ(bitmap.GetAlpha(4, 2), 33);

    // TakeOverImage keeps the bitmap's alpha channel.
    const TQkBitmap* alpha = bitmap.GetAlphaChannel();
    TQkBitmap turned;
    // A source already in qkTBitmap storage can hand its rows over as well.
    turned.SetLocation(qkTBitmap);
    turned.Allocate(3, 5, qk24RGB);
    FillPattern(turned);
    const std::vector<uint8_t> pixels = RowBytes(turned);
    ASSERT_TRUE(bitmap.TakeOverImage(turned));
    EXPECT_EQ(RowBytes(bitmap), pixels);
    EXPECT_EQ(shown.Width(), 3);
    EXPECT_EQ(shown.PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.GetAlphaChannel(), alpha);

    // A source in memory is copied into the store.
    TQkBitmap inMemory(2, 2, qk24RGB);
    FillPattern(inMemory);
    // Rows from memory are copied, so the source stays full and the bitmap still works on shown.
    ASSERT_TRUE(bitmap.TakeOver(inMemory));
    EXPECT_FALSE(inMemory.IsEmpty());
    EXPECT_EQ(RowBytes(bitmap), RowBytes(inMemory));
    EXPECT_EQ(bitmap.GetVclBitmap(), &shown);
}

TEST_F(BitmapStorageTest, StoreLocationNarrowsSixteenBitGrayAndLeavesFloatsWhereTheyAre)
{
    // Moving 16-bit gray into the store keeps the high byte of each sample: 0x1234 becomes 0x12
    // and 0xFFFF becomes 0xFF.
    TQkBitmap gray(2, 1, qk16g);
    gray.SetPixel16(0, 0, 0x1234);
    gray.SetPixel16(1, 0, 0xFFFF);
    gray.SetLocation(qkTBitmap);
    EXPECT_EQ(gray.Location(), qkTBitmap);
    EXPECT_EQ(gray.GetPixelFormat(), qk8g);
    EXPECT_EQ(gray.GetWidth(), 2);
    EXPECT_EQ(gray.GetPixel8(0, 0), 0x12);
    EXPECT_EQ(gray.GetPixel8(1, 0), 0xFF);

    // Float pixels do not move: the location stays qkMemory, no TBitmap or canvas is made, and the
    // value reads back exactly.
    TQkBitmap floats(2, 2, qk32f);
    floats.SetPixel32f(1, 1, 0.25f);
    floats.SetLocation(qkTBitmap);
    EXPECT_EQ(floats.Location(), qkMemory);
    EXPECT_EQ(floats.GetVclBitmap(), nullptr);
    EXPECT_EQ(floats.GetCanvas(), nullptr);
    EXPECT_EQ(floats.GetPixelFormat(), qk32f);
    EXPECT_EQ(floats.GetPixel32f(1, 1), 0.25f);
}

TEST_F(BitmapStorageTest, AllocateOnlyReallocatesWhenSomethingChanged)
{
    TQkBitmap bitmap(8, 8, qk8g);
    uint8_t* row = bitmap.GetScanline(0);
    row[0] = 9;
    // An Allocate for the same shape keeps the block and its pixels.
    EXPECT_TRUE(bitmap.Allocate(8, 8, qk8g));
    EXPECT_EQ(bitmap.GetScanline(0)[0], 9);
    // Alignment 8 gives eight 8-bit pixels rows of exactly 8 bytes, and the rows are laid out
    // again with their pixels intact.
    bitmap.SetRowAlign(8);
    EXPECT_EQ(bitmap.GetRowLen(), 8);
    EXPECT_EQ(bitmap.GetScanline(0)[0], 9); // re-laid out, pixels kept
    TQkBitmap copy(8, 8, qk8g);
    copy.Assign(&bitmap);
    // After Assign the copy reports Dirty, and then even an Allocate of the same shape starts from
    // zeroed rows.
    EXPECT_TRUE(copy.Dirty());
    EXPECT_EQ(copy.GetScanline(0)[0], 9);
    EXPECT_TRUE(copy.Allocate(8, 8, qk8g));
    EXPECT_EQ(copy.GetScanline(0)[0], 0); // a dirty bitmap allocates afresh
}

// Sizes past the bitmap limit are refused before a byte or a file is taken,
// in every location and by every kind of bitmap the library makes; the
// limit itself is allowed.
TEST_F(BitmapStorageTest, SizesPastTheLimitAreRefusedUpFront)
{
    // The count of files opened is taken first, so the test can prove that no refused request
    // opened one.
    const int64_t files = QkBitmapFilesOpened();
    for (const TQkLocation location : {qkMemory, qkFile, qkTBitmap}) {
        SCOPED_TRACE(int(location));
        TQkBitmap bitmap;
        bitmap.SetLocation(location);
        // Ten billion pixels are refused in every location, and so is 16385 × 16384, one row past
        // 2^28 = 16384 × 16384.
        EXPECT_FALSE(bitmap.Allocate(100000000, 100000000, qk24RGB));
        EXPECT_TRUE(bitmap.IsEmpty());
        EXPECT_FALSE(bitmap.Allocate(16385, 16384, qk8g));
    }
    EXPECT_EQ(QkBitmapFilesOpened(), files);
    // Exactly 2^28 pixels are allowed, here as 1-bit rows.
    TQkBitmap limit(16384, 16384, qk1g);
    EXPECT_FALSE(limit.IsEmpty()) << "2^28 pixels, the readers' decode limit, fit";

    TQkBitmap canvas(4, 4, qk24RGB);
    // A height past the limit is ignored, and the bitmap keeps its height of 4.
    canvas.SetHeight(100000000);
    EXPECT_EQ(canvas.GetHeight(), 4);
    // TQkWorkBitmap and TQkMask refuse ten billion pixels too, leaving no block and a width of 0.
    TQkWorkBitmap work(100000, 24, 100000);
    EXPECT_EQ(work.Block(), nullptr);
    TQkMask mask;
    mask.AllocateBits(100000, 100000, 8);
    EXPECT_EQ(mask.Width(), 0);
}

} // namespace
