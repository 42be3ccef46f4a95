// Malformed files fail with the right exception and never read out of bounds.

#include "PngTestSupport.h"

#include "controls/png/pngimage.h"

#include "platform/gfx/Canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <typeinfo>
#include <vector>

namespace {

// Builds the 13-byte IHDR payload: 4-byte big-endian width and height, then depth, colour type,
// compression, filter method and interlace.
std::string HeaderFields(uint32_t width, uint32_t height, uint8_t depth, uint8_t type, uint8_t compression,
                         uint8_t interlace)
{
    // The filter method byte is fixed at 0, so only the other fields can be made invalid.
    const char fields[5] = {char(depth), char(type), char(compression), 0, char(interlace)};
    return BigEndian(width) + BigEndian(height) + std::string(fields, 5);
}

std::string ValidGray() { return TPngBuilder().Header(2, 2, 8, 0).ImageData(GrayRows).End().Bytes(); }

// The image data stays GrayRows whatever the header says. A header announcing more pixels than
// that therefore fails when the data runs out.
std::string WithHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t type)
{
    return TPngBuilder().Header(width, height, depth, type).ImageData(GrayRows).End().Bytes();
}

// The zlib stream of GrayRows cut in two IDAT chunks.
std::string SplitImageData(const std::string& between)
{
    // Splits the stream after its first 4 bytes and puts `between` as raw bytes between the two
    // IDAT chunks.
    const std::string compressed = Deflate(GrayRows);
    return TPngBuilder()
        .Header(2, 2, 8, 0)
        .Chunk("IDAT", compressed.substr(0, 4))
        .Raw(between)
        .Chunk("IDAT", compressed.substr(4))
        .End()
        .Bytes();
}

// A header past the largest store, with bytes enough after it to fill a
// fair share of the rows it announces.
std::string StoreTooLarge()
{
    // 65535×65535 RGBA at 16 bits, followed by an ancillary chunk of 2200 << 10 = 2,252,800 zero
    // bytes.
    return TPngBuilder()
        .Header(65535, 65535, 16, 6)
        .Chunk("zfIl", std::string(size_t{2200} << 10, '\0'))
        .ImageData(GrayRows)
        .End()
        .Bytes();
}

struct TMalformed {
    const char* Name;
    std::string File;
    std::function<bool(const Exception&)> Matches;
};

// Matches by dynamic type, so an exception derived from E also counts as E.
template <class E>
std::function<bool(const Exception&)> Is()
{
    return [](const Exception& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

// Bytes() begins with the 8-byte signature, and substr(8) leaves only the IEND chunk.
std::string IendChunk() { return TPngBuilder().Chunk("IEND", "").Bytes().substr(8); }

std::vector<TMalformed> MalformedFiles()
{
    const std::string valid = ValidGray();
    const std::string compressed = Deflate(GrayRows);
    std::string corruptZlib = compressed;
    // Overwriting the third byte of the deflate stream makes inflation fail with a data error.
    corruptZlib[2] = '\xFF';
    // A zlib header asking for a preset dictionary (FDICT) and its id.
    const std::string dictionaryStream("\x78\x20\x00\x00\x00\x01", 6);
    // "cut inside image data" keeps the 8-byte signature, the 25-byte IHDR chunk (8 head, 13
    // fields, 4 CRC), the 8-byte IDAT head and 3 payload bytes. "image parts missing" puts IEND
    // between the two IDAT halves, so the stream stops after 4 bytes.
    return {
        {"not a PNG", "GIF89a\x01\x00\x01\x00", Is<EPNGInvalidFileHeader>()},
        {"empty stream", "", Is<EPNGInvalidFileHeader>()},
        {"first chunk gAMA", TPngBuilder().Chunk("gAMA", BigEndian(45455)).Header(2, 2, 8, 0).Bytes(),
         Is<EPNGIHDRNotFirst>()},
        {"short header", TPngBuilder().Chunk("IHDR", HeaderFields(2, 2, 8, 0, 0, 0).substr(0, 12)).Bytes(),
         Is<EPngInvalidIHDR>()},
        {"width above 65535", WithHeader(65536, 1, 8, 0), Is<EPNGSizeExceeds>()},
        {"compression 1", TPngBuilder().Chunk("IHDR", HeaderFields(2, 2, 8, 0, 1, 0)).Bytes(),
         Is<EPNGUnknownCompression>()},
        {"interlace 2", TPngBuilder().Header(2, 2, 8, 0, 2).Bytes(), Is<EPNGUnknownInterlace>()},
        {"palette 16 bits", WithHeader(2, 2, 16, 3), Is<EPngInvalidIHDR>()},
        {"RGB 4 bits", WithHeader(2, 2, 4, 2), Is<EPngInvalidIHDR>()},
        {"gray alpha 2 bits", WithHeader(2, 2, 2, 4), Is<EPngInvalidIHDR>()},
        {"colour type 5", WithHeader(2, 2, 8, 5), Is<EPngInvalidIHDR>()},
        {"bit depth 0", WithHeader(2, 2, 0, 0), Is<EPngInvalidIHDR>()},
        {"zero width", WithHeader(0, 2, 8, 0), Is<EPngInvalidIHDR>()},
        {"zero height", WithHeader(2, 0, 8, 0), Is<EPngInvalidIHDR>()},
        {"image far beyond its data", WithHeader(16383, 16383, 8, 2), Is<EPngUnexpectedEnd>()},
        {"store too large", StoreTooLarge(), Is<EPNGOutMemory>()},
        {"header CRC", TPngBuilder().ChunkWithBadCrc("IHDR", HeaderFields(2, 2, 8, 0, 0, 0)).Bytes(),
         Is<EPngInvalidCRC>()},
        {"image data CRC", TPngBuilder().Header(2, 2, 8, 0).ChunkWithBadCrc("IDAT", compressed).End().Bytes(),
         Is<EPngInvalidCRC>()},
        {"unknown critical chunk", TPngBuilder().Header(2, 2, 8, 0).Chunk("QxYz", "abc").Bytes(),
         Is<EPNGUnknownCriticalChunk>()},
        {"no IEND", TPngBuilder().Header(2, 2, 8, 0).ImageData(GrayRows).Bytes(), Is<EPngUnexpectedEnd>()},
        {"cut inside a chunk", valid.substr(0, 40), Is<EPngUnexpectedEnd>()},
        {"cut inside image data", valid.substr(0, 8 + 25 + 8 + 3), Is<EPngUnexpectedEnd>()},
        {"length beyond the end", TPngBuilder().Header(2, 2, 8, 0).Raw(BigEndian(0x7FFFFFF0) + "tEXtabc").Bytes(),
         Is<EPngUnexpectedEnd>()},
        {"image parts missing", SplitImageData(IendChunk()), Is<EPNGMissingMultipleIDAT>()},
        {"corrupt compressed data", TPngBuilder().Header(2, 2, 8, 0).Chunk("IDAT", corruptZlib).End().Bytes(),
         Is<EPNGZLIBError>()},
        {"preset dictionary", TPngBuilder().Header(2, 2, 8, 0).Chunk("IDAT", dictionaryStream).End().Bytes(),
         Is<EPNGZLIBError>()},
        {"palette image without PLTE", TPngBuilder().Header(2, 2, 8, 3).ImageData(GrayRows).End().Bytes(),
         Is<EPNGInvalidPalette>()},
        {"PLTE not a multiple of 3", TPngBuilder().Header(2, 2, 8, 3).Chunk("PLTE", "abcd").Bytes(),
         Is<EPNGInvalidPalette>()},
        {"PLTE above 256 entries", TPngBuilder().Header(2, 2, 8, 3).Chunk("PLTE", std::string(771, 'x')).Bytes(),
         Is<EPNGInvalidPalette>()},
        {"tRNS above 256 bytes",
         TPngBuilder().Header(2, 2, 8, 3).Chunk("PLTE", "abc").Chunk("tRNS", std::string(257, '\0')).Bytes(),
         Is<EPNGInvalidPalette>()},
        {"short gray tRNS", TPngBuilder().Header(2, 2, 8, 0).Chunk("tRNS", std::string(1, '\0')).Bytes(),
         Is<EPNGInvalidPalette>()},
        {"short RGB tRNS", TPngBuilder().Header(2, 2, 8, 2).Chunk("tRNS", std::string(4, '\0')).Bytes(),
         Is<EPNGInvalidPalette>()},
        {"no image data", TPngBuilder().Header(2, 2, 8, 0).End().Bytes(), Is<EPNGNoImageData>()},
    };
}

} // namespace

// A failed load leaves the object as it was: its chunks, pixels, palette,
// gamma tables and interlace method.
TEST(PngMalformed, EachFailsWithItsExceptionAndLeavesTheObjectAsItWas)
{
    // gAMA 100000 makes the gamma table differ from identity, so an overwritten table would show
    // in the comparison.
    const std::string before =
        TPngBuilder().Header(2, 2, 8, 0).Chunk("gAMA", BigEndian(100000)).ImageData(GrayRows).End().Bytes();
    for (const TMalformed& c : MalformedFiles()) {
        SCOPED_TRACE(c.Name);
        TPNGObject png;
        LoadPng(png, before);
        // Interlace is set after loading, so the check below proves the failed load did not reset
        // it to the file's value.
        png.SetInterlaceMethod(1);
        // Baseline output; saving after the failed load must give the same bytes.
        const std::string saved = SavePng(png);
        // Compared by pointer, so the palette object itself must be kept, not just an equal one.
        const TPalette* palette = png.GetPalette();
        const std::vector<uint8_t> gamma(std::begin(png.GammaTable), std::end(png.GammaTable));
        try {
            LoadPng(png, c.File);
            // Reached only when loading did not throw.
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_TRUE(c.Matches(e)) << "raised " << typeid(e).name() << ": " << e.Message();
        }
        EXPECT_EQ(png.Width(), 2);
        EXPECT_EQ(png.Height(), 2);
        EXPECT_EQ(png.GetPalette(), palette);
        EXPECT_EQ(std::vector<uint8_t>(std::begin(png.GammaTable), std::end(png.GammaTable)), gamma);
        EXPECT_EQ(png.InterlaceMethod(), 1);
        EXPECT_EQ(SavePng(png), saved);
        // Transparency and drawing run on the kept state after each failure and must complete.
        png.TransparencyMode();
        TBitmap target(4, 4, pf24bit);
        png.Draw(*target.Canvas(), Rect(0, 0, 4, 4));
    }
}

TEST(PngMalformed, NothingIsKeptBeforeAValidStart)
{
    TPNGObject png;
    EXPECT_THROW(LoadPng(png, "not a png at all"), EPNGInvalidFileHeader);
    // A bad signature leaves a fresh object empty. After IHDR-not-first, the gAMA read before the
    // failure is not kept in the chunk list.
    EXPECT_TRUE(png.Empty());
    EXPECT_THROW(LoadPng(png, TPngBuilder().Chunk("gAMA", BigEndian(45455)).Bytes()), EPNGIHDRNotFirst);
    EXPECT_EQ(png.Chunks().Count(), 0u);
}

TEST(PngMalformed, ZlibErrorsCarryZlibsDescription)
{
    std::string corrupt = Deflate(GrayRows);
    // Same corruption as in the malformed list. The message holds zlib's own text and its result
    // code -3.
    corrupt[2] = '\xFF';
    TPNGObject png;
    try {
        LoadPng(png, TPngBuilder().Header(2, 2, 8, 0).Chunk("IDAT", corrupt).End().Bytes());
        ADD_FAILURE() << "loaded";
    } catch (const EPNGZLIBError& e) {
        EXPECT_EQ(e.Message(),
                  "Could not decompress the image because it contains invalid compressed data.\r\n"
                  " Description: data error (-3)");
    }
}

TEST(PngMalformed, TextChunksWithoutSeparatorOrWithUnknownCompressionLoad)
{
    // tEXt has no NUL, so the whole payload is the keyword. The first zTXt has compression method
    // 1 after "Key\0" (12 bytes in all). The second zTXt has no separator at all.
    const std::string file = TPngBuilder()
                                 .Header(2, 2, 8, 0)
                                 .Chunk("tEXt", "NoSeparator")
                                 .Chunk("zTXt", std::string("Key\0\x01garbage", 12))
                                 .Chunk("zTXt", "Key")
                                 .ImageData(GrayRows)
                                 .End()
                                 .Bytes();
    TPNGObject png;
    LoadPng(png, file);
    // Item(0) is IHDR; the other chunks follow in file order, so the tEXt is at 1 and the first
    // zTXt at 2.
    const auto* text = dynamic_cast<TChunktEXt*>(png.Chunks().Item(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Keyword, "NoSeparator");
    EXPECT_EQ(text->Text, "");
    const auto* compressed = dynamic_cast<TChunkzTXt*>(png.Chunks().Item(2));
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(compressed->Keyword, "Key");
    EXPECT_EQ(compressed->Text, "");
}
