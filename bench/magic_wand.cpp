// Times one click of the magic wand in its outline mode (the image view's
// default) against its flood mode and against a peer's flood fill, on
//   a photo-like 6000 x 4000 image (ImageMagick's plasma and noise, made
//   once and kept as a PPM beside the bench), the click selecting most of
//   it; the peer is ImageMagick (`convert IN -fuzz F -fill red -draw 'color
//   X,Y floodfill' OUT`), timed as a whole command and, net of reading and
//   writing the image, less the same command without the fill (median of
//   three pairs); its memory is the peak of its processes;
//   a one-colour 12000 x 8000 bilevel image, the click selecting all of it;
//   the peer is libvips's flood of equal pixels (vips_draw_flood) in this
//   process on the image in memory, since ImageMagick's resource policy
//   refuses an image that large.
// Our modes run in this process on the image in memory. Times are the best
// of three runs; the memory of each click in this process is its peak
// resident memory above what the process held before it (the image), each
// measured once in a process of its own so that memory an earlier run freed
// and the allocator kept cannot hide it.
// The outline mode should take about the flood mode's time and memory.
// Options: --only photo|bilevel.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/selection/QkMagicWand.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/core/tests/QkPpmFiles.h"
#include "testing/Commands.h"

namespace {

constexpr int32_t Runs = 3;

struct TScene {
    std::string Name;
    int32_t Width;
    int32_t Height;
    TPoint Seed;
    // Per channel, out of 255; ImageMagick's fuzz is the same share of its range.
    int32_t Tolerance;
};

const std::vector<TScene> Scenes = {
    {"photo", 6000, 4000, {3000, 2000}, 75},
    {"bilevel", 12000, 8000, {6000, 4000}, 0},
};

std::string BenchFile(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "magic_wand_bench";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Our image, and libvips's for the bilevel scene: white everywhere.
struct TSceneImages {
    TQkBitmap Ours;
    VipsImage* Vips = nullptr;
    std::string PhotoFile;

    explicit TSceneImages(const TScene& scene)
    {
        if (scene.Name == "photo") {
            PhotoFile = BenchFile("photo.ppm");
            if (!MakePhotoPpm(PhotoFile, scene.Width, scene.Height) || !ReadPpm(PhotoFile, Ours))
                Fail("cannot make or read the photo (ImageMagick's convert is needed)");
            return;
        }
        if (!Ours.Allocate(scene.Width, scene.Height, qk1g))
            Fail("cannot allocate the bilevel image");
        Ours.Fill(1);
        VipsImage* black = nullptr;
        VipsImage* white = nullptr;
        if (vips_black(&black, scene.Width, scene.Height, nullptr) != 0 || vips_invert(black, &white, nullptr) != 0 ||
            !(Vips = vips_image_copy_memory(white)))
            Fail(vips_error_buffer());
        g_object_unref(black);
        g_object_unref(white);
    }
    ~TSceneImages()
    {
        if (Vips)
            g_object_unref(Vips);
    }
    TSceneImages(const TSceneImages&) = delete;
    TSceneImages& operator=(const TSceneImages&) = delete;

    [[noreturn]] static void Fail(const char* why)
    {
        std::fprintf(stderr, "%s\n", why);
        std::exit(1);
    }
};

// The mask is the view's, there before the click.
void FloodClick(TQkBitmap& image, const TScene& scene, TQkMask& mask)
{
    MagicWandFloodFill(image, scene.Seed.X, scene.Seed.Y, 1, mask, scene.Tolerance, false);
}

size_t OutlineClick(TQkBitmap& image, const TScene& scene)
{
    return MagicWandOutline(image, scene.Seed.X, scene.Seed.Y, scene.Tolerance, false).size();
}

// Each flood turns the image from white to black or back, so that every run
// fills it all.
void VipsFlood(VipsImage* image, const TScene& scene)
{
    static double ink = 0;
    if (vips_draw_flood1(image, ink, scene.Seed.X, scene.Seed.Y, "equal", TRUE, nullptr) != 0)
        TSceneImages::Fail(vips_error_buffer());
    ink = 255 - ink;
}

void RunClick(const std::string& side, const TScene& scene, TSceneImages& images, TQkMask& mask)
{
    if (side == "flood")
        FloodClick(images.Ours, scene, mask);
    else if (side == "outline")
        OutlineClick(images.Ours, scene);
    else
        VipsFlood(images.Vips, scene);
}

// One click's memory, in a process of its own that has only made the image.
double MemoryOf(const std::string& side, const TScene& scene)
{
    const std::string output =
        ShellOutput("/proc/" + std::to_string(getpid()) + "/exe --memory-of " + side + " --only " + scene.Name);
    return std::atof(output.c_str());
}

int64_t SelectedPixels(TQkMask& mask)
{
    mask.UpdateBounds();
    int64_t selected = 0;
    for (int32_t y = mask.Top(); !mask.IsEmpty() && y <= mask.Bottom(); ++y)
        for (int32_t x = mask.Left(); x <= mask.Right(); ++x)
            selected += mask.GetPixel(x, y);
    return selected;
}

void PrintRow(const char* name, const TTimeAndPeak& measure, const TTimeAndPeak& outline)
{
    std::printf("%-30s %10.0f %8.0f %16.2f\n", name, measure.Milliseconds, measure.Megabytes,
                outline.Milliseconds / measure.Milliseconds);
}

// The milliseconds of a shell command and the peak memory of its processes.
TTimeAndPeak MeasureCommand(const std::string& command)
{
    const std::string quiet = command + " >/dev/null 2>&1";
    const TBenchClock::time_point start = TBenchClock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", quiet.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    TTimeAndPeak measure;
    measure.Milliseconds = Milliseconds(start);
    measure.Megabytes = double(usage.ru_maxrss) * 1024 / 1e6;
    return measure;
}

// ImageMagick's whole command and its fill alone.
void PrintMagick(const TScene& scene, const std::string& file, const TTimeAndPeak& outline)
{
    const std::string out = BenchFile("filled.miff");
    const std::string read = "convert -limit memory 4GiB -limit map 4GiB " + file;
    const std::string fill = read + " -fuzz " + std::to_string(scene.Tolerance * 100.0 / 255) +
        "% -fill red -draw 'color " + std::to_string(scene.Seed.X) + "," + std::to_string(scene.Seed.Y) +
        " floodfill' " + out;
    PrintRow("ImageMagick, whole command", MeasureCommand(fill), outline);
    const double net = MedianNetTime(fill, read + " " + out, Runs);
    std::printf("%-30s %10.0f %8s %16.2f\n", "ImageMagick, the fill alone", net, "", outline.Milliseconds / net);
}

void BenchScene(const TScene& scene, TSceneImages& images)
{
    TQkMask mask;
    mask.AllocateBits(scene.Width, scene.Height, 1);
    size_t points = 0;
    TTimeAndPeak flood = BestTimeAndPeak([] {}, [&] { FloodClick(images.Ours, scene, mask); }, Runs);
    TTimeAndPeak outline = BestTimeAndPeak([] {}, [&] { points = OutlineClick(images.Ours, scene); }, Runs);
    flood.Megabytes = MemoryOf("flood", scene);
    outline.Megabytes = MemoryOf("outline", scene);
    std::printf("\n%s %dx%d, seed %d,%d, tolerance %d: %lld pixels selected, an outline of %zu points\n",
                scene.Name.c_str(), scene.Width, scene.Height, scene.Seed.X, scene.Seed.Y, scene.Tolerance,
                static_cast<long long>(SelectedPixels(mask)), points);
    std::printf("%-30s %10s %8s %16s\n", "", "ms", "MB", "outline / this");
    std::printf("%-30s %10.0f %8.0f\n", "outline mode", outline.Milliseconds, outline.Megabytes);
    PrintRow("flood mode", flood, outline);
    if (images.Vips) {
        TTimeAndPeak vips = BestTimeAndPeak([] {}, [&] { VipsFlood(images.Vips, scene); }, Runs);
        vips.Megabytes = MemoryOf("vips", scene);
        PrintRow("libvips flood", vips, outline);
    } else {
        PrintMagick(scene, images.PhotoFile, outline);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    vips_cache_set_max(0);
    std::string only;
    std::string memoryOf;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--only")
            only = argv[i + 1];
        else if (option == "--memory-of")
            memoryOf = argv[i + 1];
    }
    for (const TScene& scene : Scenes) {
        if (!only.empty() && only != scene.Name)
            continue;
        TSceneImages images(scene);
        if (memoryOf.empty()) {
            BenchScene(scene, images);
            continue;
        }
        TQkMask mask;
        mask.AllocateBits(scene.Width, scene.Height, 1);
        std::printf("%.1f\n", BestTimeAndPeak([] {}, [&] { RunClick(memoryOf, scene, images, mask); }, 1).Megabytes);
    }
    return 0;
}
