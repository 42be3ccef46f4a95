/*
 * Tests three metadata containers: the JPEG marker list (its sort order, edits and copies), the
 * IPTC dataset list saved bare or behind a Photoshop header, and the Exif, XMP and TIFF header
 * detectors. The IPTC cases cover version datasets, the extended length form, cut blocks and
 * Photoshop resources. Two oracle tests check interoperability with exiftool and exiv2: a JPEG is
 * built with segments written by this code and read by those tools, and a block written by
 * exiftool is read by this code.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/core/metadata/QkExifBlocks.h"
#include "imaging/core/metadata/QkIPTCInfoList.h"
#include "imaging/core/metadata/QkMarkerList.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/Exceptions.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// An APP2 colour-profile chunk: name, NUL, sequence number, chunk count, data.
std::vector<uint8_t> IccChunk(uint8_t sequence)
{
    // The name plus its NUL takes 12 bytes, so the sequence number is at index 12, where the sort
    // test reads it.
    std::vector<uint8_t> chunk = Bytes(std::string("ICC_PROFILE") + '\0');
    chunk.insert(chunk.end(), {sequence, 2, 'd', 'a', 't', 'a'});
    return chunk;
}

void AddMarker(TQkMarkerList& list, uint8_t type, const std::vector<uint8_t>& data)
{
    list.AddMarker(type, data.data(), static_cast<uint16_t>(data.size()));
}

// Built from the stored length, so embedded NULs are kept.
std::string MarkerText(const TQkMarkerList& list, int32_t index)
{
    const auto* data = reinterpret_cast<const char*>(list.GetMarkerData(index));
    return {data, data + list.GetMarkerLength(index)};
}

std::string ItemText(const TQkIPTCInfoList& list, int32_t index)
{
    const auto* data = reinterpret_cast<const char*>(list.GetItemData(index));
    return {data, data + list.GetItemLength(index)};
}

void AddItem(TQkIPTCInfoList& list, int32_t dataset, const std::string& text)
{
    // Every item added through this helper is in record 2.
    list.AddItem(2, dataset, static_cast<int32_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data()));
}

} // namespace

TEST(MarkerList, SortsByTypeWithExifBeforeOtherApp1AndProfileChunksBySequence)
{
    TQkMarkerList list;
    AddMarker(list, qkMarkerAPP1, Bytes(std::string(qkXmpNamespace, qkXmpNamespaceSize) + "<x/>"));
    AddMarker(list, qkMarkerAPP2, IccChunk(2));
    AddMarker(list, qkMarkerAPP0, Bytes(std::string("JFIF") + '\0'));
    AddMarker(list, qkMarkerAPP2, IccChunk(1));
    AddMarker(list, qkMarkerAPP1, Bytes(std::string("Exif\0\0MM", 8)));
    // The sort groups markers by type. Within APP1, the Exif block comes before XMP whatever order
    // they were added in, and the APP2 chunks are ordered by their sequence byte.
    list.Sort();

    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetMarkerType(0), qkMarkerAPP0);
    EXPECT_EQ(list.GetMarkerType(1), qkMarkerAPP1);
    EXPECT_EQ(MarkerText(list, 1).substr(0, 4), "Exif");
    EXPECT_EQ(list.GetMarkerType(2), qkMarkerAPP1);
    EXPECT_EQ(MarkerText(list, 2).substr(0, 4), "http");
    EXPECT_EQ(list.GetMarkerData(3)[12], 1);
    EXPECT_EQ(list.GetMarkerData(4)[12], 2);
}

TEST(MarkerList, EditsCopiesAndRejectsIndexesOutside)
{
    TQkMarkerList list;
    AddMarker(list, qkMarkerCOM, Bytes("first"));
    AddMarker(list, qkMarkerAPP0, Bytes("second"));
    // IndexOf gives the position of a marker of that type, or -1 when there is none.
    EXPECT_EQ(list.IndexOf(qkMarkerAPP0), 1);
    EXPECT_EQ(list.IndexOf(qkMarkerAPP2), -1);
    const auto replaced = Bytes("third");
    list.SetMarker(0, qkMarkerAPP2, static_cast<uint16_t>(replaced.size()), replaced.data());
    list.DeleteMarker(1);

    TQkMarkerList copy;
    copy.Assign(&list);
    // Assigning from null leaves the earlier copy as it was; the count stays 1.
    copy.Assign(nullptr);
    // Clearing the source afterwards proves the copy owns its data.
    list.Clear();
    ASSERT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetMarkerType(0), qkMarkerAPP2);
    EXPECT_EQ(MarkerText(copy, 0), "third");
    // An index outside the list throws EListError instead of reading past it.
    EXPECT_THROW(copy.GetMarkerType(1), EListError);
    EXPECT_THROW(copy.DeleteMarker(-1), EListError);
}

TEST(IPTCInfoList, SavesACaptionBareAndBehindAPhotoshopHeader)
{
    TQkIPTCInfoList list;
    EXPECT_TRUE(list.SaveToBuffer(false).empty());
    AddItem(list, 120, "Hello");
    AddItem(list, 0, "\x00\x02");
    AddItem(list, 25, "");

    // The bare block is 18 bytes: the 7-byte version dataset first, then the 10-byte caption, then
    // a single zero byte. The empty keyword is not written.
    const std::vector<uint8_t> bare = list.SaveToBuffer(false);
    const std::vector<uint8_t> expectedBare{0x1C, 2, 0, 0, 2, 0, 2, 0x1C, 2, 120, 0, 5, 'H', 'e', 'l', 'l', 'o', 0};
    EXPECT_EQ(bare, expectedBare);

    // 26 bytes of header and 10 of datasets; bytes 22 to 25 hold the size 10 big-endian. Here only
    // the caption follows the header.
    const std::vector<uint8_t> wrapped = list.SaveToBuffer(true);
    ASSERT_EQ(wrapped.size(), 36u);
    EXPECT_EQ(std::string(wrapped.begin(), wrapped.begin() + 18), std::string("Photoshop 3.0\0008BIM", 18));
    EXPECT_EQ(std::vector<uint8_t>(wrapped.begin() + 22, wrapped.begin() + 26), (std::vector<uint8_t>{0, 0, 0, 10}));

    for (const auto& block : {bare, wrapped}) {
        TQkIPTCInfoList loaded;
        EXPECT_TRUE(loaded.LoadFromBuffer(block.data(), int64_t(block.size())));
        EXPECT_FALSE(loaded.UserChanged());
        // Loading the bare block gives the version dataset and the caption, the wrapped one only
        // the caption, so the caption is always last.
        ASSERT_EQ(loaded.GetCount(), block == bare ? 2 : 1);
        const int32_t caption = loaded.GetCount() - 1;
        EXPECT_EQ(loaded.GetDatasetNumber(caption), 120);
        EXPECT_EQ(ItemText(loaded, caption), "Hello");
    }
}

// A camera's records as other programs read them: the envelope record
// first, then the application record, opening with the version the source
// gave, in either form of the block.
TEST(IPTCInfoList, RecordsGoInOrderBehindTheirOwnVersion)
{
    TQkIPTCInfoList list;
    AddItem(list, 25, "lake");
    list.AddItem(1, 90, 3, reinterpret_cast<const uint8_t*>("\x1B%G"));
    AddItem(list, 0, std::string("\0\4", 2));
    AddItem(list, 120, "cap");
    const std::vector<uint8_t> datasets{0x1C, 1,  90, 0, 3,   0x1B, '%', 'G', 0x1C, 2, 0,   0, 2, 0,   4,   0x1C,
                                        2,    25, 0,  4, 'l', 'a',  'k', 'e', 0x1C, 2, 120, 0, 3, 'c', 'a', 'p'};
    // Record 1 comes first, then the list's own version dataset, then the other record-2 datasets
    // in the order they were added.
    EXPECT_EQ(list.SaveToBuffer(false), datasets);
    const std::vector<uint8_t> wrapped = list.SaveToBuffer(true);
    EXPECT_EQ(std::vector<uint8_t>(wrapped.begin() + 26, wrapped.end()), datasets);

    // Without a version of its own, a bare block gives version 2, after the
    // envelope.
    TQkIPTCInfoList unversioned;
    unversioned.AddItem(1, 90, 3, reinterpret_cast<const uint8_t*>("\x1B%G"));
    AddItem(unversioned, 25, "lake");
    const std::vector<uint8_t> bare = unversioned.SaveToBuffer(false);
    // The envelope dataset takes 5 + 3 bytes, so the default version dataset starts at byte 8.
    EXPECT_EQ(std::vector<uint8_t>(bare.begin() + 8, bare.begin() + 15),
              (std::vector<uint8_t>{0x1C, 2, 0, 0, 2, 0, 2}));
}

TEST(IPTCInfoList, LongEntriesTakeTheExtendedLength)
{
    TQkIPTCInfoList list;
    std::string caption(40000, 'c');
    caption[39999] = 'z';
    AddItem(list, 120, caption);
    AddItem(list, 25, "after");
    const std::vector<uint8_t> block = list.SaveToBuffer(false);
    // 40000 does not fit the plain 15-bit length, so the flagged form follows: 0x80 0x04, then
    // four length bytes, with 0x9C40 = 40000.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 7, block.begin() + 14),
              (std::vector<uint8_t>{0x1C, 2, 120, 0x80, 0x04, 0, 0}));
    EXPECT_EQ(block[14], 0x9C);
    EXPECT_EQ(block[15], 0x40);

    TQkIPTCInfoList loaded;
    ASSERT_TRUE(loaded.LoadFromBuffer(block.data(), int64_t(block.size())));
    // The bare block's record-version dataset comes first.
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded.GetDatasetNumber(0), 0);
    EXPECT_EQ(ItemText(loaded, 1), caption);
    EXPECT_EQ(ItemText(loaded, 2), "after");
}

// The low bits of a flagged length give the count of length bytes; a count
// outside 1 .. 4, or length bytes beyond the block, end it.
TEST(IPTCInfoList, ExtendedLengthsTakeTheCountOfBytesTheyState)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        int32_t count;
    };
    const std::vector<Case> cases = {
        {"two length bytes", {0x1C, 2, 120, 0x80, 0x02, 0, 3, 'a', 'b', 'c', 0x1C, 2, 25, 0, 1, 'k'}, 2},
        {"one length byte", {0x1C, 2, 120, 0x80, 0x01, 2, 'a', 'b', 0x1C, 2, 25, 0, 1, 'k'}, 2},
        {"no length bytes", {0x1C, 2, 120, 0x80, 0x00, 0x1C, 2, 25, 0, 1, 'k'}, 0},
        {"five length bytes", {0x1C, 2, 120, 0x80, 0x05, 0, 0, 0, 0, 1, 'a'}, 0},
        {"length bytes past the end", {0x1C, 2, 25, 0, 1, 'k', 0x1C, 2, 120, 0x80, 0x04, 0, 0}, 1},
        {"length beyond the data", {0x1C, 2, 120, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xF0, 'a', 'b'}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TQkIPTCInfoList list;
        // LoadFromBuffer reports success only when at least one dataset was read.
        EXPECT_EQ(list.LoadFromBuffer(test.block.data(), int64_t(test.block.size())), test.count > 0);
        EXPECT_EQ(list.GetCount(), test.count);
    }
}

TEST(IPTCInfoList, ACutBlockLoadsTheDatasetsThatFit)
{
    TQkIPTCInfoList list;
    AddItem(list, 120, "caption");
    AddItem(list, 25, "one");
    AddItem(list, 25, std::string(33000, 'k'));
    const std::vector<uint8_t> block = list.SaveToBuffer(true);
    // Ends of the datasets: header 26, then 5 + 7, 5 + 3, 9 + 33000.
    for (size_t cut = 0; cut <= block.size(); ++cut) {
        SCOPED_TRACE(cut);
        TQkIPTCInfoList loaded;
        // A cut inside a dataset drops that dataset and everything after it; a cut inside the
        // 26-byte header loads nothing.
        const int32_t expected = cut >= 26 + 12 + 8 + 33009 ? 3 : cut >= 26 + 12 + 8 ? 2 : cut >= 26 + 12 ? 1 : 0;
        EXPECT_EQ(loaded.LoadFromBuffer(block.data(), int64_t(cut)), expected > 0);
        ASSERT_EQ(loaded.GetCount(), expected);
    }
}

TEST(IPTCInfoList, APhotoshopBlockIsReadFromItsIptcResource)
{
    // A first resource with another id and 2 data bytes (1C 1C) must be skipped; the datasets are
    // read only from the 0x0404 resource and its 8 bytes.
    std::string block = std::string("Photoshop 3.0\0", 14) + "8BIM" + std::string("\x03\xED\0\0\0\0\0\x02\x1C\x1C", 10);
    block += std::string("8BIM\x04\x04\0\0\0\0\0\x08", 12) +
        std::string("\x1C\x02\x78\0\x03"
                    "abc",
                    8);
    TQkIPTCInfoList list;
    ASSERT_TRUE(list.LoadFromBuffer(reinterpret_cast<const uint8_t*>(block.data()), int64_t(block.size())));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(ItemText(list, 0), "abc");

    // Valid-looking datasets placed right after the Photoshop header, with no 8BIM resource, are
    // rejected.
    const std::string noResource = std::string("Photoshop 3.0\0", 14) + "\x1C\x02\x78\0\x01z";
    EXPECT_FALSE(list.LoadFromBuffer(reinterpret_cast<const uint8_t*>(noResource.data()), int64_t(noResource.size())));
    EXPECT_FALSE(list.LoadFromBuffer(nullptr, 0));
}

TEST(ExifBlocks, RecognisesExifAndXmpPayloads)
{
    EXPECT_TRUE(IsExifBlock(reinterpret_cast<const uint8_t*>("Exif\0\0MM"), 8));
    // Four bytes are too short and "Exiff\0" has the wrong prefix; the full 8-byte form is
    // accepted.
    EXPECT_FALSE(IsExifBlock(reinterpret_cast<const uint8_t*>("Exif"), 4));
    EXPECT_FALSE(IsExifBlock(reinterpret_cast<const uint8_t*>("Exiff\0"), 6));

    const std::string segment = std::string(qkXmpNamespace, qkXmpNamespaceSize) + "<packet/>";
    const auto* data = reinterpret_cast<const uint8_t*>(segment.data());
    EXPECT_EQ(FindXMPPacket(data, int64_t(segment.size())), data + qkXmpNamespaceSize);
    // Twenty-nine bytes hold the namespace header alone, so there is no packet to return.
    EXPECT_EQ(FindXMPPacket(data, 29), nullptr);
    const std::string unterminated(qkXmpNamespace, qkXmpNamespaceSize - 1);
    // The namespace with its last byte replaced is not recognised.
    EXPECT_EQ(FindXMPPacket(reinterpret_cast<const uint8_t*>((unterminated + "xx").data()), 30), nullptr);
}

TEST(ExifBlocks, FindsATiffHeaderFromThePosition)
{
    std::string file = "camera header" + std::string("II\x2A\0\x08\0\0\0", 8) + std::string(16, '\0');
    TQkMemStream stream(file.data(), int64_t(file.size()));
    // The offset is counted from the stream's position: 13 is the length of "camera header". The
    // position is left as it was.
    EXPECT_EQ(FindTiffHeader(stream), 13);
    EXPECT_EQ(stream.Position(), 0);
    stream.SetPosition(1);
    EXPECT_EQ(FindTiffHeader(stream), 12);
    EXPECT_EQ(stream.Position(), 1);

    // A big-endian header with 0x4F52 in place of 42 is accepted as well.
    const std::string olympus = "xx" + std::string("MM\x4F\x52\0\0\0\x08", 8) + "tail";
    TQkMemStream camera(olympus.data(), int64_t(olympus.size()));
    EXPECT_EQ(FindTiffHeader(camera), 2);
    // A first directory beyond the stream is no header.
    const std::string beyond = std::string("II\x2A\0\xFF\0\0\0", 8) + "tail";
    TQkMemStream far(beyond.data(), int64_t(beyond.size()));
    // The first directory offset 0xFF lies past the 12-byte stream.
    EXPECT_EQ(FindTiffHeader(far), -1);
}

// The blocks as written go into a JPEG and are read back by exiftool and exiv2.
TEST(MetadataOracle, ExiftoolAndExiv2ReadTheIptcAndXmpSegments)
{
    TestFolder folder;
    const std::string source = folder.File("source.jpg");
    CommandOutput("convert -size 8x8 xc:gray " + source);
    std::ifstream in(source, std::ios::binary);
    std::vector<uint8_t> jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(jpeg.size(), 2u);

    TQkIPTCInfoList iptc;
    AddItem(iptc, 120, "A caption");
    AddItem(iptc, 25, "first");
    AddItem(iptc, 25, "second");
    const std::vector<uint8_t> iptcBlock = iptc.SaveToBuffer(true);
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                               "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/>"
                               "</rdf:RDF></x:xmpmeta>";
    const std::string xmp = std::string(qkXmpNamespace, qkXmpNamespaceSize) + packet;

    std::vector<uint8_t> segments;
    auto addSegment = [&segments](uint8_t marker, const uint8_t* data, size_t size) {
        // The JPEG segment length counts its own two bytes and is written big-endian.
        const size_t length = size + 2;
        segments.insert(segments.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
        segments.insert(segments.end(), data, data + size);
    };
    addSegment(0xE1, reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size());
    addSegment(0xED, iptcBlock.data(), iptcBlock.size());
    // The segments go straight after the 2-byte SOI marker.
    jpeg.insert(jpeg.begin() + 2, segments.begin(), segments.end());
    const std::string file = folder.File("tagged.jpg");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));

    // exiftool joins the repeated keywords with ", ", while exiv2 prints one per line.
    EXPECT_EQ(CommandOutput("exiftool -s3 -IPTC:Caption-Abstract -IPTC:Keywords -XMP:Rating " + file),
              "A caption\nfirst, second\n4\n");
    EXPECT_EQ(CommandOutput("exiv2 -q -Pv -K Iptc.Application2.Caption -K Iptc.Application2.Keywords "
                            "-K Xmp.xmp.Rating " +
                            file),
              "A caption\nfirst\nsecond\n4\n");
}

// The other way: the Photoshop block exiftool writes into a JPEG's APP13.
TEST(MetadataOracle, ReadsTheIptcBlockExiftoolWrites)
{
    TestFolder folder;
    const std::string file = folder.File("tagged.jpg");
    CommandOutput("convert -size 8x8 xc:gray " + file);
    CommandOutput("exiftool -q -overwrite_original -IPTC:Caption-Abstract='Written by exiftool' "
                  "-IPTC:Keywords=one -IPTC:Keywords=two " +
                  file);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Segments from the SOI on: marker, 2-byte length (itself included), payload.
    std::vector<uint8_t> app13;
    // The scan stops at the first APP13 segment, at a byte that does not start a marker, or when
    // fewer than four bytes remain.
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF && app13.empty();) {
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == 0xED)
            app13.assign(jpeg.begin() + int64_t(at + 4), jpeg.begin() + int64_t(at + 2 + length));
        at += 2 + length;
    }
    ASSERT_FALSE(app13.empty());

    TQkIPTCInfoList list;
    ASSERT_TRUE(list.LoadFromBuffer(app13.data(), int64_t(app13.size())));
    std::vector<std::string> keywords;
    std::string caption;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        // Only record-2 datasets are checked, so the envelope record and the other datasets
        // exiftool writes are skipped.
        if (list.GetRecordNumber(i) != 2)
            continue;
        if (list.GetDatasetNumber(i) == 25)
            keywords.push_back(ItemText(list, i));
        else if (list.GetDatasetNumber(i) == 120)
            caption = ItemText(list, i);
    }
    EXPECT_EQ(caption, "Written by exiftool");
    EXPECT_EQ(keywords, (std::vector<std::string>{"one", "two"}));
}
