// A load that fails or is cancelled before anything replaced the picture,
// or whose file's header gives no picture, fails, and leaves the picture,
// its transparency and everything the next save reads as they were, in
// every store a picture is loaded into: a save afterwards writes the very
// file it wrote before, not one with the sizes, palette or samples of the
// file that failed.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImageStoresSupport.h"
#include "ViewTestSupport.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "platform/core/Streams.h"
#include "testing/Commands.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

namespace leave_the_picture {

// The stores a load leaves the picture in; the view with its own store a
// second time, loading on workers.
struct TLoadStore {
    image_stores::TStore Store;
    bool Asynchronous = false;
};

const TLoadStore Stores[] = {{image_stores::TStore::ViewAtItsDefaults},
                             {image_stores::TStore::ViewWithItsOwnStore},
                             {image_stores::TStore::ImageInMemory},
                             {image_stores::TStore::FileStore},
                             {image_stores::TStore::ViewWithItsOwnStore, true}};

std::string StoreName(const TLoadStore& store)
{
    return image_stores::StoreName(store.Store) + std::string(store.Asynchronous ? ", loading asynchronously" : "");
}

std::string BytesOf(const std::string& path)
{
    const std::vector<uint8_t> bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

uint32_t Le32(const std::string& bytes, size_t at)
{
    const auto byte = [&bytes](size_t i) { return uint32_t(uint8_t(bytes[i])); };
    return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
}

// The screen descriptor and its colour table, and no image.
std::string GifScreenAndColoursOnly(const std::string& gif)
{
    const auto packed = uint8_t(gif[10]);
    const size_t table = (packed & 0x80) != 0 ? 3 * (size_t(2) << (packed & 7)) : 0;
    return gif.substr(0, 13 + table);
}

std::string BmpCutInItsPixels(const std::string& bmp) { return bmp.substr(0, Le32(bmp, 10) + 10); }

std::string PngCutBeforeItsPixels(const std::string& png) { return png.substr(0, png.find("IDAT") - 4); }

std::string JpegCutBeforeItsScan(const std::string& jpeg) { return jpeg.substr(0, jpeg.find("\xFF\xDA")); }

std::string CutAfter(const std::string& bytes, size_t length) { return bytes.substr(0, length); }

// The bytes with `count` of them from `at` on made 0.
std::string ZeroedAt(std::string bytes, size_t at, size_t count)
{
    bytes.replace(at, count, count, '\0');
    return bytes;
}

struct TLoadCase {
    const char* Name;
    // The peer tool's name of the file the case starts from.
    const char* File;
    int32_t FileType;
    std::function<std::string(const std::string&)> Damage;
    // Cancelled from the progress report of 30 % on.
    bool Cancel = false;
};

const TLoadCase LoadCases[] = {
    {"a GIF with its screen and colours but no image", "gif", ioGIF, GifScreenAndColoursOnly},
    {"a GIF cancelled at 30 %", "gif", ioGIF, [](const std::string& gif) { return gif; }, true},
    {"a palette BMP cut in its pixels", "bmp", ioBMP, BmpCutInItsPixels},
    {"a palette PNG cut before its pixels", "png", ioPNG, PngCutBeforeItsPixels},
    {"a Targa cut in its colour map", "tga", ioTGA, [](const std::string& tga) { return CutAfter(tga, 40); }},
    {"a Photoshop document cut after its header", "psd", ioPSD,
     [](const std::string& psd) { return CutAfter(psd, 30); }},
    {"a JPEG cut before its scan", "jpg", ioJPEG, JpegCutBeforeItsScan},
    {"an icon cut in its image", "ico", ioICO, [](const std::string& ico) { return CutAfter(ico, 60); }},
    {"a WBMP cut in its pixels", "wbmp", ioWBMP, [](const std::string& wbmp) { return CutAfter(wbmp, 8); }},
    // Files whose headers give no picture.
    {"a BMP whose header gives a width of 0", "bmp", ioBMP,
     [](const std::string& bmp) { return ZeroedAt(bmp, 18, 4); }},
    {"a BMP whose header gives a height of 0", "bmp", ioBMP,
     [](const std::string& bmp) { return ZeroedAt(bmp, 22, 4); }},
    {"a BMP cut within its first 16 bytes", "bmp", ioBMP, [](const std::string& bmp) { return CutAfter(bmp, 16); }},
    {"a BMP cut within its file header", "bmp", ioBMP, [](const std::string& bmp) { return CutAfter(bmp, 9); }},
    {"a Photoshop document of 0 x 0 pixels", "psd", ioPSD, [](const std::string& psd) { return ZeroedAt(psd, 14, 8); }},
};

// The formats' registry, before the view's library starts.
struct TFormatsBeforeTheLibrary {
    TFormatsBeforeTheLibrary() { InstallBrelvixIOStartup(); }
};

} // namespace leave_the_picture

using namespace leave_the_picture;

class LoadsThatLeaveThePicture : private TFormatsBeforeTheLibrary, public ViewTest {
protected:
    LoadsThatLeaveThePicture()
    {
        // Four colours, so that every format stores them as a palette.
        CommandOutput("convert -size 40x30 xc:red -fill blue -draw 'rectangle 0,0 19,14' -fill lime -draw "
                      "'rectangle 20,15 39,29' -fill white -draw 'rectangle 0,15 19,29' -type Palette " +
                      folder.File("palette.bmp"));
        for (const char* kind : {"gif", "png", "tga", "psd", "jpg", "ico", "wbmp"})
            CommandOutput("convert " + folder.File("palette.bmp") + " -type Palette " + PeerFile(kind));
        // The picture every load begins on, with soft transparency, and text
        // chunks (ImageMagick's dates) that a save writes again.
        CommandOutput("convert -size 11x7 gradient:'rgba(255,0,0,0.9)-rgba(0,0,255,0.2)' " + folder.File("old.png"));
        Show();
    }

    std::string PeerFile(const std::string& kind) const { return folder.File("palette." + kind); }

    // The component of the store, showing the old picture.
    TBrelvixIO& Open(const TLoadStore& store)
    {
        TBrelvixIO& io = stores.Open(store.Store, store.Asynchronous);
        Load(io, BytesOf(folder.File("old.png")), ioPNG);
        EXPECT_FALSE(io.Aborting()) << io.LoadLastError();
        if (store.Store == image_stores::TStore::ViewAtItsDefaults || store.Store == image_stores::TStore::FileStore) {
            EXPECT_EQ(Image(store).Location(), store.Store == image_stores::TStore::FileStore ? qkFile : qkTBitmap);
        }
        return io;
    }

    TQkBitmap& Image(const TLoadStore& store) { return stores.Image(store.Store); }

    void Load(TBrelvixIO& io, const std::string& bytes, int32_t fileType)
    {
        io.LoadFromBuffer(bytes.data(), int64_t(bytes.size()), fileType);
        io.WaitWorkerThreads(false);
        Pump();
    }

    static std::string SavedPng(TBrelvixIO& io)
    {
        TStringStream saved;
        io.SaveToStream(saved, ioPNG);
        io.WaitWorkerThreads(false);
        EXPECT_FALSE(io.Aborting()) << io.SaveLastError();
        return saved.DataString();
    }

    TestFolder folder;
    image_stores::TStoreComponent stores{*view};
};

// The save writes the picture with its alpha channel: the same file shows
// that the picture, its transparency and the parameters stayed.
TEST_F(LoadsThatLeaveThePicture, FailsSayingWhyAndTheNextSaveWritesWhatItWroteBefore)
{
    for (const TLoadStore& store : Stores)
        for (const TLoadCase& load : LoadCases) {
            // A load on a worker is cancelled only by a wait, which may stop
            // it before it read anything.
            if (load.Cancel && store.Asynchronous)
                continue;
            SCOPED_TRACE(std::string(load.Name) + " over " + StoreName(store));
            TBrelvixIO& io = Open(store);
            TQkBitmap& picture = Image(store);
            ASSERT_TRUE(picture.HasAlphaChannel());
            const std::string before = SavedPng(io);
            if (load.Cancel)
                io.OnProgress = [&io](TObject*, int32_t percent) {
                    if (percent >= 30)
                        io.SetAborting(true);
                };
            Load(io, load.Damage(BytesOf(PeerFile(load.File))), load.FileType);
            io.OnProgress = nullptr;
            EXPECT_TRUE(io.Aborting());
            EXPECT_NE(io.LoadLastError(), "");
            EXPECT_EQ(io.LoadLastError() == "cancelled", load.Cancel) << io.LoadLastError();
            EXPECT_EQ(picture.GetWidth(), 11);
            EXPECT_TRUE(SavedPng(io) == before) << "the save after the load wrote another file";
        }
}
