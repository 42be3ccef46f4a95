// A load that fails or is cancelled before anything replaced the picture it
// was to replace leaves that picture exactly as it was, its transparency
// included, and says why; a new picture takes the old one's alpha channel
// with it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/tests/FailingMemory.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "platform/core/Streams.h"
#include "testing/Commands.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

namespace failed_loads {

// A picture with a soft alpha channel, in the store given.
void PaintOldPicture(TQkBitmap& picture, TQkLocation store)
{
    picture.SetLocation(store);
    picture.Allocate(7, 5, qk24RGB);
    TQkBitmap& alpha = *picture.GetAlphaChannel();
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            picture.SetPixel24(x, y, TRGBPixel{uint8_t(x * 30), uint8_t(y * 50), 90});
            alpha.GetScanline(y)[x] = uint8_t(x * 35 + y);
        }
    alpha.SetFull(false);
}

std::string PictureOf(TQkBitmap& bitmap)
{
    return std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight()) + ":" + RgbBytes(bitmap, true);
}

// The file of `fileType` the library writes of a 40 x 30 picture.
std::string Encoded(int32_t fileType)
{
    TQkBitmap picture(40, 30, qk24RGB);
    picture.Fill(0x336699);
    const std::unique_ptr<TBrelvixIO> io = TBrelvixIO::CreateFromBitmap(&picture);
    TStringStream stream;
    io->SaveToStream(stream, fileType);
    return stream.DataString();
}

// A TIFF cut inside its first directory.
std::string TiffCutInItsDirectory()
{
    const std::string tiff = Encoded(ioTIFF);
    const auto byte = [&tiff](size_t at) { return uint32_t(uint8_t(tiff[at])); };
    const uint32_t directory = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    return tiff.substr(0, directory + 6);
}

struct TFailedLoad {
    const char* Name;
    int32_t FileType;
    std::function<std::string()> Bytes;
    // Cancels the load from its first progress report.
    bool Cancel = false;
};

const TFailedLoad FailedLoadCases[] = {
    {"a PNG cut in its header", ioPNG, [] { return Encoded(ioPNG).substr(0, 20); }},
    {"a JPEG cut in its header", ioJPEG, [] { return Encoded(ioJPEG).substr(0, 40); }},
    {"a TIFF cut in its directory", ioTIFF, TiffCutInItsDirectory},
    {"a GIF cut in its header", ioGIF, [] { return Encoded(ioGIF).substr(0, 10); }},
    {"a GIF cancelled", ioGIF, [] { return Encoded(ioGIF); }, true},
};

const TQkLocation Stores[] = {qkMemory, qkTBitmap};

const char* StoreName(TQkLocation store) { return store == qkTBitmap ? "in a TBitmap store" : "in memory"; }

} // namespace failed_loads

using namespace failed_loads;

using FailedLoads = FormatsTest;

TEST_F(FailedLoads, LeaveThePictureAsItWasTransparencyIncludedAndSayWhy)
{
    for (const TQkLocation store : Stores)
        for (const TFailedLoad& load : FailedLoadCases) {
            SCOPED_TRACE(std::string(load.Name) + " " + StoreName(store));
            TQkBitmap image;
            PaintOldPicture(image, store);
            const std::string old = PictureOf(image);
            const std::unique_ptr<TBrelvixIO> io = TBrelvixIO::CreateFromBitmap(&image);
            if (load.Cancel)
                io->OnProgress = [&io](TObject*, int32_t) { io->SetAborting(true); };
            const std::string bytes = load.Bytes();
            io->LoadFromBuffer(bytes.data(), int64_t(bytes.size()), load.FileType);
            EXPECT_TRUE(io->Aborting());
            EXPECT_EQ(image.Location(), store);
            EXPECT_TRUE(PictureOf(image) == old) << "the failed load changed the picture";
            EXPECT_NE(io->LoadLastError(), "");
            EXPECT_EQ(io->LoadLastError() == "cancelled", load.Cancel) << io->LoadLastError();
        }
}

TEST_F(FailedLoads, ANewPictureComesWithoutTheOldAlphaChannel)
{
    for (const TQkLocation store : Stores)
        for (const int32_t fileType : {ioPNG, ioJPEG, ioTIFF, ioGIF}) {
            SCOPED_TRACE(std::to_string(fileType) + " " + StoreName(store));
            TQkBitmap image;
            PaintOldPicture(image, store);
            const std::unique_ptr<TBrelvixIO> io = TBrelvixIO::CreateFromBitmap(&image);
            const std::string bytes = Encoded(fileType);
            io->LoadFromBuffer(bytes.data(), int64_t(bytes.size()), fileType);
            ASSERT_FALSE(io->Aborting()) << io->LoadLastError();
            EXPECT_EQ(image.GetWidth(), 40);
            EXPECT_FALSE(image.HasAlphaChannel() && !image.GetAlphaChannel()->Full())
                << "the new picture kept the old one's transparency";
        }
}

// A picture past the memory left for pictures is refused before anything is
// written into a TBitmap store (a view's at its defaults), which keeps its
// picture; a picture in memory is freed before the new one is asked for, so
// that a refusal there says the old one is gone.
TEST_F(FailedLoads, ARefusalForMemoryKeepsAPictureItDidNotOverwrite)
{
    const std::string png = Encoded(ioPNG);
    for (const TQkLocation store : Stores) {
        SCOPED_TRACE(StoreName(store));
        TQkBitmap image;
        PaintOldPicture(image, store);
        const std::string old = PictureOf(image);
        const std::unique_ptr<TBrelvixIO> io = TBrelvixIO::CreateFromBitmap(&image);
        {
            const TShortStorage shortStorage(0);
            io->LoadFromBuffer(png.data(), int64_t(png.size()), ioPNG);
        }
        EXPECT_TRUE(io->Aborting());
        if (store == qkTBitmap) {
            EXPECT_EQ(io->LoadLastError(), NoMemoryToLoadReason);
            EXPECT_TRUE(PictureOf(image) == old) << "the refused load changed the picture";
        } else {
            EXPECT_EQ(io->LoadLastError(), NoMemoryAfterOverwriteReason);
            EXPECT_TRUE(image.IsEmpty());
        }
    }
}

// A JPEG's Photoshop resources beside its IPTC records are written back as
// the file held them, also after a load that failed: the parameters put
// back are those the JPEG left, not a copy that asks for its IPTC block to
// be rebuilt from the records alone.
TEST_F(FailedLoads, AJpegSavedAfterAFailedLoadIsTheFileSavedBefore)
{
    const TestFolder folder;
    const std::string jpeg = folder.File("resources.jpg");
    CommandOutput("convert -size 16x12 gradient:red-blue " + jpeg);
    CommandOutput("exiftool -q -overwrite_original -IPTC:Caption-Abstract='A caption' -IPTC:Keywords=one "
                  "-IPTC:Keywords=two -Photoshop:CopyrightFlag=True -Photoshop:URL=http://example.com " +
                  jpeg);
    const std::vector<uint8_t> original = FileBytes(jpeg);
    for (const TQkLocation store : Stores)
        for (const TFailedLoad& load : FailedLoadCases) {
            SCOPED_TRACE(std::string(load.Name) + " " + StoreName(store));
            TQkBitmap image;
            image.SetLocation(store);
            const std::unique_ptr<TBrelvixIO> io = TBrelvixIO::CreateFromBitmap(&image);
            io->LoadFromBuffer(original.data(), int64_t(original.size()), ioJPEG);
            ASSERT_FALSE(io->Aborting()) << io->LoadLastError();
            ASSERT_GT(io->Params().IptcInfo.GetCount(), 0);
            TStringStream before;
            io->SaveToStream(before, ioJPEG);
            ASSERT_NE(before.DataString().find("http://example.com"), std::string::npos);
            if (load.Cancel)
                io->OnProgress = [&io](TObject*, int32_t) { io->SetAborting(true); };
            const std::string bytes = load.Bytes();
            io->LoadFromBuffer(bytes.data(), int64_t(bytes.size()), load.FileType);
            io->OnProgress = nullptr;
            ASSERT_TRUE(io->Aborting());
            TStringStream after;
            io->SaveToStream(after, ioJPEG);
            EXPECT_TRUE(after.DataString() == before.DataString())
                << "the save after the failed load wrote another file";
        }
}
