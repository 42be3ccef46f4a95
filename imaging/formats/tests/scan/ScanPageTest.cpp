/*
 * Checks TQkScanPage, which takes a frame announcement, then the frame's bytes in any number of
 * pieces, then an end. It refuses announcements its data cannot fill, data longer or shorter than
 * announced, and colour passes that repeat, go missing or change size. Both a single frame and
 * three one-colour passes end in one bitmap taken with TakeBitmap. The last test checks that
 * TQkScanRows keeps each stored row at the same address while it grows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/formats/scan/QkScanPage.h"
#include "imaging/formats/scan/QkScanRows.h"
#include "imaging/formats/tests/FormatsTestSupport.h"

namespace {

// last defaults to true, so a frame made here finishes the page unless a pass asks otherwise.
TQkScanFrameParams Frame(int32_t format, int32_t depth, int32_t pixels, int32_t bytesPerLine, int32_t lines,
                         bool last = true)
{
    TQkScanFrameParams params;
    params.Format = format;
    params.Depth = depth;
    params.PixelsPerLine = pixels;
    params.BytesPerLine = bytesPerLine;
    params.Lines = lines;
    params.LastFrame = last;
    return params;
}

bool Feed(TQkScanPage& page, const TQkScanFrameParams& params, const std::vector<uint8_t>& data)
{
    // Stops at the first refused step, so LastError names that step.
    return page.BeginFrame(params) && page.Append(data.data(), data.size()) && page.EndFrame();
}

TEST(ScanPage, AnnouncementsTheDataCannotMeetAreRefused)
{
    struct Case {
        TQkScanFrameParams params;
        const char* error;
    };
    // The size checks worked out: 10 RGB pixels at 8 bits need 30 bytes a line, not 29, and 17
    // one-bit pixels need 3 bytes, not 2. A 100000 by 100000 gray page is 10^10 bytes. Line counts
    // of 0 or -2 are empty, while -1, used for hand scans below, is accepted.
    const std::vector<Case> cases = {
        {Frame(sfRGB, 8, 10, 29, 2), "the lines are shorter than their pixels need"},
        {Frame(sfGray, 1, 17, 2, 2), "the lines are shorter than their pixels need"},
        {Frame(sfGray, 8, 100000, 100000, 100000), "the page is larger than the decode limit"},
        {Frame(sfGray, 8, 4, 4, 0), "empty frame"},
        {Frame(sfGray, 8, 0, 4, 2), "empty frame"},
        {Frame(sfGray, 8, 4, 4, -2), "empty frame"},
        {Frame(sfGray, 12, 4, 8, 2), "unsupported depth 12"},
        {Frame(sfRGB, 1, 8, 3, 2), "1-bit colour frames are not supported"},
        {Frame(9, 8, 4, 4, 2), "unknown frame format 9"},
    };
    for (const Case& c : cases) {
        TQkScanPage page;
        EXPECT_FALSE(page.BeginFrame(c.params)) << c.error;
        EXPECT_EQ(page.LastError(), c.error);
    }
}

TEST(ScanPage, DataBeyondTheAnnouncedSizeOrShortOfItFails)
{
    TQkScanPage longer;
    ASSERT_TRUE(longer.BeginFrame(Frame(sfGray, 8, 2, 2, 2)));
    const uint8_t bytes[5] = {};
    // A 2 by 2 gray frame holds 4 bytes, so Append itself refuses the fifth.
    EXPECT_FALSE(longer.Append(bytes, 5));
    EXPECT_EQ(longer.LastError(), "the device sent more data than it announced");

    TQkScanPage shorter;
    EXPECT_FALSE(Feed(shorter, Frame(sfGray, 8, 2, 2, 2), {1, 2, 3}));
    EXPECT_EQ(shorter.LastError(), "the frame ended before its last line");
    EXPECT_EQ(shorter.TakeBitmap(), nullptr);
}

TEST(ScanPage, PaddingIsSkippedAndColoursSwapped)
{
    TQkScanPage page;
    // Two RGB pixels a line, two bytes of padding, sent in uneven pieces.
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    ASSERT_TRUE(page.BeginFrame(Frame(sfRGB, 8, 2, 8, 2)));
    ASSERT_TRUE(page.Append(data.data(), 5));
    ASSERT_TRUE(page.Append(data.data() + 5, 11));
    ASSERT_TRUE(page.EndFrame());
    auto bitmap = page.TakeBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelFormat(), qk24RGB);
    // The pieces of 5 and 11 bytes split the second pixel across two calls. The bitmap's rows hold
    // blue first, so each triple arrives reversed and the 0xEE padding is gone.
    EXPECT_EQ(ScanlineBytes(*bitmap, 0, 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(ScanlineBytes(*bitmap, 1, 6), (std::vector<uint8_t>{9, 8, 7, 12, 11, 10}));
}

TEST(ScanPage, ThreePassesMergeAndHandScansKeepWholeRows)
{
    TQkScanPage page;
    // Lines -1 is a hand scan of unknown length. Its 5 bytes at 2 a line make two whole rows, the
    // lone 99 is dropped, and the height stays 2.
    ASSERT_TRUE(Feed(page, Frame(sfGreen, 8, 2, 2, -1, false), {20, 21, 22, 23, 99}));
    ASSERT_TRUE(Feed(page, Frame(sfBlue, 8, 2, 2, -1, false), {30, 31, 32, 33}));
    EXPECT_FALSE(page.Complete());
    ASSERT_TRUE(Feed(page, Frame(sfRed, 8, 2, 2, -1), {10, 11, 12, 13}));
    auto bitmap = page.TakeBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    // Row 1 interleaves the passes as blue, green, red for each pixel: 32 22 12, then 33 23 13.
    EXPECT_EQ(ScanlineBytes(*bitmap, 1, 6), (std::vector<uint8_t>{32, 22, 12, 33, 23, 13}));

    TQkScanPage repeated;
    ASSERT_TRUE(Feed(repeated, Frame(sfRed, 8, 2, 2, 1, false), {1, 2}));
    // A second red pass is refused, a last pass with green never sent fails, and a 3-pixel pass
    // after 2-pixel ones is refused.
    EXPECT_FALSE(repeated.BeginFrame(Frame(sfRed, 8, 2, 2, 1)));
    TQkScanPage missing;
    ASSERT_TRUE(Feed(missing, Frame(sfRed, 8, 2, 2, 1, false), {1, 2}));
    EXPECT_FALSE(Feed(missing, Frame(sfBlue, 8, 2, 2, 1), {1, 2}));
    EXPECT_EQ(missing.LastError(), "a colour pass is missing");
    TQkScanPage resized;
    ASSERT_TRUE(Feed(resized, Frame(sfRed, 8, 2, 2, 1, false), {1, 2}));
    EXPECT_FALSE(resized.BeginFrame(Frame(sfGreen, 8, 3, 3, 1)));
}

// A row once stored stays where it is while the page grows, so a page is
// copied in once whatever its length: seven rows of 3 MiB fill four blocks.
TEST(ScanPage, StoredRowsNeverMoveAsAHandScanGrows)
{
    const size_t rowBytes = size_t(3) << 20;
    TQkScanRows rows;
    rows.Start(rowBytes, -1);
    std::vector<uint8_t> row(rowBytes);
    std::vector<const uint8_t*> stored;
    for (uint8_t i = 1; i <= 7; ++i) {
        std::fill(row.begin(), row.end(), i);
        ASSERT_TRUE(rows.Append(row.data(), 100));
        ASSERT_TRUE(rows.Append(row.data() + 100, rowBytes - 100));
        stored.push_back(rows.Row(i - 1));
    }
    ASSERT_EQ(rows.RowCount(), 7);
    for (int64_t i = 0; i < 7; ++i) {
        EXPECT_EQ(rows.Row(i), stored[size_t(i)]);
        EXPECT_EQ(rows.Row(i)[0], i + 1);
        EXPECT_EQ(rows.Row(i)[rowBytes - 1], i + 1);
    }
}

} // namespace
