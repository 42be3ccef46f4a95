// Pictures stored sideways with a display matrix, as phones write them: the
// decoder reports and delivers them upright, as the ffmpeg tool shows them.

#include "engine/decode/FFDecode.h"
#include "engine/tests/decode/DecoderTestMedia.h"

namespace decoder_tests {
namespace {

struct TMatrixCase {
    const char* Name;
    int32_t A, B, C, D; // the matrix (A B; C D) in the track header
    bool Sideways; // shown with width and height exchanged
};

const TMatrixCase MatrixCases[] = {
    {"portrait", 0, 1, -1, 0, true}, // a phone held upright: turned a quarter clockwise
    {"portrait-left", 0, -1, 1, 0, true}, {"upside-down", -1, 0, 0, -1, false}, {"transposed", 0, 1, 1, 0, true},
    {"mirrored", -1, 0, 0, 1, false},     {"flipped", 1, 0, 0, -1, false},
};

class DecoderUprightTest : public DecoderTest {
protected:
    TFFDecoder decoder{nullptr};
};

TEST_F(DecoderUprightTest, ReportsAndDeliversThePictureAsTheToolShowsIt)
{
    for (const TMatrixCase& c : MatrixCases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MediaFolder + "matrix-" + c.Name + ".mp4";
        media_oracle::GenerateWithMatrix(LandscapeFile, file, c.A, c.B, c.C, c.D);
        ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
        TVideoStreamInfo info;
        decoder.GetVideoStreamInfo(-1, info);
        EXPECT_EQ(info.Width, c.Sideways ? 64 : 96);
        EXPECT_EQ(info.Height, c.Sideways ? 96 : 64);
        EXPECT_EQ(info.DisplayAspectRatio.num, c.Sideways ? 2 : 3);
        EXPECT_EQ(info.DisplayAspectRatio.den, c.Sideways ? 3 : 2);
        ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
        EXPECT_EQ(decoder.FrameWidth(), info.Width);
        EXPECT_EQ(decoder.FrameHeight(), info.Height);
        EXPECT_TRUE(HeldPicture(decoder) == FirstPictureAs(file, "yuv420p"));
        // Seeking and stepping keep the turn.
        ASSERT_TRUE(decoder.DecodeAt(400000)) << decoder.LastErrorText();
        EXPECT_EQ(decoder.FrameWidth(), info.Width);
    }
}

} // namespace
} // namespace decoder_tests
