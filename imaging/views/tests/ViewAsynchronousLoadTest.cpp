// Loads handed to workers while the view paints without pause, as a wheel
// zoom, a scroll or an uncovered window makes it: the worker decodes into a
// picture of its own, so every paint shows the old picture or the new one
// (the ThreadSanitizer run checks that nothing else is shared), and a load
// cancelled or cut short leaves the old one.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ViewTestSupport.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "platform/core/Streams.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

namespace view_asynchronous_load {

constexpr int32_t NewWidth = 600;
constexpr int32_t NewHeight = 400;
constexpr int32_t OldWidth = 40;
constexpr int32_t OldHeight = 30;
// Only a guard against a load that never ends.
constexpr int32_t MostPaints = 100000;

// A picture whose rows all differ, so that a copy of the wrong rows shows.
void Paint(TQkBitmap& picture)
{
    picture.Allocate(NewWidth, NewHeight, qk24RGB);
    for (int32_t y = 0; y < NewHeight; ++y) {
        uint8_t* row = picture.GetScanline(y);
        for (int32_t x = 0; x < NewWidth; ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            row[3 * x + 2] = uint8_t(x ^ y);
        }
    }
}

bool SamePixels(TQkBitmap& one, TQkBitmap& other)
{
    if (one.GetWidth() != other.GetWidth() || one.GetHeight() != other.GetHeight() ||
        one.GetPixelFormat() != other.GetPixelFormat())
        return false;
    for (int32_t y = 0; y < one.GetHeight(); ++y)
        if (std::memcmp(one.GetScanline(y), other.GetScanline(y), 3 * size_t(one.GetWidth())) != 0)
            return false;
    return true;
}

// The formats' registry, before the view's library starts.
struct TFormatsStartup {
    TFormatsStartup() { InstallBrelvixIOStartup(); }
};

} // namespace view_asynchronous_load

using namespace view_asynchronous_load;

class ViewAsynchronousLoad : private TFormatsStartup, public ViewTest {
protected:
    ViewAsynchronousLoad()
    {
        view->SetLegacyBitmap(false);
        view->OnFinishWork = [this](TObject*) { finished = true; };
        io = &view->GetIO();
        io->SetAsynchronous(true);
        Paint(picture);
        TBrelvixIO::CreateFromBitmap(&picture)->SaveToStream(encoded, ioPNG);
        Show();
    }

    void ShowOldPicture()
    {
        TQkBitmap& image = *view->GetImageBitmap();
        image.Allocate(OldWidth, OldHeight, qk24RGB);
        image.Fill(clRed);
        view->Update();
    }

    // Repaints until the load's end reached the view; every paint finds
    // the old picture or the new one.
    void RepaintUntilFinished()
    {
        for (int32_t paints = 0; !finished && paints < MostPaints; ++paints) {
            view->Repaint();
            Pump();
            const int32_t width = view->GetImageBitmap()->GetWidth();
            ASSERT_TRUE(width == OldWidth || width == NewWidth) << width;
        }
        ASSERT_TRUE(finished);
    }

    TBrelvixIO* io = nullptr;
    TQkBitmap picture;
    TMemoryStream encoded;
    bool finished = false;
};

TEST_F(ViewAsynchronousLoad, RepaintsMeanwhileShowTheOldPictureOrTheNewOne)
{
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        ShowOldPicture();
        finished = false;
        encoded.SetPosition(0);
        io->LoadFromStream(encoded);
        RepaintUntilFinished();
        ASSERT_FALSE(io->Aborting());
        EXPECT_TRUE(SamePixels(*view->GetImageBitmap(), picture));
        EXPECT_EQ(view->Geometry().ImageWidth, NewWidth);
    }
}

TEST_F(ViewAsynchronousLoad, ACancelledOrCutShortLoadLeavesTheOldPicture)
{
    TMemoryStream cut;
    cut.WriteBuffer(encoded.Memory(), encoded.Size() / 2);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "cut short");
        ShowOldPicture();
        finished = false;
        TStream& source = cancel ? static_cast<TStream&>(encoded) : cut;
        source.SetPosition(0);
        io->LoadFromStream(source);
        if (cancel)
            io->WaitWorkerThreads(true);
        else
            RepaintUntilFinished();
        io->WaitWorkerThreads(false);
        view->Repaint();
        Pump();
        EXPECT_TRUE(io->Aborting());
        TQkBitmap& image = *view->GetImageBitmap();
        EXPECT_EQ(image.GetWidth(), OldWidth);
        EXPECT_EQ(image.GetHeight(), OldHeight);
        EXPECT_EQ(view->Geometry().ImageWidth, OldWidth);
    }
}

// A view in legacy mode keeps its picture in a TBitmap: loaded on the
// caller's thread or on a worker, 16-bit gray comes in as its high bytes, and
// a CMYK picture is refused with the reason, the view keeping its own.
TEST_F(ViewAsynchronousLoad, ALegacyViewNarrowsSixteenBitGrayAndRefusesCmykKeepingItsPicture)
{
    const TestFolder folder;
    const std::string grayFile = folder.File("gray16.png");
    const std::string cmykFile = folder.File("cmyk.jpg");
    CommandOutput("convert -size 37x23 xc: -fx '(i*37+j*1013)%4096/4095' -depth 16 -colorspace Gray " + grayFile);
    CommandOutput("convert -size 37x23 gradient:red-blue -colorspace CMYK " + cmykFile);
    TQkBitmap gray;
    gray.SetLocation(qkMemory);
    const std::unique_ptr<TBrelvixIO> reader = TBrelvixIO::CreateFromBitmap(&gray);
    reader->SetNativePixelFormat(true);
    reader->LoadFromFile(grayFile);
    ASSERT_EQ(gray.GetPixelFormat(), qk16g);
    view->SetLegacyBitmap(true);
    io->SetNativePixelFormat(true);
    const auto load = [&](const std::string& file) {
        io->LoadFromFile(file);
        io->WaitWorkerThreads(false);
        Pump();
    };
    for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "on a worker" : "on the caller's thread");
        io->SetAsynchronous(asynchronous);
        ShowOldPicture();
        load(grayFile);
        ASSERT_FALSE(io->Aborting()) << io->LoadLastError();
        TQkBitmap& image = *view->GetImageBitmap();
        EXPECT_EQ(image.Location(), qkTBitmap);
        ASSERT_EQ(image.GetPixelFormat(), qk8g);
        ASSERT_EQ(image.GetWidth(), 37);
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37; ++x)
                ASSERT_EQ(image.GetPixel8(x, y), gray.GetPixel16(x, y) >> 8) << x << "," << y;

        ShowOldPicture();
        load(cmykFile);
        EXPECT_TRUE(io->Aborting());
        EXPECT_EQ(
            io->LoadLastError(),
            "qkCMYK pixel format not allowed when Location=qkTBitmap. Please set TBrelvixView.LegacyBitmap=false.");
        EXPECT_EQ(image.Location(), qkTBitmap);
        EXPECT_EQ(image.GetWidth(), OldWidth);
        EXPECT_EQ(image.GetHeight(), OldHeight);
        EXPECT_EQ(image.GetPixel24(3, 4).r, 255);
        EXPECT_EQ(view->Geometry().ImageWidth, OldWidth);
    }
}
