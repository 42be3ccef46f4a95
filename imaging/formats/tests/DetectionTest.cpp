/*
 * Tests format detection by swapping each format's probe in its FormatRow for a stub that answers
 * by the first byte, or always yes, then checking what DetectStreamFormat and DetectFileFormat
 * return. DetectAfter is the path most cases take: it starts detection partway into a stream and
 * checks that the position is unchanged afterwards. The cases cover the minimum lengths of the
 * header tests, the pinned probe order, how DICOM and camera-raw TIFF rank against plain TIFF,
 * position restore after a probe throws, and file content against extension.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "FormatsTestSupport.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/QkFormatRows.h"
#include "platform/core/Exceptions.h"

namespace {

using Detection = FormatsTest;

// The JPEG start-of-image marker FF D8 followed by an APP0 marker FF E0.
const std::string JpegStart = Bytes({0xFF, 0xD8, 0xFF, 0xE0});

// A probe that answers by the first byte, so fixtures can aim at it.
TQkStreamProbe FirstByteIs(char wanted)
{
    // The lambda reads one byte from the position detection gives it; on an empty stream the read
    // returns 0, so the zero-initialised byte is never compared.
    return [wanted](TStream& stream) {
        char first = 0;
        return stream.Read(&first, 1) == 1 && first == wanted;
    };
}

// The expectation fails if detection leaves the stream anywhere but where it began, and it prints
// the answer to show which format was chosen.
int32_t DetectAfter(const std::string& prefix, const std::string& bytes)
{
    TStringStream stream(prefix + bytes);
    stream.SetPosition(int64_t(prefix.size()));
    const int32_t answer = DetectStreamFormat(stream);
    EXPECT_EQ(stream.Position(), int64_t(prefix.size())) << "answer " << answer;
    return answer;
}

int32_t Detect(const std::string& bytes) { return DetectAfter("", bytes); }

std::string WriteDetectionFile(const std::string& name, const std::string& bytes)
{
    // The name keeps its extension, since DetectFileFormat weighs the extension as well as the
    // content.
    const std::string path = std::string(TEST_BINARY_DIR) + "/detect-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST_F(Detection, HeaderTestsNeedTheirBytes)
{
    // PNG's probe now looks only at the first byte 0x89, yet the 8-byte PNG still gives 0 while
    // the 9-byte one gives 8, so a length check runs before the probe.
    FormatRow(ioPNG).Probe = FirstByteIs('\x89');
    const struct {
        const char* Name;
        std::string Bytes;
        int32_t Id;
    } cases[] = {
        {"JFIF header, 12 bytes", Padded("JFIF", 12), 0},
        {"JFIF header, 13 bytes", Padded("JFIF", 13), 3},
        {"JFIF without its zero", Padded("JFIFX", 13), 0},
        {"GIF, 13 bytes", Padded("GIF", 13), 0},
        {"GIF, 14 bytes", Padded("GIF89a", 14), 2},
        {"BM, 14 bytes", Padded("BM", 14), 0},
        {"BM, 15 bytes", Padded("BM", 15), 5},
        {"PCX version 5, 129 bytes", Padded(Bytes({0x0A, 0x05}), 129), 4},
        {"PCX version 6, 129 bytes", Padded(Bytes({0x0A, 0x06}), 129), 0},
        {"PCX version 5, 128 bytes", Padded(Bytes({0x0A, 0x05}), 128), 0},
        {"PCX and a zero, 5 bytes", Padded("PCX", 5), 4},
        {"PCX and a zero, 4 bytes", Padded("PCX", 4), 0},
        {"PCX2 header", Padded("PCX2", 13), 4},
        {"TIFF header", Padded("TIFF", 13), 1},
        {"JPEG after 149 bytes", std::string(149, 'x') + JpegStart, 3},
        {"JPEG after 150 bytes", std::string(150, 'x') + JpegStart, 0},
        {"JPEG cut after FF D8", Bytes({0xFF, 0xD8}), 0},
        {"8-byte PNG", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), 0},
        {"9-byte PNG", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}), 8},
        {"AVI", "RIFF" + Bytes({4, 0, 0, 0}) + "AVI LIST", 15},
        {"WAVE", "RIFF" + Bytes({4, 0, 0, 0}) + "WAVEfmt ", 0},
        {"empty", "", 0},
    };
    // Paired rows differ by one byte around a length bound; for example, JFIF padded to 13 bytes
    // gives 3 and padded to 12 gives 0.
    for (const auto& fixture : cases)
        EXPECT_EQ(Detect(fixture.Bytes), fixture.Id) << fixture.Name;
}

// The size tests count the whole stream; the bytes after the position must
// be there too, so a header cut by the end never matches.
TEST_F(Detection, BytesMissingAfterThePositionNeverMatch)
{
    // The prefix makes each stream long enough in total, but the header after the position is
    // short; only the complete 15-byte BM header matches.
    EXPECT_EQ(DetectAfter(std::string(20, 'x'), "JFIF"), 0);
    EXPECT_EQ(DetectAfter(std::string(20, 'x'), "PCX2"), 0);
    EXPECT_EQ(DetectAfter(std::string(200, 'x'), Bytes({0x0A, 0x05})), 0);
    EXPECT_EQ(DetectAfter(std::string(20, 'x'), "RIFF1234AVI"), 0);
    EXPECT_EQ(DetectAfter(std::string(20, 'x'), Padded("BM", 15)), 5);
}

TEST_F(Detection, ProbeOrderIsPinned)
{
    // The expected answers are the fixed probe order, then JPEG from the start search, then the
    // registered format 100, then camera raw last.
    std::vector<int32_t> expected(std::begin(DetectionProbeOrder), std::end(DetectionProbeOrder));
    expected.push_back(ioJPEG);
    expected.push_back(100);
    expected.push_back(ioRAW);

    const auto yes = [](TStream&) { return true; };
    // With every probe answering yes, each step's answer is the first format still enabled.
    for (int32_t id : DetectionProbeOrder)
        FormatRow(id).Probe = yes;
    FormatRow(ioRAW).Probe = yes;
    auto external = std::make_unique<TQkFileFormatInfo>();
    external->FileType = 100;
    external->TryFunction = [](TStream&, int32_t id) { return id == 100; };
    RegisterFileFormat(std::move(external));

    // Zeros match no header test; the JPEG start sits in the search window
    // until the search has had its turn.
    std::string bytes = std::string(140, '\0') + JpegStart + std::string(60, '\0');
    // Each step turns off the format it just got: the zeros replace the JPEG start, format 100 is
    // unregistered, or the probe is cleared.
    for (size_t step = 0; step < expected.size(); ++step) {
        EXPECT_EQ(Detect(bytes), expected[step]) << "step " << step;
        if (expected[step] == ioJPEG)
            bytes = std::string(300, '\0');
        else if (expected[step] == 100)
            UnregisterFileFormat(100);
        else
            FormatRow(expected[step]).Probe = nullptr;
    }
    // With no probe left and no JPEG start in the bytes, nothing answers.
    EXPECT_EQ(Detect(bytes), 0);
}

TEST_F(Detection, DicomBeforeTiffAndCameraRawTiffGoesOn)
{
    FormatRow(ioTIFF).Probe = FirstByteIs('I');
    // The stub wants "DICM" at offset 128 of a 132-byte read.
    FormatRow(ioDICOM).Probe = [](TStream& stream) {
        std::string bytes(132, '\0');
        return stream.Read(bytes.data(), 132) == 132 && bytes.substr(128) == "DICM";
    };
    const std::string tiff = Padded("II*", 32);
    // The TIFF probe matches the first byte 'I' here too, so DICOM is tried before TIFF.
    EXPECT_EQ(Detect(Padded(tiff, 128) + "DICM" + std::string(8, '\0')), ioDICOM);
    EXPECT_EQ(Detect(tiff), ioTIFF);
    CameraRawTiffProbe = FirstByteIs('I');
    FormatRow(ioRAW).Probe = FirstByteIs('I');
    // With both raw probes matching, the same TIFF bytes now give ioRAW, so detection goes on past
    // the TIFF match.
    EXPECT_EQ(Detect(tiff), ioRAW);
}

TEST_F(Detection, APositionIsRestoredWhenAProbeRaises)
{
    // The probe moves 7 bytes and then throws; DetectAfter's check shows position 3 is restored,
    // and the answer is 0.
    FormatRow(ioICO).Probe = [](TStream& stream) -> bool {
        stream.Seek(7, soCurrent);
        throw EReadError("Stream read error");
    };
    EXPECT_EQ(DetectAfter("abc", std::string(40, 'z')), 0);
}

TEST_F(Detection, FileContentAgainstItsExtension)
{
    FormatRow(ioPNG).Probe = FirstByteIs('P');
    FormatRow(ioICO).Probe = FirstByteIs('I');
    FormatRow(ioTIFF).Probe = FirstByteIs('T');
    const std::string png = WriteDetectionFile("png.jpg", Padded("P", 32));
    const std::string cursorIcon = WriteDetectionFile("icon.cur", Padded("I", 32));
    const std::string bitmapIcon = WriteDetectionFile("icon.bmp", Padded("I", 32));
    const std::string unknownIcon = WriteDetectionFile("icon.xyz", Padded("I", 32));
    const std::string nef = WriteDetectionFile("tiff.nef", Padded("T", 32));
    const std::string tif = WriteDetectionFile("tiff.tif", Padded("T", 32));

    // The content is PNG's, but with true the .jpg extension disagrees and the answer is 0.
    EXPECT_EQ(DetectFileFormat(png, false), ioPNG);
    EXPECT_EQ(DetectFileFormat(png, true), 0);
    // Icon content under .cur or .bmp gives that extension's format; under the unknown .xyz it
    // gives 0 with true and ICO with false.
    EXPECT_EQ(DetectFileFormat(cursorIcon, true), ioCUR);
    EXPECT_EQ(DetectFileFormat(bitmapIcon, true), ioBMP);
    EXPECT_EQ(DetectFileFormat(unknownIcon, true), 0);
    EXPECT_EQ(DetectFileFormat(unknownIcon, false), ioICO);
    EXPECT_EQ(DetectFileFormat(nef, true), ioRAW);
    EXPECT_EQ(DetectFileFormat(tif, true), ioTIFF);
    // A missing file and an empty name both give 0.
    EXPECT_EQ(DetectFileFormat(std::string(TEST_BINARY_DIR) + "/missing.png", false), 0);
    EXPECT_EQ(DetectFileFormat("", false), 0);

    // An external entry's extension wins over any content.
    const std::string externalName = WriteDetectionFile("png.ext", Padded("P", 32));
    auto external = std::make_unique<TQkFileFormatInfo>();
    external->FileType = 100;
    external->Extensions = "EXT";
    RegisterFileFormat(std::move(external));
    EXPECT_EQ(DetectFileFormat(externalName, true), 100);
}

TEST_F(Detection, JpegStartSearch)
{
    TStringStream stream("ab" + JpegStart);
    stream.SetPosition(1);
    // With true the search from position 1 finds the marker at offset 2; with false it finds it
    // only at the position itself, as the call from 2 shows, and the position stays at 1.
    EXPECT_EQ(FindJpegSoi(stream, true), 2);
    EXPECT_EQ(FindJpegSoi(stream, false), -1);
    EXPECT_EQ(stream.Position(), 1);
    stream.SetPosition(2);
    EXPECT_EQ(FindJpegSoi(stream, false), 2);
}
