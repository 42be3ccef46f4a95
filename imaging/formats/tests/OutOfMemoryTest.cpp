// Loads and saves when memory runs out: a failed allocation, in a reader, a
// writer, libjpeg or the component, ends the call as its other failures
// end: a load with Aborting and the reason in LoadLastError, its unfinished
// picture dropped; a save with Aborting and the reason in SaveLastError,
// the user's old file whole and the image as it was. What does finish is
// what it is with memory to spare.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "imaging/core/tests/FailingMemory.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "testing/Files.h"

namespace formats_out_of_memory {

const TSuiteFolder Folder("out-of-memory");

// The formats whose loads the sweep reads, as ImageMagick writes them, each
// with a buffer it refuses (a BMP's rows go straight into the pixels).
const std::vector<std::string> LoadedFiles{"photo.tif", "photo.gif", "photo.psd", "photo.jpg", "photo.png"};
// The extensions the saves write.
const std::vector<std::string> SavedExtensions{"jpg", "png", "tif", "gif", "psd", "bmp", "jp2", "pcx", "tga"};

// From requests of 1 MB down to ones of 2 KB, which a row of the pictures
// still fits under.
constexpr size_t SmallestFailing[] = {size_t(1) << 20, size_t(1) << 17, size_t(1) << 14, size_t(1) << 11};

const std::string OldContent = "the user's old file, which no failed save may touch";

std::vector<std::string> PhotoCommands(const std::string& folder, const std::string& size)
{
    const std::string source = folder + "/source.ppm";
    std::vector<std::string> commands{"convert -seed 7 -size " + size + " plasma:fractal -depth 8 " + source,
                                      "convert " + source + " -compress lzw " + folder + "/photo.tif"};
    for (const char* target : {"photo.gif", "photo.psd", "photo.jpg", "photo.png"})
        commands.push_back("convert " + source + " " + folder + "/" + target);
    return commands;
}

// The picture as RGB bytes, with its size.
std::string Picture(TQkBitmap& bitmap)
{
    return std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight()) + ":" + RgbBytes(bitmap);
}

// A component loading into its own image, or into one in a TBitmap store
// (a view's legacy mode).
struct TLoadTarget {
    explicit TLoadTarget(bool inTBitmap)
    {
        Stored.SetLocation(qkTBitmap);
        if (inTBitmap)
            IO.SetAttachedQkBitmap(&Stored);
    }
    TQkBitmap Stored;
    TBrelvixIO IO{nullptr};
};

// A load that ran short is refused with the reason and leaves no picture,
// or gives the picture read with room to spare. Whether it was refused.
bool RefusedOrWhole(TBrelvixIO& io, const std::string& picture)
{
    if (io.Aborting()) {
        EXPECT_EQ(io.LoadLastError(), NoMemoryToLoadReason);
        EXPECT_TRUE(io.Bitmap()->IsEmpty()) << "the unfinished picture stayed";
        return true;
    }
    EXPECT_TRUE(Picture(*io.Bitmap()) == picture) << "the picture differs from the one read with room";
    return false;
}

// The alpha channel's bytes; none for an opaque picture.
std::string AlphaBytes(TQkBitmap& bitmap)
{
    std::string alpha;
    if (!bitmap.HasAlphaChannel() || bitmap.GetAlphaChannel()->Full())
        return alpha;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetAlphaChannel()->GetScanline(y);
        alpha.append(row, row + bitmap.GetWidth());
    }
    return alpha;
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// Saves the image over an old file, alone in the emptied folder `saves`,
// through `save`: a failed save says why and leaves the image, the old file
// and nothing else; a finished one loads back `width` pixels wide. True when
// the save failed.
bool SaveOverOldFile(TBrelvixIO& io, const std::string& saves, const std::string& extension, int32_t width,
                     const std::function<void(const std::string&)>& save)
{
    const std::string picture = Picture(*io.Bitmap());
    std::filesystem::remove_all(saves);
    std::filesystem::create_directories(saves);
    const std::string old = saves + "/old." + extension;
    WriteFileContent(old, OldContent);
    save(old);
    EXPECT_TRUE(Picture(*io.Bitmap()) == picture) << "the save changed the image";
    EXPECT_EQ(Entries(saves), std::set<std::string>{"old." + extension});
    if (io.Aborting()) {
        EXPECT_EQ(io.SaveLastError(), NoMemoryToSaveReason);
        EXPECT_EQ(FileContent(old), OldContent);
        return true;
    }
    TBrelvixIO reader(nullptr);
    reader.LoadFromFile(old);
    EXPECT_FALSE(reader.Aborting()) << "the file saved does not load";
    EXPECT_EQ(reader.Bitmap()->GetWidth(), width);
    return false;
}

class OutOfMemoryTest : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        MakeFiles(Folder.Name, PhotoCommands(Folder.Name, "600x400"));
    }
};

// Into the component's own image and into one in a TBitmap store (a view's
// legacy mode), which takes a 16-bit gray picture over through a copy of its
// high bytes.
TEST_F(OutOfMemoryTest, ALoadThatRunsOutOfMemoryFailsWithTheReason)
{
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    const std::string gray = Folder.Path("gray");
    MakeFiles(gray, {"convert -seed 7 -size 600x400 plasma:fractal -colorspace gray -depth 16 " + gray + "/16.png"});
    std::vector<std::string> paths;
    for (const std::string& name : LoadedFiles)
        paths.push_back(Folder.Path(name));
    paths.push_back(gray + "/16.png");
    for (const std::string& path : paths) {
        const bool native = path == paths.back();
        const std::string name = std::filesystem::path(path).filename();
        TBrelvixIO reference(nullptr);
        reference.SetNativePixelFormat(native);
        reference.LoadFromFileAuto(path);
        ASSERT_FALSE(reference.Aborting()) << reference.LoadLastError();
        const std::string picture = Picture(*reference.Bitmap());
        for (const bool inTBitmap : {false, true}) {
            SCOPED_TRACE(name + (inTBitmap ? " into a TBitmap store" : ""));
            int failures = 0;
            for (const size_t smallest : SmallestFailing) {
                SCOPED_TRACE(smallest);
                TLoadTarget target(inTBitmap);
                TBrelvixIO& io = target.IO;
                io.SetNativePixelFormat(native);
                int32_t finishes = 0;
                io.OnFinishWork = [&](TObject*) { ++finishes; };
                CallWithFailingMemory(smallest, [&] { io.LoadFromFileAuto(path); });
                EXPECT_EQ(finishes, 1);
                failures += RefusedOrWhole(io, picture) ? 1 : 0;
            }
            EXPECT_GT(failures, 0) << "no allocation of the load failed";
        }
    }
}

TEST_F(OutOfMemoryTest, ASaveThatRunsOutOfMemoryKeepsTheOldFileAndSaysWhy)
{
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    TBrelvixIO io(nullptr);
    io.LoadFromFile(Folder.Path("photo.png"));
    ASSERT_FALSE(io.Aborting());
    for (const std::string& extension : SavedExtensions) {
        SCOPED_TRACE(extension);
        int failures = 0;
        for (const size_t smallest : SmallestFailing) {
            SCOPED_TRACE(smallest);
            failures += SaveOverOldFile(io, Folder.Path("saves"), extension, 600, [&](const std::string& old) {
                CallWithFailingMemory(smallest, [&] { io.SaveToFile(old); });
            });
        }
        EXPECT_GT(failures, 0) << "no allocation of the save failed";
    }
}

// Every road a load takes: plain rows, strips and tiles, progressive scans,
// 16-bit samples, alpha, layers.
std::vector<std::string> EveryLoadCommands(const std::string& folder)
{
    const std::string source = folder + "/source.ppm";
    const std::string in = "convert " + source + " ";
    return {"convert -seed 7 -size 400x300 plasma:fractal -depth 8 " + source,
            in + folder + "/plain.png",
            in + "-alpha set -channel A -fx 'i/w' " + folder + "/alpha.png",
            in + folder + "/plain.jpg",
            in + "-interlace Plane " + folder + "/progressive.jpg",
            in + folder + "/plain.bmp",
            in + folder + "/plain.gif",
            in + "-compress zip -define tiff:tile-geometry=128x128 " + folder + "/tiled.tif",
            in + "-depth 16 -compress zip " + folder + "/deep.tif",
            in + "-alpha set -channel A -fx 'j/h' " + folder + "/alpha.tif",
            in + "-colorspace gray -depth 16 " + folder + "/gray.png",
            in + "-monochrome " + folder + "/mono.tif",
            "convert " + source + " \\( " + source + " -negate \\) \\( " + source + " -flip \\) " + folder +
                "/layers.psd"};
}

// In a container whose memory is nearly used up and whose temporary folder
// is full or read-only, a load of any kind, into an image in memory or in a
// TBitmap store (a view's legacy mode), and a save in any format, finishes
// as it does with room to spare or fails with the reason: a failed load
// leaves no picture, a failed save the image and the old file as they were.
// Nothing escapes.
TEST_F(OutOfMemoryTest, WithoutTemporaryFileSpaceLoadsAndSavesFinishOrFailWithTheReason)
{
    const std::string folder = Folder.Path("every-load");
    MakeFiles(folder, EveryLoadCommands(folder));
    constexpr int64_t rooms[] = {0, int64_t(128) << 10, int64_t(512) << 10, int64_t(2) << 20};
    for (const std::string name : {"plain.png", "alpha.png", "gray.png", "plain.jpg", "progressive.jpg", "plain.bmp",
                                   "plain.gif", "tiled.tif", "deep.tif", "alpha.tif", "mono.tif", "layers.psd"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        TBrelvixIO reference(nullptr);
        reference.LoadFromFileAuto(path);
        ASSERT_FALSE(reference.Aborting()) << reference.LoadLastError();
        const std::string picture = Picture(*reference.Bitmap());
        for (const bool inTBitmap : {false, true}) {
            SCOPED_TRACE(inTBitmap ? "into a TBitmap store" : "into memory");
            int failures = 0;
            for (const int64_t room : rooms) {
                SCOPED_TRACE(room);
                TLoadTarget target(inTBitmap);
                TBrelvixIO& io = target.IO;
                {
                    const TShortStorage shortStorage(room);
                    EXPECT_NO_THROW(io.LoadFromFileAuto(path));
                }
                failures += RefusedOrWhole(io, picture) ? 1 : 0;
            }
            EXPECT_GT(failures, 0) << "nothing ran short";
        }
    }

    // Colour with alpha, and what writers convert: 16-bit colour and gray,
    // a palette, one bit a pixel.
    int failures = 0;
    for (const std::string source : {"alpha.png", "deep.tif", "gray.png", "plain.gif", "mono.tif"}) {
        SCOPED_TRACE(source);
        TBrelvixIO io(nullptr);
        io.SetNativePixelFormat(true);
        for (const std::string& extension : SavedExtensions) {
            SCOPED_TRACE(extension);
            for (const int64_t room : rooms) {
                SCOPED_TRACE(room);
                io.LoadFromFile(folder + "/" + source);
                ASSERT_FALSE(io.Aborting());
                failures += SaveOverOldFile(io, folder + "/saves", extension, 400, [&](const std::string& old) {
                    const TShortStorage shortStorage(room);
                    EXPECT_NO_THROW(io.SaveToFile(old));
                });
            }
        }
    }
    EXPECT_GT(failures, 0) << "no save ran short";
}

// A 12-megapixel photo loaded, for the tests under an address-space limit.
class OutOfMemoryLargePhotoTest : public OutOfMemoryTest {
protected:
    void SetUp() override
    {
        OutOfMemoryTest::SetUp();
        if (!AddressSpaceCanBeLimited)
            GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
        MakeFiles(large, PhotoCommands(large, "4000x3000"));
        io = std::make_unique<TBrelvixIO>(nullptr);
        io->LoadFromFile(large + "/photo.png");
        ASSERT_FALSE(io->Aborting());
    }
    void TearDown() override
    {
        io.reset();
        OutOfMemoryTest::TearDown();
    }

    const std::string large = Folder.Path("large");
    std::unique_ptr<TBrelvixIO> io;
};

// Under an address-space limit, as `ulimit -v` sets it, zlib's own memory
// may run out too, in a load of any kind or a save: that is a shortage like
// any other.
TEST_F(OutOfMemoryTest, UnderAnAddressSpaceLimitEveryLoadAndSaveFinishesOrFailsWithTheReason)
{
    if (!AddressSpaceCanBeLimited)
        GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
    const std::string folder = Folder.Path("every-load");
    MakeFiles(folder, EveryLoadCommands(folder));
    TBrelvixIO io(nullptr);
    io.LoadFromFile(folder + "/plain.png");
    ASSERT_FALSE(io.Aborting());
    const auto outcome = [](const std::string& what, bool failed, const std::string& reason) {
        std::fprintf(stderr, "%s: %s\n", what.c_str(), failed ? reason.c_str() : "finished");
    };
    const auto everyRoom = [&] {
        bool passed = true;
        int failures = 0;
        for (const size_t room : {size_t(0), size_t(64) << 10, size_t(256) << 10, size_t(1) << 20}) {
            const std::string kb = std::to_string(room >> 10) + " KB, ";
            for (const std::string name : {"plain.png", "progressive.jpg", "tiled.tif", "deep.tif", "layers.psd"}) {
                TBrelvixIO loader(nullptr);
                passed =
                    CallWithinAddressSpace(room, name, [&] { loader.LoadFromFileAuto(folder + "/" + name); }) && passed;
                outcome(kb + "load " + name, loader.Aborting(), loader.LoadLastError());
                passed = passed &&
                    (loader.Aborting() ? loader.LoadLastError() == NoMemoryToLoadReason && loader.Bitmap()->IsEmpty()
                                       : loader.Bitmap()->GetWidth() == 400);
                failures += loader.Aborting() ? 1 : 0;
            }
            for (const std::string extension : {"png", "tif", "psd"}) {
                const std::string old = folder + "/old." + extension;
                WriteFileContent(old, OldContent);
                passed = CallWithinAddressSpace(room, extension, [&] { io.SaveToFile(old); }) && passed;
                outcome(kb + "save " + extension, io.Aborting(), io.SaveLastError());
                passed = passed &&
                    (!io.Aborting() || (io.SaveLastError() == NoMemoryToSaveReason && FileContent(old) == OldContent));
                failures += io.Aborting() ? 1 : 0;
            }
        }
        return passed && failures > 0;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(everyRoom() ? 0 : 1), ::testing::ExitedWithCode(0), "not enough memory");
}

// In a process whose address space holds little more than it uses, as
// under `ulimit -v`, loads of a 12-megapixel photo and saves of it finish
// or fail with the reason, the old file whole, and nothing escapes.
TEST_F(OutOfMemoryLargePhotoTest, UnderAnAddressSpaceLimitLoadsAndSavesFinishOrFailWithTheReason)
{
    const std::string saved = large + "/saved";
    std::filesystem::create_directories(saved);
    const auto outcome = [&](const std::string& what, bool failed, const std::string& reason) {
        std::fprintf(stderr, "%s: %s\n", what.c_str(), failed ? reason.c_str() : "finished");
    };
    const auto everyRoom = [&] {
        bool passed = true;
        int failures = 0;
        for (const size_t room : {size_t(1) << 20, size_t(4) << 20, size_t(16) << 20}) {
            const std::string mb = std::to_string(room >> 20) + " MB, ";
            for (const std::string name : {"photo.tif", "photo.gif", "photo.psd", "photo.jpg"}) {
                TBrelvixIO loader(nullptr);
                passed =
                    CallWithinAddressSpace(room, name, [&] { loader.LoadFromFileAuto(large + "/" + name); }) && passed;
                outcome(mb + "load " + name, loader.Aborting(), loader.LoadLastError());
                passed = passed &&
                    (loader.Aborting() ? loader.LoadLastError() == NoMemoryToLoadReason
                                       : loader.Bitmap()->GetWidth() == 4000);
                failures += loader.Aborting() ? 1 : 0;
            }
            for (const std::string extension : {"psd", "tif", "jpg", "png"}) {
                const std::string old = saved + "/old." + extension;
                WriteFileContent(old, OldContent);
                passed = CallWithinAddressSpace(room, extension, [&] { io->SaveToFile(old); }) && passed;
                outcome(mb + "save " + extension, io->Aborting(), io->SaveLastError());
                passed = passed && io->Bitmap()->GetWidth() == 4000 &&
                    (!io->Aborting() ||
                     (io->SaveLastError() == NoMemoryToSaveReason && FileContent(old) == OldContent));
                failures += io->Aborting() ? 1 : 0;
            }
        }
        return passed && failures > 0;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(everyRoom() ? 0 : 1), ::testing::ExitedWithCode(0), "not enough memory");
}

// A Photoshop document goes out a row at a time beside the picture: under
// an address-space limit of a few rows more than the process uses, the
// save of a 12-megapixel photo, opaque and with soft transparency (which
// adds a layer), finishes, and reads back as it was. The writer held the
// whole document in memory, the merged image's rows twice over.
TEST_F(OutOfMemoryLargePhotoTest, APhotoshopSaveOfALargePictureFinishesWithinAFewRows)
{
    const std::string saved = large + "/again.psd";
    const auto bothPictures = [&] {
        bool passed = true;
        for (const bool transparent : {false, true}) {
            if (transparent) {
                TQkBitmap& alpha = *io->Bitmap()->GetAlphaChannel();
                for (int32_t y = 0; y < alpha.GetHeight(); ++y)
                    std::fill_n(alpha.GetScanline(y), alpha.GetWidth(), uint8_t(1 + y % 255));
                alpha.UpdateFullAlphaFlag();
            }
            const std::string picture = Picture(*io->Bitmap()) + AlphaBytes(*io->Bitmap());
            passed = CallWithinAddressSpace(size_t(4) << 20, "psd", [&] { io->SaveToFile(saved); }) && passed;
            std::fprintf(stderr, "save: %s\n", io->Aborting() ? io->SaveLastError().c_str() : "finished");
            TBrelvixIO reader(nullptr);
            reader.LoadFromFile(saved);
            passed = passed && !io->Aborting() && !reader.Aborting() &&
                Picture(*reader.Bitmap()) + AlphaBytes(*reader.Bitmap()) == picture;
        }
        return passed;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(bothPictures() ? 0 : 1), ::testing::ExitedWithCode(0), "save: finished");
}

} // namespace formats_out_of_memory
