/*
 * Tests the TIFF handler against files made by ImageMagick, tiffcp and libvips, and against TIFFs
 * built byte by byte for cases no tool writes. Tool files are read, written back and compared
 * through tiffdump listings. ParseTiffdump turns a listing into one tag-to-line map per directory.
 * ExpectSameDirectory compares two such maps while letting data offsets differ, and ImageBlocks
 * fetches the actual strip or tile bytes so the image data is checked too. The hand-built cases
 * cover old-style JPEG, tag copying between byte orders, looping directory chains, hostile counts
 * and offsets, and headers that do not start at stream position 0.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/metadata/QkTIFFHandler.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/Exceptions.h"
#include "testing/Commands.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

namespace {

// One directory of a tiffdump listing: tag number to the line after it.
using TDumpDirectory = std::map<int, std::string>;

// The magic line, which names the byte order, and each directory in file order.
struct TDump {
    std::string Magic;
    std::vector<TDumpDirectory> Directories;
};

// Runs tiffdump on the file and returns its magic line plus one tag-to-line map per directory.
TDump ParseTiffdump(const std::string& fileName)
{
    TDump dump;
    // -m raises tiffdump's per-tag item limit, so long offset and count lists are printed whole.
    std::istringstream lines(CommandOutput("tiffdump -m 100000 '" + fileName + "'"));
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 only matches at the start, so this is a prefix test.
        if (line.rfind("Magic:", 0) == 0)
            dump.Magic = line;
        else if (line.rfind("Directory ", 0) == 0)
            dump.Directories.emplace_back();
        else if (!dump.Directories.empty() && line.find(" (") != std::string::npos) {
            // Known tags start with their name, others with their number.
            const int tag = std::isdigit(static_cast<unsigned char>(line[0]))
                ? std::stoi(line)
                : std::stoi(line.substr(line.find(" (") + 2));
            // A repeated tag number keeps only the last line seen.
            dump.Directories.back()[tag] = line;
        }
    }
    return dump;
}

// The numbers between < and > of a tiffdump line.
std::vector<int64_t> DumpValues(const std::string& line)
{
    std::vector<int64_t> values;
    // Reads whitespace-separated integers after '<' until the first token that is not one, such as
    // the closing '>'.
    std::istringstream numbers(line.substr(line.find('<') + 1));
    for (int64_t value; numbers >> value;)
        values.push_back(value);
    return values;
}

// The bytes of every strip or tile of a directory, read from the file itself.
std::vector<std::vector<uint8_t>> ImageBlocks(const std::vector<uint8_t>& file, const TDumpDirectory& directory)
{
    // The presence of TileOffsets (324) selects the tile tags 324/325; otherwise the strip tags
    // 273/279 are used.
    const bool tiled = directory.count(324) != 0;
    const auto offsets = DumpValues(directory.at(tiled ? 324 : 273));
    const auto lengths = DumpValues(directory.at(tiled ? 325 : 279));
    std::vector<std::vector<uint8_t>> blocks;
    // Offsets and lengths pair up to the shorter list.
    for (size_t i = 0; i < offsets.size() && i < lengths.size(); ++i)
        blocks.emplace_back(file.begin() + offsets[i], file.begin() + offsets[i] + lengths[i]);
    return blocks;
}

// Tag lines must agree except the positions of the image data, which move.
void ExpectSameDirectory(const TDumpDirectory& expected, const TDumpDirectory& actual)
{
    // Equal sizes plus the per-tag lookup below mean neither side has an extra tag.
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [tag, line] : expected) {
        ASSERT_EQ(actual.count(tag), 1u) << line;
        // For StripOffsets and TileOffsets only the name, type and count before '<' must match,
        // since the written data may sit elsewhere. Byte counts still compare whole.
        if (tag == 273 || tag == 324)
            EXPECT_EQ(line.substr(0, line.find('<')), actual.at(tag).substr(0, actual.at(tag).find('<')));
        else
            EXPECT_EQ(line, actual.at(tag));
    }
}

void ReadFile(TQkTIFFHandler& handler, const std::string& name)
{
    // An ASSERT inside this helper only returns from the helper; the calling test carries on.
    TFileStream stream(name, fmOpenRead);
    ASSERT_TRUE(handler.ReadStream(stream));
}

// A TIFF built by hand in either byte order, for the directories no tool writes.
class TTiffBuilder {
public:
    explicit TTiffBuilder(bool bigEndian) : bigEndian_(bigEndian)
    {
        // Byte order mark, the number 42, then the first directory at offset 8, directly after
        // this 8-byte header.
        Bytes(bigEndian ? "MM" : "II");
        U16(42);
        U32(8);
    }
    void U16(uint32_t value)
    {
        for (int i = 0; i < 2; ++i)
            data.push_back(uint8_t(value >> (bigEndian_ ? 8 - 8 * i : 8 * i)));
    }
    void U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(value >> (bigEndian_ ? 24 - 8 * i : 8 * i)));
    }
    void Bytes(const std::string& bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); }
    // An entry with a 32-bit value field.
    void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        U16(tag);
        U16(type);
        U32(count);
        // A single SHORT sits in the first two bytes of the 4-byte value field followed by a zero
        // pad. Every other value is written as one 32-bit word, whatever its type.
        if (type == ttShort && count == 1) {
            U16(value);
            U16(0);
        } else {
            U32(value);
        }
    }
    uint32_t Size() const { return uint32_t(data.size()); }

    // Left public so that tests can read the built bytes or append raw data after the directories.
    std::vector<uint8_t> data;

private:
    bool bigEndian_;
};

bool ReadBytes(TQkTIFFHandler& handler, const std::vector<uint8_t>& bytes)
{
    TQkMemStream stream(bytes.data(), int64_t(bytes.size()));
    return handler.ReadStream(stream);
}

std::vector<uint8_t> WrittenBytes(TQkTIFFHandler& handler, int page)
{
    TMemoryStream stream;
    handler.WriteStream(stream, page);
    // Copies all Size() bytes the stream holds into a vector.
    const auto* memory = static_cast<const uint8_t*>(stream.Memory());
    return {memory, memory + stream.Size()};
}

class TIFFHandlerFiles : public ::testing::Test {
protected:
    // Renders a 40x30 8-bit gradient to source.tif, then has tiffcp rewrite it under the given
    // options; each call overwrites source.tif.
    std::string Make(const std::string& name, const std::string& tiffcpOptions)
    {
        const std::string source = folder.File("source.tif");
        CommandOutput("convert -size 40x30 -depth 8 gradient:red-blue '" + source + "'");
        CommandOutput("tiffcp " + tiffcpOptions + " '" + source + "' '" + folder.File(name) + "'");
        return folder.File(name);
    }

    TestFolder folder;
};

// -B makes a big-endian file, -c chooses the compression, -r sets rows per strip, and -t -w -l
// make 16x16 tiles.
TEST_F(TIFFHandlerFiles, ReadsAndWritesBackWhatTiffcpMade)
{
    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        {"plain.tif", "-c none"},
        {"big.tif", "-B -c none"},
        {"strips.tif", "-c none -r 7"},
        {"tiles.tif", "-c none -t -w 16 -l 16"},
        {"bigtiles.tif", "-B -c lzw -t -w 16 -l 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Make(c.name, c.options);
        TQkTIFFHandler handler;
        ReadFile(handler, input);
        const std::string output = folder.File(std::string("out-") + c.name);
        // Page -1 writes every page.
        handler.WriteFile(output, -1);

        const TDump expected = ParseTiffdump(input);
        const TDump actual = ParseTiffdump(output);
        EXPECT_EQ(expected.Magic, actual.Magic);
        ASSERT_EQ(actual.Directories.size(), 1u);
        ExpectSameDirectory(expected.Directories[0], actual.Directories[0]);
        // Offsets may differ, so the bytes each strip or tile points at are compared instead.
        EXPECT_EQ(ImageBlocks(FileBytes(input), expected.Directories[0]),
                  ImageBlocks(FileBytes(output), actual.Directories[0]));
    }
}

TEST_F(TIFFHandlerFiles, WritesOnePageOrAllPagesOfAMultipageFile)
{
    const std::string first = Make("one.tif", "-c none -r 8");
    const std::string second = Make("two.tif", "-c none -t -w 16 -l 16");
    const std::string third = Make("three.tif", "-B -c none");
    const std::string multi = folder.File("multi.tif");
    // tiffcp joins three files with different layouts and byte orders into one three-page file.
    CommandOutput("tiffcp '" + first + "' '" + second + "' '" + third + "' '" + multi + "'");
    TQkTIFFHandler handler;
    ReadFile(handler, multi);
    ASSERT_EQ(handler.PageCount(), 3);
    const TDump input = ParseTiffdump(multi);

    // Pages are zero-based, so 1 is the second, tiled page.
    handler.WriteFile(folder.File("page2.tif"), 1);
    const TDump single = ParseTiffdump(folder.File("page2.tif"));
    ASSERT_EQ(single.Directories.size(), 1u);
    ExpectSameDirectory(input.Directories[1], single.Directories[0]);
    EXPECT_EQ(ImageBlocks(FileBytes(multi), input.Directories[1]),
              ImageBlocks(FileBytes(folder.File("page2.tif")), single.Directories[0]));

    handler.WriteFile(folder.File("all.tif"), -1);
    const TDump all = ParseTiffdump(folder.File("all.tif"));
    ASSERT_EQ(all.Directories.size(), 3u);
    for (int page = 0; page < 3; ++page)
        ExpectSameDirectory(input.Directories[page], all.Directories[page]);
    // All three decoded images are compared through an MD5 of their raw RGB samples.
    EXPECT_EQ(CommandOutput("convert '" + multi + "' rgb:- | md5sum"),
              CommandOutput("convert '" + folder.File("all.tif") + "' rgb:- | md5sum"));
}

// With its only page deleted there is nothing a TIFF reader could open:
// the write is refused and the file stays as it was.
TEST_F(TIFFHandlerFiles, DeletingTheOnlyPageIsRefusedAndLeavesTheFile)
{
    const std::string file = Make("only.tif", "-c none");
    const std::vector<uint8_t> before = FileBytes(file);
    TQkTIFFHandler handler;
    ReadFile(handler, file);
    ASSERT_EQ(handler.PageCount(), 1);
    handler.DeletePage(0);

    // Refused both for all pages (-1) and for page 0, which no longer exists.
    EXPECT_THROW(handler.WriteFile(file, -1), EWriteError);
    EXPECT_THROW(handler.WriteFile(file, 0), EWriteError);
    EXPECT_EQ(FileBytes(file), before);
    // The folder holds source.tif and only.tif, so the refused write left no temporary file
    // behind.
    EXPECT_EQ(folder.EntryCount(), 2u) << "the source and the file, no temporary left";
    TMemoryStream stream;
    EXPECT_THROW(handler.WriteStream(stream, -1), EWriteError);
    // A refused stream write puts no bytes into the stream.
    EXPECT_EQ(stream.Size(), 0);
}

// A pyramid whose reduced resolutions hang from its page, as libvips writes
// them: they are written back with their image data, which libvips reads as
// it was.
TEST_F(TIFFHandlerFiles, KeepsTheImagesOfSubIFDs)
{
    const std::string pyramid = folder.File("pyramid.tif");
    CommandOutput("convert -size 300x200 -depth 8 gradient:red-blue '" + folder.File("source.png") + "'");
    // --subifd hangs the reduced pyramid levels from the main page as sub-directories instead of
    // chaining them as pages.
    CommandOutput("vips tiffsave '" + folder.File("source.png") + "' '" + pyramid +
                  "' --tile --tile-width 64 --tile-height 64 --pyramid --subifd");
    TQkTIFFHandler handler;
    ReadFile(handler, pyramid);
    EXPECT_FALSE(handler.Damaged());
    const std::string output = folder.File("out.tif");
    handler.WriteFile(output, -1);
    // Extracts one sub-directory image to PPM with vips and hashes its raw RGB samples.
    const auto subImage = [](const std::string& file, int index) {
        const std::string ppm = file + "-" + std::to_string(index) + ".ppm";
        return CommandOutput("vips copy '" + file + "[subifd=" + std::to_string(index) + "]' '" + ppm +
                             "' && convert '" + ppm + "' rgb:- | md5sum");
    };
    const auto subImageCount = [](const std::string& file) {
        // Counts tiffinfo lines that report a sub-directory chain.
        return CommandOutput("tiffinfo '" + file + "' 2>&1 | grep -c 'SubIFD 0 of chain'");
    };
    // Asserting on the source first makes the count of 3 on the output meaningful.
    ASSERT_EQ(subImageCount(pyramid), "3\n");
    EXPECT_EQ(subImageCount(output), "3\n");
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(subImage(output, index), subImage(pyramid, index)) << index;
}

TEST_F(TIFFHandlerFiles, SetTagStoresEachTypeInTheHandlersByteOrder)
{
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        TQkTIFFHandler handler;
        ReadFile(handler, Make("set.tif", bigEndian ? "-B -c none" : "-c none"));
        TQkTIFFTagList& page = handler.Page(0);
        // Thirteen characters are stored as 14 with the terminating NUL, as the dump below shows.
        EXPECT_TRUE(handler.SetTag(page, 315, std::string("Somebody Else"), ttAscii));
        EXPECT_TRUE(handler.SetTag(page, 282, 72.5, ttRational));
        EXPECT_TRUE(handler.SetTag(page, 296, int64_t(2), ttShort));
        EXPECT_TRUE(handler.SetTag(page, 50000, 0.25, ttDouble));
        EXPECT_TRUE(handler.SetTag(page, 50001, std::vector<uint8_t>{1, 2, 3, 4, 5, 6}, ttUndefined));
        // A string given as LONG is refused, and SetTag returns false.
        EXPECT_FALSE(handler.SetTag(page, 50002, std::string("x"), ttLong));
        // The value reads back from the page before any write.
        EXPECT_EQ(handler.GetTagValue(page, 296, 0), 2);
        handler.WriteFile(folder.File("out.tif"), -1);

        const TDumpDirectory dump = ParseTiffdump(folder.File("out.tif")).Directories.at(0);
        EXPECT_EQ(dump.at(315), "Artist (315) ASCII (2) 14<Somebody Else\\0>");
        EXPECT_EQ(dump.at(282), "XResolution (282) RATIONAL (5) 1<72.5>");
        EXPECT_EQ(dump.at(296), "ResolutionUnit (296) SHORT (3) 1<2>");
        EXPECT_EQ(dump.at(50000), "50000 (0xc350) DOUBLE (12) 1<0.25>");
        EXPECT_EQ(dump.at(50001), "50001 (0xc351) UNDEFINED (7) 6<0x1 0x2 0x3 0x4 0x5 0x6>");
    }
}

TEST(TIFFHandler, OldStyleJPEGLosesItsStripTagsAndGetsTheScanOnWriting)
{
    const std::string jpeg("\xFF\xD8\xFF\xDB\x00\x02\xFF\xDA\x00\x01\xFF\xD9", 12);
    TTiffBuilder tiff(false);
    // 8 header bytes, the 2-byte count, 8 entries of 12 and the 4-byte next link put the JPEG data
    // at 110.
    const uint32_t jpegAt = 8 + 2 + 12 * 8 + 4;
    tiff.U16(8);
    tiff.Entry(259, ttShort, 1, 6);
    // StripOffsets points 6 bytes into the JPEG data, where the FF DA scan marker starts.
    tiff.Entry(273, ttLong, 1, jpegAt + 6);
    tiff.Entry(279, ttLong, 1, 4);
    tiff.Entry(513, ttLong, 1, jpegAt);
    tiff.Entry(514, ttLong, 1, uint32_t(jpeg.size()));
    tiff.Entry(519, ttByte, 1, 0);
    tiff.Entry(520, ttByte, 1, 0);
    tiff.Entry(521, ttByte, 1, 0);
    tiff.U32(0);
    tiff.Bytes(jpeg);

    TQkTIFFHandler handler;
    ASSERT_TRUE(ReadBytes(handler, tiff.data));
    const TQkTIFFTagList& page = handler.Page(0);
    // Reading drops StripOffsets and the three table tags 519 to 521, but keeps StripByteCounts at
    // 4.
    for (uint16_t gone : {273, 519, 520, 521})
        EXPECT_EQ(TQkTIFFHandler::FindTag(page, gone), -1) << gone;
    EXPECT_EQ(handler.GetTagValue(page, 279, 0), 4);

    const std::vector<uint8_t> written = WrittenBytes(handler, -1);
    // The written page has 273 again, now pointing at FF DA.
    bool hasStripOffsets = false;
    const uint8_t* directory = written.data() + 8;
    // The written file is little-endian with its directory at 8, so the entry count is the low
    // byte plus the high byte shifted by 8.
    const int entries = directory[0] | directory[1] << 8;
    for (int k = 0; k < entries; ++k) {
        const uint8_t* entry = directory + 2 + 12 * k;
        if ((entry[0] | entry[1] << 8) != 273)
            continue;
        hasStripOffsets = true;
        // Bytes 8 to 11 of an entry are its little-endian value field.
        const uint32_t at = entry[8] | entry[9] << 8 | entry[10] << 16 | uint32_t(entry[11]) << 24;
        ASSERT_LT(at + 1, written.size());
        EXPECT_EQ(written[at], 0xFF);
        EXPECT_EQ(written[at + 1], 0xDA);
    }
    EXPECT_TRUE(hasStripOffsets);
    // StripOffsets exists only in the written bytes; writing does not put it back on the page in
    // memory.
    EXPECT_EQ(TQkTIFFHandler::FindTag(handler.Page(0), 273), -1);
}

// Each built page holds one ASCII entry 305 whose 8 bytes lie at 26, right after the one-entry
// directory.
TEST(TIFFHandler, CopyTagCopiesWithinOneByteOrderOnly)
{
    auto pageWith = [](bool bigEndian) {
        TTiffBuilder tiff(bigEndian);
        tiff.U16(1);
        tiff.Entry(305, ttAscii, 8, 8 + 2 + 12 + 4);
        tiff.U32(0);
        tiff.Bytes(std::string("maker 1", 8));
        return tiff.data;
    };
    TQkTIFFHandler little, otherLittle, big;
    ASSERT_TRUE(ReadBytes(little, pageWith(false)));
    ASSERT_TRUE(ReadBytes(otherLittle, pageWith(false)));
    ASSERT_TRUE(ReadBytes(big, pageWith(true)));
    // Deleting the only entry leaves these two pages empty, ready to receive a copy.
    TQkTIFFHandler::DeleteTag(otherLittle.Page(0), 0);
    TQkTIFFHandler::DeleteTag(big.Page(0), 0);

    // The source is little-endian and big is big-endian, so nothing is copied.
    big.CopyTag(0, 0, 0, little);
    EXPECT_TRUE(big.Page(0).empty());
    otherLittle.CopyTag(0, 0, 0, little);
    ASSERT_EQ(otherLittle.Page(0).size(), 1u);
    EXPECT_EQ(otherLittle.Page(0)[0].Data, little.Page(0)[0].Data);
    // Indices past what the source holds add nothing.
    otherLittle.CopyTag(0, 5, 0, little);
    otherLittle.CopyTag(3, 0, 0, little);
    EXPECT_EQ(otherLittle.Page(0).size(), 1u);
}

// Three directories, each pointing at the next; the last points at `loopTo`.
std::vector<uint8_t> ChainOfThree(uint32_t loopTo)
{
    // Each directory is 18 bytes, so directory i starts at 8 + 18 * i; ImageWidth 10 + i keeps the
    // three distinct.
    TTiffBuilder tiff(false);
    const uint32_t ifdSize = 2 + 12 + 4;
    for (uint32_t i = 0; i < 3; ++i) {
        tiff.U16(1);
        tiff.Entry(256, ttShort, 1, 10 + i);
        // The first two link to the next directory, and the third links to loopTo.
        tiff.U32(i < 2 ? 8 + (i + 1) * ifdSize : loopTo);
    }
    return tiff.data;
}

TEST(TIFFHandler, AChainLoopingBackToAnEarlierDirectoryEnds)
{
    // 8, 26 and 44 are the first, second and third directories. Every loop stops after three pages
    // and marks the file damaged.
    for (uint32_t loopTo : {8u, 8u + 18u, 8u + 36u}) {
        TQkTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, ChainOfThree(loopTo)));
        EXPECT_EQ(handler.PageCount(), 3) << loopTo;
        EXPECT_TRUE(handler.Damaged()) << loopTo;
    }
    TQkTIFFHandler handler;
    // A next link of 0 ends the chain normally, so nothing is damaged.
    ASSERT_TRUE(ReadBytes(handler, ChainOfThree(0)));
    EXPECT_FALSE(handler.Damaged());
}

TEST(TIFFHandler, UntrustedSizesAndOffsetsStayInsideTheStream)
{
    // A directory of one entry at 8, its data from 26 on.
    auto single = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        // The stream is 42 bytes: the directory ends at 26 and 16 data bytes follow.
        TTiffBuilder tiff(false);
        tiff.U16(1);
        tiff.Entry(tag, type, count, value);
        tiff.U32(0);
        tiff.Bytes("0123456789abcdef");
        return tiff.data;
    };
    // Count x type size overflows 32 bits, runs past the end, or starts past it.
    for (const auto& bytes :
         {single(270, ttDouble, 0x20000001, 26), single(270, ttAscii, 17, 26), single(270, ttAscii, 5, 0xFFFFFFF0u)}) {
        TQkTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, bytes));
        ASSERT_EQ(handler.PageCount(), 1);
        EXPECT_TRUE(handler.Page(0).empty());
        EXPECT_TRUE(handler.Damaged());
    }

    // Strip lengths beyond the end are cut at the end; offsets and lengths of
    // different counts pair up to the shorter.
    TTiffBuilder strips(false);
    strips.U16(2);
    // The directory ends at 38, where the three LONG offsets take 12 bytes: 50, 54 and 8.
    strips.Entry(273, ttLong, 3, 8 + 2 + 24 + 4);
    // Two SHORTs packed into the value field read as 4 and then 1000 in little-endian order.
    strips.Entry(279, ttShort, 2, (1000u << 16) | 4);
    strips.U32(0);
    strips.U32(8 + 2 + 24 + 4 + 12);
    strips.U32(8 + 2 + 24 + 4 + 16);
    strips.U32(8);
    strips.Bytes("WXYZ");
    TQkTIFFHandler handler;
    ASSERT_TRUE(ReadBytes(handler, strips.data));
    const TQkTIFFTagList& page = handler.Page(0);
    const TQkTIFFEntry& offsets = page[TQkTIFFHandler::FindTag(page, 273)];
    // The third offset has no length and is dropped. The pair (50, 4) gives WXYZ, and the pair
    // (54, 1000) starts at the stream's end and is cut to nothing.
    ASSERT_EQ(offsets.Blocks.size(), 2u);
    EXPECT_EQ(offsets.Blocks[0], std::vector<uint8_t>({'W', 'X', 'Y', 'Z'}));
    EXPECT_TRUE(offsets.Blocks[1].empty());
    // The stored count stays 1000. An index out of range, a negative index or a missing tag reads
    // as 0.
    EXPECT_EQ(handler.GetTagValue(page, 279, 1), 1000);
    EXPECT_EQ(handler.GetTagValue(page, 279, 2), 0);
    EXPECT_EQ(handler.GetTagValue(page, 279, -1), 0);
    EXPECT_EQ(handler.GetTagValue(page, 999, 0), 0);
    EXPECT_TRUE(handler.Damaged());

    // Entries sharing one region cannot read more than the stream holds.
    TTiffBuilder shared(false);
    shared.U16(3);
    for (uint16_t tag : {270, 271, 272})
        shared.Entry(tag, ttAscii, 40, 8 + 2 + 36 + 4);
    shared.U32(0);
    shared.Bytes(std::string(40, 'x'));
    // Reading again replaces the pages from the previous read.
    ASSERT_TRUE(ReadBytes(handler, shared.data));
    EXPECT_EQ(handler.Page(0).size(), 2u);

    // A failed read leaves the handler empty; a BigTIFF, of 64-bit offsets,
    // is not read as a classic one.
    EXPECT_FALSE(ReadBytes(handler, {'X', 'X', 42, 0, 8, 0, 0, 0}));
    EXPECT_EQ(handler.PageCount(), 0);
    EXPECT_FALSE(handler.Damaged());
    // Version 43 marks a BigTIFF and is refused.
    EXPECT_FALSE(ReadBytes(handler, {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(handler.PageCount(), 0);
    ASSERT_TRUE(ReadBytes(handler, strips.data));
    // A header cut to 3 bytes fails and also clears the pages of the earlier successful read.
    EXPECT_FALSE(ReadBytes(handler, {'I', 'I', 42}));
    EXPECT_EQ(handler.PageCount(), 0);
}

TEST(TIFFHandler, OffsetsCountFromTheHeadersPosition)
{
    TTiffBuilder tiff(true);
    tiff.U16(1);
    tiff.Entry(270, ttAscii, 6, 8 + 2 + 12 + 4);
    tiff.U32(0);
    tiff.Bytes(std::string("hello", 6));
    std::vector<uint8_t> embedded = tiff.data;
    embedded.insert(embedded.begin(), 5, 0xEE);

    TQkMemStream stream(embedded.data(), int64_t(embedded.size()));
    // The TIFF starts after the five 0xEE bytes, and every offset counts from there.
    stream.SetPosition(5);
    TQkTIFFHandler handler;
    ASSERT_TRUE(handler.ReadStream(stream));
    EXPECT_TRUE(handler.BigEndian());
    ASSERT_EQ(handler.Page(0).size(), 1u);
    EXPECT_EQ(handler.Page(0)[0].Data, std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o', 0}));

    TMemoryStream out;
    out.WriteBuffer("pad", 3);
    handler.WriteStream(out, -1);
    const auto* memory = static_cast<const uint8_t*>(out.Memory());
    // The output after "pad" matches the built bytes exactly, so offsets are written relative to
    // where the write began and the big-endian order is kept.
    EXPECT_EQ(std::vector<uint8_t>(memory + 3, memory + out.Size()), tiff.data);
}

} // namespace
