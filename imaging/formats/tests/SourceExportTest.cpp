/*
 * Checks ExportToSource, which runs a format's writer and saves the encoded bytes as source text:
 * a Pascal constant array, C hexadecimal literals, Base64 lines, or a character picture of the
 * bitmap. The fixture replaces the TIFF row's writer with one that emits a fixed sequence of
 * encodedSize bytes, so each flavour's text can be compared exactly. Export reads back whatever
 * file results. Each test runs in the test binary's folder, entered in SetUp and left in TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FormatsTestSupport.h"
#include "imaging/core/QkSettings.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "platform/core/Exceptions.h"

// A component whose TIFF row writes `encodedSize` fixed bytes, working in
// the test binary's folder so that the identifiers stay short.
class SourceExport : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        // Saved so that TearDown can return to it; meanwhile the exported files land beside the
        // test binary.
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(TEST_BINARY_DIR);
        io = std::make_unique<TBrelvixIO>(nullptr);
        io->Bitmap()->Allocate(2, 2, qk24RGB);
        // The lambda reads encodedSize when the write runs, so a test may change it after SetUp.
        // Byte i is (i*37+10) mod 256, e.g. 0x0A for i=0 and 0x2F for i=1.
        FormatRow(ioTIFF).Write = [this](TQkWriteRequest& request) {
            for (int i = 0; i < encodedSize; ++i) {
                const uint8_t byte = static_cast<uint8_t>(i * 37 + 10);
                request.Stream.WriteBuffer(&byte, 1);
            }
        };
    }
    void TearDown() override
    {
        io.reset();
        std::filesystem::current_path(previousFolder);
        FormatsTest::TearDown();
    }

    std::string Export(const std::string& name, uint8_t flavour)
    {
        io->ExportToSource(name, ioTIFF, flavour);
        // A file that was never created opens as a failed stream, which reads back as an empty
        // string.
        std::ifstream file(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path previousFolder;
    std::unique_ptr<TBrelvixIO> io;
    int encodedSize = 30;
};

namespace {

TEST_F(SourceExport, ConstantArrayHoldsEighteenItemsALine)
{
    // The 30 bytes split into a line of 18 and a line of 12; only the name's first dot becomes an
    // underscore in the identifier.
    EXPECT_EQ(Export("export.a.inc", 0),
              "const\n"
              "  export_a.inc_Size = 30;\n"
              "  export_a.inc : array [0..export_a.inc_Size-1] of byte = (\n"
              "    $0A,$2F,$54,$79,$9E,$C3,$E8,$0D,$32,$57,$7C,$A1,$C6,$EB,$10,$35,$5A,$7F,\n"
              "    $A4,$C9,$EE,$13,$38,$5D,$82,$A7,$CC,$F1,$16,$3B);\n");
    EXPECT_EQ(io->Params().FileName, "export.a.inc");
    EXPECT_FALSE(io->Aborting());
}

TEST_F(SourceExport, HexadecimalLiteralsHoldFifteenItemsALine)
{
    EXPECT_EQ(Export("export.h", 1),
              "// Size=30\n"
              "0x0A,0x2F,0x54,0x79,0x9E,0xC3,0xE8,0x0D,0x32,0x57,0x7C,0xA1,0xC6,0xEB,0x10,\n"
              "0x35,0x5A,0x7F,0xA4,0xC9,0xEE,0x13,0x38,0x5D,0x82,0xA7,0xCC,0xF1,0x16,0x3B\n");
}

TEST_F(SourceExport, NameWithoutDotIsItsOwnIdentifier)
{
    encodedSize = 1;
    EXPECT_EQ(Export("single", 0),
              "const\n"
              "  single_Size = 1;\n"
              "  single : array [0..single_Size-1] of byte = (\n"
              "    $0A);\n");
}

// The lines of `base64 -w 76` over the same 100 bytes.
TEST_F(SourceExport, Base64MatchesTheBase64Tool)
{
    // The 100 bytes make 136 Base64 characters, the last two padding: a line of 76 and one of 60.
    encodedSize = 100;
    EXPECT_EQ(Export("export.b64", 2),
              "Ci9UeZ7D6A0yV3yhxusQNVp/pMnuEzhdgqfM8RY7YIWqz/QZPmOIrdL3HEFmi7DV+h9EaY6z2P0i\n"
              "R2yRttsAJUpvlLneAyhNcpe84QYrUHWav+QJLlN4ncLnDDFWe6DF6g80WQ==\n");
}

TEST_F(SourceExport, CharacterPictureFollowsTheGrayRamp)
{
    TQkBitmap& bitmap = *io->Bitmap();
    bitmap.Allocate(3, 2, qk24RGB);
    const TRGBPixel pixels[] = {{0, 0, 0}, {255, 255, 255}, {28, 28, 28}, {29, 29, 29}, {57, 57, 57}, {226, 226, 226}};
    for (int i = 0; i < 6; ++i)
        *bitmap.GetRGBPixelAddress(i % 3, i / 3) = pixels[i];
    // Pixels fill by rows. 28 still draws as black's W while 29 draws @, so the two sit on either
    // side of a ramp step; white draws as a space.
    EXPECT_EQ(Export("picture.txt", 3), "W W\n@#,\n");
    EXPECT_EQ(io->Params().FileName, "picture.txt");
}

// An export with nothing to write fails, leaving an old file as it was and
// creating none.
TEST_F(SourceExport, NothingToExportFailsAndLeavesTheOldFile)
{
    io->Params().FileName = "before";
    std::ofstream("old.inc") << "old";
    encodedSize = 0;
    for (uint8_t flavour : {0, 1, 2, 4}) {
        EXPECT_EQ(Export("old.inc", flavour), "old") << int(flavour);
        EXPECT_TRUE(io->Aborting()) << int(flavour);
        EXPECT_EQ(Export("none.inc", flavour), "") << int(flavour);
        EXPECT_FALSE(std::filesystem::exists("none.inc")) << int(flavour);
    }
    // A gray bitmap leaves the picture flavour nothing to draw, and a failed export keeps the
    // FileName it had before.
    io->Bitmap()->Allocate(2, 2, qk8g);
    EXPECT_EQ(Export("old.inc", 3), "old");
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->Params().FileName, "before");
    std::filesystem::remove("old.inc");
}

TEST_F(SourceExport, TextFileErrorsGoToTheCaller)
{
    // A missing folder makes file creation throw EFCreateError rather than set Aborting.
    EXPECT_THROW(io->ExportToSource("no-such-folder/x.inc", ioTIFF, 0), EFCreateError);
}

} // namespace
