#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "imaging/core/QkStartup.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/jxr/QkHdPhoto.h"
#include "imaging/formats/jxr/QkWicReader.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tiff/QkTiff.h"
#include "platform/core/Types.h"

namespace {

// Wider and taller than one 16-line band, and not a multiple of 16 either way.
constexpr int32_t Width = 37;
constexpr int32_t Height = 21;

std::string HdpPath(const std::string& name)
{
    const std::string folder = std::string(TEST_BINARY_DIR) + "/hdp-files-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

uint32_t Sample(int32_t x, int32_t y, int32_t channel, uint32_t scale)
{
    return (uint32_t(x) * 7 * scale + uint32_t(y) * 11 * scale + uint32_t(channel) * 91 * scale) % (scale * 256);
}

// A PPM or PGM of the pattern, 8 or 16 bits a sample.
std::string PatternPnm(const std::string& name, int32_t channels, bool deep)
{
    const uint32_t scale = deep ? 257 : 1;
    std::string bytes = (channels == 1 ? "P5\n" : "P6\n") + std::to_string(Width) + " " + std::to_string(Height) +
        (deep ? "\n65535\n" : "\n255\n");
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            for (int32_t c = 0; c < channels; ++c) {
                const uint32_t value = Sample(x, y, c, scale) + (deep ? uint32_t(x) : 0);
                if (deep)
                    bytes.push_back(char(value >> 8));
                bytes.push_back(char(value));
            }
    const std::string path = HdpPath(name);
    WriteFileBytes(path, {bytes.begin(), bytes.end()});
    return path;
}

void RunJxrTool(const std::string& command) { CommandOutput(command + " >/dev/null"); }

// JxrEncApp's file of the source in pixel format `code`.
std::string JxrEncAppFile(const std::string& source, const std::string& name, int32_t code,
                          const std::string& options = "")
{
    const std::string path = HdpPath(name);
    RunJxrTool("JxrEncApp -i " + source + " -o " + path + " -c " + std::to_string(code) + " " + options);
    return path;
}

// JxrDecApp's decoding of the file, in its own pixel format or `code`.
std::string Decode(const std::string& file, const std::string& name, int32_t code = -1)
{
    const std::string path = HdpPath(name);
    RunJxrTool("JxrDecApp -i " + file + " -o " + path + (code >= 0 ? " -c " + std::to_string(code) : ""));
    return path;
}

// The rows without their padding, in the byte layout of ImageMagick's raw
// output for the format.
std::string RowBytes(TQkBitmap& bitmap)
{
    std::string bytes;
    const size_t used = size_t(bitmap.GetWidth()) * size_t(QkBytesPerPixel(bitmap.GetPixelFormat()));
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        bytes.append(reinterpret_cast<const char*>(bitmap.GetScanline(y)), used);
    return bytes;
}

std::string MagickLayout(TQkPixelFormat format)
{
    switch (format) {
    case qk8g: return "-depth 8 gray:-";
    case qk16g: return "-depth 16 -endian LSB gray:-";
    case qkRGB48: return "-depth 16 -endian LSB rgb:-";
    case qkCMYK: return "-depth 8 -negate cmyk:-";
    default: return "-depth 8 bgr:-";
    }
}

// Our pixels against ImageMagick's reading of another tool's file.
std::string AgainstMagick(TQkBitmap& bitmap, const std::string& path)
{
    if (bitmap.GetPixelFormat() == qk1g)
        return Difference(RgbBytes(bitmap), MagickRgb(path));
    return Difference(RowBytes(bitmap), CommandOutput("convert " + path + " " + MagickLayout(bitmap.GetPixelFormat())));
}

} // namespace

class HdPhoto : public FilterTest {
protected:
    static void TearDownTestSuite() { std::filesystem::remove_all(std::filesystem::path(HdpPath("")).parent_path()); }

    bool Read(const std::string& path, bool native, bool paramsOnly = false)
    {
        params.NativePixelFormat = native;
        const std::vector<uint8_t> bytes = FileBytes(path);
        return ReadWith(ReadHdPhotoImage, std::string(bytes.begin(), bytes.end()), paramsOnly);
    }

    // Our file of the bitmap, written to the folder.
    std::string Write(const std::string& name)
    {
        const std::string bytes = WriteWith(WriteHdPhotoImage);
        const std::string path = HdpPath(name);
        WriteFileBytes(path, {bytes.begin(), bytes.end()});
        return path;
    }
};

namespace {

struct TFormatCase {
    const char* Name;
    int32_t Channels;
    bool Deep;
    int32_t Code;
    TQkPixelFormat Native;
};

// JxrEncApp's formats that the bitmap keeps, from lossless sources: 24-bit
// BGR, 8- and 16-bit gray, 48-bit RGB.
const TFormatCase PnmCases[] = {
    {"bgr", 3, false, 0, qk24RGB},
    {"gray8", 1, false, 2, qk8g},
    {"gray16", 1, true, 3, qk16g},
    {"rgb48", 3, true, 10, qkRGB48},
};

} // namespace

TEST_F(HdPhoto, NativeFormatsEqualJxrDecAppsOutput)
{
    for (const TFormatCase& format : PnmCases) {
        SCOPED_TRACE(format.Name);
        const std::string source = PatternPnm(std::string(format.Name) + (format.Channels == 1 ? ".pgm" : ".ppm"),
                                              format.Channels, format.Deep);
        const std::string file = JxrEncAppFile(source, std::string(format.Name) + ".wdp", format.Code);
        ASSERT_TRUE(Read(file, true));
        EXPECT_EQ(bitmap.GetPixelFormat(), format.Native);
        EXPECT_EQ(bitmap.GetWidth(), Width);
        EXPECT_EQ(bitmap.GetHeight(), Height);
        EXPECT_EQ(params.SamplesPerPixel, format.Channels);
        EXPECT_EQ(params.BitsPerSample, format.Deep ? 16 : 8);
        EXPECT_EQ(AgainstMagick(bitmap, Decode(file, std::string(format.Name) + "-ref.tif")), "");
        // Lossless, so the source itself too (ImageMagick reads deep PNM
        // samples in its own byte order).
        if (!format.Deep) {
            EXPECT_EQ(AgainstMagick(bitmap, source), "");
        }
    }
}

TEST_F(HdPhoto, OtherReadsConvertTo24BitBgrAsJxrDecAppDoes)
{
    const std::string gray = JxrEncAppFile(PatternPnm("c-gray.pgm", 1, false), "c-gray.wdp", 2);
    const std::string rgba = HdpPath("c-bgra.tif");
    RunJxrTool("convert " + PatternPnm("c-bgra.ppm", 3, false) + " -alpha set -channel A -fx 'i/w' +channel " + rgba);
    const std::string bgra = JxrEncAppFile(rgba, "c-bgra.wdp", 22);
    // JxrDecApp's 24-bit output of gray repeats pixels, and it has no
    // conversion from BGRA: the lossless sources are the oracles.
    const std::pair<std::string, std::string> cases[] = {{gray, HdpPath("c-gray.pgm")}, {bgra, rgba}};
    for (const auto& [file, source] : cases) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(Read(file, false));
        EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
        EXPECT_EQ(params.SamplesPerPixel, 3);
        EXPECT_EQ(params.BitsPerSample, 8);
        EXPECT_EQ(AgainstMagick(bitmap, source), "");
    }
}

// jxrlib converts 48-bit RGB to nothing narrower (JxrDecApp refuses too):
// the bitmap narrows it, as ImageMagick does JxrDecApp's native output.
TEST_F(HdPhoto, DeepRgbNarrowsTo24Bit)
{
    const std::string file = JxrEncAppFile(PatternPnm("n-rgb48.ppm", 3, true), "n-rgb48.wdp", 10);
    ASSERT_TRUE(Read(file, false));
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    const std::string ours = RowBytes(bitmap);
    const std::string theirs = CommandOutput("convert " + Decode(file, "n-ref.tif") + " -depth 8 bgr:-");
    ASSERT_EQ(ours.size(), theirs.size());
    // ImageMagick rounds where the bitmap keeps the high byte.
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_LE(std::abs(int(uint8_t(ours[i])) - int(uint8_t(theirs[i]))), 1) << i;
}

// jxrlib lays 32-bit BGR out as the bitmap's 32-bit pixels are; only its
// BGRA has red first. (JxrEncApp reads its 24-bit source as 32-bit pixels,
// so the file holds other colours than the source's.)
TEST_F(HdPhoto, ThirtyTwoBitBgrEqualsJxrDecAppsOutput)
{
    const std::string file = JxrEncAppFile(PatternPnm("bgr32.ppm", 3, false), "bgr32.wdp", 34);
    for (const bool native : {true, false}) {
        ASSERT_TRUE(Read(file, native));
        EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
        EXPECT_EQ(AgainstMagick(bitmap, Decode(file, "bgr32-ref.tif")), "") << native;
    }
}

namespace hdp_wide {

// How a source stores its linear levels.
enum class TStored { Fixed16, Fixed32, Half, Float };

int32_t StoredBytes(TStored stored) { return stored == TStored::Fixed16 || stored == TStored::Half ? 2 : 4; }

// The pattern as linear light from -0.25 to 1.5, so that levels clamp at
// both ends.
double Level(int32_t x, int32_t y, int32_t channel) { return -0.25 + 1.75 * Sample(x, y, channel, 1) / 255.0; }

uint16_t HalfBits(double value)
{
    const uint16_t sign = value < 0 ? 0x8000 : 0;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    if (exponent + 14 <= 0)
        return uint16_t(sign | uint16_t(std::nearbyint(std::ldexp(std::fabs(value), 24))));
    // A mantissa rounded up to 1024 carries into the exponent.
    return uint16_t(sign | (((exponent + 14) << 10) + int(std::nearbyint((fraction * 2 - 1) * 1024))));
}

uint32_t StoredBits(TStored stored, double value)
{
    switch (stored) {
    case TStored::Fixed16: return uint16_t(int16_t(std::lround(value * 8192)));
    case TStored::Fixed32: return uint32_t(int32_t(std::lround(value * 16777216)));
    case TStored::Half: return HalfBits(value);
    default: return std::bit_cast<uint32_t>(float(value));
    }
}

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int32_t size)
{
    for (int32_t i = 0; i < size; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// A TIFF of the pattern's levels, as JxrEncApp takes them.
std::string LinearSource(const std::string& name, TStored stored, int32_t samples)
{
    const int32_t size = StoredBytes(stored);
    const bool real = stored == TStored::Half || stored == TStored::Float;
    TTiffStripFile file{.Width = Width,
                        .Height = Height,
                        .SamplesPerPixel = uint16_t(samples),
                        .BitsPerSample = uint16_t(8 * size),
                        .Photometric = uint16_t(samples >= 3 ? 2 : 1),
                        .SampleFormat = uint16_t(real ? 3 : 2),
                        .Strip = {}};
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            for (int32_t c = 0; c < samples; ++c)
                PutLittleEndian(file.Strip, StoredBits(stored, Level(x, y, c)), size);
    const std::string path = HdpPath(name);
    WriteFileBytes(path, BuildTiff(file));
    return path;
}

double StoredLevel(TStored stored, const uint8_t* at)
{
    switch (stored) {
    case TStored::Fixed16: return int16_t(at[0] | at[1] << 8) / 8192.0;
    case TStored::Fixed32:
        return int32_t(uint32_t(at[0] | at[1] << 8 | at[2] << 16) | uint32_t(at[3]) << 24) / 16777216.0;
    case TStored::Half: {
        const int32_t bits = at[0] | at[1] << 8;
        const int32_t exponent = (bits >> 10) & 31;
        const double magnitude =
            exponent == 0 ? (bits & 1023) / 16777216.0 : std::pow(2.0, exponent - 15) * (1 + (bits & 1023) / 1024.0);
        return (bits & 0x8000) != 0 ? -magnitude : magnitude;
    }
    default: {
        float value = 0;
        std::memcpy(&value, at, 4);
        return value;
    }
    }
}

// What a viewer shows of a linear level: clamped, through the sRGB curve.
char SrgbLevel(double linear)
{
    const double v = std::clamp(linear, 0.0, 1.0);
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return char(Round(encoded * 255));
}

char AlphaLevel(double alpha) { return char(Round(std::clamp(alpha, 0.0, 1.0) * 255)); }

std::string JoinedStrips(const std::string& tiff)
{
    std::string bytes;
    for (const std::vector<uint8_t>& strip : ReadTiffStrips(tiff).Strips)
        bytes.append(strip.begin(), strip.end());
    return bytes;
}

// JxrDecApp's decoding of the file in its own format, as RGBA by the rule.
std::string ShownLinear(const std::string& tiff, TStored stored, bool alpha)
{
    const std::string bytes = JoinedStrips(tiff);
    const size_t size = size_t(StoredBytes(stored));
    const size_t samples = bytes.size() / size / (Width * Height);
    std::string rgba;
    for (size_t pixel = 0; pixel < size_t(Width * Height); ++pixel) {
        const auto* at = reinterpret_cast<const uint8_t*>(bytes.data()) + pixel * samples * size;
        for (size_t c = 0; c < 3; ++c)
            rgba.push_back(SrgbLevel(StoredLevel(stored, at + (samples == 1 ? 0 : c * size))));
        rgba.push_back(alpha ? AlphaLevel(StoredLevel(stored, at + 3 * size)) : char(255));
    }
    return rgba;
}

std::string ShownRgbe(const std::string& tiff)
{
    const std::string bytes = JoinedStrips(tiff);
    std::string rgb;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        const int32_t exponent = uint8_t(bytes[at + 3]);
        for (size_t c = 0; c < 3; ++c)
            rgb.push_back(exponent == 0 ? char(0) : SrgbLevel(uint8_t(bytes[at + c]) * std::pow(2.0, exponent - 136)));
    }
    return rgb;
}

// A level of `bits` bits scaled to 8.
char Scaled(uint32_t level, int32_t bits) { return char(Round(level * 255.0 / ((1 << bits) - 1))); }

// JxrDecApp writes 10-bit pixels as the 32-bit words they are, red in the
// highest bits, under a header that says three samples of 10 bits (its
// conversion to 48-bit RGB garbles every row after the first).
std::string ShownTenBit(const std::string& tiff)
{
    const std::string bytes = JoinedStrips(tiff);
    std::string rgba;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        uint32_t word = 0;
        std::memcpy(&word, bytes.data() + at, 4);
        for (const int32_t shift : {20, 10, 0})
            rgba.push_back(Scaled((word >> shift) & 1023, 10));
        rgba.push_back(char(255));
    }
    return rgba;
}

// JxrDecApp's BMP of 16-bit pixels, whose bit fields name each colour's bits.
std::string ShownBitFields(const std::string& bmp)
{
    const std::vector<uint8_t> bytes = FileBytes(bmp);
    const auto word = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16); };
    const uint32_t masks[3] = {word(54), word(58), word(62)};
    const size_t stride = (size_t(Width) * 2 + 3) / 4 * 4;
    std::string rgba;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const uint32_t pixel = word(word(10) + size_t(Height - 1 - y) * stride + size_t(x) * 2) & 0xFFFF;
            for (const uint32_t mask : masks)
                rgba.push_back(Scaled((pixel & mask) >> std::countr_zero(mask), std::popcount(mask)));
            rgba.push_back(char(255));
        }
    return rgba;
}

} // namespace hdp_wide

// The linear scRGB formats, fixed point, half and float, and RGBE: a
// viewer shows them clamped to 0..1 through the sRGB curve, alpha kept as
// it is; natively too, as no bitmap format holds them.
TEST_F(HdPhoto, LinearFormatsShowThroughTheSrgbCurve)
{
    using namespace hdp_wide;
    const struct {
        const char* Name;
        int32_t Code;
        TStored Stored;
        int32_t Samples;
        bool Alpha;
    } cases[] = {
        {"gray-fixed16", 4, TStored::Fixed16, 1, false}, {"gray-half", 5, TStored::Half, 1, false},
        {"gray-fixed32", 7, TStored::Fixed32, 1, false}, {"gray-float", 8, TStored::Float, 1, false},
        {"rgb-fixed16", 11, TStored::Fixed16, 3, false}, {"rgb-half", 12, TStored::Half, 3, false},
        {"rgb-fixed32", 14, TStored::Fixed32, 3, false}, {"rgb-float", 15, TStored::Float, 3, false},
        {"rgba-fixed16", 24, TStored::Fixed16, 4, true}, {"rgba-half", 25, TStored::Half, 4, true},
        {"rgba-fixed32", 27, TStored::Fixed32, 4, true}, {"rgba-float", 28, TStored::Float, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = c.Name;
        const std::string file = JxrEncAppFile(LinearSource(name + ".tif", c.Stored, c.Samples), name + ".wdp", c.Code);
        const std::string shown = ShownLinear(Decode(file, name + "-ref.tif"), c.Stored, c.Alpha);
        for (const bool native : {true, false}) {
            ASSERT_TRUE(Read(file, native));
            EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
            EXPECT_EQ(bitmap.HasAlphaChannel(), c.Alpha);
            EXPECT_EQ(params.BitsPerSample, 8);
            EXPECT_EQ(Difference(RgbBytes(bitmap, true), shown), "") << native;
        }
    }
    // JxrEncApp gives float samples a shared exponent itself.
    const std::string rgbe = JxrEncAppFile(LinearSource("rgbe.tif", TStored::Float, 3), "rgbe.wdp", 16);
    ASSERT_TRUE(Read(rgbe, false));
    EXPECT_EQ(Difference(RgbBytes(bitmap), ShownRgbe(Decode(rgbe, "rgbe-ref.tif"))), "");
}

// 5-5-5, 5-6-5 and 10-10-10 bits a pixel: each level scaled to 8 bits.
TEST_F(HdPhoto, PackedFormatsAreScaledToEightBits)
{
    using namespace hdp_wide;
    const std::string shallow = PatternPnm("packed.ppm", 3, false);
    const std::string deep = PatternPnm("packed16.ppm", 3, true);
    const std::string bgr555 = JxrEncAppFile(shallow, "bgr555.wdp", 29);
    const std::string bgr565 = JxrEncAppFile(shallow, "bgr565.wdp", 30);
    const std::string bgr101010 = JxrEncAppFile(deep, "bgr101010.wdp", 31);
    const std::pair<std::string, std::string> cases[] = {
        {bgr555, ShownBitFields(Decode(bgr555, "bgr555-ref.bmp"))},
        {bgr565, ShownBitFields(Decode(bgr565, "bgr565-ref.bmp"))},
        {bgr101010, ShownTenBit(Decode(bgr101010, "bgr101010-ref.tif"))},
    };
    for (const auto& [file, shown] : cases) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(Read(file, true));
        EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
        EXPECT_EQ(Difference(RgbBytes(bitmap, true), shown), "");
    }
}

TEST_F(HdPhoto, BlackAndWhiteStaysOneBitEitherWay)
{
    const std::string source = HdpPath("bw.tif");
    RunJxrTool("convert " + PatternPnm("bw.pgm", 1, false) + " -threshold 50% -depth 1 -compress none -strip " +
               source);
    const std::string file = JxrEncAppFile(source, "bw.wdp", 1);
    for (bool native : {true, false}) {
        ASSERT_TRUE(Read(file, native));
        EXPECT_EQ(bitmap.GetPixelFormat(), qk1g);
        EXPECT_EQ(params.BitsPerSample, 1);
        EXPECT_EQ(AgainstMagick(bitmap, source), "");
        EXPECT_EQ(AgainstMagick(bitmap, Decode(file, "bw-ref.tif")), "");
    }
}

TEST_F(HdPhoto, ParametersOnlyStopBeforeThePixels)
{
    const std::string file = JxrEncAppFile(PatternPnm("p.ppm", 3, true), "p.wdp", 10);
    ASSERT_TRUE(Read(file, true, true));
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(params.Width, Width);
    EXPECT_EQ(params.Height, Height);
    EXPECT_EQ(params.StoredWidth, Width);
    EXPECT_EQ(params.BitsPerSample, 16);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    EXPECT_EQ(params.ImageCount, 1);
}

// Our lossless files decode by JxrDecApp to the bitmap, and by us to the
// same bitmap again; CMYK goes out as inks and comes back complemented.
TEST_F(HdPhoto, LosslessFilesRoundTrip)
{
    std::vector<std::unique_ptr<TQkBitmap>> originals;
    for (const TFormatCase& format : PnmCases) {
        const std::string name = std::string("w-") + format.Name;
        ASSERT_TRUE(Read(
            JxrEncAppFile(PatternPnm(name + (format.Channels == 1 ? ".pgm" : ".ppm"), format.Channels, format.Deep),
                          name + ".wdp", format.Code),
            true));
        originals.push_back(std::make_unique<TQkBitmap>());
        originals.back()->Assign(&bitmap);
    }
    originals.push_back(std::make_unique<TQkBitmap>());
    originals.back()->Allocate(Width, Height, qkCMYK);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < 4 * Width; ++x)
            originals.back()->GetScanline(y)[x] = uint8_t(Sample(x, y, 0, 1));
    for (const auto& original : originals) {
        SCOPED_TRACE(int(original->GetPixelFormat()));
        bitmap.Assign(original.get());
        params.HdpLossless = true;
        const std::string file = Write("ours.wdp");
        ASSERT_FALSE(aborting);
        const std::string expected = RowBytes(*original);
        EXPECT_EQ(AgainstMagick(*original, Decode(file, "ours-ref.tif")), "");
        ASSERT_TRUE(Read(file, true));
        EXPECT_EQ(bitmap.GetPixelFormat(), original->GetPixelFormat());
        EXPECT_EQ(Difference(RowBytes(bitmap), expected), "");
    }
}

// The EXIF and GPS directories and the image directory's texts go to
// jxrlib before the pixels: exiftool finds them in the container, the file
// still decodes, and our reader reads them back.
TEST_F(HdPhoto, ExifAndGpsGoIntoTheContainer)
{
    ASSERT_TRUE(Read(JxrEncAppFile(PatternPnm("e.ppm", 3, false), "e.wdp", 0), true));
    const std::string pixels = RowBytes(bitmap);
    params.HdpLossless = true;
    params.ExifHasExifData = true;
    params.ExifMake = "Maker";
    params.ExifArtist = "Someone";
    params.ExifDateTimeOriginal = "2020:01:02 03:04:05";
    params.SetExifExposureTime(0.01);
    params.SetExifFNumber(2.8);
    params.ExifGPSVersionID = "2.2.0.0";
    params.ExifGPSLatitudeRef = "S";
    params.ExifGPSLatitudeDegrees = 12;
    params.ExifGPSLatitudeMinutes = 30;
    params.ExifGPSLongitudeRef = "E";
    params.ExifGPSLongitudeDegrees = 45;
    const std::string file = Write("exif.wdp");
    ASSERT_FALSE(aborting);
    const std::string tags = CommandOutput("exiftool -a -s -G1 -IFD0:all -ExifIFD:all -GPS:all " + file);
    for (const char* line : {"[IFD0]          Make                            : Maker",
                             "[IFD0]          Artist                          : Someone",
                             "[ExifIFD]       ExposureTime                    : 1/100",
                             "[ExifIFD]       FNumber                         : 2.8",
                             "[ExifIFD]       DateTimeOriginal                : 2020:01:02 03:04:05",
                             "[GPS]           GPSVersionID                    : 2.2.0.0",
                             "[GPS]           GPSLatitudeRef                  : South",
                             "[GPS]           GPSLatitude                     : 12 deg 30' 0.00\"",
                             "[GPS]           GPSLongitude                    : 45 deg 0' 0.00\""})
        EXPECT_NE(tags.find(line), std::string::npos) << line << "\n" << tags;
    EXPECT_EQ(AgainstMagick(bitmap, Decode(file, "exif-ref.tif")), "");
    params.SetDefaultParams();
    ASSERT_TRUE(Read(file, true));
    EXPECT_EQ(Difference(RowBytes(bitmap), pixels), "");
    EXPECT_TRUE(params.ExifHasExifData);
    EXPECT_EQ(params.ExifMake, "Maker");
    EXPECT_EQ(params.ExifArtist, "Someone");
    EXPECT_EQ(params.ExifDateTimeOriginal, "2020:01:02 03:04:05");
    EXPECT_DOUBLE_EQ(params.ExifExposureTime, 0.01);
    EXPECT_DOUBLE_EQ(params.ExifFNumber, 2.8);
    EXPECT_EQ(params.ExifGPSLatitudeRef, "S");
    EXPECT_DOUBLE_EQ(params.ExifGPSLatitudeMinutes, 30);
    EXPECT_EQ(params.ExifGPSLongitudeRef, "E");
}

// Texts that all fit inside their directory entries make jxrlib's writer
// assert: the file is written all the same, with the first text padded.
TEST_F(HdPhoto, ShortTextsAloneAreWritten)
{
    ASSERT_TRUE(Read(JxrEncAppFile(PatternPnm("s.ppm", 3, false), "s.wdp", 0), true));
    params.HdpLossless = true;
    params.ExifHasExifData = true;
    params.ExifMake = "HP";
    params.ExifModel = "X1";
    const std::string file = Write("short-texts.wdp");
    ASSERT_FALSE(aborting);
    // exiftool drops trailing blanks.
    EXPECT_EQ(CommandOutput("exiftool -s -s -s -Make -Model " + file), "HP\nX1\n");
    params.SetDefaultParams();
    ASSERT_TRUE(Read(file, true));
    EXPECT_EQ(params.ExifModel, "X1");
}

TEST_F(HdPhoto, ExifToolsTagsReadBack)
{
    const std::string file = JxrEncAppFile(PatternPnm("t.ppm", 3, false), "t.wdp", 0);
    RunJxrTool("exiftool -q -overwrite_original -Model=M1 -ISO=200 -ExposureTime=1/250 -GPSLatitude=12.5 "
               "-GPSLatitudeRef=N " +
               file);
    ASSERT_TRUE(Read(file, true));
    EXPECT_TRUE(params.ExifHasExifData);
    EXPECT_EQ(params.ExifModel, "M1");
    EXPECT_EQ(params.GetExifISOSpeedRatings(0), 200);
    EXPECT_DOUBLE_EQ(params.ExifExposureTime, 0.004);
    EXPECT_EQ(params.ExifGPSLatitudeRef, "N");
    EXPECT_DOUBLE_EQ(params.ExifGPSLatitudeDegrees, 12);
    EXPECT_DOUBLE_EQ(params.ExifGPSLatitudeMinutes, 30);
}

TEST_F(HdPhoto, QualityPicksTheQuantizerByDepth)
{
    const std::tuple<double, bool, int32_t, int> cases[] = {
        {0.9, false, 8, 12}, {0.9, false, 1, 4}, {0.9, false, 16, 17}, {0.0, false, 8, 72},
        {-1.0, false, 1, 8}, {1.0, false, 8, 1}, {0.5, true, 16, 1},   {2.0, false, 8, 1},
    };
    for (const auto& [quality, lossless, bits, quantizer] : cases)
        EXPECT_EQ(HdPhotoQuantizer(quality, lossless, bits), quantizer) << quality << lossless << bits;
}

namespace {

struct TQualityCase {
    const char* Name;
    // ImageMagick's arguments that make the source.
    const char* Source;
    const char* Extension;
    int32_t Code;
    double Quality;
};

// ImageMagick's measure of the decoded file against the source: PSNR, or
// for bilevel images the count of flipped pixels.
double Measure(const std::string& source, const std::string& decoded, bool bilevel)
{
    const std::string metric = bilevel ? "AE" : "PSNR";
    return std::stod(CommandOutput("compare -metric " + metric + " " + source + " " + decoded + " null: 2>&1 || true"));
}

} // namespace

// At the same quality our files come out as JxrEncApp's do: a photo as
// sharp and as small, a drawing with as few pixels flipped.
TEST_F(HdPhoto, QualityCodesAsJxrEncAppDoes)
{
    const std::string rose =
        R"(rose: -write mpr:r +delete \( mpr:r mpr:r mpr:r mpr:r +append \) \( +clone \) \( +clone \) -append)";
    const std::string drawing = "-size 256x256 xc:white -fill black -stroke black -strokewidth 3 -draw 'circle "
                                "128,128 128,40' -draw 'line 10,10 240,200' -fill none -draw 'rectangle 30,150 "
                                "120,240' -threshold 50% -type bilevel -compress none";
    const TQualityCase cases[] = {
        {"gray photo", "gray", "pgm", 2, 0.9},
        {"colour photo", "colour", "ppm", 0, 0.9},
        {"colour photo at 0.4", "colour", "ppm", 0, 0.4},
        {"drawing", "drawing", "tif", 1, 0.9},
        {"drawing at 0.5", "drawing", "tif", 1, 0.5},
    };
    for (const TQualityCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::string kind = test.Source;
        const std::string source = HdpPath("quality-" + kind + "." + test.Extension);
        const std::string make = kind == "drawing" ? drawing : rose + (kind == "gray" ? " -colorspace gray" : "");
        RunJxrTool("convert " + make + " -depth " + (kind == "drawing" ? "1 " : "8 ") + source);
        const std::string theirs =
            JxrEncAppFile(source, "quality-theirs.wdp", test.Code, "-q " + std::to_string(test.Quality));
        ASSERT_TRUE(Read(JxrEncAppFile(source, "quality-lossless.wdp", test.Code), true));
        params.HdpLossless = false;
        params.HdpImageQuality = test.Quality;
        const std::string ours = Write("quality-ours.wdp");
        const bool bilevel = kind == "drawing";
        const std::string decoded = std::string("quality-decoded.") + test.Extension;
        const double theirMeasure = Measure(source, Decode(theirs, decoded), bilevel);
        const double ourMeasure = Measure(source, Decode(ours, decoded), bilevel);
        const double theirSize = double(FileBytes(theirs).size());
        const double ourSize = double(FileBytes(ours).size());
        if (bilevel) {
            EXPECT_LE(ourMeasure, theirMeasure * 1.25);
            EXPECT_LT(ourMeasure, 0.03 * 256 * 256);
        } else {
            EXPECT_GE(ourMeasure, theirMeasure - 0.75);
        }
        EXPECT_LE(ourSize, theirSize * 1.15);
    }
}

// Below a quality of 0.5 colour goes 4:2:0 with two levels of overlap,
// which jxrlib refuses for an image one macroblock wide: an image narrower
// than two keeps one level, as JxrEncApp's does, and saves.
TEST_F(HdPhoto, NarrowImagesSaveAtLowQuality)
{
    for (const TQkPixelFormat format : {qk24RGB, qk8g})
        for (const int32_t width : {1, 16, 17, 32}) {
            SCOPED_TRACE(std::to_string(width) + (format == qk8g ? " gray" : " colour"));
            bitmap.Allocate(width, 5, format);
            for (int32_t y = 0; y < 5; ++y)
                for (int32_t x = 0; x < int32_t(QkBytesPerPixel(format)) * width; ++x)
                    bitmap.GetScanline(y)[x] = uint8_t(60 + 9 * y + x);
            const std::string pixels = RowBytes(bitmap);
            params.HdpImageQuality = 0.3;
            const std::string file = Write("narrow.wdp");
            ASSERT_FALSE(aborting);
            ASSERT_TRUE(Read(file, true));
            EXPECT_EQ(bitmap.GetPixelFormat(), format);
            // A gentle ramp stays close at that quality.
            EXPECT_LE(LargestDifference(RowBytes(bitmap), pixels), 16);
            EXPECT_EQ(AgainstMagick(bitmap, Decode(file, "narrow-ref.tif")), "");
        }
}

TEST_F(HdPhoto, ResolutionAndOtherFormatsAsBgr)
{
    bitmap.Allocate(Width, Height, qk8p);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            bitmap.GetScanline(y)[x] = uint8_t(x);
    for (int32_t i = 0; i < 256; ++i)
        bitmap.SetPaletteColor(i, TRGBPixel{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i)});
    const std::string colours = RgbBytes(bitmap);
    params.DpiX = 300;
    params.DpiY = 150;
    params.HdpLossless = true;
    const std::string file = Write("dpi.wdp");
    ASSERT_FALSE(aborting);
    ASSERT_TRUE(Read(file, true));
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(Difference(RgbBytes(bitmap), colours), "");
    EXPECT_EQ(params.DpiX, 300);
    EXPECT_EQ(params.DpiY, 150);
}

TEST_F(HdPhoto, ProbeKnowsTheContainerAndLeavesThePosition)
{
    const std::vector<uint8_t> file = FileBytes(JxrEncAppFile(PatternPnm("d.pgm", 1, false), "d.wdp", 2));
    TMemoryStream stream;
    WriteBytes(stream, {'x', 'y'});
    WriteBytes(stream, file);
    stream.SetPosition(2);
    EXPECT_TRUE(IsHdPhotoStream(stream));
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(DetectStreamFormat(stream), ioHDP);
    TMemoryStream tiff;
    WriteBytes(tiff, BuildTiff({.Width = 2, .Height = 2, .Strip = {1, 2, 3, 4}}));
    tiff.SetPosition(0);
    EXPECT_FALSE(IsHdPhotoStream(tiff));
    TMemoryStream header;
    WriteBytes(header, {file.begin(), file.begin() + 8});
    header.SetPosition(0);
    EXPECT_FALSE(IsHdPhotoStream(header));
}

// Cut files, an image outside the stream, an unknown pixel format and a size
// past the decode limit all fail before jxrlib decodes.
TEST_F(HdPhoto, BrokenContainersFailCleanly)
{
    const std::vector<uint8_t> good = FileBytes(JxrEncAppFile(PatternPnm("b.ppm", 3, false), "b.wdp", 0));
    ASSERT_TRUE(ReadWith(ReadHdPhotoImage, std::string(good.begin(), good.end())));
    const uint32_t directory = good[4] | good[5] << 8;
    const uint16_t entries = uint16_t(good[directory] | good[directory + 1] << 8);
    auto entryAt = [&](uint16_t tag) {
        for (uint32_t at = directory + 2; at < directory + 2 + entries * 12u; at += 12)
            if ((good[at] | good[at + 1] << 8) == tag)
                return at;
        return 0u;
    };
    auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (8 * i));
        return text(bytes);
    };
    const uint32_t formatAt = good[entryAt(0xBC01) + 8] | good[entryAt(0xBC01) + 9] << 8;
    std::vector<uint8_t> unknownFormat = good;
    unknownFormat[formatAt + 15] = 0x7F;
    const std::pair<const char*, std::string> cases[] = {
        {"header only", text({good.begin(), good.begin() + 8})},
        {"cut in the image", text({good.begin(), good.end() - 40})},
        {"directory past the end", patched(4, 0xFFFFFF00)},
        {"no pixel format", patched(entryAt(0xBC01), 0xBC00 | 0x0001 << 16)},
        {"image bytes past the end", patched(entryAt(0xBCC1) + 8, uint32_t(good.size()))},
        {"unknown pixel format", text(unknownFormat)},
        {"past the decode limit", patched(entryAt(0xBC80) + 8, 0x7FFFFFFF)},
    };
    for (const auto& [name, bytes] : cases) {
        bitmap.Allocate(1, 1, qk24RGB);
        EXPECT_FALSE(ReadWith(ReadHdPhotoImage, bytes)) << name;
    }
}

// jxrlib's coefficient decoder dies on this file's damaged coded data; the
// read fails with the reason and the next file still reads.
TEST_F(HdPhoto, ACrashInsideJxrlibFailsTheReadOnly)
{
    const std::vector<uint8_t> damaged =
        FileBytes(std::string(TEST_SOURCE_DIR) + "/malformed/hdp-damaged-coefficients");
    TMemoryStream stream;
    WriteBytes(stream, damaged);
    stream.SetPosition(0);
    TQkWICReader reader;
    ASSERT_TRUE(reader.Open(stream, ioHDP));
    std::atomic<bool> failed = false;
    reader.ReadFrame(0, bitmap, &params, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(reader.LastError(), "HD Photo: the decoder crashed with signal 11 (Segmentation fault)");
    const std::vector<uint8_t> good = FileBytes(JxrEncAppFile(PatternPnm("after.ppm", 3, false), "after.wdp", 0));
    EXPECT_TRUE(ReadWith(ReadHdPhotoImage, std::string(good.begin(), good.end())));
}

// jxrlib asserts while it reads a model name stored as a number in the
// container's directory: the header is read in a child, so every read of
// the file fails with the reason and the program goes on.
TEST_F(HdPhoto, AnAssertionWhileReadingTheHeaderFailsTheReadOnly)
{
    ASSERT_TRUE(Read(JxrEncAppFile(PatternPnm("m.ppm", 3, false), "m.wdp", 0), true));
    params.HdpLossless = true;
    params.ExifHasExifData = true;
    params.ExifModel = "Model 1";
    std::vector<uint8_t> bytes = FileBytes(Write("model.wdp"));
    const uint32_t directory = bytes[4] | bytes[5] << 8;
    const uint16_t entries = uint16_t(bytes[directory] | bytes[directory + 1] << 8);
    bool patched = false;
    for (uint32_t at = directory + 2; at < directory + 2 + entries * 12u; at += 12)
        if ((bytes[at] | bytes[at + 1] << 8) == 0x0110) {
            bytes[at + 2] = 4; // LONG
            bytes[at + 4] = 1; // one of them
            patched = true;
        }
    ASSERT_TRUE(patched);
    TMemoryStream stream;
    WriteBytes(stream, bytes);
    stream.SetPosition(0);
    TQkWICReader reader;
    EXPECT_FALSE(reader.Open(stream, ioHDP));
    EXPECT_EQ(reader.LastError(), "HD Photo: the header reader crashed with signal 6 (Aborted)");
    EXPECT_EQ(stream.Position(), 0);
    const std::string text(bytes.begin(), bytes.end());
    for (const bool paramsOnly : {false, true})
        EXPECT_FALSE(ReadWith(ReadHdPhotoImage, text, paramsOnly)) << paramsOnly;
    const std::string path = HdpPath("model-as-number.wdp");
    WriteFileBytes(path, bytes);
    TBrelvixIO io(nullptr);
    io.LoadFromFile(path);
    EXPECT_TRUE(io.Aborting());
    io.ParamsFromFile(path);
    EXPECT_TRUE(io.Aborting());
}

TEST_F(HdPhoto, WithoutTheCodecThereIsNoEntryAndWritesAbort)
{
    LibraryStaticFinal();
    HdPhotoCodecLinked = false;
    LibraryStaticInit();
    EXPECT_EQ(FindFileFormat(ioHDP), nullptr);
    bitmap.Allocate(4, 4, qk24RGB);
    EXPECT_TRUE(WriteWith(WriteHdPhotoImage).empty());
    EXPECT_TRUE(aborting);
    HdPhotoCodecLinked = true;
}

TEST_F(HdPhoto, TheComponentLoadsAndSavesByExtension)
{
    const std::string file = JxrEncAppFile(PatternPnm("io.ppm", 3, false), "io.wdp", 0);
    TBrelvixIO io(nullptr);
    io.LoadFromFile(file);
    ASSERT_FALSE(io.Aborting());
    const std::string pixels = RgbBytes(*io.Bitmap());
    io.Params().HdpLossless = true;
    const std::string saved = HdpPath("io-saved.hdp");
    io.SaveToFile(saved);
    ASSERT_FALSE(io.Aborting());
    TBrelvixIO again(nullptr);
    again.LoadFromFile(saved);
    ASSERT_FALSE(again.Aborting());
    EXPECT_EQ(again.Params().FileType, ioHDP);
    EXPECT_EQ(Difference(RgbBytes(*again.Bitmap()), pixels), "");
}

namespace {

// The file with the codestream's header announcing another size.
std::string Announcing(const std::string& path, int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes = FileBytes(path);
    const std::string signature("WMPHOTO\0", 8);
    const auto at = size_t(std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end()) - bytes.begin());
    const bool shortHeader = (bytes[at + 10] & 0x80) != 0;
    const size_t field = shortHeader ? 2 : 4;
    for (const auto& [offset, side] : {std::pair{at + 12, width}, std::pair{at + 12 + field, height}})
        for (size_t i = 0; i < field; ++i)
            bytes[offset + i] = uint8_t(uint32_t(side - 1) >> (8 * (field - 1 - i)));
    return {bytes.begin(), bytes.end()};
}

} // namespace

// Coded data spends a bit at least on each macroblock of 16 x 16 pixels: a
// file too short for a sixteenth of that is refused at once, and data that
// gives out within the first sixteenth of the rows, where jxrlib would read
// on and make up the rest from zeros, is refused before the image is
// allocated. Data for more is a cut file that loads with what it has, and
// the tightest blank image the coding allows loads.
TEST_F(HdPhoto, DataMustFillAFairShareOfTheImage)
{
    std::string pattern = "P6\n1024 64\n255\n";
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 3 * 1024; ++x)
            pattern.push_back(char((x * 7 + y * 11) ^ (x * y)));
    WriteFileBytes(HdpPath("strip.ppm"), {pattern.begin(), pattern.end()});
    // Macroblocks in raster order, so that the data runs out at a row.
    const std::string strip = JxrEncAppFile(HdpPath("strip.ppm"), "strip.wdp", 9, "-q 0.8 -f");
    ASSERT_TRUE(Read(strip, true));
    const std::string firstRow(reinterpret_cast<const char*>(bitmap.GetScanline(0)), 3 * 1024);
    bitmap.Allocate(64, 64, qk8g);
    bitmap.Fill(255);
    const std::string blank = Write("blank.wdp");

    const struct {
        const char* Name;
        std::string File;
        int32_t Height;
        bool Loads;
    } cases[] = {
        {"a small image's data for a huge one", Announcing(blank, 16383, 16383), 16383, false},
        {"data for a sixty-fourth of the rows", Announcing(strip, 1024, 4096), 4096, false},
        {"data for an eighth of the rows", Announcing(strip, 1024, 512), 512, true},
    };
    for (const auto& c : cases) {
        params.NativePixelFormat = true;
        EXPECT_EQ(ReadWith(ReadHdPhotoImage, c.File), c.Loads) << c.Name;
        if (c.Loads) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.GetScanline(0)), 3 * 1024), firstRow);
        }
        ASSERT_TRUE(ReadWith(ReadHdPhotoImage, c.File, true)) << c.Name;
        EXPECT_EQ(params.Height, c.Height) << c.Name;
    }

    CommandOutput("ppmmake white 1024 1024 | ppmtopgm > " + HdpPath("white.pgm"));
    EXPECT_TRUE(Read(JxrEncAppFile(HdpPath("white.pgm"), "dc-only.wdp", 2, "-q 0.1 -s 3"), true));
    EXPECT_EQ(bitmap.GetHeight(), 1024);
}

namespace {

// A peer's image with transparency, wider and taller than a band, its alpha
// running from 0 to 255. Gray, palettes and odd sizes with alpha go through
// the writer table.
struct TAlphaSource {
    const char* File;
    // The command that writes the file as $f.
    const char* Make;
    // The format of its native load.
    TQkPixelFormat Loaded;

    std::string Path() const { return HdpPath(File); }
    bool Wide() const { return Loaded == qkRGB48; }
};

const TAlphaSource AlphaSources[] = {
    {"rgba8.png",
     "/usr/bin/python3 -c 'from PIL import Image; image = Image.new(\"RGBA\", (37, 21)); "
     "image.putdata([(i * 41 % 256, i * 13 % 256, 255 - i * 29 % 256, i * 17 % 256 if i % 3 else 255) "
     "for i in range(37 * 21)]); image.save(\"'$f'\")'",
     qk24RGB},
    {"rgba16.tif",
     "convert -size 37x21 xc: -channel R -fx 'i/w' -channel G -fx 'j/h' -channel B -fx '(i*j%7)/7' +channel "
     "\\( -size 37x21 xc: -fx '(i+j)/56' \\) -alpha off -compose copy-opacity -composite -depth 16 $f",
     qkRGB48},
};

// The source as the library loads it, native.
void LoadSource(const TAlphaSource& source, TQkBitmap& into)
{
    RunJxrTool("f=" + source.Path() + "; " + source.Make);
    TBrelvixIO io(nullptr);
    io.SetNativePixelFormat(true);
    io.LoadFromFile(source.Path());
    ASSERT_FALSE(io.Aborting()) << source.File;
    into.Assign(io.Bitmap());
    ASSERT_EQ(into.GetPixelFormat(), source.Loaded) << source.File;
}

// 16 bits a sample, little-endian red, green, blue and alpha, the 8-bit
// alpha stretched.
std::string WideRgbaBytes(TQkBitmap& bitmap)
{
    std::string bytes;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            bytes.append(reinterpret_cast<const char*>(bitmap.GetScanline(y) + x * 6), 6);
            bytes.append(2, char(bitmap.GetAlpha(x, y)));
        }
    return bytes;
}

// Every fourth byte, from `first`.
std::string Plane(const std::string& rgba, size_t first)
{
    std::string plane;
    for (size_t at = first; at < rgba.size(); at += 4)
        plane.push_back(rgba[at]);
    return plane;
}

// JxrEncApp's file of the source, in 32-bit BGRA or 64-bit RGBA.
std::string JxrEncAppAlphaFile(const TAlphaSource& source, const std::string& options)
{
    const std::string tiff = source.Path() + "-uncompressed.tif";
    RunJxrTool("convert " + source.Path() + " -type TrueColorAlpha -compress none " + tiff);
    return JxrEncAppFile(tiff, std::string(source.File) + "-theirs.wdp", source.Wide() ? 23 : 22, options);
}

} // namespace

// An image with transparency goes out with an alpha plane, 8 or 16 bits a
// sample as its colour: JxrDecApp and our reader read the alpha back
// exactly at every quality, and the colours exactly when lossless.
TEST_F(HdPhoto, TransparencyGoesIntoAnAlphaPlane)
{
    for (const TAlphaSource& source : AlphaSources) {
        TQkBitmap original;
        LoadSource(source, original);
        const std::string expected = RgbBytes(original, true);
        for (const bool lossless : {true, false}) {
            SCOPED_TRACE(std::string(source.File) + (lossless ? ", lossless" : ", quality 0.3"));
            bitmap.Assign(&original);
            params.HdpLossless = lossless;
            params.HdpImageQuality = 0.3;
            const std::string file = Write(std::string(source.File) + ".wdp");
            ASSERT_FALSE(aborting);
            const std::string decoded = Decode(file, std::string(source.File) + "-ref.tif");
            const std::string theirs = CommandOutput("convert " + decoded + " -depth 8 rgba:-");
            ASSERT_EQ(theirs.size(), expected.size());
            EXPECT_EQ(Difference(Plane(theirs, 3), Plane(expected, 3)), "");
            if (lossless && source.Wide()) {
                EXPECT_EQ(Difference(CommandOutput("convert " + decoded + " -depth 16 -endian LSB rgba:-"),
                                     WideRgbaBytes(original)),
                          "");
            } else if (lossless) {
                EXPECT_EQ(Difference(theirs, expected), "");
            }

            params.SetDefaultParams();
            bitmap.RemoveAlphaChannel(false, clWhite);
            ASSERT_TRUE(Read(file, true));
            EXPECT_EQ(bitmap.GetPixelFormat(), source.Loaded);
            // ImageMagick rounds 16-bit samples where the bitmap keeps the
            // high byte.
            EXPECT_LE(LargestDifference(RgbBytes(bitmap, true), theirs), source.Wide() ? 1 : 0);
        }
    }
}

// JxrEncApp's lossless files with alpha, in a plane of its own or
// interleaved with the colour: our reader gives the source's alpha channel
// and colours, natively (16 bits kept) and as 24-bit colour.
TEST_F(HdPhoto, PeerFilesWithAlphaReadTheirAlpha)
{
    for (const TAlphaSource& source : AlphaSources) {
        TQkBitmap original;
        LoadSource(source, original);
        for (const char* alphaMode : {"-a 2", "-a 3"}) {
            SCOPED_TRACE(std::string(source.File) + " " + alphaMode);
            const std::string file = JxrEncAppAlphaFile(source, alphaMode);
            ASSERT_TRUE(Read(file, true));
            EXPECT_EQ(bitmap.GetPixelFormat(), original.GetPixelFormat());
            if (source.Wide()) {
                EXPECT_EQ(Difference(WideRgbaBytes(bitmap), WideRgbaBytes(original)), "");
            }
            EXPECT_EQ(Difference(RgbBytes(bitmap, true), RgbBytes(original, true)), "");
            bitmap.RemoveAlphaChannel(false, clWhite);
            ASSERT_TRUE(Read(file, false));
            EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
            EXPECT_EQ(Difference(RgbBytes(bitmap, true), RgbBytes(original, true)), "");
        }
    }
}

// Only transparency makes an alpha plane: an alpha channel opaque
// everywhere leaves the file as it is without one, gray as gray.
TEST_F(HdPhoto, AnOpaqueAlphaChannelAddsNoPlane)
{
    for (const TQkPixelFormat format : {qk24RGB, qk8g, qkRGB48}) {
        SCOPED_TRACE(int(format));
        bitmap.Allocate(Width, Height, format);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < int32_t(QkBytesPerPixel(format)) * Width; ++x)
                bitmap.GetScanline(y)[x] = uint8_t(Sample(x, y, 0, 1));
        const std::string without = WriteWith(WriteHdPhotoImage);
        bitmap.GetAlphaChannel()->Fill(255);
        EXPECT_EQ(WriteWith(WriteHdPhotoImage), without);
        params.NativePixelFormat = true;
        ASSERT_TRUE(ReadWith(ReadHdPhotoImage, without));
        EXPECT_EQ(bitmap.GetPixelFormat(), format);
        bitmap.SetAlpha(0, Height - 1, 254);
        EXPECT_NE(WriteWith(WriteHdPhotoImage), without);
    }
}

// CMYK with transparency goes out as 40-bit CMYK with alpha, lossless as
// asked: JxrDecApp shows the inks and the alpha, and our reader reads both
// back.
TEST_F(HdPhoto, CmykKeepsItsAlpha)
{
    bitmap.Allocate(Width, Height, qkCMYK);
    std::string inks;
    std::string alphas;
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < 4 * Width; ++x) {
            bitmap.GetScanline(y)[x] = uint8_t(Sample(x, y, 0, 1));
            inks.push_back(char(255 - Sample(x, y, 0, 1)));
        }
        for (int32_t x = 0; x < Width; ++x) {
            bitmap.SetAlpha(x, y, uint8_t(Sample(x, y, 2, 1)));
            alphas.push_back(char(Sample(x, y, 2, 1)));
        }
    }
    const std::string stored = RowBytes(bitmap);
    params.HdpLossless = true;
    const std::string file = Write("cmyk-alpha.wdp");
    ASSERT_FALSE(aborting);
    const std::string decoded = Decode(file, "cmyk-alpha-ref.tif");
    EXPECT_EQ(Difference(CommandOutput("convert " + decoded + " -depth 8 cmyk:-"), inks), "");
    EXPECT_EQ(Difference(CommandOutput("convert " + decoded + " -alpha extract -depth 8 gray:-"), alphas), "");
    bitmap.RemoveAlphaChannel(false, clWhite);
    ASSERT_TRUE(Read(file, true));
    EXPECT_EQ(bitmap.GetPixelFormat(), qkCMYK);
    EXPECT_EQ(Difference(RowBytes(bitmap), stored), "");
    EXPECT_EQ(Difference(RowBytes(*bitmap.GetAlphaChannel()), alphas), "");
}
