#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "OracleTestSupport.h"
#include "imaging/formats/BrelvixIO.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/ui/WindowSystem.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

// A bitmap held by a TBitmap (the view's legacy mode) reports an indexed
// image as qk8g as soon as its palette is the gray ramp. Files with such a
// palette must load into it and save from it as they do in memory.

// A file ImageMagick makes from the one named, as a palette image of the
// type given.
struct TLegacyStoreFile {
    const char* Name;
    const char* Source;
    const char* Type;
};

// Consecutive files of the table, [First, End), loaded by one test.
struct TLegacyStoreGroup {
    const char* Name;
    size_t First, End;
};

class LegacyStore : public FormatsTest, public ::testing::WithParamInterface<TLegacyStoreGroup> {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        FormatsTest::SetUp();
        legacy.SetLocation(qkTBitmap);
        memory.SetLocation(qkMemory);
    }
    void TearDown() override
    {
        FormatsTest::TearDown();
        UninstallWindowSystem();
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
        EXPECT_TRUE(copy.SetPixelFormat(qk24RGB));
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

namespace {

// Each file is made from the one named, in table order. ImageMagick keeps
// the ramp palette of a bitmap file in GIF and icon files.
const TLegacyStoreFile LegacyStoreFiles[] = {
    {"ramp.bmp", "ramp.pgm", "BMP3"},        {"low.bmp", "low.pgm", "BMP3"},  {"bilevel.bmp", "bilevel.pgm", "BMP3"},
    {"ramp.pcx", "ramp.pgm", "PCX"},         {"low.pcx", "low.pgm", "PCX"},   {"bilevel.pcx", "bilevel.pgm", "PCX"},
    {"ramp.gif", "ramp.bmp", "GIF"},         {"low.gif", "low.bmp", "GIF"},   {"bilevel.gif", "bilevel.pgm", "GIF"},
    {"ramp.png", "ramp.pgm", "PNG8"},        {"low.png", "low.pgm", "PNG8"},  {"bilevel.png", "bilevel.pgm", "PNG8"},
    {"ramp.tif", "ramp.pgm", "TIFF"},        {"low.tif", "low.pgm", "TIFF"},  {"bilevel.tif", "bilevel.pgm", "TIFF"},
    {"ramp.tga", "ramp.pgm", "TGA"},         {"ramp.ico", "ramp.bmp", "ICO"}, {"low.ico", "low.bmp", "ICO"},
    {"ramp.psd", "ramp.pgm", "PSD"},         {"ramp.pnm", "ramp.pgm", "PGM"}, {"bilevel.pnm", "bilevel.pgm", "PBM"},
    {"bilevel.wbmp", "bilevel.pgm", "WBMP"},
};

// ImageMagick takes about a second of processor time for each palette file,
// too long for one test of them all. A group's files go through the same two
// bitmaps in table order, each load starting from the palette the one before
// left, so they share one test.
const TLegacyStoreGroup LegacyStoreGroups[] = {
    {"Bmp", 0, 3},   {"Pcx", 3, 6},      {"Gif", 6, 9},          {"Png", 9, 12},
    {"Tif", 12, 15}, {"TgaIco", 15, 18}, {"PsdPnmWbmp", 18, 22},
};

// The gray sources, then the group's files and the bitmap files they are
// made from.
std::vector<std::string> LegacyStoreCommands(const std::string& folder, const TLegacyStoreGroup& group)
{
    const std::string f = folder + "/";
    std::vector<std::string> commands = {
        "convert -size 256x3 xc: -fx '((i+j*37)%256)/255' -depth 8 " + f + "ramp.pgm",
        // Levels 0 to 15: a 4-bit palette that is the ramp's first sixteen
        // entries.
        "convert -size 16x3 xc: -fx '((i+j*5)%16)/255' -depth 8 " + f + "low.pgm",
        "convert -size 13x3 xc: -fx '(i+j)%2' -depth 8 " + f + "bilevel.pgm",
    };
    std::set<std::string> made = {"ramp.pgm", "low.pgm", "bilevel.pgm"};
    const auto make = [&](const TLegacyStoreFile& file) {
        commands.push_back("convert " + f + file.Source + " -type Palette " + file.Type + ":" + f + file.Name);
        made.insert(file.Name);
    };
    for (size_t i = group.First; i < group.End; ++i) {
        const TLegacyStoreFile& file = LegacyStoreFiles[i];
        if (!made.contains(file.Source))
            for (const TLegacyStoreFile& source : LegacyStoreFiles)
                if (source.Name == std::string(file.Source))
                    make(source);
        make(file);
    }
    return commands;
}

} // namespace

TEST_P(LegacyStore, GrayPaletteFilesLoadAndSaveAsInMemory)
{
    const TLegacyStoreGroup& group = GetParam();
    MakeFiles(folder.Path(), LegacyStoreCommands(folder.Path(), group));
    ASSERT_FALSE(HasFailure());
    for (const bool native : {true, false}) {
        for (size_t i = group.First; i < group.End; ++i) {
            const std::string name = LegacyStoreFiles[i].Name;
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

INSTANTIATE_TEST_SUITE_P(Groups, LegacyStore, ::testing::ValuesIn(LegacyStoreGroups),
                         [](const ::testing::TestParamInfo<TLegacyStoreGroup>& group) {
                             return std::string(group.param.Name);
                         });

// A load into an image in a TBitmap store writes the picture into the store
// the image has, in the memory it holds when the picture fits there: no
// second picture lives beside the one it replaces, as none does in memory.
class LegacyStoreLoad : public FormatsTest {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        FormatsTest::SetUp();
    }
    void TearDown() override
    {
        FormatsTest::TearDown();
        UninstallWindowSystem();
    }

    THeadlessBackend backend;
};

TEST_F(LegacyStoreLoad, APictureOfTheStoresSizeGoesIntoItsMemory)
{
    TQkBitmap picture(300, 200, qk24RGB);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x)
            picture.SetPixel24(x, y, TRGBPixel{uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
    TStringStream png;
    TBrelvixIO::CreateFromBitmap(&picture)->SaveToStream(png, ioPNG);

    TQkBitmap stored(300, 200, qk24RGB);
    stored.SetLocation(qkTBitmap);
    TBitmap* store = stored.GetVclBitmap();
    ASSERT_NE(store, nullptr);
    const uint8_t* rows = store->ScanLine(0);
    png.SetPosition(0);
    TBrelvixIO io(nullptr);
    io.SetAttachedQkBitmap(&stored);
    io.LoadFromStream(png);
    ASSERT_FALSE(io.Aborting()) << io.LoadLastError();
    EXPECT_EQ(stored.GetVclBitmap(), store);
    EXPECT_EQ(store->ScanLine(0), rows);
    EXPECT_EQ(RgbBytes(stored), RgbBytes(picture));
}
