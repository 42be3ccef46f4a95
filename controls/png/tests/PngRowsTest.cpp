/*
 * Checks the PNG row reader and writer against libpng, Pillow and the image test files under the
 * Go source tree. ReadImage takes each pass's rows and scatters their pixels into whole image rows
 * with CopyPixel, and WriteImage gathers pixels from whole rows back into each pass's rows, so one
 * pair of helpers serves plain and Adam7 files alike. Rows are compared as packed PNG samples, and
 * ClearPadding first zeroes the unused low bits of each row's last byte. Files built by hand with
 * TPngBuilder cover chunk order, CRC handling and short data, and misuse of the writer must raise
 * the codec's exceptions.
 */
#include "codecs/png/PngErrors.h"
#include "codecs/png/PngRowReader.h"
#include "codecs/png/PngRowWriter.h"
#include "controls/png/tests/PngTestSupport.h"

#include "platform/core/Streams.h"
#include "testing/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using TRows = std::vector<std::vector<uint8_t>>;

// Folder of test files, scanned together with its pngsuite subfolder; if it is absent,
// directory_iterator throws and the tests that list it fail.
const std::string GoPngData = "/usr/share/go-1.19/src/image/png/testdata";

// Bits per pixel from the colour type: three channels for RGB, two for gray with alpha, four for
// RGBA, and one for gray and palette. RGBA at depth 16 gives 4 * 16 = 64, and palette at depth 2
// gives 2.
uint32_t BitsPerPixel(const TPngHeader& header)
{
    const uint32_t channels = header.ColorType == COLOR_RGB ? 3
        : header.ColorType == COLOR_GRAYSCALEALPHA          ? 2
        : header.ColorType == COLOR_RGBALPHA                ? 4
                                                            : 1;
    return channels * header.BitDepth;
}

// Moves one pixel between packed rows by pixel index. Below 8 bits a pixel shares its byte with
// others, so it goes through the packed-sample helpers. Otherwise the pixel is a whole number of
// bytes copied from byte offset index * bits / 8: index 3 of 48-bit RGB starts at byte 18 and
// copies 6 bytes.
void CopyPixel(const uint8_t* from, uint32_t fromIndex, uint8_t* to, uint32_t toIndex, uint32_t bits)
{
    if (bits < 8)
        SetPackedSample(to, toIndex, bits, GetPackedSample(from, fromIndex, bits));
    else
        std::memcpy(to + size_t{toIndex} * bits / 8, from + size_t{fromIndex} * bits / 8, bits / 8);
}

// Every row of the file, its passes put together into whole rows.
TRows ReadImage(TPngRowReader& reader)
{
    const TPngHeader& header = reader.Header();
    const uint32_t bits = BitsPerPixel(header);
    // Each image row is the whole width rounded up to bytes: width 13 at 2 bits gives (26 + 7) / 8
    // = 4 bytes.
    TRows image(header.Height, std::vector<uint8_t>((size_t{header.Width} * bits + 7) / 8));
    // Pixel k of row n in a pass lands at column Start + k * Step of image row FirstRow + n *
    // RowStep. Passes are read in the order the reader lists them.
    for (const TPngPass& pass : reader.Passes()) {
        std::vector<uint8_t> row(pass.RowBytes);
        for (uint32_t n = 0; n < pass.Rows; ++n) {
            // A missing row fails the test, but the loop goes on and copies the buffer as ReadRow
            // left it.
            EXPECT_TRUE(reader.ReadRow(row.data()));
            for (uint32_t k = 0; k < pass.Columns.Count; ++k)
                CopyPixel(row.data(), k, image[pass.FirstRow + n * pass.RowStep].data(),
                          pass.Columns.Start + k * pass.Columns.Step, bits);
        }
    }
    // Finish is called only after the last pass; the tests read ChunksAfterData only after this
    // point.
    reader.Finish();
    return image;
}

TRows ReadImage(const std::string& file)
{
    TStringStream stream(file);
    TPngRowReader reader(stream);
    return ReadImage(reader);
}

void WriteImage(TPngRowWriter& writer, const TPngHeader& header, const TRows& image)
{
    const uint32_t bits = BitsPerPixel(header);
    for (const TPngPass& pass : writer.Passes()) {
        std::vector<uint8_t> row(pass.RowBytes);
        for (uint32_t n = 0; n < pass.Rows; ++n) {
            // Each pass row starts zeroed, so the padding bits after its last pixel, which
            // CopyPixel never writes, are zero and not left over from the previous row.
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t k = 0; k < pass.Columns.Count; ++k)
                CopyPixel(image[pass.FirstRow + n * pass.RowStep].data(), pass.Columns.Start + k * pass.Columns.Step,
                          row.data(), k, bits);
            writer.WriteRow(row.data());
        }
    }
}

// The bits past a row's last pixel carry nothing.
void ClearPadding(TRows& rows, uint32_t width, uint32_t bits)
{
    // The mask keeps the top used % 8 bits of the last byte. Width 3 at 1 bit leaves 3 used bits,
    // and 0xFF << 5 cut to uint8 is 0xE0. Rows that end on a byte boundary are left alone.
    const size_t used = size_t{width} * bits;
    for (auto& row : rows)
        if (used % 8)
            row.back() &= static_cast<uint8_t>(0xFF << (8 - used % 8));
}

std::vector<std::string> GoPngFiles(bool invalid)
{
    std::vector<std::string> files;
    // Only .png files are kept, and only those whose name starts with "invalid-" exactly when
    // invalid is set.
    for (const std::string& folder : {GoPngData, GoPngData + "/pngsuite"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".png" &&
                entry.path().filename().string().starts_with("invalid-") == invalid)
                files.push_back(entry.path().string());
    // directory_iterator gives no fixed order, so the sort keeps the traces and the argument list
    // passed to Pillow stable from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Each valid file must decode to the same packed rows that libpng gives. The bit depths must match
// first, because rows of different depths cannot be compared byte for byte. Both sides have their
// padding cleared, since they may differ there without any pixel differing.
TEST(PngRowReader, ReadsEveryGoTestFileAsLibpngDoes)
{
    const std::vector<std::string> files = GoPngFiles(false);
    // Fewer than 40 files means the test data is missing, and the message names the package.
    ASSERT_GE(files.size(), 40u) << "golang-1.19-src is not installed";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string file = FileContent(path);
        TStringStream stream(file);
        TPngRowReader reader(stream);
        TRows ours = ReadImage(reader);
        TRawPng reference = ReadWithLibpng(file);
        ASSERT_EQ(reference.BitDepth, reader.Header().BitDepth);
        ClearPadding(ours, reader.Header().Width, BitsPerPixel(reader.Header()));
        ClearPadding(reference.Rows, reader.Header().Width, BitsPerPixel(reader.Header()));
        EXPECT_TRUE(ours == reference.Rows);
    }
}

// Debian's own python3 carries python3-pil. Pillow hands back the samples of 8-bit images and 16-bit gray as they are
// stored; its other modes widen or narrow them.
TEST(PngRowReader, AgreesWithPillowOnTheSamplesItKeepsAsStored)
{
    // Pillow runs once as a child process over all valid files. For each file it dumps the samples
    // in PNG layout, for the modes that it keeps as stored. Each dump is then compared with this
    // reader's rows joined end to end.
    const std::string out = std::string(TEST_BINARY_DIR) + "/pillow-rows";
    std::filesystem::create_directories(out);
    // For 16-bit integer modes, each value is written as two big-endian bytes, as PNG stores it.
    // For the 8-bit modes, byte 24 of the file is checked: 8 signature bytes, 8 bytes of chunk
    // length and name, and 8 bytes of width and height put the IHDR bit depth there. Other images
    // get no dump.
    const std::string script =
        "import sys, os\n"
        "from PIL import Image\n"
        "for path in sys.argv[2:]:\n"
        "    im = Image.open(path)\n"
        "    if im.mode in ('I', 'I;16', 'I;16B'):\n"
        "        data = b''.join(v.to_bytes(2, 'big') for v in im.getdata())\n"
        "    elif im.mode in ('L', 'LA', 'RGB', 'RGBA', 'P') and open(path, 'rb').read()[24] == 8:\n"
        "        data = im.tobytes()\n"
        "    else:\n"
        "        continue\n"
        "    open(os.path.join(sys.argv[1], os.path.basename(path)), 'wb').write(data)\n";
    std::ofstream(out + "/dump.py") << script;
    // The output folder comes first and then every file; the script reads them as sys.argv[1] and
    // sys.argv[2:].
    std::string command = "/usr/bin/python3 " + out + "/dump.py " + out;
    for (const std::string& path : GoPngFiles(false))
        command += " " + path;
    ASSERT_EQ(std::system(command.c_str()), 0);
    int compared = 0;
    for (const std::string& path : GoPngFiles(false)) {
        const std::string pillow = FileContent(out + "/" + std::filesystem::path(path).filename().string());
        // An empty dump marks a file that Pillow did not dump, and that file is not compared.
        if (pillow.empty())
            continue;
        SCOPED_TRACE(path);
        std::string ours;
        for (const auto& row : ReadImage(FileContent(path)))
            ours.append(row.begin(), row.end());
        EXPECT_TRUE(ours == pillow);
        ++compared;
    }
    // At least 15 files must have been compared, so a run that dumps almost nothing cannot pass.
    EXPECT_GE(compared, 15);
}

TEST(PngRowReader, DamagedGoFilesFailWithTheCodecsErrors)
{
    // Each of the four damaged files must throw a codec Exception while it is read.
    for (const char* name : {"invalid-crc32.png", "invalid-noend.png", "invalid-trunc.png", "invalid-zlib.png"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ReadImage(FileContent(GoPngData + "/" + name)), Exception);
    }
}

TEST(PngRowReader, KeepsTheChunksAroundTheDataAndMarksBadAncillaryCrcs)
{
    // Each row starts with filter byte 0, so the samples are 0x10 0x20 and 0x30 0x40.
    const std::string rows = std::string("\0\x10\x20", 3) + std::string("\0\x30\x40", 3);
    const std::string file = TPngBuilder()
                                 .Header(2, 2, 8, 0)
                                 .Chunk("gAMA", BigEndian(45455))
                                 .ChunkWithBadCrc("tIME", "1234567")
                                 .ImageData(rows)
                                 .Chunk("tEXt", std::string("Title\0late", 10))
                                 .End()
                                 .Bytes();
    TStringStream stream(file);
    TPngRowReader reader(stream);
    std::vector<uint32_t> progress;
    // The handler is called once per row read, so it records RowsRead as 1 and then 2.
    reader.OnProgress = [&](const TPngRowReader& sender) { progress.push_back(sender.RowsRead()); };
    // The constructor has already read the chunks before the image data. gAMA and tIME are kept,
    // and tIME, an ancillary chunk with a bad CRC, is marked invalid instead of throwing.
    ASSERT_EQ(reader.ChunksBeforeData().size(), 2u);
    EXPECT_EQ(reader.ChunksBeforeData()[0].Name, "gAMA");
    EXPECT_TRUE(reader.ChunksBeforeData()[0].CrcValid);
    EXPECT_EQ(reader.ChunksBeforeData()[1].Name, "tIME");
    EXPECT_FALSE(reader.ChunksBeforeData()[1].CrcValid);
    EXPECT_EQ(ReadImage(reader), (TRows{{0x10, 0x20}, {0x30, 0x40}}));
    EXPECT_EQ(progress, (std::vector<uint32_t>{1, 2}));
    // The tEXt chunk after the data is kept with all its bytes, the embedded zero included.
    ASSERT_EQ(reader.ChunksAfterData().size(), 1u);
    EXPECT_EQ(reader.ChunksAfterData()[0].Name, "tEXt");
    EXPECT_EQ(std::string(reader.ChunksAfterData()[0].Data.begin(), reader.ChunksAfterData()[0].Data.end()),
              std::string("Title\0late", 10));

    // PLTE is a critical chunk, so a bad CRC on it makes the constructor throw EPngInvalidCRC.
    const std::string badPalette =
        TPngBuilder().Header(1, 1, 8, 3).ChunkWithBadCrc("PLTE", "abc").ImageData(std::string(2, '\0')).End().Bytes();
    TStringStream paletteStream(badPalette);
    EXPECT_THROW(TPngRowReader{paletteStream}, EPngInvalidCRC);
}

TEST(PngRowReader, RowsTheDataMissesAreNotGiven)
{
    // Two rows of three bytes declared, one and a half present.
    const std::string file = TPngBuilder().Header(3, 2, 8, 0).ImageData(std::string("\0\1\2\3\0\4", 6)).End().Bytes();
    TStringStream stream(file);
    TPngRowReader reader(stream);
    std::vector<uint8_t> row(3);
    ASSERT_TRUE(reader.ReadRow(row.data()));
    EXPECT_EQ(row, (std::vector<uint8_t>{1, 2, 3}));
    // The second row has filter byte 0 and one sample, 4, and its other two samples come back as
    // zero. A third ReadRow returns false because only two rows are declared, and RowsRead counts
    // 2.
    ASSERT_TRUE(reader.ReadRow(row.data()));
    EXPECT_EQ(row, (std::vector<uint8_t>{4, 0, 0}));
    EXPECT_FALSE(reader.ReadRow(row.data()));
    reader.Finish();
    EXPECT_EQ(reader.RowsRead(), 2u);
}

// Every layout, plain and interlaced (30 cases), is written from 13 x 11 pseudo-random samples and
// must come back identical from both libpng and this reader. The filter set rotates with seed % 3.
// Seed is already 2 when the first pattern is made, so the first case uses the full set.
TEST(PngRowWriter, RoundTripsEveryDepthPlainAndInterlaced)
{
    const TFilters filterSets[] = {pfNone, pfSub | pfPaeth, pfNone | pfSub | pfUp | pfAverage | pfPaeth};
    uint32_t seed = 1;
    for (const TLayout& layout : AllLayouts) {
        for (uint8_t interlace : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << int{layout.ColorType} << "/" << int{layout.BitDepth} << " interlace " << int{interlace});
            // 13 x 11 leaves some Adam7 passes partly empty.
            const TRawPng pattern = MakePattern(13, 11, layout.ColorType, layout.BitDepth, interlace, ++seed);
            TPngHeader header{13, 11, layout.BitDepth, layout.ColorType, 0, 0, interlace};
            std::vector<TPngRawChunk> before;
            // Palette images need their PLTE before the data, built from the pattern's palette.
            if (layout.ColorType == COLOR_PALETTE)
                before.push_back(TPngRawChunk{"PLTE", pattern.Palette});
            const std::vector<TPngRawChunk> after = {TPngRawChunk{"tEXt", {'k', 0, 'v'}}};
            TStringStream stream;
            TPngRowWriter writer(stream, header, before, filterSets[seed % 3], 6);
            uint32_t progressCalls = 0;
            writer.OnProgress = [&](const TPngRowWriter&) { ++progressCalls; };
            WriteImage(writer, header, pattern.Rows);
            writer.Finish(after);
            // There is one progress call per row written, counting all passes together.
            EXPECT_EQ(progressCalls, writer.RowCount());

            EXPECT_TRUE(ReadWithLibpng(stream.DataString()).Rows == pattern.Rows);
            TStringStream input(stream.DataString());
            TPngRowReader reader(input);
            EXPECT_TRUE(ReadImage(reader) == pattern.Rows);
            EXPECT_EQ(reader.ChunksAfterData().size(), 1u);
        }
    }
}

TEST(PngRowWriter, RefusesHeadersAndRowCountsTheFormatLacks)
{
    TStringStream stream;
    // Each of these is refused at construction: depth 16 with colour type 3, a zero width, and
    // interlace method 2.
    for (const TPngHeader& bad : {TPngHeader{4, 4, 16, 3}, TPngHeader{0, 4, 8, 0}, TPngHeader{4, 4, 8, 2, 0, 0, 2}})
        EXPECT_THROW(TPngRowWriter(stream, bad, {}, pfNone, 6), EPngInvalidIHDR);
    TPngRowWriter writer(stream, TPngHeader{2, 1, 8, 0}, {}, pfNone, 6);
    // Finish before all rows are written throws, and the writer stays usable afterwards, as the
    // lines below show.
    EXPECT_THROW(writer.Finish(), EInvalidOperation);
    const uint8_t row[2] = {1, 2};
    writer.WriteRow(row);
    // The header declares a single row, so a second WriteRow is refused.
    EXPECT_THROW(writer.WriteRow(row), EInvalidOperation);
    writer.Finish();
    EXPECT_EQ(ReadImage(stream.DataString()), (TRows{{1, 2}}));
}

} // namespace
