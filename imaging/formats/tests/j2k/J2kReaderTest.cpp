#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "imaging/core/QkSettings.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/j2k/QkJpeg2000.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/j2k/J2kFilesTest.h"

namespace {

using TToByte = std::function<int32_t(int32_t)>;

// The gray or RGB bytes a raw image should load as, in ImageMagick's "rgb:"
// layout; a single component stands for all three.
std::string ExpectedRgb(const TJ2kRaw& raw, const TToByte& toByte)
{
    std::string rgb;
    for (int32_t y = 0; y < raw.Height; ++y)
        for (int32_t x = 0; x < raw.Width; ++x)
            for (size_t c = 0; c < 3; ++c)
                rgb.push_back(char(toByte(raw.At(raw.Planes.size() == 1 ? 0 : c, x, y))));
    return rgb;
}

int32_t Same(int32_t value) { return value; }

} // namespace

class J2kReader : public FilterTest {
protected:
    static void TearDownTestSuite() { std::filesystem::remove_all(J2kPath("")); }

    bool Read(const std::string& path, bool paramsOnly = false)
    {
        const std::vector<uint8_t> bytes = FileBytes(path);
        return ReadWith(ReadJpeg2000Image, std::string(bytes.begin(), bytes.end()), paramsOnly);
    }
};

TEST_F(J2kReader, ProbesKnowTheirContainerAndLeaveThePosition)
{
    const TJ2kRaw raw = PatternRaw(8, false, {1});
    const std::vector<uint8_t> jp2 = FileBytes(CompressRaw(raw, "probe.jp2"));
    const std::vector<uint8_t> j2k = FileBytes(CompressRaw(raw, "probe.j2k"));
    TMemoryStream stream;
    WriteBytes(stream, jp2);
    stream.SetPosition(0);
    EXPECT_TRUE(IsJp2Stream(stream));
    EXPECT_FALSE(IsJ2kStream(stream));
    EXPECT_EQ(stream.Position(), 0);
    TMemoryStream bare;
    WriteBytes(bare, j2k);
    bare.SetPosition(0);
    EXPECT_TRUE(IsJ2kStream(bare));
    EXPECT_FALSE(IsJp2Stream(bare));
    EXPECT_EQ(bare.Position(), 0);
    TMemoryStream shortStream;
    WriteBytes(shortStream, {0xFF, 0x4F, 0xFF});
    shortStream.SetPosition(0);
    EXPECT_FALSE(IsJ2kStream(shortStream));
}

TEST_F(J2kReader, ColourFilesEqualTheRawInputAndImageMagick)
{
    const TJ2kRaw raw = PatternRaw(8, false, {1, 1, 1});
    for (const char* name : {"rgb.jp2", "rgb.j2k"}) {
        const std::string path = CompressRaw(raw, name);
        ASSERT_TRUE(Read(path)) << name;
        EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
        EXPECT_EQ(Difference(RgbBytes(bitmap), ExpectedRgb(raw, Same)), "") << name;
        EXPECT_EQ(Difference(RgbBytes(bitmap), MagickRgb(path)), "") << name;
        EXPECT_EQ(params.SamplesPerPixel, 3);
        EXPECT_EQ(params.BitsPerSample, 8);
    }
}

TEST_F(J2kReader, GrayDepthsComeToEightBits)
{
    struct TCase {
        const char* Name;
        int32_t Depth;
        bool Signed;
        TToByte ToByte;
    };
    const TCase cases[] = {
        {"gray8.jp2", 8, false, Same},
        // Deep samples keep their top 8 bits.
        {"gray12.jp2", 12, false, [](int32_t v) { return v >> 4; }},
        // Shallow ones reach full scale: 3 of 2 bits is white.
        {"gray2.jp2", 2, false, [](int32_t v) { return v * 85; }},
        // Signed samples are moved up by half their range.
        {"signed8.jp2", 8, true, [](int32_t v) { return v + 128; }},
        {"signed12.j2k", 12, true, [](int32_t v) { return (v + 2048) >> 4; }},
    };
    for (const TCase& test : cases) {
        const TJ2kRaw raw = PatternRaw(test.Depth, test.Signed, {1});
        ASSERT_TRUE(Read(CompressRaw(raw, test.Name))) << test.Name;
        EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB) << test.Name;
        EXPECT_EQ(params.BitsPerSample, test.Depth) << test.Name;
        EXPECT_EQ(params.SamplesPerPixel, 1) << test.Name;
        EXPECT_EQ(Difference(RgbBytes(bitmap), ExpectedRgb(raw, test.ToByte)), "") << test.Name;
        if (test.Depth == 8 && !test.Signed) {
            EXPECT_EQ(Difference(RgbBytes(bitmap), MagickRgb(J2kPath(test.Name))), "");
        }
    }
}

// Deep gray read natively spreads its levels over the 16 bits, as the 8-bit
// load and the PGM reader do (each word's high byte is the 8-bit load's
// byte); DICOM's reading keeps the samples as stored. Shallow gray is 8-bit.
TEST_F(J2kReader, NativeGraySpansSixteenBits)
{
    for (const int32_t depth : {10, 12, 16}) {
        SCOPED_TRACE(depth);
        const TJ2kRaw deep = PatternRaw(depth, false, {1});
        const std::string path = CompressRaw(deep, "native" + std::to_string(depth) + ".jp2");
        ASSERT_TRUE(Read(path));
        const std::string eightBit = RgbBytes(bitmap);
        params.NativePixelFormat = true;
        ASSERT_TRUE(Read(path));
        ASSERT_EQ(bitmap.GetPixelFormat(), qk16g);
        const int64_t largest = (int64_t(1) << depth) - 1;
        for (int32_t y = 0; y < deep.Height; ++y)
            for (int32_t x = 0; x < deep.Width; ++x) {
                uint16_t word = 0;
                std::memcpy(&word, bitmap.GetScanline(y) + 2 * x, 2);
                ASSERT_EQ(word, deep.At(0, x, y) * int64_t(65535) / largest) << x << "," << y;
                ASSERT_EQ(char(word >> 8), eightBit[3 * size_t(y * deep.Width + x)]) << x << "," << y;
            }
        const std::vector<uint8_t> bytes = FileBytes(path);
        ASSERT_TRUE(ReadWith(ReadJpeg2000StoredGray, std::string(bytes.begin(), bytes.end())));
        for (int32_t x : {0, 5, deep.Width - 1}) {
            uint16_t stored = 0;
            std::memcpy(&stored, bitmap.GetScanline(deep.Height - 1) + 2 * x, 2);
            EXPECT_EQ(stored, deep.At(0, x, deep.Height - 1)) << x;
        }
        params.NativePixelFormat = false;
    }
    params.NativePixelFormat = true;
    const TJ2kRaw shallow = PatternRaw(2, false, {1});
    ASSERT_TRUE(Read(CompressRaw(shallow, "native2.jp2")));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk8g);
    const uint8_t* last = bitmap.GetScanline(shallow.Height - 1);
    for (int32_t x = 0; x < shallow.Width; ++x)
        EXPECT_EQ(last[x], shallow.At(0, x, shallow.Height - 1) * 85) << x;
}

TEST_F(J2kReader, SubsampledChromaCoversTwoByTwoPixels)
{
    // Even sides: opj_compress's raw input rounds subsampled sizes down.
    const TJ2kRaw raw = PatternRaw(8, false, {1, 2, 2}, 14, 10);
    // The JP2 file says sYCC; the bare code stream names no colour space and
    // its three components are RGB.
    ASSERT_TRUE(Read(CompressRaw(raw, "yuv420.jp2")));
    std::string ycc;
    for (int32_t y = 0; y < raw.Height; ++y)
        for (int32_t x = 0; x < raw.Width; ++x) {
            const double luma = raw.At(0, x, y);
            const double cb = raw.At(1, x, y) - 128;
            const double cr = raw.At(2, x, y) - 128;
            for (double value : {luma + 1.402 * cr, luma - 0.34414 * cb - 0.71414 * cr, luma + 1.772 * cb})
                ycc.push_back(char(uint8_t(std::clamp(value, 0.0, 255.0))));
        }
    const std::string ours = RgbBytes(bitmap);
    ASSERT_EQ(ours.size(), ycc.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(uint8_t(ours[i]), uint8_t(ycc[i]), 2) << i;
    ASSERT_TRUE(Read(CompressRaw(raw, "yuv420.j2k")));
    EXPECT_EQ(Difference(RgbBytes(bitmap), ExpectedRgb(raw, Same)), "");
}

// Every component subsampled alike (opj_compress's -s) gives the image the
// components' size, as opj_decompress shows it, also with the image moved
// on the reference grid (-d).
TEST_F(J2kReader, ComponentsSubsampledAlikeGiveTheImageTheirSize)
{
    const struct {
        const char* Name;
        std::vector<int32_t> Steps;
        const char* Options;
    } cases[] = {
        {"alike.j2k", {1, 1, 1}, "-s 2,2"},
        {"alike.jp2", {1, 1, 1}, "-s 2,2"},
        {"alike-moved.j2k", {1, 1, 1}, "-s 3,2 -d 3,1"},
        {"alike-gray.jp2", {1}, "-s 2,2"},
    };
    for (const auto& c : cases) {
        const TJ2kRaw raw = PatternRaw(8, false, c.Steps);
        const std::string path = CompressRaw(raw, c.Name, c.Options);
        const std::string theirs = J2kPath(std::string(c.Name) + ".pnm");
        CommandOutput("opj_decompress -i " + path + " -o " + theirs);
        ASSERT_TRUE(Read(path)) << c.Name;
        EXPECT_EQ(CommandOutput("identify -format %wx%h " + theirs),
                  std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight()))
            << c.Name;
        EXPECT_EQ(Difference(RgbBytes(bitmap), MagickRgb(theirs)), "") << c.Name;
        if (std::string(c.Options) == "-s 2,2") {
            EXPECT_EQ(params.Width, raw.Width) << c.Name;
            EXPECT_EQ(params.Height, raw.Height) << c.Name;
            EXPECT_EQ(Difference(RgbBytes(bitmap), ExpectedRgb(raw, Same)), "") << c.Name;
        }
    }
}

// A bare code stream's component after the gray or colour ones is opacity;
// a JP2 file names it in its channel definition, as opj_compress and
// ImageMagick write an RGBA picture.
TEST_F(J2kReader, OpacityBecomesTheAlphaChannel)
{
    for (const size_t colours : {size_t(3), size_t(1)}) {
        SCOPED_TRACE(colours);
        const TJ2kRaw raw = PatternRaw(8, false, std::vector<int32_t>(colours + 1, 1));
        ASSERT_TRUE(Read(CompressRaw(raw, "opacity.j2k")));
        std::string expected;
        for (int32_t y = 0; y < raw.Height; ++y)
            for (int32_t x = 0; x < raw.Width; ++x) {
                for (size_t c = 0; c < 3; ++c)
                    expected.push_back(char(raw.At(colours == 1 ? 0 : c, x, y)));
                expected.push_back(char(raw.At(colours, x, y)));
            }
        EXPECT_EQ(Difference(RgbBytes(bitmap, true), expected), "");
    }
    MakeFiles(J2kPath(""),
              {"convert -size 9x5 gradient:red-blue -alpha set -channel A -fx 'i/(w-1)' +channel "
               "-depth 8 " +
                   J2kPath("soft.png"),
               "opj_compress -n 3 -i " + J2kPath("soft.png") + " -o " + J2kPath("opj.jp2") + " >/dev/null",
               "opj_decompress -i " + J2kPath("opj.jp2") + " -o " + J2kPath("opj.png") + " >/dev/null",
               "convert " + J2kPath("soft.png") + " " + J2kPath("magick.jp2")});
    for (const auto& [name, decoded] : {std::pair{"opj.jp2", "opj.png"}, {"magick.jp2", "soft.png"}}) {
        ASSERT_TRUE(Read(J2kPath(name))) << name;
        EXPECT_EQ(Difference(RgbBytes(bitmap, true), CommandOutput("convert " + J2kPath(decoded) + " -depth 8 rgba:-")),
                  "")
            << name;
    }
}

TEST_F(J2kReader, HeaderOnlyReadsAndTheDecodeLimitStopBeforeThePixels)
{
    const std::string path = CompressRaw(PatternRaw(12, false, {1}), "header.jp2");
    ASSERT_TRUE(Read(path, true));
    EXPECT_EQ(params.Width, 13);
    EXPECT_EQ(params.Height, 9);
    EXPECT_EQ(params.StoredWidth, 13);
    EXPECT_EQ(params.BitsPerSample, 12);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    EXPECT_EQ(params.ImageCount, 1);
    EXPECT_EQ(bitmap.GetWidth(), 0);

    const int64_t limit = DecodePixelLimit;
    DecodePixelLimit = 13 * 9 - 1;
    EXPECT_FALSE(Read(path));
    EXPECT_EQ(params.Width, 13);
    EXPECT_EQ(bitmap.GetWidth(), 0);
    DecodePixelLimit = limit;
}

// The decode limit counts pixels, as the bitmap's does: colour at the limit
// loads, and so do seven components a pixel; a pixel past it is refused,
// with the limit and the image's size as the reason.
TEST_F(J2kReader, TheDecodeLimitCountsPixels)
{
    const std::string rgb = CompressRaw(PatternRaw(8, false, {1, 1, 1}), "limit-rgb.jp2");
    // opj_compress makes up to seven components.
    const std::string seven = CompressRaw(PatternRaw(8, false, std::vector<int32_t>(7, 1)), "limit-seven.j2k");
    const struct {
        std::string Path;
        int64_t Limit;
        const char* Reason;
    } cases[] = {
        {rgb, 13 * 9, ""},
        {rgb, 13 * 9 - 1, "JPEG 2000: An image of 13 x 9 pixels is larger than the library's limit of 116 pixels"},
        {seven, 13 * 9, ""},
    };
    const int64_t limit = DecodePixelLimit;
    std::string reason;
    progress.FailureReason = &reason;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        DecodePixelLimit = c.Limit;
        reason.clear();
        EXPECT_EQ(Read(c.Path), std::string(c.Reason).empty());
        EXPECT_EQ(reason, c.Reason);
        // The component's load says the same, and a later load's success
        // clears it.
        TBrelvixIO io(nullptr);
        io.LoadFromFile(c.Path);
        EXPECT_EQ(io.Aborting(), !std::string(c.Reason).empty());
        EXPECT_EQ(io.LoadLastError(), c.Reason);
        DecodePixelLimit = limit;
        io.LoadFromFile(c.Path);
        EXPECT_FALSE(io.Aborting());
        EXPECT_EQ(io.LoadLastError(), "");
    }
    // A load that cannot start, having no picture to load into, gives no
    // earlier load's reason.
    TBrelvixIO io(nullptr);
    DecodePixelLimit = 1;
    io.LoadFromFile(rgb);
    ASSERT_NE(io.LoadLastError(), "");
    io.SetAttachedQkBitmap(nullptr);
    io.LoadJp2FromFile(rgb);
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LoadLastError(), "");
    DecodePixelLimit = limit;
}

TEST_F(J2kReader, BadDataAborts)
{
    const std::vector<uint8_t> jp2 = FileBytes(CompressRaw(PatternRaw(8, false, {1, 1, 1, 1}), "cmyk.jp2"));
    const std::string good(jp2.begin(), jp2.end());
    // The colour specification box's enumerated space, made CMYK (12) or
    // e-YCC (24): neither has a mapping to RGB.
    const size_t colour = good.find("colr") + 10;
    for (char space : {'\x0C', '\x18'}) {
        std::string patched = good;
        patched[colour] = space;
        EXPECT_FALSE(ReadWith(ReadJpeg2000Image, patched)) << int(space);
    }
    EXPECT_FALSE(ReadWith(ReadJpeg2000Image, "not a JPEG 2000 file"));
    EXPECT_FALSE(ReadWith(ReadJpeg2000Image, good.substr(0, good.size() / 2)));
    EXPECT_FALSE(ReadWith(ReadJpeg2000Image, good.substr(0, 40)));
    // A 1-pixel-wide image area subsampled by 2 holds no pixel at all: its
    // parameters are no image either.
    const std::string emptyGrid = std::string(TEST_SOURCE_DIR) + "/malformed/j2k-empty-subsampled-grid.j2k";
    EXPECT_FALSE(Read(emptyGrid));
    EXPECT_FALSE(Read(emptyGrid, true));
}
