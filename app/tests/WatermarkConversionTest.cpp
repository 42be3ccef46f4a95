// A watermark reaches the output where asked, whatever its file's name holds;
// a file the preview could not show leaves it off and the task converts.

#include <gtest/gtest.h>

#include <filesystem>

#include "ClipRow.h"
#include "ConversionTestSupport.h"
#include "app/ConversionTask.h"
#include "testing/TestFolders.h"

using namespace conversion_test;

class WatermarkConversionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadEngineLibraries();
        GenerateClip();
        GenerateGreenMarks();
    }

    // The test clip converted to MP4 with the watermark file at (x, y); the task's end.
    TTerminateInfo ConvertWithWatermark(const std::string& file, int32_t x, int32_t y) const
    {
        TCusOutputOptions settings = ClipRow(Clip, folder, 5);
        settings.WatermarkOn = true;
        settings.WatermarkFile = file;
        settings.WatermarkX = x;
        settings.WatermarkY = y;
        VIDArarozo encoder(nullptr);
        TTerminateInfo end;
        encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
            if (info.TaskIndex == 0)
                end = info;
        };
        const std::string refusal = AddConversionTask(encoder, settings, MachineJobEnvironment(encoder));
        EXPECT_EQ(refusal, "");
        if (refusal.empty())
            RunToEnd(encoder);
        return end;
    }

    const std::string folder = FreshTestFolder("watermark");
};

TEST_F(WatermarkConversionTest, OddlyNamedPngIsOverlaidWhereAsked)
{
    // Every character the option-string splitter and the filter parsers treat specially; the
    // name still ends in ".png", or the preview would not show it and the output not have it.
    const std::string odd = CopyOf(GreenMarkPng, folder + " mark ,;[]'=\\:\"é中 .png");

    const TTerminateInfo end = ConvertWithWatermark(odd, 530, 420);
    ASSERT_TRUE(end.Finished && !end.Exception) << end.ExceptionMessage;

    const TFirstPicture output(folder + "clip_new001.mp4", 640, 480);
    EXPECT_TRUE(IsMarkGreen(output.BlockColour(550, 440)));
    EXPECT_FALSE(IsMarkGreen(output.BlockColour(500, 440)));
}

// A path typed into the field that names no PNG the preview shows: the panel
// saves the watermark on at 0, 0, and the output's top-left corner, black in
// the clip, stays so. The JPEG was laid there, the cut PNG failed the task.
TEST_F(WatermarkConversionTest, AFileThePreviewCannotShowLeavesTheOutputWithoutAMark)
{
    const std::string cut = CopyOf(GreenMarkPng, folder + "cut.png", FileContent(GreenMarkPng).size() - 20);
    for (const std::string& file : {GreenMarkJpeg, cut}) {
        std::filesystem::remove(folder + "clip_new001.mp4");
        const TTerminateInfo end = ConvertWithWatermark(file, 0, 0);
        ASSERT_TRUE(end.Finished && !end.Exception) << file << ": " << end.ExceptionMessage;
        const TFirstPicture output(folder + "clip_new001.mp4", 640, 480);
        EXPECT_EQ(output.BlockColour(16, 16), (std::array<int, 3>{0, 0, 0})) << file;
    }
}
