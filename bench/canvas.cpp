// What a full repaint of an 842 x 544 window costs on the canvas: fills,
// blits, stretches and text, each reported in megapixels per second. The
// operations pixman also has report "x_pixman": our time over pixman's for
// the same work on 32-bit pixels, both timed in this run; lines of text
// report "x_cairo", our time over Cairo's showing the same lines, and
// wide-pen polylines our time over Cairo's stroking the same path with
// round joins and caps, without antialiasing (the same pen, not the same
// pixels: Cairo's stroke is its own polygon). Shaped lines report lines
// per second alone, as Cairo's text calls do not shape.

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DrawText.h"

#include "BenchTools.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Times a repaint of an 842 x 544 window through the canvas, one Google Benchmark function per
// kind of drawing, and reports megapixels per second. The 32-bit cases then time the same work on
// a pixman image or Cairo surface, and store our time over theirs as a counter. TPixmanSurface and
// the Cairo handles own the peer images for the length of one benchmark function. Scribble builds
// a seeded path, so every run of WidePenPolyline strokes the same points.
constexpr int32_t WindowWidth = 842;
constexpr int32_t WindowHeight = 544;
// Every case counts the whole window (842 * 544 = 458,048 pixels) as its work, even when part of
// it is clipped or left untouched.
constexpr double WindowPixels = double{WindowWidth} * WindowHeight;

// The counter is iteration-invariant and a rate, so the library multiplies it by the iterations
// and divides by the elapsed time. At 0.458 Mpixels an iteration and 1,000 iterations a second,
// this reports 458 Mpixels/s.
void ReportPixels(benchmark::State& state, double pixelsPerIteration)
{
    state.counters["Mpixels"] =
        benchmark::Counter(pixelsPerIteration / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Maps the benchmark's bit-depth argument to a pixel format: 32 and 8 map to themselves, and any
// other value falls to 24-bit.
TPixelFormat FormatOf(int64_t bits) { return bits == 32 ? pf32bit : bits == 8 ? pf8bit : pf24bit; }

struct TPixmanImageFree {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using TPixmanImage = std::unique_ptr<pixman_image_t, TPixmanImageFree>;

// A 32-bit premultiplied pixman image with pixels of its own.
class TPixmanSurface {
public:
    // FPixels is declared before FImage, so the vector exists when its data pointer and byte
    // stride (width * 4) go to pixman. On destruction the image is unreferenced before the vector
    // frees the pixels it points into.
    TPixmanSurface(int32_t width, int32_t height, uint32_t fill)
        : FPixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill),
          FImage(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, FPixels.data(), width * 4))
    {}
    pixman_image_t* Image() const { return FImage.get(); }
    uint32_t* Bits() { return FPixels.data(); }

private:
    std::vector<uint32_t> FPixels;
    TPixmanImage FImage;
};

// Our time for `ours` over pixman's for `peer`, as a counter.
void ReportAgainstPixman(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer)
{
    // A ratio above 1 means our canvas took longer per call than pixman did.
    state.counters["x_pixman"] = SecondsPerCall(ours) / SecondsPerCall(peer);
}

void SolidFill(benchmark::State& state)
{
    TBitmap target(WindowWidth, WindowHeight, FormatOf(state.range(0)));
    TCanvas* canvas = target.Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    const auto fill = [&] { canvas->FillRect(Rect(0, 0, WindowWidth, WindowHeight)); };
    for (auto _ : state)
        fill();
    ReportPixels(state, WindowPixels);
    // The pixman peer is a 32-bit surface, so only the 32-bit case is compared.
    if (state.range(0) == 32) {
        TPixmanSurface peer(WindowWidth, WindowHeight, 0);
        ReportAgainstPixman(state, fill, [&] {
            // pixman_fill takes its stride in 32-bit words, not bytes, so the stride is the window
            // width.
            pixman_fill(peer.Bits(), WindowWidth, 32, 0, 0, WindowWidth, WindowHeight, 0xFFD4D0C8u);
        });
    }
}
// The argument is the target's bits per pixel.
BENCHMARK(SolidFill)->Arg(24)->Arg(32)->Arg(8);

void ClippedFill(benchmark::State& state)
{
    TBitmap target(WindowWidth, WindowHeight, pf32bit);
    TCanvas* canvas = target.Canvas();
    // A window with twenty child windows excluded from its clip.
    for (int i = 0; i < 20; ++i)
        canvas->ExcludeClipRect(20 + i * 40, 20 + (i % 5) * 100, 50 + i * 40, 90 + (i % 5) * 100);
    canvas->Brush()->SetColor(clBtnFace);
    for (auto _ : state)
        canvas->FillRect(Rect(0, 0, WindowWidth, WindowHeight));
    ReportPixels(state, WindowPixels);
}
BENCHMARK(ClippedFill);

void HatchedFill(benchmark::State& state)
{
    TBitmap target(WindowWidth, WindowHeight, pf32bit);
    TCanvas* canvas = target.Canvas();
    canvas->Brush()->SetStyle(bsDiagCross);
    for (auto _ : state)
        canvas->FillRect(Rect(0, 0, WindowWidth, WindowHeight));
    ReportPixels(state, WindowPixels);
}
BENCHMARK(HatchedFill);

void Blit(benchmark::State& state)
{
    TBitmap source(WindowWidth, WindowHeight, FormatOf(state.range(0)));
    TBitmap target(WindowWidth, WindowHeight, FormatOf(state.range(1)));
    const auto rop = static_cast<uint32_t>(state.range(2));
    const auto blit = [&] { target.Canvas()->BitBlt(0, 0, WindowWidth, WindowHeight, source.Canvas(), 0, 0, rop); };
    for (auto _ : state)
        blit();
    ReportPixels(state, WindowPixels);
    // Only a plain 32-to-32 copy matches PIXMAN_OP_SRC, so the raster operations and mixed depths
    // get no ratio.
    if (state.range(0) == 32 && state.range(1) == 32 && rop == SRCCOPY) {
        TPixmanSurface from(WindowWidth, WindowHeight, 0xFF102030u), to(WindowWidth, WindowHeight, 0);
        ReportAgainstPixman(state, blit, [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, from.Image(), nullptr, to.Image(), 0, 0, 0, 0, 0, 0, WindowWidth,
                                     WindowHeight);
        });
    }
}
// Arguments are source bits, target bits and raster operation.
BENCHMARK(Blit)
    ->Args({32, 32, SRCCOPY})
    ->Args({24, 24, SRCCOPY})
    ->Args({24, 32, SRCCOPY})
    ->Args({32, 32, SRCAND})
    ->Args({32, 32, PATINVERT});

void Stretch(benchmark::State& state)
{
    // A source of a percentage of the window's size stretched over all of
    // it, mirrored when the third argument is set.
    const double factor = static_cast<double>(state.range(0)) / 100;
    TBitmap source(static_cast<int32_t>(WindowWidth * factor), static_cast<int32_t>(WindowHeight * factor), pf32bit);
    TBitmap target(WindowWidth, WindowHeight, pf32bit);
    target.Canvas()->SetStretchMode(static_cast<TStretchMode>(state.range(1)));
    const bool mirrored = state.range(2) != 0;
    const auto stretch = [&] {
        // Mirroring starts at the last column and passes a negative destination width, so the same
        // 842 columns are written right to left.
        target.Canvas()->StretchBlt(mirrored ? WindowWidth - 1 : 0, 0, mirrored ? -WindowWidth : WindowWidth,
                                    WindowHeight, source.Canvas(), 0, 0, source.Width(), source.Height(), SRCCOPY);
    };
    for (auto _ : state)
        stretch();
    ReportPixels(state, WindowPixels);
    if (state.range(1) == COLORONCOLOR && !mirrored) {
        TPixmanSurface from(source.Width(), source.Height(), 0xFF102030u), to(WindowWidth, WindowHeight, 0);
        pixman_transform_t scale;
        // Pixman's transform maps destination coordinates to source coordinates, so the scale is
        // source over window. At 50 percent the source is 421 x 272 and both factors are 0.5; at
        // 200 percent the source is 1684 x 1088 and they are 2.
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(source.Width()) / WindowWidth),
                                    pixman_double_to_fixed(static_cast<double>(source.Height()) / WindowHeight));
        pixman_image_set_transform(from.Image(), &scale);
        // Nearest sampling stands in for COLORONCOLOR, which is why HALFTONE and mirrored
        // stretches are not compared.
        pixman_image_set_filter(from.Image(), PIXMAN_FILTER_NEAREST, nullptr, 0);
        ReportAgainstPixman(state, stretch, [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, from.Image(), nullptr, to.Image(), 0, 0, 0, 0, 0, 0, WindowWidth,
                                     WindowHeight);
        });
    }
}
// Arguments are the source size as a percentage of the window, the stretch mode, and a nonzero
// value to mirror.
BENCHMARK(Stretch)
    ->Args({50, COLORONCOLOR, 0})
    ->Args({200, COLORONCOLOR, 0})
    ->Args({200, HALFTONE, 0})
    ->Args({100, COLORONCOLOR, 1});

void AlphaBlendWindow(benchmark::State& state)
{
    TBitmap source(WindowWidth, WindowHeight, pf32bit);
    TBitmap target(WindowWidth, WindowHeight, pf32bit);
    // Premultiplied, half transparent, as drop shadows and glyph images are.
    for (int32_t y = 0; y < WindowHeight; ++y)
        for (int32_t x = 0; x < WindowWidth; ++x)
            std::memcpy(source.ScanLine(y) + 4 * x, "\x20\x30\x40\x80", 4);
    const auto blend = [&] {
        target.Canvas()->AlphaBlend(0, 0, WindowWidth, WindowHeight, source.Canvas(), 0, 0, WindowWidth, WindowHeight,
                                    TBlendFunction{200, true});
    };
    for (auto _ : state)
        blend();
    ReportPixels(state, WindowPixels);
    TPixmanSurface from(WindowWidth, WindowHeight, 0x80403020u), to(WindowWidth, WindowHeight, 0xFFFFFFFFu);
    // pixman_color_t channels are 16-bit, so 200 * 257 = 51,400 is the 8-bit alpha 200 scaled to
    // the 0..65535 range. Used as a solid mask under OVER, it applies the same constant alpha as
    // the blend function.
    const pixman_color_t constantAlpha{0, 0, 0, 200 * 257};
    TPixmanImage mask(pixman_image_create_solid_fill(&constantAlpha));
    ReportAgainstPixman(state, blend, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, from.Image(), mask.get(), to.Image(), 0, 0, 0, 0, 0, 0, WindowWidth,
                                 WindowHeight);
    });
}
BENCHMARK(AlphaBlendWindow);

// The windows' font, drawn without a background.
void UseWindowFont(TCanvas& canvas)
{
    canvas.Font()->SetName("Tahoma");
    canvas.Font()->SetHeight(-11);
    canvas.Brush()->SetStyle(bsClear);
}

void TextLines(benchmark::State& state)
{
    TBitmap target(WindowWidth, WindowHeight, pf32bit);
    TCanvas* canvas = target.Canvas();
    UseWindowFont(*canvas);
    canvas->Font()->SetQuality(state.range(0) ? fqAntialiased : fqNonAntialiased);
    const std::string line = "Source file  00:01:23.456  1920x1080  H.264  AAC 48000 Hz stereo  MP4 (iPhone)";
    // The line count is the integer number of whole lines that fit. With a line height of 13 that
    // is 544 / 13 = 41.
    const int32_t lineHeight = canvas->TextHeight(line);
    const int32_t lines = WindowHeight / lineHeight;
    const auto draw = [&] {
        for (int32_t i = 0; i < lines; ++i)
            canvas->TextOut(2, i * lineHeight, line);
    };
    for (auto _ : state)
        draw();
    ReportPixels(state, WindowPixels);
    // Lines per second, counted alongside the pixel rate.
    state.counters["lines"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, WindowWidth, WindowHeight), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cairo(cairo_create(surface.get()), cairo_destroy);
    cairo_select_font_face(cairo.get(), "Tahoma", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo.get(), 11);
    std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(cairo_font_options_create(),
                                                                                         cairo_font_options_destroy);
    // The antialiasing argument selects gray or no antialiasing on Cairo, matching the canvas font
    // quality set above.
    cairo_font_options_set_antialias(options.get(), state.range(0) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cairo.get(), options.get());
    state.counters["x_cairo"] = SecondsPerCall(draw) / SecondsPerCall([&] {
                                    for (int32_t i = 0; i < lines; ++i) {
                                        // cairo_move_to sets the baseline, not the top, so each
                                        // line's baseline sits 2 pixels above the bottom of its
                                        // cell. TextOut receives the cell's top instead.
                                        cairo_move_to(cairo.get(), 2, (i + 1) * lineHeight - 2);
                                        cairo_show_text(cairo.get(), line.c_str());
                                    }
                                });
}
BENCHMARK(TextLines)->Arg(0)->Arg(1);

// Lines that go through the bidirectional algorithm and shaping: a Persian
// caption in the font's own file (0), and a file name mixing Latin, Chinese
// and Hebrew, whose Chinese comes from another file (1).
void ShapedTextLines(benchmark::State& state)
{
    TBitmap target(WindowWidth, WindowHeight, pf32bit);
    TCanvas* canvas = target.Canvas();
    UseWindowFont(*canvas);
    const std::string line = state.range(0) ? "clip 中文 עברית.mp4  D:/Videos/中文/עברית 01.mp4  00:01:23.456"
                                            : "پيش نمايش پارامترها  انصراف  پيش نمايش پارامترها  انصراف";
    const int32_t lineHeight = canvas->TextHeight(line);
    const int32_t lines = WindowHeight / lineHeight;
    // Only a lines counter is set, since these lines have no Cairo peer to compare against.
    while (state.KeepRunning())
        for (int32_t i = 0; i < lines; ++i)
            canvas->TextOut(2, i * lineHeight, line);
    state.counters["lines"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ShapedTextLines)->Arg(0)->Arg(1);

void WrappedDrawText(benchmark::State& state)
{
    TBitmap target(WindowWidth, WindowHeight, pf32bit);
    TCanvas* canvas = target.Canvas();
    UseWindowFont(*canvas);
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "The conversion of every checked file runs in one batch into the output folder. ";
    for (auto _ : state) {
        // The rectangle is rebuilt each iteration, so every call starts from the whole window
        // whatever DrawText does to its argument.
        TRect r = Rect(0, 0, WindowWidth, WindowHeight);
        DrawText(*canvas, text, r, DT_WORDBREAK);
    }
    ReportPixels(state, WindowPixels);
}
BENCHMARK(WrappedDrawText);

// A scribble of `count` points, each up to `reach` pixels from the one
// before, kept inside the window.
std::vector<TPoint> Scribble(int64_t count, int64_t reach)
{
    std::vector<TPoint> points{{WindowWidth / 2, WindowHeight / 2}};
    uint32_t seed = 12345;
    const auto step = [&] {
        // A linear congruential step from a fixed seed, so the path is the same on every run.
        seed = seed * 1664525u + 1013904223u;
        // The modulo gives 0..2*reach and subtracting reach centres it. For reach 40 that is 0..80
        // minus 40, a step of -40..40.
        return static_cast<int32_t>((seed >> 8) % uint32_t(2 * reach + 1) - reach);
    };
    while (static_cast<int64_t>(points.size()) < count) {
        const TPoint p = points.back();
        // Clamping keeps each point inside the window, so long strokes pile up along the edges
        // rather than leaving it.
        points.push_back({std::clamp(p.X + step(), 0, WindowWidth - 1), std::clamp(p.Y + step(), 0, WindowHeight - 1)});
    }
    return points;
}

void WidePenPolyline(benchmark::State& state)
{
    const std::vector<TPoint> points = Scribble(state.range(0), state.range(2));
    const auto width = static_cast<int32_t>(state.range(1));
    TBitmap target(WindowWidth, WindowHeight, pf32bit);
    TCanvas* canvas = target.Canvas();
    canvas->Pen()->SetWidth(width);
    const auto draw = [&] { canvas->Polyline(points); };
    while (state.KeepRunning())
        draw();
    state.counters["points"] = benchmark::Counter(double(points.size()), benchmark::Counter::kIsIterationInvariantRate);

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, WindowWidth, WindowHeight), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cairo(cairo_create(surface.get()), cairo_destroy);
    cairo_set_antialias(cairo.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cairo.get(), width);
    cairo_set_line_cap(cairo.get(), CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cairo.get(), CAIRO_LINE_JOIN_ROUND);
    state.counters["x_cairo"] = SecondsPerCall(draw) / SecondsPerCall([&] {
                                    // The half-pixel offset puts Cairo's path through pixel
                                    // centres, where the canvas places integer points.
                                    cairo_move_to(cairo.get(), points[0].X + 0.5, points[0].Y + 0.5);
                                    for (const TPoint& p : points)
                                        cairo_line_to(cairo.get(), p.X + 0.5, p.Y + 0.5);
                                    cairo_stroke(cairo.get());
                                });
}
// Points, pen width, reach: scribbles of short strokes, and long strokes
// across the window.
BENCHMARK(WidePenPolyline)
    ->Args({1000, 20, 40})
    ->Args({10000, 20, 40})
    ->Args({10000, 5, 40})
    ->Args({1000, 20, 400})
    ->Args({10000, 20, 400})
    ->Args({1000, 64, 400})
    ->Unit(benchmark::kMillisecond);

} // namespace

// The benchmark library supplies main, which runs every registered case with its arguments.
BENCHMARK_MAIN();
