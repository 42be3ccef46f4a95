/*
 * Exercises the portable-map reader and writer through a fixture whose Read and Write wrap
 * ReadPnmImage and WritePnmImage around the bitmap, params, progress and aborting state inherited
 * from FilterTest. Because that state is shared, a Write after a Read saves the image just loaded
 * with the parameters the read left, and tests change params in between to steer the writer. Cases
 * run from probing and header tokens, through each variant's pixel layout and bad or short input,
 * to the writer's choice of variant and byte-exact round trips.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/pnm/QkPnm.h"
#include "imaging/formats/tests/FormatsTestSupport.h"

class PnmTest : public FilterTest {
protected:
    bool Read(const std::string& bytes, bool paramsOnly = false) { return ReadWith(ReadPnmImage, bytes, paramsOnly); }
    std::string Write() { return WriteWith(WritePnmImage); }
};

TEST_F(PnmTest, ProbeAcceptsTheSixMagicsWithAPositiveSize)
{
    const struct {
        const char* Bytes;
        bool Expected;
    } cases[] = {
        {"P6 3 2 255", true},  {"P1\n# c\n2 2", true}, {"P4 8 1", true}, {"p6 3 2 255", false}, {"P7 3 2 255", false},
        {"P6 0 2 255", false}, {"P6 3", false},        {"", false},      {"P2 x 2 255", false}, {"#only\n", false},
    };
    // The stream holds two zero bytes before the probe's position, so the probe must read from
    // where it is and leave the position unchanged.
    for (const auto& c : cases) {
        TMemoryStream stream;
        FillStream(stream, std::string("\0\0", 2) + c.Bytes);
        stream.SetPosition(2);
        EXPECT_EQ(IsPnmStream(stream), c.Expected) << c.Bytes;
        EXPECT_EQ(stream.Position(), 2) << c.Bytes;
    }
}

TEST_F(PnmTest, TokensSkipSeparatorsAndCapTheirLength)
{
    // Commas, blanks and carriage returns all separate tokens, and a comment token keeps its '#'
    // but not the blanks around its text. The 5002-digit number is cut to 21 characters, which
    // PnmTokenNumber rejects with -1, and its other digits are skipped. Twenty characters, leading
    // zeros included, still parse.
    TMemoryStream stream;
    FillStream(stream, "  ,P5 #  a note \r12" + std::string(5000, '9') + " x");
    std::string token;
    ReadPnmToken(stream, token);
    EXPECT_EQ(token, "P5");
    ReadPnmToken(stream, token);
    EXPECT_EQ(token, "#a note");
    ReadPnmToken(stream, token);
    EXPECT_EQ(token.size(), 21u);
    EXPECT_EQ(PnmTokenNumber(token), -1);
    ReadPnmToken(stream, token);
    EXPECT_EQ(token, "x");
    ReadPnmToken(stream, token);
    EXPECT_EQ(token, "");
    EXPECT_EQ(PnmTokenNumber("00000000000000000042"), 42);
}

TEST_F(PnmTest, ReadsEachVariantIntoTheLibrarysLayout)
{
    // In qk1g a set bit is white, so P1 "0 1" gives 0x80 and P4 bytes come out inverted. Grays
    // fill all three bytes, and colours land blue, green, red. Samples scale as sample*255/max,
    // truncated: 50 of 100 gives 127, the big-endian 0x0200 of 1023 gives 127, and red 0x1234 of
    // 65535 gives 18, which is 0x12.
    const struct {
        std::string Bytes;
        TQkPixelFormat Format;
        int32_t Bits;
        int32_t Samples;
        std::vector<uint8_t> FirstRow;
    } cases[] = {
        // Digits alone count in P1; "0" is white.
        {"P1 2 2\n0 1\n1 0", qk1g, 1, 1, {0x80}},
        {"P4 10 1\n" + Bytes({0x40, 0xC0}), qk1g, 1, 1, {0xBF, 0x3F}},
        // A comment in the data is one sample of 0; samples above the maximum clamp.
        {"P2 4 1 100\n50 # note\n100 200", qk24RGB, 8, 1, {127, 127, 127, 0, 0, 0, 255, 255, 255, 255, 255, 255}},
        {"P3 1 1 255 1 2 3", qk24RGB, 8, 3, {3, 2, 1}},
        {"P5 3 1 100\n" + Bytes({50, 100, 200}), qk24RGB, 8, 1, {127, 127, 127, 255, 255, 255, 255, 255, 255}},
        {"P5 1 1 255\n" + Bytes({77}), qk24RGB, 8, 1, {77, 77, 77}},
        {"P5 1 1 1023\n" + Bytes({0x02, 0x00}), qk24RGB, 16, 1, {127, 127, 127}},
        {"P6 1 1 255\n" + Bytes({1, 2, 3}), qk24RGB, 8, 3, {3, 2, 1}},
        // P6 scales as P5 does, and wide samples land blue, green, red.
        {"P6 1 1 100\n" + Bytes({50, 100, 0}), qk24RGB, 8, 3, {0, 255, 127}},
        {"P6 1 1 1023\n" + Bytes({0x03, 0xFF, 0x02, 0x00, 0x00, 0x00}), qk24RGB, 16, 3, {0, 127, 255}},
        {"P6 1 1 65535\n" + Bytes({0x12, 0x34, 0xFF, 0xFF, 0x00, 0x80}), qk24RGB, 16, 3, {0, 255, 0x12}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Read(c.Bytes)) << c.Bytes;
        EXPECT_EQ(bitmap.GetPixelFormat(), c.Format) << c.Bytes;
        EXPECT_EQ(params.BitsPerSample, c.Bits) << c.Bytes;
        EXPECT_EQ(params.SamplesPerPixel, c.Samples) << c.Bytes;
        EXPECT_EQ(ScanlineBytes(bitmap, 0, c.FirstRow.size()), c.FirstRow) << c.Bytes;
    }
    ASSERT_TRUE(Read("P1 2 2\n0 1\n1 0"));
    EXPECT_EQ(bitmap.GetScanline(1)[0] & 0xC0, 0x40);
}

TEST_F(PnmTest, NativeWideSamplesAreScaledToTheFullWordRange)
{
    // Native reads keep 16-bit words, red first in qkRGB48, scaled as sample*65535/max: of 1023,
    // 0x03FF gives 65535, 512 gives 32799 and 1 gives 64.
    params.NativePixelFormat = true;
    ASSERT_TRUE(Read("P5 2 1 65535\n" + Bytes({0x12, 0x34, 0xFF, 0xFF})));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk16g);
    const auto* gray = reinterpret_cast<const uint16_t*>(bitmap.GetScanline(0));
    EXPECT_EQ(gray[0], 0x1234);
    EXPECT_EQ(gray[1], 0xFFFF);

    ASSERT_TRUE(Read("P6 1 1 1023\n" + Bytes({0x03, 0xFF, 0x02, 0x00, 0x00, 0x01})));
    ASSERT_EQ(bitmap.GetPixelFormat(), qkRGB48);
    const auto* rgb = reinterpret_cast<const uint16_t*>(bitmap.GetScanline(0));
    EXPECT_EQ(rgb[0], 65535);
    EXPECT_EQ(rgb[1], 512 * 65535 / 1023);
    EXPECT_EQ(rgb[2], 65535 / 1023);
}

TEST_F(PnmTest, HeaderCommentsAreCollectedAndParamsOnlyAllocatesNothing)
{
    // The stale entry must go. Only comments before the maximum value count as header comments,
    // and they are kept without the '#' and its blank. With paramsOnly the size and DPI are still
    // set.
    params.PxmComments.Add("stale");
    ASSERT_TRUE(Read("P5\n# first\n3 # second\n2\n255\n# in the data\n", true));
    ASSERT_EQ(params.PxmComments.Count(), 2);
    EXPECT_EQ(params.PxmComments.Strings(0), "first");
    EXPECT_EQ(params.PxmComments.Strings(1), "second");
    EXPECT_EQ(params.Width, 3);
    EXPECT_EQ(params.StoredHeight, 2);
    EXPECT_EQ(params.DpiX, DefaultDpiX);
    EXPECT_TRUE(bitmap.IsEmpty());
}

TEST_F(PnmTest, BadHeadersAbort)
{
    // Also rejected are a 21-digit width, 4294967295 by 4294967295, and a 100000 by 100000 bitmap
    // with no data. Each failure leaves the bitmap empty.
    const std::string cases[] = {
        "P6 2 2 0\n",
        "P6 2 2 x\n",
        "P6 2 2 65536\n",
        "P6 0 2 255\n",
        "P7 2 2 255\n",
        "P6 2\n",
        "",
        "P5 000000000000000000002 1 255\n",
        "P5 4294967295 4294967295 255\n",
        "P4 100000 100000\n",
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(Read(bytes)) << bytes;
        EXPECT_TRUE(bitmap.IsEmpty()) << bytes;
    }
}

TEST_F(PnmTest, ShortDataLeavesZeros)
{
    // Missing bytes stay zero. The fourth byte supplies only the red of the second pixel, and the
    // P4 row without data stays 0 rather than white.
    ASSERT_TRUE(Read("P6 2 2 255\n" + Bytes({1, 2, 3, 4})));
    EXPECT_EQ(ScanlineBytes(bitmap, 0, 6), (std::vector<uint8_t>{3, 2, 1, 0, 0, 4}));
    EXPECT_EQ(ScanlineBytes(bitmap, 1, 6), std::vector<uint8_t>(6, 0));
    ASSERT_TRUE(Read("P4 8 2\n" + Bytes({0x0F})));
    EXPECT_EQ(ScanlineBytes(bitmap, 1, 1), std::vector<uint8_t>{0});
    ASSERT_TRUE(Read("P3 2 1 255 9"));
    EXPECT_EQ(ScanlineBytes(bitmap, 0, 6), (std::vector<uint8_t>{0, 0, 9, 0, 0, 0}));
}

// A file may hold as little as a sixteenth of what its image needs, counted
// in what a sample really takes: a digit in an ASCII bitmap, a digit and a
// separator in the other ASCII forms. A tall image of 512 pixels takes 32
// digits as P1, 64 bytes of "7 " as P2 and 192 as P3.
TEST_F(PnmTest, TheDataCheckCountsWhatEachAsciiSampleNeeds)
{
    // Worked for 512 samples: a sixteenth is 32 P1 digits, or 32 P2 samples of two bytes, 64
    // bytes, which 31 of "7\n" miss. P3 has 1536 samples, so it needs 96 of "7 ", 192 bytes.
    const struct {
        const char* Header;
        const char* Sample;
        int32_t Count;
        bool Loads;
    } cases[] = {
        {"P1 1 512\n", "0", 32, true},        {"P1 1 512\n", "0", 30, false},     {"P2 1 512 255\n", "7 ", 32, true},
        {"P2 1 512 255\n", "7\n", 31, false}, {"P3 1 512 255\n", "7 ", 96, true}, {"P3 1 512 255\n", "7 ", 94, false},
    };
    for (const auto& c : cases) {
        std::string bytes = c.Header;
        for (int32_t i = 0; i < c.Count; ++i)
            bytes += c.Sample;
        SCOPED_TRACE(bytes.substr(0, 16) + "... " + std::to_string(bytes.size()) + " bytes");
        EXPECT_EQ(Read(bytes), c.Loads);
        EXPECT_EQ(bitmap.IsEmpty(), !c.Loads);
        bitmap.FreeImage(true);
    }
}

TEST_F(PnmTest, AbortingStopsReaderAndWriterBetweenRows)
{
    // The handler aborts at the first progress report, which comes after row 0, so the read fails
    // with only row 0 loaded. The writer stops likewise, leaving a header for three rows followed
    // by one data byte.
    progress.OnProgress = [this](TObject*, int32_t) { aborting = true; };
    ASSERT_FALSE(Read("P5 1 3 255\n" + Bytes({10, 20, 30})));
    EXPECT_EQ(bitmap.GetScanline(0)[0], 10);
    EXPECT_EQ(bitmap.GetScanline(1)[0], 0);

    const std::string written = Write();
    EXPECT_EQ(written, "P5 1 3 255\n" + Bytes({10}));
}

TEST_F(PnmTest, WriterChoosesTheVariantByParamsAndFormat)
{
    ASSERT_TRUE(Read("P6 2 1 255\n" + Bytes({255, 0, 0, 0, 0, 255})));
    const std::string pixels = Bytes({255, 0, 0, 0, 0, 255});
    EXPECT_EQ(Write(), "P6 2 1 255\n" + pixels);
    // Reading set params to 8-bit RGB. With 16 bits the maximum becomes 65535, and 255 is written
    // FF FF.
    params.BitsPerSample = 16;
    EXPECT_EQ(Write(), "P6 2 1 65535\n" + Bytes({255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}));
    // Colours asked for as one sample, as a palette file's parameters ask
    // for them, stay colours.
    params.SamplesPerPixel = 1;
    for (const int32_t bits : {8, 1}) {
        params.BitsPerSample = bits;
        EXPECT_EQ(Write(), "P6 2 1 255\n" + pixels) << bits;
    }

    // Grays asked for as one bit stay grays; black and white is a bitmap.
    ASSERT_TRUE(Read("P5 2 1 255\n" + Bytes({0, 128})));
    params.BitsPerSample = 1;
    EXPECT_EQ(Write(), "P5 2 1 255\n" + Bytes({0, 128}));
    ASSERT_TRUE(Read("P5 2 1 255\n" + Bytes({0, 255})));
    params.BitsPerSample = 1;
    // In the P4 data a set bit is black, so the black first pixel gives 0x80.
    const std::string bits = Write();
    ASSERT_EQ(bits.substr(0, 7), "P4 2 1\n");
    ASSERT_EQ(bits.size(), 8u);
    EXPECT_EQ(uint8_t(bits[7]) & 0xC0, 0x80);

    // Each comment is written as its own "\n# text\n" between the magic and the size.
    params.PxmComments.Add("one");
    params.PxmComments.Add("two");
    EXPECT_EQ(Write().substr(0, 21), "P4 \n# one\n\n# two\n2 1\n");
}

TEST_F(PnmTest, WrittenFilesReadBackUnchanged)
{
    const std::string cases[] = {
        "P6 3 2 255\n" + Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
        "P5 3 1 255\n" + Bytes({0, 128, 255}),
        "P4 10 2\n" + Bytes({0xA5, 0xC0, 0x5A, 0x40}),
    };
    for (const std::string& file : cases) {
        // Byte-for-byte equality also requires the writer's header spacing and its zero P4 row
        // padding to match these files.
        ASSERT_TRUE(Read(file));
        EXPECT_EQ(Write(), file);
    }
}
