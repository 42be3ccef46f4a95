// Saves handed to a worker, and what the main thread does meanwhile: a
// call on the main thread never stops or clears the worker's save, and a
// save commits only what its own writer finished.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "RecordingView.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "testing/Files.h"

namespace async_saves {

const TSuiteFolder Folder("async-saves");

const std::string OldContent = "the user's old file";

std::set<std::string> FolderEntries()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Name))
        names.insert(entry.path().filename());
    return names;
}

} // namespace async_saves

using namespace async_saves;

// A component saving a caller's image of noise, large enough for its
// writer to report progress row by row; without a view, progress reaches
// OnProgress on the worker.
class AsyncIOSaves : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        std::filesystem::remove_all(Folder.Name);
        std::filesystem::create_directories(Folder.Name);
        image.Allocate(800, 800, qk24RGB);
        const std::string noise = NoiseBytes(size_t(800) * 3 * 800);
        for (int32_t y = 0; y < 800; ++y)
            std::memcpy(image.GetScanline(y), noise.data() + size_t(y) * 2400, 2400);
        io.SetAttachedQkBitmap(&image);
        io.SetAsynchronous(true);
    }
    void TearDown() override
    {
        release.Open();
        io.WaitWorkerThreads(false);
        std::filesystem::remove_all(Folder.Name);
        FormatsTest::TearDown();
    }

    static std::string OldFile(const std::string& name)
    {
        const std::string path = Folder.Path(name);
        WriteFileContent(path, OldContent);
        return path;
    }

    // Whether the file holds the whole image.
    bool HoldsTheImage(const std::string& path)
    {
        TQkBitmap loaded;
        std::unique_ptr<TBrelvixIO> reader = TBrelvixIO::CreateFromBitmap(&loaded);
        reader->LoadFromFile(path);
        if (reader->Aborting() || loaded.GetWidth() != 800 || loaded.GetHeight() != 800)
            return false;
        for (int32_t y = 0; y < 800; ++y)
            if (std::memcmp(loaded.GetScanline(y), image.GetScanline(y), 2400) != 0)
                return false;
        return true;
    }

    // Opens `reached` at the save's first progress call past `percent`, and
    // holds the worker there until `release` opens.
    void HoldAt(int32_t percent)
    {
        io.OnProgress = [this, percent](TObject*, int32_t reported) {
            if (reported < percent)
                return;
            reached.Open();
            release.Wait();
        };
    }

    TQkBitmap image;
    TBrelvixIO io{nullptr};
    TGate reached;
    TGate release;
};

// Each read sets and clears the component's outcome; the save's writer
// must neither stop at it nor commit a file it cut short.
TEST_F(AsyncIOSaves, ReadingParametersDuringASaveLeavesTheSaveWhole)
{
    const std::string small = Folder.Path("small.bmp");
    {
        TQkBitmap pixel;
        pixel.Allocate(2, 2, qk24RGB);
        TBrelvixIO::CreateFromBitmap(&pixel)->SaveToFile(small);
    }
    const std::string saved = OldFile("saved.png");
    HoldAt(30);
    io.SaveToFile(saved);
    reached.Wait();
    release.Open();
    for (int i = 0; i < 20; ++i) {
        io.ParamsFromFile(small);
        EXPECT_EQ(io.Params().FileType, ioBMP);
    }
    io.WaitWorkerThreads(false);
    EXPECT_EQ(io.SaveLastError(), "");
    EXPECT_TRUE(HoldsTheImage(saved));
}

// A save refused on the main thread (no format has the extension) reports
// its own failure, after the save running on the worker, and leaves that
// save and the next one whole.
TEST_F(AsyncIOSaves, ASaveRefusedOnTheMainThreadStopsNoSaveOnAWorker)
{
    HoldAt(30);
    io.SaveToFile(Folder.Path("first.png"));
    reached.Wait();
    release.Open();
    io.SaveToFile(Folder.Path("refused.xyz"));
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.SaveLastError(), "");
    io.SaveToFile(Folder.Path("second.png"));
    io.WaitWorkerThreads(false);
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(io.SaveLastError(), "");
    EXPECT_TRUE(HoldsTheImage(Folder.Path("first.png")));
    EXPECT_TRUE(HoldsTheImage(Folder.Path("second.png")));
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"first.png", "second.png"}));
}

// An aborting wait stops the save that is running and skips the one handed
// off after it: both old files stay, and the component says it was a cancel.
TEST_F(AsyncIOSaves, AnAbortingWaitCancelsTheRunningSaveAndTheNextOne)
{
    const std::string first = OldFile("first.png");
    const std::string second = OldFile("second.tif");
    HoldAt(0);
    io.SaveToFile(first);
    io.SaveToFile(second);
    reached.Wait();
    // The save goes on only once the wait has asked it to stop.
    std::thread releaser([this] {
        while (!io.Aborting())
            std::this_thread::yield();
        release.Open();
    });
    io.WaitWorkerThreads(true);
    releaser.join();
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.SaveLastError(), "cancelled");
    EXPECT_EQ(FileContent(first), OldContent);
    EXPECT_EQ(FileContent(second), OldContent);
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"first.png", "second.tif"}));
}

// A component that goes cancels its loads but not its saves: the save
// handed off last, behind a running one, still writes its whole file.
TEST_F(AsyncIOSaves, DestructionLetsTheSavesEnd)
{
    const std::string first = OldFile("first.png");
    const std::string second = OldFile("second.tif");
    auto owner = std::make_unique<TBrelvixIO>(nullptr);
    owner->SetAttachedQkBitmap(&image);
    owner->SetAsynchronous(true);
    owner->SaveToFile(first);
    owner->SaveToFile(second);
    owner.reset();
    EXPECT_TRUE(HoldsTheImage(first));
    EXPECT_TRUE(HoldsTheImage(second));
}
