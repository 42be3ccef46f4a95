// Times the imaging core's resampling, free rotation, quarter turns and flips
// of a photo-like image (made once with ImageMagick's plasma and noise, kept
// as a PPM beside the bench) at 24 megapixels (6000 x 4000) and at 1080p, on
// 1, 2 and all cores, against libvips and pillow on the same pixels:
//   resampling to 0.32 of the size with rfLanczos3, rfMitchell, the area
//   resamplers rfBicubic and rfBilinear, and rfNone (point sampling), and
//   to 1.5 times the size with rfBicubic (vips resize --kernel cubic) and
//   rfLanczos3, and with rfFastLinear (vips resize --kernel linear on the
//   premultiplied pixels) of the photo made transparent (its green channel
//   as alpha);
//   rotation by 17.5 degrees in the processing component's three modes
//   (antialiased shears, bilinear, bicubic; vips and pillow interpolate
//   bilinearly for the shears);
//   turns by 90, 180 and 270 degrees; horizontal and vertical flips.
// libvips runs in this process, from an image already in memory into
// memory, with as many worker threads as we have (vips_concurrency_set) and
// its operation cache off, so both sides do the same work: neither reads nor
// writes a file. pillow runs in memory in a Python process of its own; it
// has one thread.
// Each time is the best of five runs. Memory is the operation's peak
// resident memory above what the process held before it (the peak is reset
// through /proc/self/clear_refs), output included, at all cores: each side
// measured once in a process of its own that has only read the image, so
// that memory an earlier run freed and the allocator kept cannot hide it.
// Goals: every resampling and every turn and flip no slower than the faster
// peer at every core count; each rotation no slower than the faster peer
// with at most two image sizes of extra memory.
// Options: --ours (no peers), --only TEXT (operations whose name contains
// it), --size 24mp|1080p.

#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/QkSystem.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/tests/QkPpmFiles.h"
#include "imaging/core/transform/QkResample.h"
#include "imaging/core/transform/QkRotate.h"
#include "testing/Commands.h"

namespace {

constexpr int32_t Runs = 5;
constexpr double Reduction = 0.32;
constexpr double Enlargement = 1.5;
constexpr double Angle = 17.5;

struct TImageSize {
    std::string Name;
    int32_t Width;
    int32_t Height;
};

struct TOptions {
    bool OursOnly = false;
    std::string Only;
    std::string Size;
    // Set in the process that measures one side's memory: "ours" or "vips".
    std::string MemoryOf;
};

// The test image of one size, made once.
std::string MakeImage(const std::filesystem::path& folder, const TImageSize& size)
{
    const std::string ppm = (folder / ("photo-" + size.Name + ".ppm")).string();
    return MakePhotoPpm(ppm, size.Width, size.Height) ? ppm : "";
}

using TVipsCall = std::function<int(VipsImage* in, VipsImage** out)>;

struct TImagingOperation {
    std::string Name;
    // Makes our working copy of the source where the operation works in place.
    bool InPlace = false;
    std::function<void(TQkBitmap& image, const TImageSize& size)> Ours;
    TVipsCall Vips;
    std::string Pillow; // an expression on `im`, `w` and `h`
    // Works on the transparent photo.
    bool Transparent = false;
};

int32_t Scaled(int32_t length, double scale) { return static_cast<int32_t>(length * scale + 0.5); }

TImagingOperation Resampling(const std::string& name, TResampleFilter filter, VipsKernel kernel,
                             const std::string& pillow, double scale = Reduction)
{
    const std::string factor = std::to_string(scale);
    return {name, false,
            [filter, scale](TQkBitmap& source, const TImageSize& size) {
                TQkBitmap destination(Scaled(size.Width, scale), Scaled(size.Height, scale), qk24RGB);
                ResampleBitmap(source, destination, filter, nullptr, TQkProgressEvent());
            },
            [kernel, scale](VipsImage* in, VipsImage** out) {
                return vips_resize(in, out, scale, "kernel", kernel, nullptr);
            },
            pillow.empty() ? ""
                           : "im.resize((round(w * " + factor + "), round(h * " + factor + ")), Image." + pillow + ")"};
}

// A transparent image resampled with its colours weighted by alpha; libvips
// resamples the premultiplied pixels and divides them again.
TImagingOperation TransparentResampling(const std::string& name, TResampleFilter filter, VipsKernel kernel,
                                        double scale)
{
    TImagingOperation op = Resampling(name, filter, kernel, "", scale);
    op.Transparent = true;
    op.Vips = [kernel, scale](VipsImage* in, VipsImage** out) {
        VipsImage* premultiplied = nullptr;
        VipsImage* resized = nullptr;
        VipsImage* divided = nullptr;
        const int result = vips_premultiply(in, &premultiplied, nullptr) ||
            vips_resize(premultiplied, &resized, scale, "kernel", kernel, nullptr) ||
            vips_unpremultiply(resized, &divided, nullptr) || vips_cast_uchar(divided, out, nullptr);
        for (VipsImage* image : {premultiplied, resized, divided})
            if (image)
                g_object_unref(image);
        return result;
    };
    return op;
}

TImagingOperation Rotation(uint8_t mode, const char* interpolation, const std::string& pillow)
{
    return {"rotate 17.5 mode " + std::to_string(mode), true,
            [mode](TQkBitmap& image, const TImageSize&) {
                TBrelvixProc proc(nullptr);
                proc.AttachBitmap(&image);
                proc.Rotate(Angle, true, mode, 0);
            },
            [interpolation](VipsImage* in, VipsImage** out) {
                VipsInterpolate* interpolate = vips_interpolate_new(interpolation);
                const int result = vips_rotate(in, out, Angle, "interpolate", interpolate, nullptr);
                g_object_unref(interpolate);
                return result;
            },
            "im.rotate(17.5, resample=Image." + pillow + ", expand=True)"};
}

TImagingOperation Turn(int32_t degrees, VipsAngle angle, const std::string& pillow)
{
    return {"turn " + std::to_string(degrees), false,
            [degrees](TQkBitmap& source, const TImageSize&) {
                TQkBitmap destination;
                RotateBitmapInto(source, destination, 0, nullptr, TQkProgressEvent(), degrees);
            },
            [angle](VipsImage* in, VipsImage** out) { return vips_rot(in, out, angle, nullptr); },
            "im.transpose(Image." + pillow + ")"};
}

// Flips work in place: on a copy of their own, as rotations do.
TImagingOperation Flip(const std::string& name, TQkFlipDirection direction, VipsDirection vipsDirection,
                       const std::string& pillow)
{
    return {name, true, [direction](TQkBitmap& image, const TImageSize&) { FlipBitmap(image, direction); },
            [vipsDirection](VipsImage* in, VipsImage** out) { return vips_flip(in, out, vipsDirection, nullptr); },
            "im.transpose(Image." + pillow + ")"};
}

std::vector<TImagingOperation> Operations()
{
    return {
        Resampling("lanczos3", rfLanczos3, VIPS_KERNEL_LANCZOS3, "LANCZOS"),
        Resampling("mitchell", rfMitchell, VIPS_KERNEL_MITCHELL, ""),
        Resampling("bicubic", rfBicubic, VIPS_KERNEL_CUBIC, "BICUBIC"),
        Resampling("bilinear", rfBilinear, VIPS_KERNEL_LINEAR, "BILINEAR"),
        Resampling("point", rfNone, VIPS_KERNEL_NEAREST, "NEAREST"),
        Resampling("bicubic x1.5", rfBicubic, VIPS_KERNEL_CUBIC, "BICUBIC", Enlargement),
        Resampling("lanczos3 x1.5", rfLanczos3, VIPS_KERNEL_LANCZOS3, "LANCZOS", Enlargement),
        TransparentResampling("fast alpha x1.5", rfFastLinear, VIPS_KERNEL_LINEAR, Enlargement),
        Rotation(0, "bilinear", "BILINEAR"),
        Rotation(1, "bilinear", "BILINEAR"),
        Rotation(2, "bicubic", "BICUBIC"),
        Turn(90, VIPS_ANGLE_D270, "ROTATE_90"),
        Turn(180, VIPS_ANGLE_D180, "ROTATE_180"),
        Turn(270, VIPS_ANGLE_D90, "ROTATE_270"),
        Flip("flip horizontal", qkFlipHorizontal, VIPS_DIRECTION_HORIZONTAL, "FLIP_LEFT_RIGHT"),
        Flip("flip vertical", qkFlipVertical, VIPS_DIRECTION_VERTICAL, "FLIP_TOP_BOTTOM"),
    };
}

TTimeAndPeak MeasureOurs(const TImagingOperation& op, TQkBitmap& source, const TImageSize& size, int32_t runs)
{
    TQkBitmap copy;
    TQkBitmap* image = &source;
    const auto prepare = [&] {
        if (!op.InPlace)
            return;
        copy.Assign(&source);
        image = &copy;
    };
    return BestTimeAndPeak(
        prepare, [&] { op.Ours(*image, size); }, runs);
}

TTimeAndPeak MeasureVips(const TImagingOperation& op, VipsImage* source, int32_t runs)
{
    return BestTimeAndPeak([] {},
                           [&] {
                               VipsImage* out = nullptr;
                               if (op.Vips(source, &out) != 0) {
                                   std::fprintf(stderr, "vips: %s\n", vips_error_buffer());
                                   std::exit(1);
                               }
                               size_t length = 0;
                               g_free(vips_image_write_to_memory(out, &length));
                               g_object_unref(out);
                           },
                           runs);
}

// pillow's best time and largest peak of each operation, in memory.
std::map<std::string, TTimeAndPeak> PillowMeasures(const std::vector<TImagingOperation>& operations,
                                                   const std::string& ppm, int32_t runs)
{
    std::string script = "import time\nfrom PIL import Image\n"
                         "def status(field):\n"
                         "    for line in open('/proc/self/status'):\n"
                         "        if line.startswith(field + ':'):\n"
                         "            return int(line.split()[1]) * 1024\n"
                         "im = Image.open('" +
        ppm + "')\nim.load()\nw, h = im.size\n";
    for (const TImagingOperation& op : operations) {
        if (op.Pillow.empty())
            continue;
        script += "best, peak = 1e9, 0\nfor i in range(" + std::to_string(runs) +
            "):\n    open('/proc/self/clear_refs', 'w').write('5')\n    before = status('VmRSS')\n"
            "    t = time.perf_counter()\n    out = " +
            op.Pillow +
            "\n    best = min(best, time.perf_counter() - t)\n    peak = max(peak, status('VmHWM') - before)\n"
            "    del out\nprint(best * 1000, peak / 1e6)\n";
    }
    const std::string file = (std::filesystem::path(ppm).parent_path() / "pillow.py").string();
    std::ofstream(file) << script;
    const std::string output = ShellOutput("/usr/bin/python3 " + file + " 2>/dev/null");
    std::map<std::string, TTimeAndPeak> measures;
    size_t at = 0;
    for (const TImagingOperation& op : operations) {
        if (op.Pillow.empty())
            continue;
        const size_t end = output.find('\n', at);
        if (end == std::string::npos)
            break;
        TTimeAndPeak& measure = measures[op.Name];
        std::sscanf(output.substr(at, end - at).c_str(), "%lf %lf", &measure.Milliseconds, &measure.Megabytes);
        at = end + 1;
    }
    return measures;
}

void PrintPeer(const char* peer, const TTimeAndPeak& ours, const TTimeAndPeak& theirs)
{
    std::printf("   %-6s %9.1f %7.0f  %5.2f", peer, theirs.Milliseconds, theirs.Megabytes,
                ours.Milliseconds / theirs.Milliseconds);
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ours")
            options.OursOnly = true;
        else if (arg == "--only" && i + 1 < argc)
            options.Only = argv[++i];
        else if (arg == "--size" && i + 1 < argc)
            options.Size = argv[++i];
        else if (arg == "--memory-of" && i + 1 < argc)
            options.MemoryOf = argv[++i];
    }
    return options;
}

// The photo on both sides, and, when an operation asks for it, the photo
// made transparent with its green channel as alpha.
struct TSources {
    TQkBitmap Ours;
    VipsImage* Vips = nullptr;
    TQkBitmap OursTransparent;
    VipsImage* VipsTransparent = nullptr;
    TSources(const std::string& ppm, bool transparent)
    {
        VipsImage* file = vips_image_new_from_file(ppm.c_str(), nullptr);
        Vips = file ? vips_image_copy_memory(file) : nullptr;
        if (file)
            g_object_unref(file);
        if (!ReadPpm(ppm, Ours) || !Vips) {
            std::fprintf(stderr, "cannot read %s\n", ppm.c_str());
            std::exit(1);
        }
        if (transparent)
            MakeTransparent();
    }
    ~TSources()
    {
        g_object_unref(Vips);
        if (VipsTransparent)
            g_object_unref(VipsTransparent);
    }
    TSources(const TSources&) = delete;
    TSources& operator=(const TSources&) = delete;

    TQkBitmap& OursFor(const TImagingOperation& op) { return op.Transparent ? OursTransparent : Ours; }
    VipsImage* VipsFor(const TImagingOperation& op) { return op.Transparent ? VipsTransparent : Vips; }

private:
    void MakeTransparent()
    {
        OursTransparent.Assign(&Ours);
        TQkBitmap& alpha = *OursTransparent.GetAlphaChannel();
        for (int32_t y = 0; y < Ours.GetHeight(); ++y) {
            const uint8_t* pixels = Ours.GetScanline(y);
            uint8_t* row = alpha.GetScanline(y);
            for (int32_t x = 0; x < Ours.GetWidth(); ++x)
                row[x] = pixels[3 * x + 1];
        }
        VipsImage* green = nullptr;
        VipsImage* joined = nullptr;
        if (vips_extract_band(Vips, &green, 1, nullptr) || vips_bandjoin2(Vips, green, &joined, nullptr)) {
            std::fprintf(stderr, "vips: %s\n", vips_error_buffer());
            std::exit(1);
        }
        VipsTransparent = vips_image_copy_memory(joined);
        g_object_unref(green);
        g_object_unref(joined);
    }
};

bool AnyTransparent(const std::vector<TImagingOperation>& operations)
{
    return std::any_of(operations.begin(), operations.end(),
                       [](const TImagingOperation& op) { return op.Transparent; });
}

// One run's memory on one side, in a process of its own at all cores.
double MemoryOf(const std::string& side, const TImagingOperation& op, const TImageSize& size)
{
    const std::string output = ShellOutput("/proc/" + std::to_string(getpid()) + "/exe --memory-of " + side +
                                           " --size " + size.Name + " --only '" + op.Name + "'");
    return std::atof(output.c_str());
}

// The child's side of MemoryOf: prints the megabytes of the first operation
// named.
void PrintMemory(const TImageSize& size, const std::string& ppm, const TImagingOperation& op, const std::string& side)
{
    TSources sources(ppm, op.Transparent);
    vips_concurrency_set(GetProcessorCoreCount());
    const TTimeAndPeak measure =
        side == "vips" ? MeasureVips(op, sources.VipsFor(op), 1) : MeasureOurs(op, sources.OursFor(op), size, 1);
    std::printf("%.1f\n", measure.Megabytes);
}

void BenchSize(const TImageSize& size, const std::string& ppm, const std::vector<TImagingOperation>& operations,
               const TOptions& options)
{
    TSources sources(ppm, AnyTransparent(operations));
    const std::map<std::string, TTimeAndPeak> pillow =
        options.OursOnly ? std::map<std::string, TTimeAndPeak>() : PillowMeasures(operations, ppm, Runs);
    std::printf("\n%s (%dx%d); best ms, and at all cores the peak MB above the start; ratio = ours / peer\n",
                size.Name.c_str(), size.Width, size.Height);
    std::printf("%-18s %5s %9s %7s   %-6s %9s %7s  %5s   %-6s %9s %7s  %5s\n", "operation", "cores", "ours", "MB",
                "peer", "ms", "MB", "ratio", "peer", "ms", "MB", "ratio");
    const int32_t all = GetProcessorCoreCount();
    std::vector<int32_t> counts = {1, 2, all};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (const int32_t cores : counts) {
        ProcessorCoreCountCache = cores;
        vips_concurrency_set(cores);
        for (const TImagingOperation& op : operations) {
            TTimeAndPeak ours = MeasureOurs(op, sources.OursFor(op), size, Runs);
            ours.Megabytes = cores == all ? MemoryOf("ours", op, size) : 0;
            std::printf("%-18s %5d %9.1f %7.0f", op.Name.c_str(), cores, ours.Milliseconds, ours.Megabytes);
            if (!options.OursOnly) {
                TTimeAndPeak vips = MeasureVips(op, sources.VipsFor(op), Runs);
                vips.Megabytes = cores == all ? MemoryOf("vips", op, size) : 0;
                PrintPeer("vips", ours, vips);
                if (pillow.count(op.Name)) {
                    TTimeAndPeak theirs = pillow.at(op.Name);
                    theirs.Megabytes = cores == all ? PillowMeasures({op}, ppm, 1).at(op.Name).Megabytes : 0;
                    PrintPeer("pillow", ours, theirs);
                }
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        ProcessorCoreCountCache = all;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    vips_cache_set_max(0);
    const TOptions options = ParseOptions(argc, argv);
    std::vector<TImagingOperation> operations = Operations();
    std::erase_if(operations,
                  [&](const TImagingOperation& op) { return op.Name.find(options.Only) == std::string::npos; });
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "imaging_resample_bench";
    std::filesystem::create_directories(folder);
    for (const TImageSize& size : {TImageSize{"24mp", 6000, 4000}, TImageSize{"1080p", 1920, 1080}}) {
        if (!options.Size.empty() && options.Size != size.Name)
            continue;
        const std::string ppm = MakeImage(folder, size);
        if (ppm.empty()) {
            std::fprintf(stderr, "cannot make the test image (ImageMagick's convert is needed)\n");
            return 1;
        }
        if (!options.MemoryOf.empty() && !operations.empty())
            PrintMemory(size, ppm, operations.front(), options.MemoryOf);
        else
            BenchSize(size, ppm, operations, options);
    }
    return 0;
}
