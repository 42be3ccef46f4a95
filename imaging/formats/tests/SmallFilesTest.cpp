#include <gtest/gtest.h>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/HostileFiles.h"

namespace {

using namespace hostile;

// An RGB Photoshop file with a raw 24 x 12 merged image and one layer that
// announces 16384 x 16384 pixels without their data.
TBytes PsdWithHugeLayer()
{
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
    TBytes bytes = Joined(PsdStart(3, 8, 3, 24, 12), PsdLayerSection(info));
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
        {"BMP 1 x 268000000", Bmp(1, 268000000, 24, 0, TBytes(16, 0x5A)), ioBMP, false},
        {"BMP 9 x 9 with a sixteenth of its rows", Bmp(9, 9, 24, 0, TBytes(16, 0x5A)), ioBMP, true},
        {"PPM 16384 x 16384", Text("P6\n16384 16384\n255\n\1\2\3"), ioPXM, false},
        {"16-bit PGM 16384 x 16384", Text("P5 16384 16384 65535 \1\2"), ioPXM, false},
        {"PBM 16384 x 16384", Text("P4 16384 16384 \1\2\3"), ioPXM, false},
        {"ASCII PPM 16384 x 16384", Text("P3 16384 16384 255 1 2 3 4"), ioPXM, false},
        {"PPM 4 x 4 cut in its second row", Joined(Text("P6 4 4 255\n"), TBytes(20, 9)), ioPXM, true},
        {"WBMP 16384 x 16384", Joined(Joined({0, 0}, Joined(WbmpNumber(16384), WbmpNumber(16384))), TBytes(8, 0xFF)),
         ioWBMP, false},
        {"TGA 16384 x 16384", Targa(2, 16384, TBytes(16, 1)), ioTGA, false},
        {"run-length TGA 16384 x 16384", Targa(10, 16384, {0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4}), ioTGA, false},
        {"PNG 16384 x 16384", Png(16384, 8, 6, false, Deflated(TBytes(200, 0))), ioPNG, false},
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
        {"JPEG 2000 65535 x 4095", J2kCodeStream(65535, 4095, 65535, 4095), ioJ2K, false},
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
