// The number of images a read finds, for a file of each readable format,
// beside ImageMagick's count of the same file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "OracleTestSupport.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkIOSupport.h"
#include "platform/gfx/tests/MetafileWriter.h"

namespace {

// One folder shared by the whole suite: SetUpTestSuite makes every file in it before any test
// runs, and TearDownTestSuite removes it.
const TSuiteFolder CountsFolder("image-counts");

struct TCountedFile {
    // A name inside CountsFolder; its extension also chooses the file type the read is told to
    // use.
    const char* Name;
    // The count where ImageMagick's stands for something else, or 0 to take
    // identify's: it lists a Photoshop document's layers as images of their
    // own beside the merged one, and reads no EMF.
    int32_t OwnCount = 0;
};

// Each name must be made by SetUpTestSuite. For a missing file identify prints nothing, atoi gives
// 0 and ASSERT_GT stops the loop.
const TCountedFile CountedFiles[] = {
    {"image.bmp"}, {"image.pcx"},    {"image.tga"},    {"image.png"}, {"image.jpg"}, {"image.gif"}, {"frames.gif"},
    {"image.tif"}, {"pages.tif"},    {"image.psd", 1}, {"image.jp2"}, {"image.j2k"}, {"image.wdp"}, {"image.dcm"},
    {"image.wmf"}, {"image.emf", 1}, {"image.wbmp"},   {"image.pbm"}, {"image.pgm"}, {"image.ppm"}, {"image.ico"},
    {"sizes.ico"}, {"image.cur"},    {"image.dcx"},    {"pages.dcx"},
};

} // namespace

class ImageCounts : public FormatsTest {
protected:
    static void SetUpTestSuite()
    {
        const std::string f = CountsFolder.Name + "/";
        // The negated copy lets the images of a multi-image file differ from their neighbours.
        std::vector<std::string> commands{
            "convert -size 16x8 gradient:red-blue " + f + "source.png",
            "convert " + f + "source.png -negate " + f + "negated.png",
            "convert -size 48x48 gradient:red-blue " + f + "square.png",
        };
        for (const char* name :
             {"image.bmp", "image.pcx", "image.tga", "image.png", "image.jpg", "image.gif", "image.tif", "image.psd",
              "image.jp2", "image.j2k", "image.wbmp", "image.pbm", "image.pgm", "image.ppm", "image.ico", "image.dcx"})
            commands.push_back("convert " + f + "source.png " + f + name);
        // Each of these files holds three images (source, negated, source), so identify should
        // count 3.
        for (const char* name : {"frames.gif", "pages.tif", "pages.dcx"})
            commands.push_back("convert " + f + "source.png " + f + "negated.png " + f + "source.png " + f + name);
        // One icon with entries of 48, 32 and 16 pixels, all resized from the 48x48 square.
        commands.push_back("convert " + f + "square.png -define icon:auto-resize=48,32,16 " + f + "sizes.ico");
        commands.push_back("icotool -c --cursor -o " + f + "image.cur " + f + "source.png");
        commands.push_back(std::string(EMF_SAMPLE_PROGRAM) + " " + f + "image.emf");
        // The WDP encoder below takes source.bmp, so it is made here at 8 bits a channel first.
        commands.push_back("convert " + f + "source.png -depth 8 " + f + "source.bmp");
        commands.push_back("JxrEncApp -i " + f + "source.bmp -o " + f + "image.wdp -q 1 >/dev/null");
        // Wraps image.jpg, which the first loop made, so this command must come after that loop.
        commands.push_back("img2dcm " + f + "image.jpg " + f + "image.dcm");
        MakeFiles(CountsFolder.Name, commands);
        // The metafile is written in this process by MetafileWriter, not by a command.
        WriteMetafile(CountsFolder.Path("image.wmf"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(CountsFolder.Name); }

    // A placeable Windows metafile with one filled rectangle.
    static void WriteMetafile(const std::string& path)
    {
        MetafileWriter writer;
        writer.Wmf(0x020C, {20, 40});
        writer.Wmf(0x041B, {15, 30, 2, 2});
        const std::vector<uint8_t> bytes = writer.WindowsFile(true, 40, 20);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), int64_t(bytes.size()));
    }

    static int32_t MagickCount(const std::string& path)
    {
        // identify prints %n on every frame's line, so head -1 keeps one count; its errors are
        // dropped, and empty output makes atoi return 0.
        return std::atoi(CommandOutput("identify -format '%n\\n' " + path + " 2>/dev/null | head -1").c_str());
    }

    // Every count field of the parameters holds `count`.
    static void ExpectCount(const TIOParamsVals& params, int32_t count, const std::string& what)
    {
        // A nonzero FileType shows the read recognised the file; all three count fields must then
        // agree.
        EXPECT_NE(params.FileType, 0) << what;
        EXPECT_EQ(params.ImageCount, count) << what;
        EXPECT_EQ(params.TiffImageCount, count) << what;
        EXPECT_EQ(params.GifImageCount, count) << what;
    }
};

TEST_F(ImageCounts, ReadsCountTheImagesImageMagickCounts)
{
    for (const TCountedFile& file : CountedFiles) {
        const std::string path = CountsFolder.Path(file.Name);
        // OwnCount is nonzero only for the PSD and EMF rows, which expect 1.
        const int32_t count = file.OwnCount != 0 ? file.OwnCount : MagickCount(path);
        ASSERT_GT(count, 0) << file.Name;
        // A new component for each file, so no count is carried over from the file before.
        TBrelvixIO io(nullptr);
        // By the extension: WBMP has no signature to detect.
        io.ParamsFromFileFormat(path, FileTypeOfExtension(std::filesystem::path(path).extension().string()));
        // The count is checked twice: after a read of the parameters only, and again after a full
        // load.
        ExpectCount(io.Params(), count, std::string(file.Name) + ", parameters only");
        io.LoadFromFile(path);
        EXPECT_FALSE(io.Aborting()) << file.Name;
        ExpectCount(io.Params(), count, std::string(file.Name) + ", loaded");
    }
}

TEST_F(ImageCounts, FailedReadCountsNoImage)
{
    // A WBMP of type 1, which no reader takes.
    const std::string path = CountsFolder.Path("type1.wbmp");
    // The first byte is the type field, which makes the file unreadable. The bytes after it give a
    // 2x2 image.
    std::ofstream(path, std::ios::binary).write("\x01\x00\x02\x02\x00\x00", 6);
    TBrelvixIO io(nullptr);
    io.ParamsFromFileFormat(path, ioWBMP);
    // A refused parameter read leaves both the file type and the image count at 0.
    EXPECT_EQ(io.Params().FileType, 0);
    EXPECT_EQ(io.Params().ImageCount, 0);
    io.LoadFromFile(path);
    EXPECT_TRUE(io.Aborting());
    // The full load fails too, and it still counts no image.
    EXPECT_EQ(io.Params().ImageCount, 0);
}
