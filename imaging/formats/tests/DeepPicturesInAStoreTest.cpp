// Pictures of 16-bit gray, 48- and 64-bit colour, CMYK, Lab and floats, from
// every reader that hands such a picture out, loaded into a bitmap in memory
// and into one kept in a TBitmap store (a view's legacy mode), with and
// without the native pixel format. The TBitmap store keeps what it can hold,
// 16-bit gray as its high bytes, and refuses the rest with the reason,
// keeping the picture it had; no reader writes rows of a format it did not
// get.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "OracleTestSupport.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/tests/cameraraw/RawFileBuilder.h"
#include "imaging/formats/tests/dicom/DicomFixtures.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/WindowSystem.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

namespace deep_pictures {

struct TDeepFile {
    const char* Name;
    int32_t FileType;
    // What the reader hands out with the native pixel format.
    TQkPixelFormat Native;
};

const TDeepFile DeepFiles[] = {
    {"gray16.png", ioPNG, qk16g},   {"gray16.pgm", ioPXM, qk16g},    {"rgb48.ppm", ioPXM, qkRGB48},
    {"gray16.tif", ioTIFF, qk16g},  {"rgb48.tif", ioTIFF, qkRGB48},  {"rgba64.tif", ioTIFF, qkRGB48},
    {"cmyk.tif", ioTIFF, qkCMYK},   {"gray16.psd", ioPSD, qk16g},    {"lab.psd", ioPSD, qkCIELab},
    {"rgb48.psd", ioPSD, qkRGB48},  {"cmyk.psd", ioPSD, qkCMYK},     {"cmyk.jpg", ioJPEG, qkCMYK},
    {"gray16.jp2", ioJP2, qk16g},   {"gray16.wdp", ioHDP, qk16g},    {"rgb48.wdp", ioHDP, qkRGB48},
    {"gray16.dcm", ioDICOM, qk16g}, {"rgb48.dcm", ioDICOM, qkRGB48}, {"leaf.mos", ioRAW, qkRGB48},
};

std::vector<std::string> Commands(const std::string& folder)
{
    const std::string f = folder + "/";
    // Levels whose low bytes differ from their high ones.
    const std::string gray = "convert -size 37x23 xc: -fx '(i*37+j*1013)%4096/4095' -depth 16 -colorspace Gray ";
    const std::string rgb = "convert -size 37x23 xc: -channel R -fx 'i/36' -channel G -fx 'j/22' -channel B "
                            "-fx '(i*j%97)/96' +channel -depth 16 ";
    return {
        gray + f + "gray16.pgm",
        rgb + f + "rgb48.ppm",
        "convert " + f + "gray16.pgm -define png:bit-depth=16 -define png:color-type=0 " + f + "gray16.png",
        "convert " + f + "gray16.pgm " + f + "gray16.tif",
        "convert " + f + "rgb48.ppm " + f + "rgb48.tif",
        "convert " + f + "rgb48.ppm -alpha set -channel A -fx 'j/22' +channel " + f + "rgba64.tif",
        "convert " + f + "rgb48.ppm -depth 8 -colorspace CMYK " + f + "cmyk.tif",
        "convert " + f + "gray16.pgm " + f + "gray16.psd",
        "convert " + f + "rgb48.ppm " + f + "rgb48.psd",
        "convert " + f + "rgb48.ppm -depth 8 -colorspace CMYK " + f + "cmyk.psd",
        "convert " + f + "rgb48.ppm -colorspace CMYK " + f + "cmyk.jpg",
        "opj_compress -n 3 -i " + f + "gray16.pgm -o " + f + "gray16.jp2 >/dev/null",
        "JxrEncApp -i " + f + "gray16.pgm -o " + f + "gray16.wdp -c 3 >/dev/null",
        "JxrEncApp -i " + f + "rgb48.ppm -o " + f + "rgb48.wdp -c 10 >/dev/null",
    };
}

std::string Words(int32_t count, int32_t step)
{
    std::string words;
    for (int32_t i = 0; i < count; ++i)
        words += TDicomFixture::Word(uint16_t(i * step + 0x1234));
    return words;
}

// 16-bit indexes into 16-bit colour tables, which give 48-bit colour.
std::string PaletteDicom()
{
    TDicomFixture fixture;
    fixture.Image(5, 7, 1, 16, 16, 0, "PALETTE COLOR");
    // Four entries from index 0, of 16 bits.
    const std::string descriptor = TDicomFixture::Word(4) + TDicomFixture::Word(0) + TDicomFixture::Word(16);
    for (uint16_t element : {0x1101, 0x1102, 0x1103})
        fixture.Element(0x0028, element, "US", descriptor);
    for (uint16_t element : {0x1201, 0x1202, 0x1203})
        fixture.Element(0x0028, element, "OW", Words(4, 9001 + element));
    std::string indexes;
    for (int32_t i = 0; i < 35; ++i)
        indexes += TDicomFixture::Word(uint16_t(i % 4));
    return fixture.Pixels(indexes).Bytes();
}

// A Leaf back's TIFF: an 8 x 6 sensor of 16-bit samples at 4096.
std::string LeafFile()
{
    TRawBytes b(0, true);
    WriteTiff(
        b, 0,
        {{{256, 4, 1, 8, {}}, {257, 4, 1, 6, {}}, {262, 3, 1, 32803, {}}, {324, 4, 1, 4096, {}}, {325, 4, 1, 96, {}}}});
    for (uint32_t i = 0; i < 48; ++i)
        b.Put16(4096 + 2 * i, uint16_t(9000 + i * 701));
    return b.data;
}

// ImageMagick writes no Lab document: the library's own writer does.
void SaveLabDocument(const std::string& file)
{
    TQkBitmap lab(37, 23, qkCIELab);
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37 * 3; ++x)
            lab.GetScanline(y)[x] = uint8_t(x * 7 + y * 29);
    TBrelvixIO io(nullptr);
    io.SetAttachedQkBitmap(&lab);
    io.SaveToFile(file);
}

// A 24-bit picture the bitmap holds before each load.
void PaintEarlierPicture(TQkBitmap& bitmap)
{
    bitmap.Allocate(3, 2, qk24RGB);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            bitmap.SetPixel24(x, y, TRGBPixel{uint8_t(x * 50), uint8_t(y * 90), 200});
}

} // namespace deep_pictures

using namespace deep_pictures;

class DeepPicturesInAStore : public FormatsTest {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        FormatsTest::SetUp();
        MakeFiles(folder.Path(), Commands(folder.Path()));
        Write("gray16.dcm", TDicomFixture().Image(5, 7, 1, 16, 16, 0, "MONOCHROME2").Pixels(Words(35, 1799)).Bytes());
        Write("rgb48.dcm", PaletteDicom());
        Write("leaf.mos", LeafFile());
        SaveLabDocument(folder.File("lab.psd"));
    }
    void TearDown() override
    {
        FormatsTest::TearDown();
        UninstallWindowSystem();
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(folder.File(name), {bytes.begin(), bytes.end()});
    }

    struct TLoaded {
        bool Aborting;
        std::string Reason;
    };

    TLoaded Load(TQkBitmap& bitmap, const TDeepFile& file, bool native)
    {
        TBrelvixIO io(nullptr);
        io.SetAttachedQkBitmap(&bitmap);
        io.SetNativePixelFormat(native);
        io.LoadFromFileFormat(folder.File(file.Name), file.FileType);
        return {io.Aborting(), io.LoadLastError()};
    }

    THeadlessBackend backend;
    TestFolder folder;
};

TEST_F(DeepPicturesInAStore, AStoreKeepsWhatItHoldsAndRefusesTheRestWithTheReason)
{
    ASSERT_FALSE(HasFailure());
    for (const TDeepFile& file : DeepFiles) {
        for (const bool native : {true, false}) {
            SCOPED_TRACE(std::string(file.Name) + (native ? " native" : ""));
            TQkBitmap memory;
            memory.SetLocation(qkMemory);
            const TLoaded inMemory = Load(memory, file, native);
            ASSERT_FALSE(inMemory.Aborting) << inMemory.Reason;
            const TQkPixelFormat read = memory.GetPixelFormat();
            if (native) {
                EXPECT_EQ(int(read), int(file.Native));
            }

            TQkBitmap stored;
            stored.SetLocation(qkTBitmap);
            PaintEarlierPicture(stored);
            const std::string earlier = RgbBytes(stored);
            const TLoaded loaded = Load(stored, file, native);
            EXPECT_EQ(stored.Location(), qkTBitmap);
            const std::string refusal = QkTBitmapRefusal(read);
            if (!refusal.empty()) {
                EXPECT_TRUE(loaded.Aborting);
                EXPECT_EQ(loaded.Reason, refusal);
                EXPECT_EQ(stored.GetWidth(), 3);
                EXPECT_EQ(RgbBytes(stored), earlier);
                continue;
            }
            EXPECT_FALSE(loaded.Aborting) << loaded.Reason;
            EXPECT_EQ(stored.GetPixelFormat(), QkTBitmapKeptFormat(read));
            ASSERT_EQ(stored.GetWidth(), memory.GetWidth());
            ASSERT_EQ(stored.GetHeight(), memory.GetHeight());
            EXPECT_EQ(RgbBytes(stored), RgbBytes(memory));
            if (read == qk16g) {
                EXPECT_EQ(stored.GetPixel8(5, 1), memory.GetPixel16(5, 1) >> 8);
            }
        }
    }
}
