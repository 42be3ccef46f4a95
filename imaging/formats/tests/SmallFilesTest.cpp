#include <gtest/gtest.h>

#include <zlib.h>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/j2k/QkJpeg2000.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"

namespace {

// Little- and big-endian fields for the hand-made headers.
void PutLe(TBytes& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

void PutBe(TBytes& bytes, uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

TBytes Text(const std::string& text) { return {text.begin(), text.end()}; }

TBytes Joined(TBytes bytes, const TBytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// A BMP of 24-bit rows with `data` bytes of them.
TBytes Bmp(int32_t width, int32_t height, size_t data)
{
    TBytes bytes = Text("BM");
    PutLe(bytes, 54 + data, 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, 54, 4);
    for (const uint32_t field : {40u, uint32_t(width), uint32_t(height)})
        PutLe(bytes, field, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLe(bytes, 0, 4);
    return Joined(bytes, TBytes(data, 0x5A));
}

TBytes Targa(uint8_t type, int32_t side, const TBytes& data)
{
    TBytes bytes{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLe(bytes, uint32_t(side), 2);
    PutLe(bytes, uint32_t(side), 2);
    bytes.push_back(32);
    bytes.push_back(8);
    return Joined(bytes, data);
}

TBytes WbmpSide(uint32_t value)
{
    TBytes bytes;
    for (int shift = 28; shift > 0; shift -= 7)
        if (value >> shift)
            bytes.push_back(uint8_t(0x80 | ((value >> shift) & 0x7F)));
    bytes.push_back(uint8_t(value & 0x7F));
    return bytes;
}

void PutPngChunk(TBytes& bytes, const std::string& name, const TBytes& data)
{
    PutBe(bytes, data.size(), 4);
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    PutBe(bytes, crc32(0, bytes.data() + start, uInt(bytes.size() - start)), 4);
}

// An RGBA PNG whose image data inflates to 200 zero bytes.
TBytes Png(uint32_t side)
{
    TBytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    PutBe(header, side, 4);
    PutBe(header, side, 4);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutPngChunk(bytes, "IHDR", header);
    const TBytes zeros(200, 0);
    uLongf size = compressBound(uLong(zeros.size()));
    TBytes deflated(size);
    compress(deflated.data(), &size, zeros.data(), uLong(zeros.size()));
    deflated.resize(size);
    PutPngChunk(bytes, "IDAT", deflated);
    PutPngChunk(bytes, "IEND", {});
    return bytes;
}

// A JPEG 2000 code stream of 16 x 16 whose size field then announces
// 65535 x 4095 in one tile.
TBytes HugeJpeg2000()
{
    TQkBitmap bitmap(16, 16, qk24RGB);
    TIOParamsVals params(nullptr);
    params.SetDefaultParams();
    TMemoryStream stream;
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    TQkWriteRequest request{stream, bitmap, params, progress};
    WriteJpeg2000Image(request, TJ2kContainer::CodeStream);
    TBytes bytes = StreamBytes(stream);
    // SIZ follows SOC: marker, length, capabilities, then the sizes.
    TBytes sizes;
    for (const uint32_t field : {65535u, 4095u, 0u, 0u, 65535u, 4095u})
        PutBe(sizes, field, 4);
    std::copy(sizes.begin(), sizes.end(), bytes.begin() + 8);
    return bytes;
}

// An RGB Photoshop file with a raw 24 x 12 merged image and one layer that
// announces 16384 x 16384 pixels without their data.
TBytes PsdWithHugeLayer()
{
    TBytes bytes = Text("8BPS");
    PutBe(bytes, 1, 2);
    PutBe(bytes, 0, 6);
    PutBe(bytes, 3, 2);
    PutBe(bytes, 12, 4);
    PutBe(bytes, 24, 4);
    PutBe(bytes, 8, 2);
    PutBe(bytes, 3, 2);
    PutBe(bytes, 0, 4); // colour data
    PutBe(bytes, 0, 4); // resources
    TBytes record;
    for (const uint32_t edge : {0u, 0u, 16384u, 16384u})
        PutBe(record, edge, 4);
    PutBe(record, 3, 2);
    for (uint16_t channel = 0; channel < 3; ++channel) {
        PutBe(record, channel, 2);
        PutBe(record, 2, 4);
    }
    for (const TBytes& part : {Text("8BIM"), Text("norm")})
        record.insert(record.end(), part.begin(), part.end());
    record.insert(record.end(), {255, 0, 0, 0});
    PutBe(record, 12, 4); // extra data: no mask, no ranges, an empty name
    PutBe(record, 0, 4);
    PutBe(record, 0, 4);
    PutBe(record, 0, 4);
    for (int channel = 0; channel < 3; ++channel)
        PutBe(record, 0, 2); // raw, and nothing more
    TBytes info;
    PutBe(info, 1, 2);
    info = Joined(info, record);
    TBytes section;
    PutBe(section, info.size(), 4);
    section = Joined(section, info);
    PutBe(section, 0, 4); // global mask
    PutBe(bytes, section.size(), 4);
    bytes = Joined(bytes, section);
    PutBe(bytes, 0, 2);
    return Joined(bytes, TBytes(3 * 24 * 12, 0x40));
}

struct TSmallFileCase {
    const char* Name;
    TBytes Bytes;
    int32_t FileType;
    bool Loads;
};

} // namespace

using SmallFiles = FormatsTest;

// Tiny files that announce huge images are refused before their pixels are
// allocated; a file cut short loads with what it has while it holds a fair
// share of its image; a Photoshop file's merged image loads without its
// layers.
TEST_F(SmallFiles, AnnouncingHugeImagesAreRefused)
{
    const TSmallFileCase cases[] = {
        {"BMP 1 x 268000000", Bmp(1, 268000000, 16), ioBMP, false},
        {"BMP 9 x 9 with a sixteenth of its rows", Bmp(9, 9, 16), ioBMP, true},
        {"PPM 16384 x 16384", Text("P6\n16384 16384\n255\n\1\2\3"), ioPXM, false},
        {"16-bit PGM 16384 x 16384", Text("P5 16384 16384 65535 \1\2"), ioPXM, false},
        {"PBM 16384 x 16384", Text("P4 16384 16384 \1\2\3"), ioPXM, false},
        {"ASCII PPM 16384 x 16384", Text("P3 16384 16384 255 1 2 3 4"), ioPXM, false},
        {"PPM 4 x 4 cut in its second row", Joined(Text("P6 4 4 255\n"), TBytes(20, 9)), ioPXM, true},
        {"WBMP 16384 x 16384", Joined(Joined({0, 0}, Joined(WbmpSide(16384), WbmpSide(16384))), TBytes(8, 0xFF)),
         ioWBMP, false},
        {"TGA 16384 x 16384", Targa(2, 16384, TBytes(16, 1)), ioTGA, false},
        {"run-length TGA 16384 x 16384", Targa(10, 16384, {0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4}), ioTGA, false},
        {"PNG 16384 x 16384", Png(16384), ioPNG, false},
        {"TIFF 16383 x 16383 RGBA 16-bit",
         BuildTiff({.Width = 16383,
                    .Height = 16383,
                    .SamplesPerPixel = 4,
                    .BitsPerSample = 16,
                    .Photometric = 2,
                    .Strip = TBytes(64, 1)}),
         ioTIFF, false},
        {"PackBits TIFF 16383 x 16383",
         BuildTiff({.Width = 16383,
                    .Height = 16383,
                    .SamplesPerPixel = 3,
                    .Compression = 32773,
                    .Photometric = 2,
                    .Strip = TBytes(40, 0x81)}),
         ioTIFF, false},
        {"JPEG 2000 65535 x 4095", HugeJpeg2000(), ioJ2K, false},
        {"PSD 24 x 12 with a 16384 x 16384 layer", PsdWithHugeLayer(), ioPSD, true},
    };
    for (const TSmallFileCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TBrelvixIO io(nullptr);
        io.LoadFromBuffer(test.Bytes.data(), int64_t(test.Bytes.size()), test.FileType);
        EXPECT_EQ(io.Aborting(), !test.Loads);
        if (test.Loads) {
            EXPECT_GT(io.Bitmap()->GetWidth(), 0);
        }
    }
}
