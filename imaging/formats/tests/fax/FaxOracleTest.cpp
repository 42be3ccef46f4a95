/*
 * Tests the fax row coders against outside references: the Go library's CCITT test streams, and
 * the ImageMagick and libtiff command-line tools. Go's streams are decoded row by row with
 * FaxDecodeRow1D or FaxDecodeRow2D and compared with rows built from the matching PNG through
 * ImageMagick. The libtiff tests go both ways: EncodeFaxStrip writes strips into a TIFF that
 * tiffcp decompresses, and DecodeFaxStrip reads strips that tiffcp compressed. Rows are TFaxBytes
 * of FaxRowBytes(width) bytes with the first pixel in the high bit, and the tests that need the Go
 * data skip when it is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/formats/tests/fax/FaxTestRows.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

namespace {

// Folder of the Go x/image ccitt test data; the Go tests skip when it does not exist.
const std::string GoFaxData = "/usr/share/gocode/src/golang.org/x/image/ccitt/testdata/";

// The reference picture as decoded rows: 1 white, bits past the width set.
std::vector<TFaxBytes> ReferenceRows(int32_t width, int32_t height, bool inverted)
{
    // ImageMagick writes the PNG as raw 8-bit grey, one byte per pixel, which must come to exactly
    // width × height bytes.
    const std::string gray = CommandOutput("convert " + GoFaxData + "bw-gopher.png -depth 8 gray:-");
    EXPECT_EQ(gray.size(), static_cast<size_t>(width * height));
    // Rows start as all 1 bits (white), so padding bits past the width stay set as in decoded rows
    // and only black pixels are cleared; e.g. x = 10 clears mask 0x20 in byte 1.
    std::vector<TFaxBytes> rows(height, TFaxBytes(FaxRowBytes(width), 0xFF));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Grey 128 and above is white, and inverted flips the test for the inverted streams.
            const bool white = (static_cast<uint8_t>(gray[y * width + x]) >= 128) != inverted;
            if (!white)
                rows[y][x / 8] = static_cast<uint8_t>(rows[y][x / 8] & ~(0x80 >> (x % 8)));
        }
    }
    return rows;
}

// Rounds a bit position up to the next multiple of 8, e.g. 13 to 16 and 16 to 16.
int64_t AlignToByte(int64_t position) { return (position + 7) / 8 * 8; }

// Tests for the 12-bit end-of-line code, eleven 0 bits and then a 1, read from the high bit of
// each byte; bits past the data read as 0, so an end of line cut by the end of the data is never
// found.
bool EndOfLineAt(const TFaxBytes& data, int64_t position)
{
    for (int64_t bit = 0; bit < 12; ++bit) {
        const int64_t at = position + bit;
        const int32_t value = at / 8 < static_cast<int64_t>(data.size()) ? (data[at / 8] >> (7 - at % 8)) & 1 : 0;
        if (value != (bit == 11 ? 1 : 0))
            return false;
    }
    return true;
}

// Go's streams: group 3 rows are one-dimensional, each after an end of line;
// group 4 rows two-dimensional. In "aligned" streams every row's codes start
// on a byte boundary (in group 3 after its end of line).
std::vector<TFaxBytes> DecodeGoStream(const TFaxBytes& data, bool group4, bool aligned, int32_t width, int32_t height)
{
    std::vector<TFaxBytes> rows;
    TFaxReferenceRow reference;
    int64_t position = 0;
    // The reference row persists across the loop, so each two-dimensional row is decoded against
    // the one before it; each decode returns the bit position where the next row starts.
    for (int32_t y = 0; y < height; ++y) {
        // Group 3 ends of line are optional here: 12 bits are skipped only when one is present.
        if (!group4 && EndOfLineAt(data, position))
            position += 12;
        // Alignment comes after the end of line, matching the aligned group 3 streams, and comes
        // before every row in group 4.
        if (aligned)
            position = AlignToByte(position);
        TFaxBytes row(FaxRowBytes(width));
        if (group4)
            position = FaxDecodeRow2D(row, data, false, 1, position, reference, width);
        else
            position = FaxDecodeRow1D(row, data, 1, position, width);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(FaxOracle, GoStreamsDecodeToTheirPicture)
{
    if (!std::filesystem::exists(GoFaxData))
        GTEST_SKIP() << "golang-golang-x-image-dev is not installed";
    const int32_t width = 153;
    const int32_t height = 55;
    // Four variants for each group make eight streams, all decoding to the same picture, with
    // black and white swapped in the inverted ones.
    for (const char* variant : {"", "-aligned", "-inverted", "-inverted-aligned"}) {
        for (bool group4 : {false, true}) {
            const std::string name = std::string("bw-gopher") + variant + (group4 ? ".ccitt_group4" : ".ccitt_group3");
            SCOPED_TRACE(name);
            const auto rows = DecodeGoStream(FileBytes(GoFaxData + name), group4,
                                             std::string(variant).find("aligned") != std::string::npos, width, height);
            const auto expected =
                ReferenceRows(width, height, std::string(variant).find("inverted") != std::string::npos);
            for (int32_t y = 0; y < height; ++y)
                ASSERT_EQ(rows[y], expected[y]) << "row " << y;
        }
    }
}

TEST(FaxOracle, TruncatedGoStreamsStopAtTheirEnd)
{
    if (!std::filesystem::exists(GoFaxData))
        GTEST_SKIP() << "golang-golang-x-image-dev is not installed";
    const int32_t width = 153;
    const int32_t height = 55;
    const auto expected = ReferenceRows(width, height, false);
    for (const char* name : {"bw-gopher-truncated0.ccitt_group3", "bw-gopher-truncated1.ccitt_group3",
                             "bw-gopher-truncated0.ccitt_group4", "bw-gopher-truncated1.ccitt_group4"}) {
        SCOPED_TRACE(name);
        const TFaxBytes data = FileBytes(GoFaxData + name);
        const bool group4 = std::string(name).find("group4") != std::string::npos;
        // The data is copied to a buffer of its own size: reading past it shows under ASan.
        const auto rows = DecodeGoStream(TFaxBytes(data), group4, false, width, height);
        // The cut falls in the picture's white bottom rows: missing data reads white.
        for (int32_t y = 0; y < height; ++y)
            ASSERT_EQ(rows[y], expected[y]) << "row " << y;
    }
}

TEST(FaxOracle, LibtiffReadsOurStrips)
{
    TestFolder folder;
    const int32_t width = 203;
    const int32_t height = 37;
    // The picture is an ellipse centred at (100, 18) with half-axes 80 across and 80 / 3 ≈ 27
    // down, since dy is weighted by 9, less stripes where (x / 7 + y / 5) % 3 is 0; e.g. (100, 18)
    // is black as 14 + 3 = 17 leaves 2, but (105, 18) gives 18 and stays white.
    std::vector<TFaxBytes> rows(height, TFaxBytes(FaxRowBytes(width)));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool black = (x - 100) * (x - 100) + (y - 18) * (y - 18) * 9 < 80 * 80 && (x / 7 + y / 5) % 3 != 0;
            if (black)
                rows[y][x / 8] = static_cast<uint8_t>(rows[y][x / 8] | 0x80 >> (x % 8));
        }
    }
    // Compression 2, 3 and 4 are the TIFF codes for modified Huffman, T.4 and T.6; T4Options 1
    // selects two-dimensional coding, and fill order 2 stores each byte's bits low first, which
    // EncodeFaxStrip is asked to produce as well.
    const struct {
        const char* Name;
        TFaxScheme Scheme;
        uint16_t Compression;
        uint32_t T4Options;
        uint16_t FillOrder;
    } cases[] = {
        {"modified Huffman", TFaxScheme::MH, 2, 0, 1},
        {"T.4 one-dimensional", TFaxScheme::OneD, 3, 0, 1},
        {"T.4 two-dimensional", TFaxScheme::G3, 3, 1, 1},
        {"T.4 two-dimensional, fill order 2", TFaxScheme::G3, 3, 1, 2},
        {"T.6", TFaxScheme::G4, 4, 0, 1},
        {"T.6, fill order 2", TFaxScheme::G4, 4, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTiffStripFile file;
        file.Width = width;
        file.Height = height;
        file.BitsPerSample = 1;
        file.Compression = c.Compression;
        // Photometric 0 makes 0 bits white, matching the rows, which set black pixels to 1.
        file.Photometric = 0;
        file.FillOrder = c.FillOrder;
        file.T4Options = c.T4Options;
        file.Strip = EncodeFaxStrip(c.Scheme, rows, width, c.FillOrder);
        WriteFileBytes(folder.File("ours.tif"), BuildTiff(file));
        // tiffcp decompresses into plain.tif with fill order msb2lsb, so its strips compare byte
        // for byte with the rows, whatever fill order the coded strip used.
        CommandOutput("tiffcp -c none -f msb2lsb " + folder.File("ours.tif") + " " + folder.File("plain.tif") +
                      " 2>&1");
        // Joining all strips gives the whole picture, however libtiff splits it into strips.
        const TTiffStrips plain = ReadTiffStrips(folder.File("plain.tif"));
        TFaxBytes pixels;
        for (const TFaxBytes& strip : plain.Strips)
            pixels.insert(pixels.end(), strip.begin(), strip.end());
        TFaxBytes expected;
        for (const TFaxBytes& row : rows)
            expected.insert(expected.end(), row.begin(), row.end());
        EXPECT_EQ(pixels, expected);
    }
}

TEST(FaxOracle, DecodesLibtiffStrips)
{
    TestFolder folder;
    const std::string source = folder.File("bilevel.tif");
    // The seeded plasma, thresholded to one bit, gives a fixed but irregular 211 × 43 picture with
    // runs of many lengths.
    CommandOutput(
        "convert -seed 3 -size 211x43 plasma:fractal -colorspace gray -threshold 50% -depth 1 -compress None " +
        source);
    // A strip of up to 1000 rows holds all 43, so the whole uncompressed picture lands in one
    // strip, which the assert checks.
    CommandOutput("tiffcp -c none -r 1000 " + source + " " + folder.File("plain.tif"));
    const TTiffStrips plain = ReadTiffStrips(folder.File("plain.tif"));
    ASSERT_EQ(plain.Strips.size(), 1u);
    const int32_t width = static_cast<int32_t>(plain.Width);
    const int32_t height = static_cast<int32_t>(plain.Height);
    const struct {
        const char* Compression;
        TFaxScheme Scheme;
        bool EolFill;
    } cases[] = {
        {"g3:1d", TFaxScheme::OneD, false},
        {"g3:2d", TFaxScheme::G3, false},
        {"g3:2d:fill", TFaxScheme::G3, true},
        {"g4", TFaxScheme::G4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Compression);
        const std::string coded = folder.File("coded.tif");
        CommandOutput(std::string("tiffcp -r 1000 -c ") + c.Compression + " " + source + " " + coded);
        const TTiffStrips strips = ReadTiffStrips(coded);
        ASSERT_EQ(strips.Strips.size(), 1u);
        // Fax data codes 0 bits as white runs, whatever the photometric tag says.
        std::vector<TFaxBytes> rows;
        // For the fill variant each row is decoded directly with FaxDecodeRow2D, its third
        // argument true, carrying the reference row and the bit position from row to row.
        if (c.EolFill) {
            TFaxReferenceRow reference;
            int64_t position = 0;
            for (int32_t y = 0; y < height; ++y) {
                rows.emplace_back(FaxRowBytes(width));
                position = FaxDecodeRow2D(rows.back(), strips.Strips[0], true, 1, position, reference, width);
            }
        } else {
            rows = DecodeFaxStrip(c.Scheme, strips.Strips[0], width, height);
        }
        for (int32_t y = 0; y < height; ++y) {
            // Row y of the uncompressed strip starts at y × FaxRowBytes(width) bytes; AsDecoded
            // turns it into the form the decoder produces before comparing.
            const TFaxBytes expected(plain.Strips[0].begin() + y * FaxRowBytes(width),
                                     plain.Strips[0].begin() + (y + 1) * FaxRowBytes(width));
            ASSERT_EQ(rows[y], AsDecoded(expected, width)) << "row " << y;
        }
    }
}

// Some encoders start a row with a horizontal mode of two empty runs, and
// code the row below against that pair of changing elements at pixel 0: its
// passes step over the pair, then over each later pair, one at a time.
TEST(FaxOracle, RowsCodedAgainstEmptyRunsDecodeAsLibtiffReadsThem)
{
    TestFolder folder;
    const int32_t width = 16;
    // Row 0 is 3 white, 2 black, 2 white and 4 black after the empty H(0, 0), and then V0 runs
    // white to the end: 1110 0110 0001 1111, i.e. 0xE6, 0x1F, with 1 meaning white.
    const TFaxBytes strip =
        BitString("001 00110101 0000110111  001 1000 11  001 0111 011  1" // H(0, 0) H(3, 2) H(2, 4) V0
                  "0001 0001 0001  001 000111 010  1" // three passes, H(1, 1), V0
                  "000000000001 000000000001"); // EOFB
    // In row 1 the three passes carry a0 over the empty pair at 0 and the pairs ending at 5 and
    // 11; H(1, 1) then makes pixel 11 white and pixel 12 black, and V0 finishes white, giving
    // 0xFF, 0xF7.
    const std::vector<TFaxBytes> expected{{0xE6, 0x1F}, {0xFF, 0xF7}};
    EXPECT_EQ(DecodeFaxStrip(TFaxScheme::G4, strip, width, 2), expected);

    TTiffStripFile file;
    file.Width = width;
    file.Height = 2;
    file.BitsPerSample = 1;
    // Compression 4 with photometric 0 stores the hand-built strip as a T.6 picture for libtiff to
    // decompress.
    file.Compression = 4;
    file.Photometric = 0;
    file.Strip = strip;
    WriteFileBytes(folder.File("coded.tif"), BuildTiff(file));
    CommandOutput("tiffcp -c none " + folder.File("coded.tif") + " " + folder.File("plain.tif") + " 2>&1");
    const TTiffStrips plain = ReadTiffStrips(folder.File("plain.tif"));
    ASSERT_EQ(plain.Strips.size(), 1u);
    const TFaxBytes& pixels = plain.Strips[0];
    // Two rows of 16 pixels make 4 bytes, two per row, and each row is checked against the
    // decoder's.
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_EQ(AsDecoded({pixels[0], pixels[1]}, width), expected[0]);
    EXPECT_EQ(AsDecoded({pixels[2], pixels[3]}, width), expected[1]);
}
