// A cancel or a destroy while a worker loads a large progressive JPEG: the
// library reads every scan before it gives a row, and must hear of the
// cancel while it reads them, as it does between rows of a baseline file.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RecordingView.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/jpeg/QkJpegLibrary.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/jpeg/JpegFilesTest.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/Threads.h"
#include "platform/ui/Form.h"
#include "testing/Files.h"

namespace async_jpeg_cancel {

constexpr int Width = 2000;
constexpr int Height = 1500;

// cjpeg's progressive coding of noise: megabytes of scans, made once.
const std::vector<uint8_t>& ProgressiveNoise()
{
    static const std::vector<uint8_t> jpeg = [] {
        const std::string ppm = JpegFolder() + "/noise.ppm";
        WriteFileContent(ppm,
                         "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n" +
                             NoiseBytes(size_t(Width) * Height * 3));
        std::vector<uint8_t> coded = Cjpeg("-progressive -quality 95", ppm);
        std::filesystem::remove(ppm);
        return coded;
    }();
    return jpeg;
}

// The file's bytes; the first read from `stallAt` on waits for the main
// thread to serve a call, which it does only in the wait of a cancel or a
// destroy, so that the load has been told to stop when the read returns.
// Counts what the reader takes from then on. A worker reads a copy of a
// stream its caller hands over, so this one is read by a load the worker
// makes itself, which runs there and then.
class TStallingStream : public TQkMemStream {
public:
    TStallingStream(const std::vector<uint8_t>& bytes, int64_t stallAt)
        : TQkMemStream(bytes.data(), int64_t(bytes.size())), stallAt_(stallAt)
    {}

    int64_t Read(void* buffer, int64_t count) override
    {
        if (!stalled_ && Position() >= stallAt_) {
            stalled_ = true;
            Reached.Open();
            TThread::Synchronize(nullptr, [] {});
        }
        const int64_t got = TQkMemStream::Read(buffer, count);
        if (stalled_)
            ReadAfterCancel += got;
        return got;
    }

    TGate Reached;
    std::atomic<int64_t> ReadAfterCancel{0};

private:
    const int64_t stallAt_;
    bool stalled_ = false;
};

} // namespace async_jpeg_cancel

using namespace async_jpeg_cancel;

class AsyncJpegCancel : public FormatsTest {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        FormatsTest::SetUp();
        view->SetParent(form.get());
        // Its window exists: the worker asks the main thread for nothing
        // before the stall.
        view->HandleNeeded();
        io->SetAttachedBrelvix(view.get());
        io->SetAsynchronous(true);
    }
    void TearDown() override
    {
        io.reset();
        view.reset();
        form.reset();
        FormatsTest::TearDown();
        UninstallWindowSystem();
    }

    // Hands off a load whose reader, on the worker, loads `source`.
    void LoadOnTheWorker(TStream& source)
    {
        FormatRow(ioWBMP).Read = [this, &source](TQkReadRequest&) { io->LoadFromStream(source); };
        TStringStream handedOff("wbmp");
        io->LoadFromStreamFormat(handedOff, ioWBMP);
    }

    THeadlessBackend backend;
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    std::unique_ptr<TRecordingView> view = std::make_unique<TRecordingView>();
    std::unique_ptr<TBrelvixIO> io = std::make_unique<TBrelvixIO>(nullptr);
};

// A quarter into the scans the load is cancelled, or its component
// destroyed: the library stops within a few buffers of input, where it
// read the three quarters left (hundreds of milliseconds at 24 megapixels)
// before it looked at the cancel. The view keeps its picture.
TEST_F(AsyncJpegCancel, ACancelOrADestroyStopsTheReadingOfTheScans)
{
    const std::vector<uint8_t>& jpeg = ProgressiveNoise();
    const int64_t stallAt = int64_t(jpeg.size()) / 4;
    const int64_t mostAfterCancel = 3 * int64_t(JpegIoBufferSize);
    ASSERT_GT(int64_t(jpeg.size()) - stallAt, 10 * mostAfterCancel);
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "cancel");
        TStallingStream source(jpeg, stallAt);
        LoadOnTheWorker(source);
        source.Reached.Wait();
        if (destroy) {
            io.reset();
        } else {
            io->WaitWorkerThreads(true);
            EXPECT_TRUE(io->Aborting());
        }
        EXPECT_LE(source.ReadAfterCancel.load(), mostAfterCancel);
        EXPECT_EQ(view->image.GetWidth(), 2);
    }
}
