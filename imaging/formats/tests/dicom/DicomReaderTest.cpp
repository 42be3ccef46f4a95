/*
 * Tests the DICOM reader from end to end, from the tag dictionary's order and lookups through the
 * PackBits and decimal-string helpers and the signature probe to full reads of files built in
 * memory with TDicomFixture. Each TEST_F builds a file and hands it to ReadWith with ReadDicom,
 * then inspects the bitmap through Gray8 or Gray16, or the reported params. A fixture's bytes
 * begin with the 132-byte preamble and signature, which some tests cut away so they can splice in
 * raw elements. The pixel tests trace stored samples through rescale, window and stretch to the
 * full output range, through palette lookup and through RLE frames and fragments. The last tests
 * check that codings, layouts and broken files the reader cannot show make the read fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/formats/dicom/QkDicom.h"
#include "imaging/formats/dicom/QkDicomDictionary.h"
#include "imaging/formats/fuzz/DicomFuzzInput.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/dicom/DicomFixtures.h"

namespace {

using DicomReader = FilterTest;

// Encodes each value with TDicomFixture::Word after a cast to uint16_t, so a negative sample is
// written as its two's complement, e.g. -50 as 0xFFCE, which a signed pixel representation reads
// back as -50.
std::string WordBytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += TDicomFixture::Word(uint16_t(value));
    return bytes;
}

// Reads a 16-bit grey bitmap row by row into one flat list, left to right and top to bottom,
// taking each scanline as an array of uint16_t, so expectations list pixels in storage order.
std::vector<int> Gray16(TQkBitmap& bitmap)
{
    std::vector<int> values;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            values.push_back(reinterpret_cast<const uint16_t*>(bitmap.GetScanline(y))[x]);
    return values;
}

// The 8-bit counterpart of Gray16, one byte per pixel.
std::vector<int> Gray8(TQkBitmap& bitmap)
{
    std::vector<int> values;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            values.push_back(bitmap.GetScanline(y)[x]);
    return values;
}

// An RLE frame: the header with the segments' offsets, then the segments.
std::string RleFrame(const std::vector<std::string>& segments)
{
    // The header is the segment count, then one 32-bit offset per segment, padded with zeros to 64
    // bytes; offsets count from the frame start, so the first segment sits at 64 and each later
    // one follows the previous segment, e.g. two 4-byte segments get offsets 64 and 68.
    std::string header = TDicomFixture::LongBytes(uint32_t(segments.size()));
    uint32_t offset = 64;
    std::string body;
    for (const std::string& segment : segments) {
        header += TDicomFixture::LongBytes(offset);
        offset += uint32_t(segment.size());
        body += segment;
    }
    header.resize(64, '\0');
    return header + body;
}

} // namespace

TEST(DicomDictionary, IsStrictlySortedAndFindsRepeatingGroups)
{
    // Entries must rise strictly by the combined key group << 16 | element, which ASSERT_LT checks
    // pair by pair; e.g. (0028,0010) becomes 0x00280010, so a duplicate or swapped entry fails
    // here.
    for (size_t i = 1; i < DicomDictionaryEntryCount; ++i) {
        const TDicomDictionaryEntry& before = DicomDictionaryEntries[i - 1];
        const TDicomDictionaryEntry& after = DicomDictionaryEntries[i];
        ASSERT_LT(uint32_t(before.Group) << 16 | before.Element, uint32_t(after.Group) << 16 | after.Element) << i;
    }
    // Lookups cover ordinary tags, the item tag FFFE,E000, a tag in group 0009 and tags in groups
    // 6002 and 6004; the expected two-character codes include "xs" and "!!" exactly as the lookup
    // returns them.
    const std::pair<std::pair<uint16_t, uint16_t>, std::string> cases[] = {
        {{0x0028, 0x0010}, "US"}, {{0x7FE0, 0x0010}, "xs"}, {{0xFFFE, 0xE000}, "!!"}, {{0x6002, 0x3000}, "xs"},
        {{0x6004, 0x0010}, "US"}, {{0x0009, 0x1001}, "xs"}, {{0x0028, 0x1201}, "OW"}, {{0x0008, 0x0018}, "UI"}};
    for (const auto& [tag, vr] : cases) {
        const TDicomVR found = DicomDictionaryVR(tag.first, tag.second);
        EXPECT_EQ(std::string(found.data(), 2), vr) << std::hex << tag.first << "," << tag.second;
    }
}

TEST(DicomUnpackBits, RunsLiteralsAndBounds)
{
    // 0xFE is -2 as a signed byte, a run repeating the next byte 1 - (-2) = 3 times; 0x02 is a
    // literal of 2 + 1 = 3 bytes; together they fill exactly 6 outputs from 6 input bytes.
    const std::string packed = Bytes({0xFE, 0xAA, 0x02, 0x01, 0x02, 0x03});
    std::vector<uint8_t> out(6);
    EXPECT_EQ(UnpackBits(reinterpret_cast<const uint8_t*>(packed.data()), 6, out), 6);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 1, 2, 3}));
    // Output stops at the count; a literal cut by the end of the input and
    // the no-op -128 neither read nor write past their ends.
    std::vector<uint8_t> shortOut(2);
    UnpackBits(reinterpret_cast<const uint8_t*>(packed.data()), 6, shortOut);
    EXPECT_EQ(shortOut, (std::vector<uint8_t>{0xAA, 0xAA}));
    // 0x80 (-128) is skipped, then 0x05 asks for a 6-byte literal of which only 0x07 is present.
    const std::string cut = Bytes({0x80, 0x05, 0x07});
    std::vector<uint8_t> rest(8);
    // The call reports all 3 input bytes used, while the output vector shrinks to the single byte
    // written.
    EXPECT_EQ(UnpackBits(reinterpret_cast<const uint8_t*>(cut.data()), 3, rest), 3);
    EXPECT_EQ(rest, (std::vector<uint8_t>{0x07}));
}

TEST(DicomDecimal, TakesTheFirstValue)
{
    // A multi-valued string split by a backslash yields its first value, surrounding spaces are
    // ignored, and an empty string gives back the default passed as second argument.
    EXPECT_EQ(DicomDecimal("40\\60", -1), 40);
    EXPECT_EQ(DicomDecimal(" -12.5 ", -1), -12.5);
    EXPECT_EQ(DicomDecimal("", -1), -1);
}

TEST_F(DicomReader, ProbeNeedsTheSignatureAtItsPlace)
{
    TMemoryStream stream;
    // The probe must find the signature and also leave the stream at position 0.
    FillStream(stream, TDicomFixture().Bytes());
    EXPECT_TRUE(IsDicom(stream));
    EXPECT_EQ(stream.Position(), 0);
    TMemoryStream bare;
    // Dropping the first 132 bytes removes the preamble and signature, so the same element data
    // without them is rejected.
    FillStream(bare, TDicomFixture().Bytes().substr(132));
    EXPECT_FALSE(IsDicom(bare));
}

// Rescale, window and stretch over 16-bit signed samples: centre 40 and
// width 400 map -160 and below to 0, 239 and above to full white.
TEST_F(DicomReader, WindowsRescaledValuesThenStretches)
{
    // Seven signed 16-bit samples; only the first window centre, 40, is used, and rescale maps
    // each sample s to 2 · s - 100.
    const std::string file = TDicomFixture()
                                 .Image(1, 7, 1, 16, 16, 1, "MONOCHROME2")
                                 .Text(0x0028, 0x1050, "DS", "40\\60")
                                 .Text(0x0028, 0x1051, "DS", "400")
                                 .Text(0x0028, 0x1052, "DS", "-100")
                                 .Text(0x0028, 0x1053, "DS", "2")
                                 .Pixels(WordBytes({-50, -30, 30, 70, 169, 170, 200}))
                                 .Bytes();
    ASSERT_TRUE(ReadWith(ReadDicom, file));
    // -40 lands at ((-40 - 39.5) / 399 + 0.5) · 65535 ≈ 19709.7, kept as 19709; since 0 and 65535
    // both occur, the stretch then changes nothing.
    ASSERT_EQ(bitmap.GetPixelFormat(), qk16g);
    // Rescaled: -200, -160, -40, 40, 238, 240, 300.
    EXPECT_EQ(Gray16(bitmap), (std::vector<int>{0, 0, 19709, 32849, 65370, 65535, 65535}));
}

TEST_F(DicomReader, NarrowWindowThresholdsAndFlatFramesGoBlack)
{
    // The lambda ignores ReadWith's result and returns the bitmap left by the read of a 12-bit
    // stored, unsigned image of four samples with centre 100.
    const auto read = [this](const std::string& width, std::initializer_list<int> samples) {
        ReadWith(ReadDicom,
                 TDicomFixture()
                     .Image(1, 4, 1, 16, 12, 0, "MONOCHROME2")
                     .Text(0x0028, 0x1050, "DS", "100")
                     .Text(0x0028, 0x1051, "DS", width)
                     .Pixels(WordBytes(samples))
                     .Bytes());
        return Gray16(bitmap);
    };
    // With width 1 the window is a threshold at 99.5, so 99 and 0 go black and 100 and 101 white;
    // width 0 gives the same result.
    EXPECT_EQ(read("1", {99, 100, 101, 0}), (std::vector<int>{0, 65535, 65535, 0}));
    EXPECT_EQ(read("0", {99, 100, 101, 0}), (std::vector<int>{0, 65535, 65535, 0}));
    // All four samples window to the same level, and stretching a frame with no spread gives 0
    // throughout.
    EXPECT_EQ(read("50", {100, 100, 100, 100}), (std::vector<int>{0, 0, 0, 0}));
}

// Unsigned 16-bit samples above 32767 stay above the small ones, and a
// negative value does not move the values before it.
TEST_F(DicomReader, SignednessFollowsThePixelRepresentation)
{
    // The same three words read as 0, 65535, 32768 when unsigned and as 0, -1, -32768 when signed;
    // stretching min to max then maps signed -1 to 32767 · 65535 / 32768 ≈ 65533.
    for (int representation : {0, 1}) {
        ASSERT_TRUE(ReadWith(ReadDicom,
                             TDicomFixture()
                                 .Image(1, 3, 1, 16, 16, representation, "MONOCHROME2")
                                 .Pixels(WordBytes({0, 0xFFFF, 0x8000}))
                                 .Bytes()));
        const std::vector<int> expected =
            representation == 0 ? std::vector<int>{0, 65535, 32768} : std::vector<int>{65535, 65533, 0};
        EXPECT_EQ(Gray16(bitmap), expected) << representation;
    }
}

TEST_F(DicomReader, PackedTwelveBitsAndMonochrome1)
{
    // Twelve bits allocated packs two samples in three bytes: 0x12 plus the low nibble 4 of 0x34
    // gives 0x412, and the high nibble 3 plus 0x56 gives 0x563; stretching over 0..0x800 gives
    // 1042 · 65535 / 2048 ≈ 33343 and 1379 · 65535 / 2048 ≈ 44127.
    ASSERT_TRUE(ReadWith(ReadDicom,
                         TDicomFixture()
                             .Image(1, 4, 1, 12, 12, 0, "MONOCHROME2")
                             .Pixels(Bytes({0x12, 0x34, 0x56, 0x00, 0x00, 0x80}))
                             .Bytes()));
    // 0x412, 0x563, 0 and 0x800, stretched.
    EXPECT_EQ(Gray16(bitmap), (std::vector<int>{33343, 44127, 0, 65535}));
    // The 8-bit samples 10 and 20 stretch to 0 and 255; MONOCHROME1 then inverts them to 255 and
    // 0.
    for (const char* photometric : {"MONOCHROME1", "MONOCHROME2"}) {
        ASSERT_TRUE(
            ReadWith(ReadDicom, TDicomFixture().Image(1, 2, 1, 8, 8, 0, photometric).Pixels(Bytes({10, 20})).Bytes()));
        ASSERT_EQ(bitmap.GetPixelFormat(), qk8g);
        EXPECT_EQ(Gray8(bitmap),
                  std::string(photometric) == "MONOCHROME1" ? (std::vector<int>{255, 0}) : (std::vector<int>{0, 255}));
    }
}

TEST_F(DicomReader, NativeFramesByIndexClampedToTheLast)
{
    // Three frames of two 8-bit samples each, {0, 1}, {5, 5} and {9, 2}, with the frame count
    // taken from the IS element (0028,0008).
    const std::string file = TDicomFixture()
                                 .Image(1, 2, 1, 8, 8, 0, "MONOCHROME2")
                                 .Text(0x0028, 0x0008, "IS", "3")
                                 .Pixels(Bytes({0, 1, 5, 5, 9, 2}))
                                 .Bytes();
    // Index 1 is the flat frame and is stretched to black; index 5 lies past the last frame and
    // reads frame 2, so {9, 2} becomes {255, 0}.
    const std::pair<int, std::vector<int>> cases[] = {{0, {0, 255}}, {1, {0, 0}}, {5, {255, 0}}};
    for (const auto& [index, expected] : cases) {
        params.SetImageIndex(index);
        ASSERT_TRUE(ReadWith(ReadDicom, file)) << index;
        EXPECT_EQ(Gray8(bitmap), expected) << index;
        EXPECT_EQ(params.ImageCount, 3);
    }
    // The clamp is written back into params, so after the index-5 read ImageIndex holds 2.
    EXPECT_EQ(params.ImageIndex, 2);
}

// The descriptor's first mapped value shifts the table; values outside it
// take the nearest entry.
TEST_F(DicomReader, PaletteFollowsItsDescriptor)
{
    // Each descriptor (3, 10, 16) declares three entries, a first mapped value of 10 and 16 bits
    // per entry; the red, green and blue tables follow.
    TDicomFixture fixture;
    fixture.Image(1, 4, 1, 8, 8, 0, "PALETTE COLOR");
    for (uint16_t element : {0x1101, 0x1102, 0x1103})
        fixture.Element(0x0028, element, "US", WordBytes({3, 10, 16}));
    fixture.Element(0x0028, 0x1201, "OW", WordBytes({0x0000, 0xFFFF, 0x8080}));
    fixture.Element(0x0028, 0x1202, "OW", WordBytes({0xFFFF, 0x0000, 0x0000}));
    fixture.Element(0x0028, 0x1203, "OW", WordBytes({0x0000, 0x0000, 0xFFFF}));
    // Samples 5 and 10 both take entry 0 (red 0, green 0xFFFF, blue 0), 11 takes entry 1 (red
    // 0xFFFF), and 200 lies past the end and takes entry 2, whose 16-bit values keep their high
    // byte: red 0x8080 gives 128 and blue 0xFFFF gives 255.
    ASSERT_TRUE(ReadWith(ReadDicom, fixture.Pixels(Bytes({5, 10, 11, 200})).Bytes()));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    const uint8_t* row = bitmap.GetScanline(0);
    // Blue, green, red.
    EXPECT_EQ(std::vector<int>(row, row + 12), (std::vector<int>{0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 0, 128}));
}

TEST_F(DicomReader, RunLengthSegmentsStartAtTheirOffsets)
{
    // The first segment is padded to even length: the pad is no control byte.
    const std::string high = Bytes({0xFF, 0x00, 0x00});
    // The high-byte segment FF 00 00 decodes as a run of two 0x00 and the low-byte segment 01 10
    // 20 as the literal 0x10, 0x20; the samples 0x0010 and 0x0020 stretch to 0 and 65535, and the
    // header's offsets are 64 and 68.
    const std::string low = Bytes({0x01, 0x10, 0x20});
    const std::string file = TDicomFixture("1.2.840.10008.1.2.5")
                                 .Image(1, 2, 1, 16, 16, 0, "MONOCHROME2")
                                 .Fragments({}, {RleFrame({high + Bytes({0x00}), low + Bytes({0x00})})})
                                 .Bytes();
    ASSERT_TRUE(ReadWith(ReadDicom, file));
    EXPECT_EQ(Gray16(bitmap), (std::vector<int>{0, 65535}));
    // A header naming one segment at offset 5000, far past the 64-byte frame, must make the read
    // fail.
    const std::string badOffsets =
        TDicomFixture("1.2.840.10008.1.2.5")
            .Image(1, 2, 1, 8, 8, 0, "MONOCHROME2")
            .Fragments({}, {Padded(TDicomFixture::LongBytes(1) + TDicomFixture::LongBytes(5000), 64)})
            .Bytes();
    EXPECT_FALSE(ReadWith(ReadDicom, badOffsets));
}

// Without an offset table each frame is one fragment; with one, a frame
// takes every fragment from its offset to the next frame's.
TEST_F(DicomReader, EncapsulatedFramesAndFragments)
{
    // Each frame holds one segment, a literal of the two 8-bit samples first and second, so rle(0,
    // 9) reads 0, 255 and rle(9, 0) reads 255, 0.
    const auto rle = [](int first, int second) { return RleFrame({Bytes({0x01, first, second})}); };
    TDicomFixture noTable("1.2.840.10008.1.2.5");
    noTable.Image(1, 2, 1, 8, 8, 0, "MONOCHROME2").Text(0x0028, 0x0008, "IS", "3");
    // Frames 0 and 1 differ from frame 2, so taking the wrong fragment for index 2 would show as
    // 255, 0.
    const std::string file = noTable.Fragments({}, {rle(9, 0), rle(9, 0), rle(0, 9)}).Bytes();
    params.SetImageIndex(2);
    ASSERT_TRUE(ReadWith(ReadDicom, file));
    EXPECT_EQ(Gray8(bitmap), (std::vector<int>{0, 255}));

    const std::string whole = RleFrame({Bytes({0x01, 0x00, 0x09})});
    TDicomFixture split("1.2.840.10008.1.2.5");
    split.Image(1, 2, 1, 8, 8, 0, "MONOCHROME2");
    params.SetImageIndex(0);
    // The 67-byte frame, a 64-byte header plus 3 bytes, is cut at byte 40 inside its header; the
    // single table offset 0 makes frame 0 take both fragments, joined back into one.
    ASSERT_TRUE(ReadWith(ReadDicom, split.Fragments({0}, {whole.substr(0, 40), whole.substr(40)}).Bytes()));
    EXPECT_EQ(Gray8(bitmap), (std::vector<int>{0, 255}));

    TDicomFixture outside("1.2.840.10008.1.2.5");
    outside.Image(1, 2, 1, 8, 8, 0, "MONOCHROME2");
    // An offset of 4000 points past the only fragment, so no frame data is found and the read
    // fails.
    EXPECT_FALSE(ReadWith(ReadDicom, outside.Fragments({4000}, {whole}).Bytes()));
}

TEST_F(DicomReader, CodingsWithoutADecoderAbort)
{
    // Each transfer syntax here names a pixel coding the reader has no decoder for, and the last
    // is no known syntax at all.
    for (const char* syntax : {"1.2.840.10008.1.2.4.80", "1.2.840.10008.1.2.4.81", "1.2.840.10008.1.2.1.99",
                               "1.2.840.10008.1.2.4.100", "1.2.840.10008.1.2.4.90", "1.2.3.4"}) {
        const std::string file =
            TDicomFixture(syntax).Image(1, 2, 1, 8, 8, 0, "MONOCHROME2").Fragments({}, {"ABCD"}).Bytes();
        EXPECT_FALSE(ReadWith(ReadDicom, file)) << syntax;
        // With true as ReadWith's third argument the same file succeeds, and values such as the
        // width of 2 still come through.
        EXPECT_TRUE(ReadWith(ReadDicom, file, true)) << syntax;
        EXPECT_EQ(params.Width, 2);
    }
}

// Layouts with no picture: colour above 8 bits, photometrics not shown,
// rows x columns beyond the decode limit, short data, no pixel data.
TEST_F(DicomReader, LayoutsItCannotShowAbort)
{
    // The 60000 × 60000 case exceeds the decode limit with only 2 bytes of data, and the 2 × 2
    // 16-bit case needs 8 bytes but gets 6.
    const std::string cases[] = {
        TDicomFixture().Image(1, 1, 3, 16, 16, 0, "RGB").Pixels(std::string(6, '\0')).Bytes(),
        TDicomFixture().Image(1, 2, 1, 8, 8, 0, "HSV").Pixels(std::string(2, '\0')).Bytes(),
        TDicomFixture().Image(1, 2, 3, 8, 8, 0, "YBR_ICT").Pixels(std::string(6, '\0')).Bytes(),
        TDicomFixture().Image(60000, 60000, 1, 8, 8, 0, "MONOCHROME2").Pixels(std::string(2, '\0')).Bytes(),
        TDicomFixture().Image(2, 2, 1, 16, 16, 0, "MONOCHROME2").Pixels(std::string(6, '\0')).Bytes(),
        TDicomFixture().Image(2, 2, 1, 8, 8, 0, "MONOCHROME2").Bytes(),
    };
    for (const std::string& file : cases)
        EXPECT_FALSE(ReadWith(ReadDicom, file));
}

// A UT element's 4-byte length keeps the elements after it in step, and
// pixel data inside an icon sequence of undefined length is not the image.
TEST_F(DicomReader, LongLengthsAndNestedPixelData)
{
    TDicomFixture fixture;
    // A 300-byte UT value needs the 4-byte length form; a 2-byte length would misplace every
    // element after it.
    fixture.Element(0x0040, 0xA160, "UT", std::string(300, 'x'));
    fixture.Element(0x0088, 0x0200, "SQ", "").Image(1, 2, 1, 8, 8, 0, "MONOCHROME2");
    std::string file = fixture.Bytes();
    // Turn the empty sequence into one of undefined length holding an item
    // with an icon's pixel data.
    const std::string emptySequence = Bytes({0x88, 0x00, 0x00, 0x02, 'S', 'Q', 0, 0, 0, 0, 0, 0});
    const size_t at = file.find(emptySequence);
    ASSERT_NE(at, std::string::npos);
    // substr keeps only the bytes after the preamble, the signature and the fixture's 28 leading
    // bytes, here the icon's (7FE0,0010) element.
    const std::string icon = TDicomFixture().Element(0x7FE0, 0x0010, "OB", Bytes({1, 2})).Bytes().substr(132 + 28);
    // Undefined length is FFFFFFFF; the item (FFFE,E000) also has undefined length and is closed
    // by the item delimiter (FFFE,E00D), and the sequence by (FFFE,E0DD), each with length 0.
    const std::string nested = Bytes({0x88, 0x00, 0x00, 0x02, 'S', 'Q', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}) +
        Bytes({0xFE, 0xFF, 0x00, 0xE0, 0xFF, 0xFF, 0xFF, 0xFF}) + icon + Bytes({0xFE, 0xFF, 0x0D, 0xE0, 0, 0, 0, 0}) +
        Bytes({0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
    file.replace(at, emptySequence.size(), nested);
    // The real pixel data, 3 and 9, comes after the sequence and must be the one shown, as 0 and
    // 255.
    file += TDicomFixture().Pixels(Bytes({3, 9})).Bytes().substr(132 + 28);
    ASSERT_TRUE(ReadWith(ReadDicom, file));
    EXPECT_EQ(params.Width, 2);
    EXPECT_EQ(Gray8(bitmap), (std::vector<int>{0, 255}));
    // Tag 1 in the collected tags is the UT element, whose recorded length must be the full 300.
    const TQkDICOMTag& text = params.DicomTags.GetTag(1);
    EXPECT_EQ(text.Element, 0xA160);
    EXPECT_EQ(text.DataLength, 300);
}

// Broken files (huge lengths, truncated items, offset tables and run-length
// offsets pointing outside) fail cleanly, as do the fuzz target's other
// calls over them.
TEST_F(DicomReader, MalformedFilesFailCleanly)
{
    // Every file named dicom-* under TEST_SOURCE_DIR/malformed is replayed, and other names are
    // skipped.
    const std::filesystem::path folder = std::filesystem::path(TEST_SOURCE_DIR) / "malformed";
    int replayed = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string name = file.path().filename().string();
        if (!name.starts_with("dicom-"))
            continue;
        const std::string bytes = FileContent(file.path().string());
        EXPECT_FALSE(ReadWith(ReadDicom, bytes)) << name;
        // FuzzDicom gets the file behind each leading byte 0 to 4 and 255 in turn; its result is
        // not checked, so the loop fails only if a call crashes or a sanitizer reports.
        std::string input = " " + bytes;
        for (uint8_t choice : {0, 1, 2, 3, 4, 255}) {
            input[0] = char(choice);
            FuzzDicom(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
        ++replayed;
    }
    // Keeps an empty or misplaced folder from letting the test pass with nothing read.
    EXPECT_GT(replayed, 0);
}
