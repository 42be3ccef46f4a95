#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FormatsTestSupport.h"
#include "imaging/core/tests/QkCommand.h"
#include "imaging/core/tests/QkTestFolder.h"
#include "imaging/formats/BrelvixIO.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/WindowSystem.h"

// A bitmap held by a TBitmap (the view's legacy mode) reports an indexed
// image as qk8g as soon as its palette is the gray ramp. Files with such a
// palette must load into it and save from it as they do in memory.

class LegacyStore : public FormatsTest {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        FormatsTest::SetUp();
        legacy.SetLocation(qkTBitmap);
        memory.SetLocation(qkMemory);
        WriteGraySource("ramp.pgm", 256, 3, [](int32_t x, int32_t y) { return (x + y * 37) % 256; });
        // Levels 0 to 15: a 4-bit palette that is the ramp's first sixteen
        // entries.
        WriteGraySource("low.pgm", 16, 3, [](int32_t x, int32_t y) { return (x + y * 5) % 16; });
        WriteGraySource("bilevel.pgm", 13, 3, [](int32_t x, int32_t y) { return (x + y) % 2 * 255; });
    }
    void TearDown() override
    {
        FormatsTest::TearDown();
        UninstallWindowSystem();
    }

    template <typename TLevel>
    void WriteGraySource(const std::string& name, int32_t width, int32_t height, TLevel level) const
    {
        std::ofstream out(folder.File(name), std::ios::binary);
        out << "P5 " << width << ' ' << height << " 255\n";
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                out.put(static_cast<char>(level(x, y)));
    }

    static void Load(TQkBitmap& bitmap, const std::string& file, bool native)
    {
        TBrelvixIO io(nullptr);
        io.SetAttachedQkBitmap(&bitmap);
        io.SetNativePixelFormat(native);
        io.LoadFromFile(file);
    }

    static void Save(TQkBitmap& bitmap, const std::string& file)
    {
        TBrelvixIO io(nullptr);
        io.SetAttachedQkBitmap(&bitmap);
        io.SaveToFile(file);
    }

    // Red, green and blue of every pixel, through a memory copy in 24 bits.
    static std::string Rgb(TQkBitmap& bitmap)
    {
        TQkBitmap copy;
        copy.SetLocation(qkMemory);
        copy.Assign(&bitmap);
        copy.SetPixelFormat(qk24RGB);
        std::string rgb;
        for (int32_t y = 0; y < copy.GetHeight(); ++y) {
            const auto* line = reinterpret_cast<const char*>(copy.GetScanline(y));
            rgb.append(line, size_t(copy.GetWidth()) * 3);
        }
        return rgb;
    }

    std::string ReloadedRgb(const std::string& file)
    {
        TQkBitmap reloaded;
        reloaded.SetLocation(qkMemory);
        Load(reloaded, file, false);
        return Rgb(reloaded);
    }

    THeadlessBackend backend;
    TestFolder folder;
    // Kept from case to case, so that the store starts some loads with the
    // gray palette of the one before.
    TQkBitmap legacy;
    TQkBitmap memory;
};

TEST_F(LegacyStore, GrayPaletteFilesLoadAndSaveAsInMemory)
{
    // Each file is made from the one named, in table order. ImageMagick keeps
    // the ramp palette of a bitmap file in GIF and icon files.
    const struct {
        const char* Name;
        const char* Source;
        const char* Type;
    } cases[] = {
        {"ramp.bmp", "ramp.pgm", "BMP3"},       {"low.bmp", "low.pgm", "BMP3"},
        {"bilevel.bmp", "bilevel.pgm", "BMP3"}, {"ramp.pcx", "ramp.pgm", "PCX"},
        {"low.pcx", "low.pgm", "PCX"},          {"bilevel.pcx", "bilevel.pgm", "PCX"},
        {"ramp.gif", "ramp.bmp", "GIF"},        {"low.gif", "low.bmp", "GIF"},
        {"bilevel.gif", "bilevel.pgm", "GIF"},  {"ramp.png", "ramp.pgm", "PNG8"},
        {"low.png", "low.pgm", "PNG8"},         {"bilevel.png", "bilevel.pgm", "PNG8"},
        {"ramp.tif", "ramp.pgm", "TIFF"},       {"low.tif", "low.pgm", "TIFF"},
        {"bilevel.tif", "bilevel.pgm", "TIFF"}, {"ramp.tga", "ramp.pgm", "TGA"},
        {"ramp.ico", "ramp.bmp", "ICO"},        {"low.ico", "low.bmp", "ICO"},
        {"ramp.psd", "ramp.pgm", "PSD"},        {"ramp.pnm", "ramp.pgm", "PGM"},
        {"bilevel.pnm", "bilevel.pgm", "PBM"},  {"bilevel.wbmp", "bilevel.pgm", "WBMP"},
    };
    for (const auto& c : cases)
        CommandOutput("convert " + folder.File(c.Source) + " -type Palette " + c.Type + ":" + folder.File(c.Name));
    for (const bool native : {true, false}) {
        for (const auto& c : cases) {
            const std::string name = c.Name;
            SCOPED_TRACE(name + (native ? " native" : ""));
            const std::string file = folder.File(name);
            Load(memory, file, native);
            Load(legacy, file, native);
            ASSERT_FALSE(memory.IsEmpty());
            ASSERT_EQ(legacy.GetWidth(), memory.GetWidth());
            ASSERT_EQ(legacy.GetHeight(), memory.GetHeight());
            EXPECT_EQ(Rgb(legacy), Rgb(memory));

            const std::string fromLegacy = folder.File("legacy-" + name);
            const std::string fromMemory = folder.File("memory-" + name);
            Save(legacy, fromLegacy);
            Save(memory, fromMemory);
            EXPECT_EQ(ReloadedRgb(fromLegacy), ReloadedRgb(fromMemory));
        }
    }
}
