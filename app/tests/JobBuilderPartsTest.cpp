/*
 * Tests the builder's free helpers one at a time, each with a table of inputs and the values it
 * must return: frame-size parsing, making sizes even, pad filters and letterbox margins, automatic
 * video bit rates, codec names and output-name comparison. No files, libraries or environment are
 * needed.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/JobBuilder.h"

TEST(JobBuilderPartsTest, ParseFrameSize)
{
    // The expected values show the parsing rules: a leading "x" is skipped, so "x320x240" is
    // 320x240; text with no digits at all, such as "abc", "" or "x", gives 10x10; "axb" gives 0x0;
    // a missing or extra part gives 0, as in "320x" and "1x2x3".
    const std::tuple<const char*, int32_t, int32_t> cases[] = {
        {"320x240", 320, 240}, {"x320x240", 320, 240}, {"abc", 10, 10},  {"", 10, 10},
        {"x", 10, 10},         {"axb", 0, 0},          {"320x", 320, 0}, {"1x2x3", 1, 0},
    };
    for (const auto& [text, width, height] : cases) {
        const TFrameSize size = ParseFrameSize(text);
        EXPECT_EQ(size.Width, width) << text;
        EXPECT_EQ(size.Height, height) << text;
    }
}

TEST(JobBuilderPartsTest, EvenFrameSizeKeepsTheAspect)
{
    // An odd side usually drops by one, as in 641x361 to 640x360. A side of 1 rises to 2, and the
    // other side then grows to keep the aspect: 1x999 becomes 2x1998. The INT32_MAX row checks
    // that this scaling does not overflow.
    const std::tuple<int32_t, int32_t, int32_t, int32_t> cases[] = {
        {641, 361, 640, 360},
        {1919, 1081, 1918, 1080},
        {640, 361, 640, 360},
        {640, 363, 640, 362},
        {641, 360, 640, 360},
        {361, 641, 360, 640},
        {3, 5, 2, 4},
        {1, 1, 2, 2},
        {3, 1, 2, 2},
        {1, 999, 2, 1998},
        {721, 577, 720, 576},
        {853, 480, 852, 480},
        {INT32_MAX, 3, INT32_MAX - 1, 2},
    };
    for (const auto& [width, height, evenWidth, evenHeight] : cases) {
        const TFrameSize size = EvenFrameSize(width, height);
        EXPECT_EQ(size.Width, evenWidth) << width << "x" << height;
        EXPECT_EQ(size.Height, evenHeight) << width << "x" << height;
    }
}

TEST(JobBuilderPartsTest, PadFilterMakesMarginsEvenTowardZero)
{
    // The first two margins are left and right. Each margin moves toward zero to an even value, so
    // 7 becomes 6 and the width is 640+6+6=652; -3 becomes -2. Margins that only shrink the
    // picture, as in the third call, give no filter.
    EXPECT_EQ(PadFilter(640, 480, {7, 7, 0, 0}), "pad=652:480:6:0:black");
    EXPECT_EQ(PadFilter(640, 480, {0, 0, -3, 5}), "pad=640:482:0:-2:black");
    EXPECT_EQ(PadFilter(640, 480, {1, 1, -3, -3}), "");
    // An odd source side is rounded up to even after the margins are added: 361+82+82=525 becomes
    // 526, and 641 becomes 642.
    EXPECT_EQ(PadFilter(641, 361, {0, 0, 82, 82}), "pad=642:526:0:82:black");
    EXPECT_EQ(PadFilter(641, 361, {3, 3, 0, 0}), "pad=646:362:2:0:black");
    EXPECT_EQ(PadFilter(640, 480, {}), "");
}

TEST(JobBuilderPartsTest, ComputePadLetterboxesInSourcePixels)
{
    // Here 480 rows at 16:9 need a width of 853.3, and (853.3-640)/2 rounds to 107 for each side.
    // For 176x144, 640 columns need a height of 523.6, and (523.6-480)/2 rounds to 22.
    const TPadding wide = ComputePad(640, 480, 320, 180);
    EXPECT_EQ(wide.Left, 107);
    EXPECT_EQ(wide.Right, 107);
    EXPECT_EQ(wide.Top, 0);
    const TPadding tall = ComputePad(640, 480, 176, 144);
    EXPECT_EQ(tall.Top, 22);
    EXPECT_EQ(tall.Bottom, 22);
    EXPECT_EQ(tall.Left, 0);
    // A zero target side and a negative source size both end in an empty filter.
    const TPadding none = ComputePad(640, 480, 0, 240);
    EXPECT_EQ(PadFilter(640, 480, none), "");
    EXPECT_EQ(PadFilter(-1, -1, ComputePad(-1, -1, 320, 240)), "");
}

TEST(JobBuilderPartsTest, AutoVideoBitRateCapsAndNeverOverflows)
{
    // Rates scale with the frame area: 320x240 is a quarter of 640x480, and 947/4 rounds to 237.
    // Caps hold the fast and large rows to 1000 and 3000. An unparsable size with an unknown codec
    // gives "0".
    const std::tuple<const char*, int32_t, const char*, const char*, const char*> cases[] = {
        {"640x480", 25, "libx264", ".mp4", "947"},     {"640x480", 25, "libxvid", ".avi", "1328"},
        {"176x144", 15, "h263", ".3gp", "122"},        {"320x240", 25, "libx264", ".mp4", "237"},
        {"320x240", 200, "libx264", ".mp4", "1000"},   {"352x288", 30, "mpeg4", ".3gp", "400"},
        {"3840x2160", 300, "libx264", ".mkv", "3000"}, {"abc", 25, "unknown", ".mp4", "0"},
    };
    for (const auto& [size, fps, codec, extension, expected] : cases)
        EXPECT_EQ(AutoVideoBitRate(size, fps, codec, extension), expected) << size << " " << fps << " " << codec;
}

TEST(JobBuilderPartsTest, CodecNamesFromTheEncoderLists)
{
    // Display names match exactly, so "h.264" is unknown and maps to an empty string.
    EXPECT_EQ(VideoCodecOfDisplayName("Sorenson H.263"), "flv");
    EXPECT_EQ(VideoCodecOfDisplayName("MPEG-2 video"), "mpeg2video");
    EXPECT_EQ(VideoCodecOfDisplayName("h.264"), "");
    EXPECT_EQ(AudioCodecOfDisplayName("AMR"), "libopencore_amrnb");
    EXPECT_EQ(AudioCodecOfDisplayName("Windows Media Audio 2"), "wmav2");
    EXPECT_EQ(AudioCodecOfDisplayName("AAC"), "aac");
    EXPECT_EQ(AudioCodecOfDisplayName(""), "");
}

TEST(JobBuilderPartsTest, OutputNamesCompareTrimmedAndCaseBlind)
{
    // Spaces at either end and letter case do not matter, but any other difference in the name
    // does.
    EXPECT_TRUE(SameOutputName(" /Out/Clip_new001.MP4", "/out/clip_new001.mp4 "));
    EXPECT_FALSE(SameOutputName("/out/clip_new001.mp4", "/out/clip_new002.mp4"));
}
