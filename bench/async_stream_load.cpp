// Page 0 of a large multi-page TIFF loaded from a file stream into an image
// view with its own store by an asynchronous component, against the same
// load on the caller's thread (the synchronous component, the peer measured
// in the same run). The file is made with ImageMagick at the start: a
// 120 x 80 first page, then four uncompressed 3000 x 2000 pages (72 MB).
//
// Return: the fastest wall-clock time until the call returns, of the rounds.
// Load: the fastest time until the picture is shown. Memory: the process's
// resident memory at the load's peak, the largest of the rounds. Goals against the synchronous load: the asynchronous
// call returns within a few milliseconds, its memory <= 1.3.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchTools.h"
#include "ViewUnderTest.h"
#include "imaging/core/QkStartup.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/Streams.h"
#include "platform/ui/Form.h"

namespace {

constexpr int32_t Rounds = 7;

struct TLoadFigures {
    double ReturnMilliseconds = 1e300;
    double LoadMilliseconds = 1e300;
    double PeakMegabytes = 0;
};

// Loads page 0 of `file` through a file stream; false when the load failed.
bool LoadFirstPage(TBrelvixIO& io, const std::string& file, TLoadFigures& figures)
{
    ResetPeakMemory();
    const TBenchClock::time_point start = TBenchClock::now();
    {
        TFileStream stream(file, fmOpenRead);
        io.LoadFromStreamFormat(stream, ioTIFF);
    }
    figures.ReturnMilliseconds = std::min(figures.ReturnMilliseconds, Milliseconds(start));
    io.WaitWorkerThreads(false);
    figures.LoadMilliseconds = std::min(figures.LoadMilliseconds, Milliseconds(start));
    figures.PeakMegabytes = std::max(figures.PeakMegabytes, double(StatusBytes("VmHWM")) / 1e6);
    return !io.Aborting() && io.AttachedBrelvix()->GetImageBitmap()->GetWidth() == 120;
}

} // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "async_stream_load_bench";
    std::filesystem::create_directories(folder);
    const std::string first = (folder / "first.ppm").string();
    const std::string large = (folder / "large.ppm").string();
    const std::string file = (folder / "pages.tif").string();
    if (!MakePhotoPpm(first, 120, 80) || !MakePhotoPpm(large, 3000, 2000) ||
        !QuietCommand("convert " + first + " " + large + " " + large + " " + large + " " + large + " -compress none " +
                      file)) {
        std::fprintf(stderr, "ImageMagick could not make the multi-page TIFF\n");
        return 1;
    }

    InstallBrelvixIOStartup();
    InstallBrelvixViewStartup();
    LibraryStaticInit();
    THeadlessDesktop desktop;
    TForm form(nullptr);
    form.SetBounds(0, 0, 800, 600);
    TViewUnderTest view(form, false);
    TBrelvixIO& io = *view.IO;
    TLoadFigures synchronous;
    TLoadFigures asynchronous;
    for (int32_t round = 0; round < Rounds; ++round)
        for (auto [async, figures] : {std::pair{false, &synchronous}, std::pair{true, &asynchronous}}) {
            io.SetAsynchronous(async);
            if (!LoadFirstPage(io, file, *figures)) {
                std::fprintf(stderr, "page 0 did not load %s: %s\n", async ? "asynchronously" : "synchronously",
                             io.LoadLastError().c_str());
                return 1;
            }
        }
    std::printf("page 0 of a %.0f MB TIFF: asynchronous return %8.2f ms load %8.2f ms %7.1f MB | "
                "synchronous %8.2f ms %7.1f MB | ratio memory %5.2f (goal <= 1.3)\n",
                double(std::filesystem::file_size(file)) / 1e6, asynchronous.ReturnMilliseconds,
                asynchronous.LoadMilliseconds, asynchronous.PeakMegabytes, synchronous.LoadMilliseconds,
                synchronous.PeakMegabytes, asynchronous.PeakMegabytes / synchronous.PeakMegabytes);
    return 0;
}
