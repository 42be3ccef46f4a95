// Saves that fail leave the user's files alone: an existing file stays
// byte-identical, no file appears under a new name, nothing is left beside
// them, and the component says why.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "testing/FileSizeLimit.h"
#include "testing/Files.h"

namespace {

const TSuiteFolder FailedSavesFolder("failed-saves");

const std::string OldContent = "the user's old file, which no failed save may touch";

// An image a writer must refuse for its size.
struct TRefusedImage {
    const char* Name;
    const char* Extension;
    int32_t Width;
    int32_t Height;
    TQkPixelFormat Format;
    std::function<void(TIOParamsVals&)> Setup;
    const char* Reason;
};

void NoSetup(TIOParamsVals&) {}

const TRefusedImage RefusedImages[] = {
    {"gif", "gif", 70000, 2, qk24RGB, NoSetup, "A GIF file holds at most 65535 x 65535 pixels; the image is 70000 x 2"},
    {"tga", "tga", 2, 70000, qk24RGB, NoSetup,
     "A Targa file holds at most 65535 x 65535 pixels; the image is 2 x 70000"},
    {"jpeg", "jpg", 70000, 2, qk24RGB, NoSetup,
     "A JPEG file holds at most 65500 x 65500 pixels; the image is 70000 x 2"},
    // A line of a byte a pixel is padded to an even length in 16 bits.
    {"pcx_24_bits", "pcx", 65535, 2, qk24RGB, NoSetup,
     "A PCX file of 8 or 24 bits holds at most 65534 x 65535 pixels; the image is 65535 x 2"},
    {"pcx_1_bit", "pcx", 2, 70000, qk1g, [](TIOParamsVals& params) { params.BitsPerSample = 1; },
     "A PCX file holds at most 65535 x 65535 pixels; the image is 2 x 70000"},
    {"dcx", "dcx", 70000, 2, qk24RGB, NoSetup,
     "A PCX file of 8 or 24 bits holds at most 65534 x 65535 pixels; the image is 70000 x 2"},
    {"psd", "psd", 30001, 2, qk24RGB, NoSetup,
     "A Photoshop document holds at most 30000 x 30000 pixels; the image is 30001 x 2"},
    {"bmp_version_2", "bmp", 70000, 1, qk1g, [](TIOParamsVals& params) { params.BmpVersion = 2; },
     "A BMP file of version 2 holds at most 65535 x 65535 pixels; the image is 70000 x 1"},
};

std::set<std::string> FolderEntries()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FailedSavesFolder.Name))
        names.insert(entry.path().filename());
    return names;
}

void WriteOldFile(const std::string& path)
{
    TFileStream(path, fmCreate).WriteBuffer(OldContent.data(), int64_t(OldContent.size()));
}

} // namespace

class FailedSaves : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        std::filesystem::remove_all(FailedSavesFolder.Name);
        std::filesystem::create_directories(FailedSavesFolder.Name);
        io.Params().SetDefaultParams();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(FailedSavesFolder.Name);
        FormatsTest::TearDown();
    }

    // Saves over an old file and under a new name; the old file's path.
    std::string SaveOverAndBeside(const std::string& name, const std::string& extension)
    {
        const std::string old = FailedSavesFolder.Path(name + "-old." + extension);
        WriteOldFile(old);
        io.SaveToFile(old);
        EXPECT_TRUE(io.Aborting()) << name;
        EXPECT_EQ(FileContent(old), OldContent) << name;
        io.SaveToFile(FailedSavesFolder.Path(name + "-new." + extension));
        EXPECT_TRUE(io.Aborting()) << name;
        return old;
    }

    TBrelvixIO io{nullptr};
};

TEST_F(FailedSaves, AnImageAWriterCannotHoldIsRefusedWithItsSizes)
{
    std::set<std::string> oldFiles;
    for (const TRefusedImage& image : RefusedImages) {
        io.Params().SetDefaultParams();
        image.Setup(io.Params());
        io.Bitmap()->Allocate(image.Width, image.Height, image.Format);
        oldFiles.insert(std::filesystem::path(SaveOverAndBeside(image.Name, image.Extension)).filename());
        EXPECT_EQ(io.SaveLastError(), image.Reason) << image.Name;
    }
    EXPECT_EQ(FolderEntries(), oldFiles);
    // A save that fails for another reason leaves no reason of an earlier one.
    io.SaveToFile(FailedSavesFolder.Path("unknown.xyz"));
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.SaveLastError(), "");
}

// A cancel, an error the writer raises and a disk that takes fewer bytes
// than given (a file-size limit stands in for a full disk).
TEST_F(FailedSaves, ACancelAnErrorOrAShortWriteLeavesTheOldFile)
{
    io.Bitmap()->Allocate(300, 300, qk24RGB);
    io.OnProgress = [this](TObject*, int32_t percent) {
        if (percent >= 50)
            io.SetAborting(true);
    };
    SaveOverAndBeside("cancelled", "tif");
    EXPECT_EQ(io.SaveLastError(), "cancelled");
    io.OnProgress = nullptr;

    // A marker longer than a segment holds.
    const std::vector<uint8_t> marker(65535, 'x');
    io.Params().JpegMarkerList.AddMarker(0xE1, marker.data(), uint16_t(marker.size()));
    const std::string raised = FailedSavesFolder.Path("raised.jpg");
    WriteOldFile(raised);
    EXPECT_THROW(io.SaveToFile(raised), EQkJpegException);
    EXPECT_EQ(FileContent(raised), OldContent);
    io.Params().JpegMarkerList.Clear();

    std::string full;
    {
        const TFileSizeLimit fullDisk(4096);
        full = SaveOverAndBeside("disk-full", "bmp");
    }
    EXPECT_EQ(io.SaveLastError(),
              "Cannot write file \"" + FailedSavesFolder.Path("disk-full-new.bmp") + "\". File too large");

    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"cancelled-old.tif", "raised.jpg", "disk-full-old.bmp"}));
    io.SaveToFile(full);
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(io.SaveLastError(), "");
    EXPECT_NE(FileContent(full), OldContent);
}

// A cancel at any progress call of a save, the last one included, either
// comes in time to keep the old file, with Aborting set, or the save is
// complete and says so; a writer's calls vary (a Photoshop document's only
// one is the finishing 100 %).
TEST_F(FailedSaves, ACancelAtAnyProgressCallKeepsTheOldFileOrCompletes)
{
    io.Bitmap()->Allocate(32, 24, qk24RGB);
    int32_t calls = 0;
    int32_t cancelAt = -1;
    io.OnProgress = [&](TObject*, int32_t) {
        if (calls++ == cancelAt)
            io.SetAborting(true);
    };
    for (const char* extension : {"psd", "ico", "tif", "bmp", "pcx", "tga", "ps", "pdf", "png", "jpg", "gif"}) {
        const std::string reference = FailedSavesFolder.Path(std::string("reference.") + extension);
        calls = 0;
        cancelAt = -1;
        io.SaveToFile(reference);
        ASSERT_FALSE(io.Aborting()) << extension;
        const int32_t total = calls;
        const std::string old = FailedSavesFolder.Path(std::string("old.") + extension);
        for (cancelAt = 0; cancelAt < total; ++cancelAt) {
            WriteOldFile(old);
            calls = 0;
            io.SaveToFile(old);
            const std::string saved = FileContent(old);
            if (io.Aborting())
                EXPECT_EQ(saved, OldContent) << extension << " cancelled at call " << cancelAt;
            else
                EXPECT_EQ(saved.size(), FileContent(reference).size()) << extension << " call " << cancelAt;
        }
        EXPECT_TRUE(io.Aborting()) << extension << ": a cancel at the last call comes before the replace";
        std::filesystem::remove(reference);
        std::filesystem::remove(old);
        EXPECT_TRUE(FolderEntries().empty()) << extension;
    }
}
