// Turns a photo by an angle and then enlarges the result 1.5 times through
// the processing component, as a program working under a memory limit does,
// and prints for each step whether it was done (with the time and where the
// image's pixels live) or why not, then the peak resident memory. Run it
// through bench/memory-limit.sh, which holds it and its peers (libvips and
// ImageMagick doing the same job) to one container memory limit each in
// turn and prints how each ended and the memory it took.
//   rotate_enlarge photo.jpg [angle] [filter]
// The filter is one of lanczos3, triangle, fastlinear, bicubic; the angle 17.5
// degrees by default.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "bench/BenchTools.h"
#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkPixelBudget.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"

namespace {

double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

const char* Where(TQkBitmap& image) { return image.Location() == qkFile ? "a temporary file" : "memory"; }

// Prints the step's outcome; false when it was refused.
bool Report(const char* step, bool done, TBrelvixProc& proc, TBenchClock::time_point start)
{
    TQkBitmap& image = *proc.Bitmap();
    if (done)
        std::printf("%-8s done in %.0f ms: %d x %d in %s; bitmaps hold %.0f MB\n", step, Milliseconds(start),
                    image.GetWidth(), image.GetHeight(), Where(image), PixelMemoryHeld() / 1e6);
    else
        std::printf("%-8s refused: %s\n", step, proc.LastError().c_str());
    std::fflush(stdout);
    return done;
}

// False when the load or a step failed.
bool RotateAndEnlarge(const std::string& photo, double angle, TResampleFilter filter)
{
    TBrelvixIO io(nullptr);
    TBenchClock::time_point start = TBenchClock::now();
    io.LoadFromFile(photo);
    if (io.Aborting()) {
        std::printf("load     failed\n");
        return false;
    }
    TBrelvixProc proc(nullptr);
    proc.AttachBitmap(io.Bitmap());
    Report("load", true, proc, start);
    start = TBenchClock::now();
    if (!Report("rotate", proc.Rotate(angle, true, 0, clWhite), proc, start))
        return false;
    const int32_t width = static_cast<int32_t>(proc.Bitmap()->GetWidth() * 1.5);
    const int32_t height = static_cast<int32_t>(proc.Bitmap()->GetHeight() * 1.5);
    start = TBenchClock::now();
    return Report("enlarge", proc.Resample(width, height, filter), proc, start);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rotate_enlarge photo.jpg [angle] [lanczos3|triangle|fastlinear|bicubic]\n");
        return 2;
    }
    const double angle = argc > 2 ? std::atof(argv[2]) : 17.5;
    const std::map<std::string, TResampleFilter> filters = {{"lanczos3", rfLanczos3},
                                                            {"triangle", rfTriangle},
                                                            {"fastlinear", rfFastLinear},
                                                            {"bicubic", rfBicubic}};
    const auto filter = filters.find(argc > 3 ? argv[3] : "lanczos3");
    if (filter == filters.end()) {
        std::fprintf(stderr, "unknown filter\n");
        return 2;
    }
    InstallBrelvixIOStartup();
    LibraryStaticInit();
    std::printf("pixel memory budget %.0f MB\n", PixelMemoryBudget() / 1e6);
    const int status = RotateAndEnlarge(argv[1], angle, filter->second) ? 0 : 1;
    std::printf("peak resident memory %.0f MB\n", PeakMegabytes());
    LibraryStaticFinal();
    return status;
}
