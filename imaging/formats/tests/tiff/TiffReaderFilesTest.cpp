/*
 * Checks the TIFF reader against pages made once per suite and against sample files installed by
 * other packages. SetUpTestSuite builds shell commands from the copy cases, the CMYK options and
 * the polarity options. It names their outputs through CaseName and PolarityName, and the tests
 * find the same files through the same functions. Each page is loaded with TBrelvixIO and compared
 * with a reference: libtiff's reading, ImageMagick, pillow or tiffdump's tags. The pixel tests
 * load each page twice, with and without native pixel formats, and bring both loads to comparable
 * bytes through AsRgb.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/tiff/TiffTestSupport.h"

namespace {

// TIFF pages written by ImageMagick and re-encoded by tiffcp in the build tree.
const TSuiteFolder TiffFilesFolder("tiff-files");

// Source is a page made in setup, named without ".tif". Options are tiffcp arguments, and the pair
// names the copy through CaseName.
struct TCopyCase {
    const char* Source;
    const char* Options;
    // Lossy pages may differ by this much per sample.
    int Tolerance = 0;
};

// Each entry becomes one tiffcp copy in setup and is checked both for pixels and for tiffdump's
// parameters; only the JPEG entries allow a difference, of 3.
const TCopyCase CopyCases[] = {
    {"rgb", "-c none"},
    {"rgb", "-c lzw:2"},
    {"rgb", "-c zip:2"},
    {"rgb", "-c packbits"},
    {"rgb", "-c jpeg", 3},
    {"rgb", "-c jpeg:r", 3},
    {"rgb", "-c jpeg:r -t -w 16 -l 16", 3},
    {"rgb", "-c jpeg:r -p separate -r 16", 3},
    {"rgb", "-c lzw -p separate"},
    {"rgb", "-c zip -t -w 16 -l 16"},
    {"rgb", "-c none -r 7"},
    {"rgb", "-c lzw:2 -B"},
    {"rgb", "-c packbits -f lsb2msb"},
    {"gray", "-c none"},
    {"gray", "-c lzw:2 -B"},
    {"gray", "-c zip -t -w 16 -l 16"},
    {"gray", "-c jpeg", 3},
    {"rgb16", "-c none"},
    {"rgb16", "-c lzw:2 -B"},
    {"rgb16", "-c zip:2 -t -w 16 -l 16"},
    {"palette", "-c none"},
    {"palette", "-c lzw"},
    {"palette", "-c packbits -t -w 16 -l 16"},
    {"gray4", "-c none"},
    {"gray4", "-c lzw -B"},
    {"bits", "-c none"},
    {"bits", "-c lzw"},
    {"bits", "-c packbits -f lsb2msb"},
    {"bits", "-c g3:1d"},
    {"bits", "-c g3:2d:fill"},
    {"bits", "-c g4"},
    {"bits", "-c g4 -f lsb2msb"},
    {"bits", "-c g4 -t -w 16 -l 16"},
};

// Pages made by other writers: ImageMagick's Lab, gray with alpha,
// associated alpha (ExtraSamples 1) and JPEG (its samples stored as RGB),
// JPEG with alpha (an alpha component beside the colours, in planes or
// tiles by tiffcp), fax2tiff's G3 page, and the sample TIFFs of Go's image
// library and SDL2_image, read where their packages put them. ImageMagick
// and tiff2rgba read JPEG with alpha as associated alpha, pillow as it is
// tagged.
enum TOracle { LibtiffRgb8, MagickRgb8, MagickRgba, PillowRgba8 };

// Oracle picks which reader supplies the reference bytes. Tolerance bounds the largest per-sample
// difference, so the default of 0 demands equality.
struct TFileCase {
    std::string Path;
    TOracle Oracle = LibtiffRgb8;
    int Tolerance = 0;
};

// Both the pixel test and the tiffdump test walk this list, so a case added here is checked both
// ways.
std::vector<TFileCase> FileCases()
{
    std::vector<TFileCase> cases = {
        // libtiff turns Lab into RGB for its own display model, up to 32
        // levels from the sRGB source; ImageMagick stays within 10 of it.
        {TiffFilesFolder.Path("lab.tif"), MagickRgb8, 4},
        {TiffFilesFolder.Path("graya.tif"), MagickRgba},
        {TiffFilesFolder.Path("associated.tif"), LibtiffRgb8, 1},
        {TiffFilesFolder.Path("magick-jpeg.tif"), LibtiffRgb8, 3},
        {TiffFilesFolder.Path("magick-jpeg-rgba.tif"), PillowRgba8},
        {TiffFilesFolder.Path("magick-jpeg-graya.tif"), PillowRgba8},
        {TiffFilesFolder.Path("jpeg-rgba-planes.tif"), PillowRgba8},
        {TiffFilesFolder.Path("jpeg-graya-tiles.tif"), PillowRgba8},
        {TiffFilesFolder.Path("fax2tiff.tif")},
        {"/usr/libexec/installed-tests/SDL2_image/sample.tif"},
        {GoImages + "no_compress.tiff", MagickRgba},
        {GoImages + "no_rps.tiff", MagickRgba},
    };
    // These Go samples take the defaults: libtiff as reference and no difference allowed.
    for (const char* name :
         {"blue-purple-pink.lzwcompressed", "bw-deflate", "bw-gopher_ccittGroup3", "bw-gopher_ccittGroup4",
          "bw-packbits", "bw-uncompressed", "video-001-16bit", "video-001-gray-16bit", "video-001-gray",
          "video-001-paletted", "video-001-strip-64", "video-001-tile-64x64", "video-001-uncompressed", "video-001"})
        cases.push_back({GoImages + name + ".tiff"});
    return cases;
}

// CMYK goes to RGB through the library's printer profile, so the inks are
// compared instead.
const char* const CmykOptions[] = {"-c none", "-c lzw:2 -p separate", "-c packbits -t -w 16 -l 16"};

// Bilevel pages of either photometric sense, raw and fax-coded.
const char* const PolarityOptions[] = {"-c none", "-c lzw", "-c g3", "-c g4"};

// substr(3) drops the leading "-c " that every polarity option has, so "-c g4" with photometric 0
// gives "polarity0g4.tif".
std::string PolarityName(const std::string& options, int photometric)
{
    return "polarity" + std::to_string(photometric) + options.substr(3) + ".tif";
}

// No separator is added, because the options begin with a dash. For {"rgb", "-c lzw:2"} the text
// "rgb-c lzw:2" becomes "rgb_c_lzw_2.tif", a name safe to paste into the shell commands.
std::string CaseName(const TCopyCase& c)
{
    std::string name = std::string(c.Source) + c.Options;
    for (char& ch : name)
        if (ch == ' ' || ch == ':' || ch == '-')
            ch = '_';
    return name + ".tif";
}

} // namespace

class TiffFiles : public FormatsTest {
protected:
    // Most commands read a file written by an earlier entry (gray.tif from rgb.tif, bits.tif from
    // gray.tif), so entries must not be moved before their inputs.
    static void SetUpTestSuite()
    {
        // The commands use the folder's name with a slash, while the tests reach the same files
        // through TiffFilesFolder.Path.
        const std::string f = TiffFilesFolder.Name + "/";
        std::vector<std::string> commands = {
            "convert -size 45x37 gradient:orange-navy -swirl 120 -depth 8 -compress none " + f + "rgb.tif",
            "convert " + f + "rgb.tif -colorspace gray -depth 8 -compress none " + f + "gray.tif",
            "convert " + f + "rgb.tif -depth 16 -compress none " + f + "rgb16.tif",
            "convert " + f + "rgb.tif -colors 100 -type palette -compress none " + f + "palette.tif",
            "convert " + f + "gray.tif -depth 4 -compress none " + f + "gray4.tif",
            "convert " + f + "gray.tif -threshold 50% -type bilevel -depth 1 -compress none " + f + "bits.tif",
            "convert " + f + "rgb.tif -colorspace cmyk -depth 8 -compress none " + f + "cmyk.tif",
            "convert " + f + "rgb.tif \\( -size 45x37 gradient: \\) -alpha off -compose copy_opacity -composite " +
                "-compress none " + f + "rgba.tif",
            "convert " + f + "rgb.tif -colorspace Lab -compress none " + f + "lab.tif",
            "convert " + f + "gray.tif \\( -size 45x37 gradient: \\) -alpha off -compose copy_opacity -composite " +
                "-compress none " + f + "graya.tif",
            // The colours are multiplied by alpha on writing.
            "convert " + f + "rgba.tif -define tiff:alpha=associated -compress lzw " + f + "associated.tif",
            "convert " + f + "rgb.tif -compress jpeg " + f + "magick-jpeg.tif",
            "convert " + f + "rgba.tif -compress jpeg " + f + "magick-jpeg-rgba.tif",
            "convert " + f + "graya.tif -compress jpeg " + f + "magick-jpeg-graya.tif",
            "tiffcp -c jpeg:r -p separate -r 16 " + f + "rgba.tif " + f + "jpeg-rgba-planes.tif",
            "tiffcp -c jpeg:r -t -w 16 -l 16 " + f + "graya.tif " + f + "jpeg-graya-tiles.tif",
            "convert " + f + "bits.tif fax:" + f + "bits.g3 && fax2tiff -M -o " + f + "fax2tiff.tif " + f + "bits.g3",
        };
        for (const char* options : PolarityOptions)
            for (int photometric : {0, 1}) {
                const std::string name = f + PolarityName(options, photometric);
                // tiffset overwrites tag 262, the photometric interpretation, after the copy, so
                // the same bits are stored once with each sense.
                commands.push_back("tiffcp " + std::string(options) + " " + f + "bits.tif " + name +
                                   " && tiffset -s 262 " + std::to_string(photometric) + " " + name);
            }
        // CaseName gives e.g. "cmyk_c_none.tif", which CmykPagesKeepTheirInks rebuilds from the
        // same options.
        for (const char* options : CmykOptions)
            commands.push_back("tiffcp " + std::string(options) + " " + f + "cmyk.tif " + f +
                               CaseName({"cmyk", options}));
        for (const TCopyCase& c : CopyCases)
            commands.push_back("tiffcp " + std::string(c.Options) + " " + f + c.Source + ".tif " + f + CaseName(c));
        MakeFiles(TiffFilesFolder.Name, commands);
    }
    // Also removes ycbcr-planes.tif, which a test writes into the folder.
    static void TearDownTestSuite() { std::filesystem::remove_all(TiffFilesFolder.Name); }
};

namespace {

// Native formats go through the bitmap's own conversion to compare.
TQkBitmap& AsRgb(TQkBitmap& bitmap)
{
    // 1-bit gray, 8-bit palette and 24-bit RGB are left as they are; any other format is converted
    // in place to qk24RGB, and a failed conversion fails the test. The same bitmap is returned.
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if (format != qk1g && format != qk8p && format != qk24RGB) {
        EXPECT_TRUE(bitmap.ConvertToPixelFormat(qk24RGB));
    }
    return bitmap;
}

} // namespace

TEST_F(TiffFiles, PixelsEqualLibtiffWithAndWithoutNativeFormats)
{
    for (const TCopyCase& c : CopyCases) {
        const std::string path = TiffFilesFolder.Path(CaseName(c));
        // The libtiff reference is read once per page and serves both loads.
        const std::string theirs = LibtiffRgb(path);
        for (bool native : {false, true}) {
            // A new reader for each pass, so the second load starts from fresh parameters with
            // only NativePixelFormat changed.
            TBrelvixIO io(nullptr);
            io.Params().NativePixelFormat = native;
            io.LoadFromFile(path);
            EXPECT_FALSE(io.Aborting()) << path << " native " << native;
            const std::string ours = RgbBytes(AsRgb(*io.Bitmap()));
            // With no tolerance, Difference must report nothing; otherwise only the largest sample
            // difference is bounded.
            if (c.Tolerance == 0)
                EXPECT_EQ(Difference(ours, theirs), "") << path << " native " << native;
            else
                EXPECT_LE(LargestDifference(ours, theirs), c.Tolerance) << path << " native " << native;
        }
    }
}

TEST_F(TiffFiles, OtherWritersPagesEqualTheirReferenceWithAndWithoutNativeFormats)
{
    for (const TFileCase& c : FileCases()) {
        // The alpha references give four bytes a pixel, so RgbBytes is asked for alpha too and the
        // byte strings line up.
        const bool alpha = c.Oracle == MagickRgba || c.Oracle == PillowRgba8;
        std::string theirs;
        // Both ImageMagick oracles run convert; alpha picks rgba:- over rgb:-.
        if (c.Oracle == LibtiffRgb8)
            theirs = LibtiffRgb(c.Path);
        else if (c.Oracle == PillowRgba8)
            theirs = PillowRgba(c.Path);
        else
            theirs = CommandOutput("convert " + c.Path + " -depth 8 " + (alpha ? "rgba:-" : "rgb:-"));
        for (bool native : {false, true}) {
            TBrelvixIO io(nullptr);
            io.Params().NativePixelFormat = native;
            io.LoadFromFile(c.Path);
            EXPECT_FALSE(io.Aborting()) << c.Path << " native " << native;
            const std::string ours = RgbBytes(AsRgb(*io.Bitmap()), alpha);
            EXPECT_LE(LargestDifference(ours, theirs), c.Tolerance) << c.Path << " native " << native;
        }
    }
}

// The parameters' codes of the Compression tag's values; G3 splits by the
// 2-D bit of its options.
int CompressionCode(int tag, int group3Options)
{
    // Maps the Compression tag's value to the parameters' code: e.g. 32773 gives 8 and 8 gives 10.
    // A value missing from the map makes at() throw, which fails the test.
    const std::map<int, int> codes = {{1, 0}, {2, 1}, {3, 2},  {4, 4},     {5, 5},
                                      {6, 6}, {7, 7}, {8, 10}, {32773, 8}, {32946, 9}};
    // Tag 3 with bit 0 of the G3 options set gives 3; with that bit clear it gives 2 from the map.
    return tag == 3 && (group3Options & 1) ? 3 : codes.at(tag);
}

TEST_F(TiffFiles, ParametersEqualTiffdump)
{
    std::vector<std::string> paths;
    for (const TCopyCase& c : CopyCases)
        paths.push_back(TiffFilesFolder.Path(CaseName(c)));
    for (const TFileCase& c : FileCases())
        paths.push_back(c.Path);
    for (const std::string& path : paths) {
        std::map<int, std::string> tags = TiffdumpTags(path);
        // A missing tag yields the fallback, which for BitsPerSample, SamplesPerPixel,
        // Compression, PlanarConfig and FillOrder is TIFF's default of 1. stoi reads only the
        // leading number of the stored text.
        const auto first = [&tags](int tag, int fallback) {
            return tags.contains(tag) ? std::stoi(tags[tag]) : fallback;
        };
        TBrelvixIO io(nullptr);
        // Only the parameters are read. The assert stops the test at the first file that fails,
        // since its parameters would be meaningless.
        io.ParamsFromFile(path);
        ASSERT_FALSE(io.Aborting()) << path;
        const TIOParamsVals& params = io.Params();
        EXPECT_EQ(params.Width, first(256, 0)) << path;
        EXPECT_EQ(params.Height, first(257, 0)) << path;
        EXPECT_EQ(params.BitsPerSample, first(258, 1)) << path;
        EXPECT_EQ(params.SamplesPerPixel, first(277, 1)) << path;
        EXPECT_EQ(params.TiffCompression, CompressionCode(first(259, 1), first(292, 0))) << path;
        // Lab (8) has the parameters' code 7.
        EXPECT_EQ(params.TiffPhotometric, first(262, 0) == 8 ? 7 : first(262, 0)) << path;
        EXPECT_EQ(params.TiffPlanarConfig, first(284, 1)) << path;
        EXPECT_EQ(params.TiffFillOrder, first(266, 1)) << path;
        // A file starting with "II" is little-endian, which the parameters mark as true.
        EXPECT_EQ(params.TiffByteOrder, CommandOutput("head -c 2 " + path) == "II") << path;
        // tiffdump cuts long texts short with " ...".
        std::string name = tags.contains(269) ? tags[269] : "";
        // A shortened text is compared as a prefix. Otherwise the text is cut at the first escaped
        // NUL, which tiffdump prints as backslash and zero, and is kept whole if there is none.
        name = name.ends_with(" ...") ? name.substr(0, name.size() - 4) : name.substr(0, name.find("\\0"));
        EXPECT_TRUE(params.TiffDocumentName.starts_with(name)) << path;
        // Without this, an empty expected name would pass any stored name, since every string
        // starts with the empty one.
        EXPECT_EQ(params.TiffDocumentName.empty(), name.empty()) << path;
    }
}

TEST_F(TiffFiles, CmykPagesKeepTheirInks)
{
    for (const char* options : CmykOptions) {
        const std::string path = TiffFilesFolder.Path(CaseName({"cmyk", options}));
        std::string inks = CommandOutput("convert " + path + " -depth 8 cmyk:-");
        // The bitmap holds 255 minus each ink, so convert's inks are flipped to match: ink 255
        // becomes 0 and ink 0 becomes 255.
        for (char& ink : inks)
            ink = char(255 - uint8_t(ink));
        TBrelvixIO io(nullptr);
        io.Params().NativePixelFormat = true;
        io.LoadFromFile(path);
        ASSERT_FALSE(io.Aborting()) << path;
        TQkBitmap& bitmap = *io.Bitmap();
        // Only a native CMYK bitmap keeps the inks, so any other format ends the check for this
        // page.
        ASSERT_EQ(bitmap.GetPixelFormat(), qkCMYK) << path;
        std::string stored;
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            stored.append(reinterpret_cast<const char*>(bitmap.GetScanline(y)), size_t(bitmap.GetWidth()) * 4);
        EXPECT_EQ(Difference(stored, inks), "") << path;
    }
}

TEST_F(TiffFiles, BilevelPolarityFollowsThePhotometricForEveryCompression)
{
    for (const char* options : PolarityOptions)
        for (int photometric : {0, 1}) {
            const std::string path = TiffFilesFolder.Path(PolarityName(options, photometric));
            TBrelvixIO io(nullptr);
            io.LoadFromFile(path);
            ASSERT_FALSE(io.Aborting()) << path;
            // Loaded with default parameters; both photometric senses must match libtiff exactly,
            // under every compression.
            EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), LibtiffRgb(path)), "") << path;
        }
}

TEST_F(TiffFiles, AlphaGoesToTheAlphaChannelUnlessIgnored)
{
    const std::string path = TiffFilesFolder.Path("rgba.tif");
    TBrelvixIO io(nullptr);
    io.LoadFromFile(path);
    ASSERT_FALSE(io.Aborting());
    // The alpha channel must exist before the RGBA bytes are compared with ImageMagick's reading
    // of the same file.
    ASSERT_TRUE(io.Bitmap()->HasAlphaChannel());
    EXPECT_EQ(Difference(RgbBytes(*io.Bitmap(), true), CommandOutput("convert " + path + " -depth 8 rgba:-")), "");
}

// JPEG planes of a YCbCr page would need their own colour conversion (and
// may be subsampled): such a page is refused rather than read as RGB.
TEST_F(TiffFiles, JpegPlanesOfYCbCrPagesAreRefused)
{
    const std::string path = TiffFilesFolder.Path("ycbcr-planes.tif");
    // Made here rather than in setup; TearDownTestSuite still removes it with the folder.
    CommandOutput("tiffcp -c jpeg -p separate -r 16 " + TiffFilesFolder.Path("rgb.tif") + " " + path);
    // Checks that tiffcp really stored YCbCr, so the refusal below is tested on such a page.
    ASSERT_NE(CommandOutput("tiffinfo " + path).find("YCbCr"), std::string::npos);
    TBrelvixIO io(nullptr);
    io.LoadFromFile(path);
    // Aborting is how the reader reports refusing the page.
    EXPECT_TRUE(io.Aborting());
}
