// Times colour pages from SANE's `test` device scanned as a user scans them,
// through the input/output component's Acquire (the scanner process started,
// the device listed, opened and read, the page assembled and taken as the
// image), against scanimage with the same options writing the same page as
// a PNM into a file, and into /dev/null, alternated five times in one run.
// The pages: the device's default page at 600 dpi (80 x 100 mm, 1889 x 2362
// pixels); the largest it makes (200 x 200 mm at 1200 dpi, 9448 x 9448
// pixels, 268 MB); and pages the device sends 64 bytes and 1 byte at a time.
// A scan keeps its page somewhere: Acquire in memory, scanimage in the
// file; /dev/null shows the device's pace alone. Both see a SANE
// configuration that offers the test backend alone, as the tests do.
// Prints each run's times, the median ratios (ours / scanimage) and the
// program's peak memory after each kind of page, beside the page's size.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

struct TPageKind {
    const char* Name;
    // As the component takes them, and as scanimage does.
    std::vector<std::string> Options;
    std::string ScanimageOptions;
};

const TPageKind PageKinds[] = {
    {"600 dpi", {"mode=Color", "resolution=600"}, "--mode Color --resolution 600"},
    {"600 dpi, 64-byte reads",
     {"mode=Color", "resolution=600", "read-limit=yes", "read-limit-size=64"},
     "--mode Color --resolution 600 --read-limit=yes --read-limit-size=64"},
    {"150 dpi, 1-byte reads",
     {"mode=Color", "resolution=150", "read-limit=yes", "read-limit-size=1"},
     "--mode Color --resolution 150 --read-limit=yes --read-limit-size=1"},
    {"largest page",
     {"mode=Color", "resolution=1200", "tl-x=0", "tl-y=0", "br-x=200", "br-y=200"},
     "--mode Color --resolution 1200 -l 0 -t 0 -x 200 -y 200"},
};

struct TScan {
    double Milliseconds = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// A component of its own each time, so that the scanner process starts as
// scanimage's library does.
bool ScanOnce(const TPageKind& kind, TScan& scan)
{
    const TBenchClock::time_point start = TBenchClock::now();
    TBrelvixIO io(nullptr);
    TQkWia* wia = io.GetWia();
    wia->RefreshItems();
    for (const std::string& option : kind.Options)
        wia->ScanOptions.Add(option);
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

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

int64_t PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss >> 10;
}

bool Compare(const TPageKind& kind, const std::string& page)
{
    // scanimage now and then never ends after its page (its library's
    // unloading waits for a lock the test backend's cancelled reader thread
    // left held): such a run counts as a minute, which the median passes
    // over, and the bench goes on.
    const std::string scanimage =
        "timeout 60 scanimage -d test " + kind.ScanimageOptions + " --format=pnm --output-file=";
    std::vector<double> toFile;
    std::vector<double> toNull;
    TScan scan;
    for (int run = 0; run < Runs; ++run) {
        if (!ScanOnce(kind, scan))
            return false;
        const double file = TimedCommand(scanimage + page);
        const double null = TimedCommand(scanimage + "/dev/null");
        std::printf("%s, run %d: Acquire %dx%d %.0f ms, scanimage to a file %.0f ms, to /dev/null %.0f ms\n", kind.Name,
                    run + 1, scan.Width, scan.Height, scan.Milliseconds, file, null);
        toFile.push_back(scan.Milliseconds / file);
        toNull.push_back(scan.Milliseconds / null);
    }
    std::printf("%s: median ratio %.2f against scanimage to a file, %.2f to /dev/null; the program's peak memory "
                "so far %lld MB, the page %lld MB\n",
                kind.Name, Median(toFile), Median(toNull), static_cast<long long>(PeakResidentMegabytes()),
                static_cast<long long>(int64_t(scan.Width) * scan.Height * 3 >> 20));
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
    const std::string page = (folder / "page.pnm").string();
    int status = 0;
    for (const TPageKind& kind : PageKinds)
        if (!Compare(kind, page)) {
            status = 1;
            break;
        }
    LibraryStaticFinal();
    std::filesystem::remove_all(folder);
    return status;
}
