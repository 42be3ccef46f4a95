// Times one colour page at 600 dpi from SANE's `test` device (its default
// page, 80 x 100 mm, 1889 x 2362 pixels) scanned as a user scans it, through
// the input/output component's Acquire (the scanner process started, the
// device listed, opened and read, the page assembled and taken as the
// image), against `scanimage -d test --mode Color --resolution 600` writing
// the same page as a PNM into a file, and into /dev/null, alternated five
// times in one run. A scan keeps its page somewhere: Acquire in memory,
// scanimage in the file; /dev/null shows the device's pace alone. Both see a
// SANE configuration that offers the test backend alone, as the tests do.
// Prints each run's times and the median ratios (ours / scanimage).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "imaging/core/QkStartup.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/scan/QkWia.h"

namespace {

constexpr int Runs = 5;

struct TScan {
    double Milliseconds = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// A component of its own each time, so that the scanner process starts as
// scanimage's library does.
bool ScanOnce(TScan& scan)
{
    const TBenchClock::time_point start = TBenchClock::now();
    TBrelvixIO io(nullptr);
    TQkWia* wia = io.GetWia();
    wia->RefreshItems();
    wia->ScanOptions.Add("mode=Color");
    wia->ScanOptions.Add("resolution=600");
    io.Acquire();
    scan.Milliseconds = Milliseconds(start);
    if (io.Aborting()) {
        std::fprintf(stderr, "the scan failed: %s\n", wia->LastError.c_str());
        return false;
    }
    scan.Width = io.Bitmap()->GetWidth();
    scan.Height = io.Bitmap()->GetHeight();
    return true;
}

} // namespace

int main()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scan_page_bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
    InstallBrelvixIOStartup();
    LibraryStaticInit();
    const std::string scanimage = "scanimage -d test --mode Color --resolution 600 --format=pnm --output-file=";
    const std::string page = (folder / "page.pnm").string();
    std::vector<double> toFile;
    std::vector<double> toNull;
    int status = 0;
    for (int run = 0; run < Runs; ++run) {
        TScan scan;
        if (!ScanOnce(scan)) {
            status = 1;
            break;
        }
        const double file = TimedCommand(scanimage + page);
        const double null = TimedCommand(scanimage + "/dev/null");
        std::printf("run %d: Acquire %dx%d %.0f ms, scanimage to a file %.0f ms, to /dev/null %.0f ms\n", run + 1,
                    scan.Width, scan.Height, scan.Milliseconds, file, null);
        toFile.push_back(scan.Milliseconds / file);
        toNull.push_back(scan.Milliseconds / null);
    }
    if (status == 0) {
        std::nth_element(toFile.begin(), toFile.begin() + Runs / 2, toFile.end());
        std::nth_element(toNull.begin(), toNull.begin() + Runs / 2, toNull.end());
        std::printf("median ratio %.2f against scanimage to a file, %.2f to /dev/null\n", toFile[Runs / 2],
                    toNull[Runs / 2]);
    }
    LibraryStaticFinal();
    std::filesystem::remove_all(folder);
    return status;
}
