// A Windows metafile holding one polyline of 5,000 points drawn with a pen
// 20 units wide (about 20 KB, made here), loaded and drawn onto a bitmap of
// its size, against ImageMagick reading the same file through libwmf
// (convert x.wmf null:). Both sides are timed net of the same file with a
// two-point polyline: the median of our runs in this process, and the
// median of the tool's runs less its runs over that small file, so that
// start-up and the bitmap's allocation cancel out. Prints milliseconds and
// our time over ImageMagick's. Goal: ratio <= 1.0.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/tests/MetafileWriter.h"

namespace {

constexpr int32_t Width = 1000, Height = 700, PenWidth = 20;
constexpr int32_t OwnRuns = 9, ToolRuns = 9;

// A placeable file at 72 units an inch, which ImageMagick draws one unit a
// pixel: a solid black pen, then a polyline of `count` points, each up to
// 40 units from the one before.
std::vector<uint8_t> PolylineFile(int32_t count)
{
    MetafileWriter w;
    w.Wmf(0x02FA, {0, PenWidth, 0, 0, 0});
    w.Wmf(0x012D, {0});
    std::vector<int32_t> words{count};
    int32_t x = Width / 2, y = Height / 2;
    uint32_t seed = 12345;
    const auto step = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % 81) - 40;
    };
    for (int32_t i = 0; i < count; ++i) {
        words.insert(words.end(), {x, y});
        x = std::clamp(x + step(), PenWidth, Width - PenWidth);
        y = std::clamp(y + step(), PenWidth, Height - PenWidth);
    }
    w.WmfWords(0x0325, words);
    return w.WindowsFile(true, Width, Height, 72);
}

void Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Milliseconds to load the file and draw it onto a white bitmap of its size.
double OwnTime(const std::filesystem::path& path)
{
    std::vector<double> times;
    for (int i = 0; i < OwnRuns; ++i) {
        const TBenchClock::time_point start = TBenchClock::now();
        TMetafile metafile;
        metafile.LoadFromFile(path.string());
        TBitmap bitmap(Width, Height, pf24bit);
        bitmap.Canvas()->FillSolidRect(TRect{0, 0, Width, Height}, clWhite);
        bitmap.Canvas()->StretchDraw(TRect{0, 0, Width, Height}, &metafile);
        times.push_back(Milliseconds(start));
    }
    std::nth_element(times.begin(), times.begin() + OwnRuns / 2, times.end());
    return times[OwnRuns / 2];
}

} // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "metafile_polyline_bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path polyline = folder / "polyline.wmf", small = folder / "small.wmf";
    Save(polyline, PolylineFile(5000));
    Save(small, PolylineFile(2));
    const std::string identify = "identify -format %wx%h " + polyline.string();
    std::printf("file %ju bytes; ImageMagick's size: ", std::uintmax_t(std::filesystem::file_size(polyline)));
    std::fflush(stdout);
    (void)std::system(identify.c_str());
    std::printf(" (ours %dx%d)\n", Width, Height);
    const double ours = OwnTime(polyline) - OwnTime(small);
    const double theirs =
        MedianNetTime("convert " + polyline.string() + " null:", "convert " + small.string() + " null:", ToolRuns);
    std::printf("wide-pen WMF polyline  ours %8.2f ms  convert %8.2f ms  ratio %.2f\n", ours, theirs, ours / theirs);
    std::filesystem::remove_all(folder);
    return 0;
}
