#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/formats/cameraraw/QkCameraRaw.h"
#include "imaging/formats/fuzz/CameraRawFuzzInput.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace {

using CameraRawMalformed = FilterTest;

} // namespace

// Looping directories, self-nesting heaps, huge frames and short files end
// in every mode of the fuzz target.
TEST_F(CameraRawMalformed, ReplayInEveryMode)
{
    const std::filesystem::path folder = std::filesystem::path(TEST_SOURCE_DIR) / "malformed";
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string name = file.path().filename().string();
        if (!name.starts_with("cameraraw-"))
            continue;
        SCOPED_TRACE(name);
        const std::string bytes = FileContent(file.path());
        for (const uint8_t mode : {0, 1, 2, 3, 5, 9}) {
            std::string input(1, char(mode));
            input += bytes;
            FuzzCameraRaw(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
}

// A frame over the decode limit, and a sensor the file holds too few bytes
// for, are refused before anything is allocated.
TEST_F(CameraRawMalformed, HugeFrameAndShortDataAbort)
{
    const std::filesystem::path folder = std::filesystem::path(TEST_SOURCE_DIR) / "malformed";
    EXPECT_FALSE(ReadWith(ReadCameraRaw, FileContent(folder / "cameraraw-huge-frame")));
    EXPECT_FALSE(ReadWith(ReadCameraRaw, FileContent(folder / "cameraraw-short-sensor-data")));
    EXPECT_EQ(params.Width, 958);
    EXPECT_TRUE(ReadWith(ReadCameraRaw, FileContent(folder / "cameraraw-self-nesting-heap"), true));
    EXPECT_EQ(params.RawCamera, "Canon PowerShot A5 ");
}
