/*
 * Tests that the JPEG decompressor gives the same samples as djpeg, whether it reads a stream or
 * takes input from a callback, and that it reports library errors as EQkJpegException. DecodeRows
 * drives the calls in the order the decompressor needs: ReadHeader, Start, one ReadScanlines call
 * per row, then Finish. GiveNextPiece feeds a TMemorySource to the decompressor through
 * SetFillInput.
 */
#include <gtest/gtest.h>

#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/jpeg/QkJpegDecompressor.h"
#include "imaging/formats/jpeg/QkJpegLibrary.h"
#include "imaging/formats/tests/jpeg/JpegFilesTest.h"

namespace {

// Every row, one call at a time, as the library gives them.
std::vector<uint8_t> DecodeRows(TJpegDecompressor& decompressor)
{
    decompressor.ReadHeader(true);
    decompressor.Start();
    // Each row holds width times components bytes, so the buffer is that times the height.
    const size_t rowBytes = size_t(decompressor.OutputWidth()) * size_t(decompressor.OutputComponents());
    std::vector<uint8_t> samples(rowBytes * decompressor.OutputHeight());
    while (decompressor.OutputScanline() < decompressor.OutputHeight()) {
        // OutputScanline is the next row to come, so it places each row at its own offset.
        uint8_t* row = samples.data() + decompressor.OutputScanline() * rowBytes;
        decompressor.ReadScanlines(&row, 1);
    }
    decompressor.Finish();
    return samples;
}

struct TMemorySource {
    std::vector<uint8_t> Bytes;
    // Bytes already handed over; the next piece starts here.
    size_t Given = 0;
};

// Hands the file over in pieces of 100 bytes.
void GiveNextPiece(TJpegDecompressor& decompressor, void* context)
{
    auto& source = *static_cast<TMemorySource*>(context);
    // A 250-byte file goes as 100, 100, then 50; any later call gets a count of 0.
    const size_t count = std::min<size_t>(100, source.Bytes.size() - source.Given);
    decompressor.SetSourceBuffer(source.Bytes.data() + source.Given, count);
    source.Given += count;
}

TEST(JpegDecompressor, DecodesRowByRowFromAStreamOrTheCallersPieces)
{
    const std::vector<uint8_t> jpeg = Cjpeg("-sample 2x2");
    const std::string path = JpegFolder() + "/rows.jpg";
    WriteFileBytes(path, jpeg);
    int width = 0, height = 0;
    const std::vector<uint8_t> expected = NetpbmSamples(CommandOutput("djpeg -pnm " + path), width, height);

    TMemoryStream stream;
    WriteBytes(stream, jpeg);
    stream.SetPosition(0);
    TJpegDecompressor fromStream(stream);
    EXPECT_TRUE(DecodeRows(fromStream) == expected);

    TMemoryStream unused;
    TJpegDecompressor fromPieces(unused);
    TMemorySource source{jpeg};
    fromPieces.SetFillInput(GiveNextPiece, &source);
    EXPECT_TRUE(DecodeRows(fromPieces) == expected);
    // Given equal to the size shows the decoder asked for every byte.
    EXPECT_EQ(source.Given, jpeg.size());
}

TEST(JpegDecompressor, RefusesAFilePastTheScanLimit)
{
    // A file at the limit still decodes; one scan more must throw.
    for (const int scans : {JpegScanLimit, JpegScanLimit + 1}) {
        TMemoryStream stream;
        WriteBytes(stream, ProgressiveOfScans(scans));
        stream.SetPosition(0);
        TJpegDecompressor decompressor(stream);
        if (scans > JpegScanLimit)
            EXPECT_THROW(DecodeRows(decompressor), EQkJpegException);
        else
            EXPECT_EQ(DecodeRows(decompressor).size(), size_t(67) * 45 * 3);
    }
}

TEST(JpegDecompressor, RaisesTheLibrarysErrorText)
{
    TMemoryStream stream;
    WriteBytes(stream, {0xFF, 0xD8, 0xFF, 0xDA, 0, 2});
    stream.SetPosition(0);
    TJpegDecompressor decompressor(stream);
    EXPECT_THROW(decompressor.ReadHeader(true), EQkJpegException);
    try {
        // After the failed header, Start is out of order, and the exception carries the library's
        // own text.
        decompressor.Start();
        FAIL() << "no exception";
    } catch (const EQkJpegException& error) {
        EXPECT_EQ(error.Message(), "Improper call to JPEG library in state ?");
    }
}

} // namespace
