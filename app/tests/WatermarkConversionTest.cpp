// A watermark whose file name holds every character the option-string
// splitter and the filter parsers treat specially still reaches the output.

#include <gtest/gtest.h>

#include <filesystem>

#include "ClipRow.h"
#include "ConversionTestSupport.h"
#include "app/ConversionTask.h"

using namespace conversion_test;

TEST(WatermarkConversionTest, OddlyNamedPngIsOverlaidWhereAsked)
{
    LoadEngineLibraries();
    GenerateClip();
    const std::string folder = MediaFolder + "watermark/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string plain = folder + "green.png";
    Generate(plain, "-f lavfi -i color=c=0x00FF00:size=48x48 -frames:v 1");
    const std::string odd = folder + " mark ,;[]'=\\:\"é中 .png ";
    std::filesystem::rename(plain, odd);

    TCusOutputOptions settings = ClipRow(Clip, folder, 5);
    settings.WatermarkOn = true;
    settings.WatermarkFile = odd;
    settings.WatermarkX = 530;
    settings.WatermarkY = 420;

    VIDArarozo encoder(nullptr);
    TTerminateInfo end;
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex == 0)
            end = info;
    };
    ASSERT_EQ(AddConversionTask(encoder, settings, MachineJobEnvironment(encoder)), "");
    RunToEnd(encoder);
    ASSERT_TRUE(end.Finished && !end.Exception) << end.ExceptionMessage;

    const TFirstPicture output(folder + "clip_new001.mp4", 640, 480);
    EXPECT_TRUE(IsMarkGreen(output.BlockColour(550, 440)));
    EXPECT_FALSE(IsMarkGreen(output.BlockColour(500, 440)));
}
