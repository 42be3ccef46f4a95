// Loads from a caller's memory or stream handed to a worker: the worker
// reads a copy of its own (of a file stream, a handle of its own on the
// file), so the caller may overwrite and free its buffer, close its stream
// and reuse its stack as soon as the call returns, and the picture is the
// one a load there and then gives. The caller's stream is left after what
// the load takes; a stream save writes the caller's stream before it
// returns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RecordingView.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

namespace async_stream_loads {

// Rows that all differ, so that a picture read from the wrong bytes shows.
void PaintPattern(TQkBitmap& picture, int32_t width, int32_t height)
{
    picture.Allocate(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            picture.SetPixel24(x, y, TRGBPixel{uint8_t(x * 7), uint8_t(y * 11), uint8_t(x * y)});
}

// The file of `fileType` the library writes of the pattern.
std::string Encoded(int32_t fileType, int32_t width, int32_t height, bool streamHeaders = false)
{
    TQkBitmap picture;
    PaintPattern(picture, width, height);
    const std::unique_ptr<TBrelvixIO> io = TBrelvixIO::CreateFromBitmap(&picture);
    io->SetStreamHeaders(streamHeaders);
    TStringStream stream;
    io->SaveToStream(stream, fileType);
    return stream.DataString();
}

std::string PictureOf(TQkBitmap& bitmap)
{
    return std::to_string(bitmap.GetWidth()) + "x" + std::to_string(bitmap.GetHeight()) + ":" + RgbBytes(bitmap);
}

// What a load there and then reads of the bytes.
std::string SynchronousPicture(const std::string& bytes)
{
    TBrelvixIO io(nullptr);
    io.LoadFromBuffer(bytes.data(), int64_t(bytes.size()), 0);
    EXPECT_FALSE(io.Aborting()) << io.LoadLastError();
    return PictureOf(*io.Bitmap());
}

// Hands a load of a buffer of its own to the component, then overwrites
// and frees the buffer, as a caller whose buffer lives in its frame does.
[[gnu::noinline]] void LoadFromBufferAndDropIt(TBrelvixIO& io, const std::string& bytes)
{
    std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
    io.LoadFromBuffer(buffer.data(), int64_t(buffer.size()), 0);
    std::fill(buffer.begin(), buffer.end(), uint8_t(0xA5));
}

// Writes over the stack the calls before it used.
[[gnu::noinline]] uint8_t ReuseStack()
{
    volatile uint8_t scratch[64 << 10];
    for (size_t i = 0; i < sizeof scratch; ++i)
        scratch[i] = uint8_t(i * 31);
    return scratch[12345];
}

const int32_t BufferFormats[] = {ioPNG, ioJPEG, ioBMP, ioTIFF, ioGIF, ioPCX, ioTGA};

} // namespace async_stream_loads

using namespace async_stream_loads;

// An asynchronous component on a view whose picture is in memory, or in a
// TBitmap store as in a view's legacy mode. A blocked load handed off first
// keeps the load under test waiting until its caller is done with its
// buffer and stack.
class AsyncStreamLoads : public FormatsTest {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        FormatsTest::SetUp();
        // Made once the library has started: a component's parameters take
        // its defaults.
        io = std::make_unique<TBrelvixIO>(nullptr);
        view->SetParent(form.get());
        io->SetAttachedBrelvix(view.get());
        io->SetAsynchronous(true);
        FormatRow(ioWBMP).Read = [this](TQkReadRequest&) { gate->Wait(); };
    }
    void TearDown() override
    {
        gate->Open();
        io.reset();
        view.reset();
        form.reset();
        FormatsTest::TearDown();
        UninstallWindowSystem();
    }

    void BlockWorkers()
    {
        gate = std::make_unique<TGate>();
        TStringStream blocker("blocks");
        io->LoadFromStreamFormat(blocker, ioWBMP);
    }

    THeadlessBackend backend;
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    std::unique_ptr<TRecordingView> view = std::make_unique<TRecordingView>();
    std::unique_ptr<TBrelvixIO> io;
    std::unique_ptr<TGate> gate = std::make_unique<TGate>();
};

TEST_F(AsyncStreamLoads, ABufferFreedAndAStackReusedAfterTheCallLeaveThePictureWhole)
{
    for (const TQkLocation store : {qkMemory, qkTBitmap}) {
        view->image.SetLocation(store);
        for (const int32_t fileType : BufferFormats) {
            SCOPED_TRACE(std::to_string(fileType) + (store == qkTBitmap ? " into a TBitmap store" : ""));
            const std::string bytes = Encoded(fileType, 37, 23);
            const std::string expected = SynchronousPicture(bytes);
            BlockWorkers();
            LoadFromBufferAndDropIt(*io, bytes);
            ReuseStack();
            gate->Open();
            io->WaitWorkerThreads(false);
            EXPECT_FALSE(io->Aborting()) << io->LoadLastError();
            EXPECT_EQ(io->LoadLastError(), "");
            EXPECT_EQ(view->image.Location(), store);
            EXPECT_TRUE(PictureOf(view->image) == expected) << "the picture is not the one in the buffer";
        }
    }
}

// Two TIFF images behind stream headers, then bytes of something else: each
// load leaves the stream after its image, as a load there and then does, so
// that the next load finds the next image; a load of data no header frames
// takes the rest of the stream.
TEST_F(AsyncStreamLoads, TheCallersStreamIsLeftAfterWhatTheLoadTakes)
{
    const std::string first = Encoded(ioTIFF, 5, 3, true);
    const std::string second = Encoded(ioTIFF, 7, 4, true);
    TStringStream framed(first + second + "something else");
    for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
        io->SetAsynchronous(asynchronous);
        io->SetStreamHeaders(true);
        framed.SetPosition(0);
        io->LoadFromStream(framed);
        EXPECT_EQ(framed.Position(), int64_t(first.size()));
        io->LoadFromStream(framed);
        EXPECT_EQ(framed.Position(), int64_t(first.size() + second.size()));
        io->WaitWorkerThreads(false);
        EXPECT_FALSE(io->Aborting()) << io->LoadLastError();
        EXPECT_EQ(view->image.GetWidth(), 7);
    }

    const std::string png = Encoded(ioPNG, 6, 2);
    TStringStream unframed(png + "trailing bytes");
    io->LoadFromStream(unframed);
    EXPECT_EQ(unframed.Position(), unframed.Size());
    io->WaitWorkerThreads(false);
    EXPECT_FALSE(io->Aborting()) << io->LoadLastError();
    EXPECT_EQ(view->image.GetWidth(), 6);
}

// The picture lies after other bytes, which its stream's position skips.
TEST_F(AsyncStreamLoads, AFileStreamClosedAfterTheCallLeavesThePictureWhole)
{
    const TestFolder folder;
    const std::string path = folder.File("behind.png");
    const std::string skipped = "bytes before the picture";
    const std::string png = Encoded(ioPNG, 37, 23);
    WriteFileContent(path, skipped + png + "trailing bytes");
    const std::string expected = SynchronousPicture(png);
    for (const TQkLocation store : {qkMemory, qkTBitmap}) {
        SCOPED_TRACE(store == qkTBitmap ? "into a TBitmap store" : "into memory");
        view->image.SetLocation(store);
        view->image.Allocate(2, 2, qk24RGB);
        BlockWorkers();
        {
            TFileStream file(path, fmOpenRead);
            file.SetPosition(int64_t(skipped.size()));
            io->LoadFromStream(file);
            EXPECT_EQ(file.Position(), file.Size());
        }
        ReuseStack();
        gate->Open();
        io->WaitWorkerThreads(false);
        EXPECT_FALSE(io->Aborting()) << io->LoadLastError();
        EXPECT_TRUE(PictureOf(view->image) == expected) << "the picture is not the one in the file";
    }
}

TEST_F(AsyncStreamLoads, AStreamSaveHasWrittenTheStreamWhenItReturns)
{
    PaintPattern(view->image, 9, 5);
    TStringStream saved;
    io->SaveToStream(saved, ioPNG);
    ASSERT_GT(saved.Size(), 0);
    const std::string bytes = saved.DataString();
    EXPECT_TRUE(SynchronousPicture(bytes) == PictureOf(view->image));
}
