// Opening a photo in an image view at its defaults (LegacyBitmap on: the
// picture lives in a platform TBitmap) against the same open in a view with
// LegacyBitmap off (the picture in the library's own store), the peer
// measured in the same run: a 24-megapixel and a 2.5-megapixel JPEG and a
// 2.5-megapixel PNG, made with ImageMagick at the start, each loaded by
// file name through an input/output component attached to its view. The two
// views take turns; each timed open follows an untimed open of the same
// photo, or, for the large one, also of the small JPEG, as a user going
// from photo to photo opens them.
//
// Time: the fastest wall-clock load of the rounds, as other programs on a
// shared machine only ever add time. Memory: the resident memory at the
// load's peak beyond what the process held beside the view's old picture,
// that is the old picture, the new one and the decoder's buffers as far as
// they were alive together; the largest of the rounds. Faults: the minor
// page faults of one load. Goals against the own store: time <= 1.3,
// memory <= 1.2.

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchTools.h"
#include "ViewUnderTest.h"
#include "imaging/core/QkStartup.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"

namespace {

constexpr int32_t Rounds = 7;

struct TLoadFigures {
    double Milliseconds = 1e300;
    double PeakMegabytes = 0;
    int64_t Faults = 0;
};

int64_t MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Loads `file` into `view`, taking the figures into `figures`; false when the load failed.
bool Load(TViewUnderTest& view, const std::string& file, TLoadFigures& figures)
{
    TQkBitmap& old = *view.View->GetImageBitmap();
    const int64_t oldBytes = old.IsEmpty() ? 0 : int64_t(old.GetRowLen()) * old.GetHeight();
    ResetPeakMemory();
    const int64_t before = StatusBytes("VmRSS");
    const int64_t faults = MinorFaults();
    const TBenchClock::time_point start = TBenchClock::now();
    view.IO->LoadFromFile(file);
    figures.Milliseconds = std::min(figures.Milliseconds, Milliseconds(start));
    figures.Faults = MinorFaults() - faults;
    figures.PeakMegabytes = std::max(figures.PeakMegabytes, double(StatusBytes("VmHWM") - (before - oldBytes)) / 1e6);
    return !view.IO->Aborting();
}

void Row(const std::string& name, const TLoadFigures& legacy, const TLoadFigures& own)
{
    std::printf("%-22s defaults %8.1f ms %7.1f MB %6lld faults | own store %8.1f ms %7.1f MB %6lld faults | "
                "ratio time %5.2f (goal <= 1.3) memory %5.2f (goal <= 1.2)\n",
                name.c_str(), legacy.Milliseconds, legacy.PeakMegabytes, static_cast<long long>(legacy.Faults),
                own.Milliseconds, own.PeakMegabytes, static_cast<long long>(own.Faults),
                legacy.Milliseconds / own.Milliseconds, legacy.PeakMegabytes / own.PeakMegabytes);
    std::fflush(stdout);
}

} // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "view_load_bench";
    std::filesystem::create_directories(folder);
    const std::string large = (folder / "large.ppm").string();
    const std::string small = (folder / "small.ppm").string();
    if (!MakePhotoPpm(large, 6000, 4000) || !MakePhotoPpm(small, 1920, 1300)) {
        std::fprintf(stderr, "ImageMagick could not make the test images\n");
        return 1;
    }
    const std::string files[] = {(folder / "large.jpg").string(), (folder / "small.jpg").string(),
                                 (folder / "small.png").string()};
    if (!QuietCommand("convert " + large + " -quality 90 " + files[0]) ||
        !QuietCommand("convert " + small + " -quality 90 " + files[1]) ||
        !QuietCommand("convert " + small + " " + files[2])) {
        std::fprintf(stderr, "ImageMagick could not write the photos\n");
        return 1;
    }

    InstallBrelvixIOStartup();
    InstallBrelvixViewStartup();
    LibraryStaticInit();
    THeadlessDesktop desktop;
    TForm form(nullptr);
    form.SetBounds(0, 0, 800, 600);
    TViewUnderTest legacy(form, true);
    TViewUnderTest own(form, false);
    // Each timed open follows an untimed one of `before` in the same view:
    // the same photo, whose store the open may reuse, or a smaller one,
    // after which the larger photo needs new memory.
    struct TLoadRow {
        const char* Name;
        const std::string& Before;
        const std::string& File;
    };
    const TLoadRow rows[] = {{"24 MP JPEG", files[0], files[0]},
                             {"24 MP JPEG after 2.5 MP", files[1], files[0]},
                             {"2.5 MP JPEG", files[1], files[1]},
                             {"2.5 MP PNG", files[2], files[2]}};
    for (const TLoadRow& row : rows) {
        TLoadFigures legacyFigures;
        TLoadFigures ownFigures;
        for (int32_t round = 0; round < Rounds; ++round)
            for (auto [view, figures] : {std::pair{&legacy, &legacyFigures}, std::pair{&own, &ownFigures}}) {
                TLoadFigures unused;
                if (!Load(*view, row.Before, unused) || !Load(*view, row.File, *figures)) {
                    std::fprintf(stderr, "%s did not load into the %s: %s\n", row.File.c_str(),
                                 view == &legacy ? "view at its defaults" : "view with its own store",
                                 view->IO->LoadLastError().c_str());
                    return 1;
                }
            }
        Row(row.Name, legacyFigures, ownFigures);
    }
    return 0;
}
