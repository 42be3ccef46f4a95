// The image view's repaint of a 24-megapixel test card in a 1280 x 800
// view at fit, 100 % and 400 %: one full re-render of the back buffer and
// its copy to the window, against pixman scaling the same source rectangle
// into an image of the window's 32-bit format, unfiltered (nearest) and
// filtered (bilinear); a clean repaint (copy only) against a pixman copy
// into that format; and a turned layer's second rendering against the same
// layer unturned; and, with a large rectangle selected, filled, shaded
// outside and outlined, the repaints (back buffer and window) that work its
// overlays out anew, on zooming to 400, 800 and 1234 % and on moving the
// selection there, with a small second layer against the same view with
// one layer, with the memory they add.
//
// Times are wall-clock milliseconds: the view spreads the rows of large
// blends over worker threads, whose time this thread's processor clock
// would leave out, so that handing work away would look like speed. Each
// figure is the fastest of rounds that take the compared operations in
// turn, as other programs on a shared machine only ever add time.
//
// The peer ends in the window's format because a repaint does: a 24-bit
// destination would leave out the widening every repaint pays. The time
// pixman takes into a 24-bit image is printed beside it, for reference.

#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchTools.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"

namespace {

constexpr int32_t CardWidth = 6000, CardHeight = 4000;
constexpr int32_t ViewWidth = 1280, ViewHeight = 800;

// Noise with sharp-edged tiles, so neither filter meets flat areas only.
void FillCard(TQkBitmap& card, std::vector<uint8_t>& packed, int32_t stride)
{
    uint32_t noise = 12345;
    for (int32_t y = 0; y < CardHeight; ++y) {
        uint8_t* row = card.GetScanline(y);
        for (int32_t x = 0; x < CardWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const uint8_t tile = ((x / 300 + y / 300) % 2) ? 200 : 40;
            for (int32_t c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uint8_t>(tile + ((noise >> (8 * c)) & 31));
        }
        std::copy(row, row + 3 * CardWidth, packed.begin() + std::ptrdiff_t(y) * stride);
    }
}

struct TPixmanPair {
    std::vector<uint8_t> SourceBits;
    std::vector<uint32_t> DestBits = std::vector<uint32_t>(size_t(ViewWidth) * ViewHeight);
    std::vector<uint32_t> PackedBits = std::vector<uint32_t>(size_t(ViewWidth) * ViewHeight);
    pixman_image_t* Source = nullptr;
    pixman_image_t* Dest = nullptr;
    pixman_image_t* PackedDest = nullptr;
    int32_t SourceStride = (CardWidth * 3 + 3) / 4 * 4;

    TPixmanPair()
    {
        SourceBits.resize(size_t(SourceStride) * CardHeight);
        Dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, ViewWidth, ViewHeight, DestBits.data(), ViewWidth * 4);
        PackedDest = pixman_image_create_bits(PIXMAN_r8g8b8, ViewWidth, ViewHeight, PackedBits.data(),
                                              (ViewWidth * 3 + 3) / 4 * 4);
    }
    ~TPixmanPair()
    {
        pixman_image_unref(Dest);
        pixman_image_unref(PackedDest);
        if (Source)
            pixman_image_unref(Source);
    }
    void Bind()
    {
        Source = pixman_image_create_bits(PIXMAN_r8g8b8, CardWidth, CardHeight,
                                          reinterpret_cast<uint32_t*>(SourceBits.data()), SourceStride);
    }
    // The visible source rectangle from (sx, sy) scaled by zoom into the view.
    void Scale(double zoom, int32_t sx, int32_t sy, pixman_filter_t filter, pixman_image_t* dest)
    {
        pixman_transform_t transform;
        pixman_transform_init_scale(&transform, pixman_double_to_fixed(100 / zoom), pixman_double_to_fixed(100 / zoom));
        pixman_transform_translate(nullptr, &transform, pixman_int_to_fixed(sx), pixman_int_to_fixed(sy));
        pixman_image_set_transform(Source, &transform);
        pixman_image_set_filter(Source, filter, nullptr, 0);
        const int32_t w = std::min(ViewWidth, int32_t(CardWidth * zoom / 100));
        const int32_t h = std::min(ViewHeight, int32_t(CardHeight * zoom / 100));
        pixman_image_composite32(PIXMAN_OP_SRC, Source, nullptr, dest, 0, 0, 0, 0, 0, 0, w, h);
    }
    void Copy(pixman_image_t* dest)
    {
        pixman_image_set_transform(Source, nullptr);
        pixman_image_set_filter(Source, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, Source, nullptr, dest, 0, 0, 0, 0, 0, 0, ViewWidth, ViewHeight);
    }
};

// Wall-clock seconds per call of each operation, the fastest of five
// rounds; prepare(k), if given, sets the view up before operation k is
// timed.
std::vector<double> FastestSeconds(const std::vector<std::function<void()>>& operations,
                                   const std::function<void(size_t)>& prepare = nullptr)
{
    std::vector<double> fastest(operations.size(), 1e9);
    for (int round = 0; round < 5; ++round)
        for (size_t k = 0; k < operations.size(); ++k) {
            if (prepare)
                prepare(k);
            fastest[k] = std::min(fastest[k], SecondsPerCall(operations[k], WallSeconds));
        }
    return fastest;
}

// Selects a large rectangle of the current layer, filled and shaded outside
// as well as outlined.
void SelectLargeRectangle(TBrelvixView& view)
{
    view.SelectionOptions = {qksoAnimated, qksoSizeable, qksoMoveable, qksoCanScroll, qksoFilled, qksoMarkOuter};
    view.OuterTintOpacity = 100;
    view.SetSelectionPolygon({{1000, 1000}, {5000, 1000}, {5000, 3000}, {1000, 3000}});
    view.ApplySelectionToMask();
}

// The repaints that work out the selection's overlays anew, at each zoom:
// zoomed there from 100 %, and after the selection moved by a pixel; two
// layers against one.
void SelectedViewRows(TBrelvixView& view, THeadlessDesktop& desktop, int32_t turnedLayer)
{
    const double zooms[] = {400, 800, 1234};
    const auto zoomToCorner = [&](double zoom) {
        view.ChangeZoom(zoom);
        const auto corner = int32_t(1000 * zoom / 100);
        view.SetViewXY(corner - ViewWidth / 2, corner - ViewHeight / 2);
        desktop.Pump();
    };
    const auto atHundred = [&] {
        view.ChangeZoom(100);
        desktop.Pump();
    };
    int32_t step = 1;
    const auto moveSelection = [&] {
        view.ShiftSelection(step, 0);
        step = -step;
        desktop.Pump();
    };
    // Per zoom: zoomed there, then moved; with one layer, then two.
    std::vector<TTimeAndPeak> measures[2];
    for (int32_t layers = 1; layers <= 2; ++layers) {
        if (layers == 1) {
            view.RemoveLayer(turnedLayer);
        } else {
            auto pasted = std::make_unique<TQkBitmap>(300, 200, qk24RGB);
            pasted->Fill(clRed);
            const int32_t second = view.AddLayer(std::move(pasted));
            view.Layer(second).Left = 2000;
            view.Layer(second).Top = 1500;
            view.SetCurrentLayer(0);
        }
        SelectLargeRectangle(view);
        for (const double zoom : zooms) {
            measures[layers - 1].push_back(BestTimeAndPeak(
                atHundred, [&] { zoomToCorner(zoom); }, 2));
            measures[layers - 1].push_back(BestTimeAndPeak([] {}, moveSelection, 2));
        }
    }
    for (size_t k = 0; k < measures[0].size(); ++k) {
        const std::string name = std::string(k % 2 == 0 ? "zoomed to " : "selection moved at ") +
            std::to_string(int(zooms[k / 2])) + " %, 2 layers";
        const TTimeAndPeak& two = measures[1][k];
        const TTimeAndPeak& one = measures[0][k];
        std::printf("%-34s %9.2f ms %7.1f MB  %-8s %9.2f ms %7.1f MB  ratio %6.2f (goal <= 1.5)\n", name.c_str(),
                    two.Milliseconds, two.Megabytes, "1 layer", one.Milliseconds, one.Megabytes,
                    two.Milliseconds / one.Milliseconds);
    }
}

void Row(const char* name, double ours, double peer, double packedPeer, double goal)
{
    std::printf("%-34s %9.2f ms  %-8s %9.2f ms  ratio %5.2f (goal <= %.1f)  pixman 24-bit %6.2f ms\n", name,
                ours * 1000, "pixman", peer * 1000, ours / peer, goal, packedPeer * 1000);
}

} // namespace

int main()
{
    InstallBrelvixViewStartup();
    LibraryStaticInit();
    THeadlessDesktop desktop;
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, ViewWidth, ViewHeight);
    auto* view = new TBrelvixView(form.get());
    view->SetBorderStyle(bsNone);
    view->SetScrollBars(ssNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, ViewWidth, ViewHeight);
    view->SetLegacyBitmap(false);
    TQkBitmap& card = *view->GetImageBitmap();
    card.SetLocation(qkMemory);
    card.Allocate(CardWidth, CardHeight, qk24RGB);
    TPixmanPair pixman;
    FillCard(card, pixman.SourceBits, pixman.SourceStride);
    pixman.Bind();
    view->Update();
    form->Show();
    desktop.Pump();
    const TRect whole = Rect(0, 0, ViewWidth, ViewHeight);
    auto rerender = [&] {
        view->BackBufferDirty = true;
        view->PaintToCanvas(whole);
    };

    const double fit = std::min(double(ViewWidth) / CardWidth, double(ViewHeight) / CardHeight) * 100;
    struct TZoomRow {
        const char* Name;
        double Zoom;
    };
    for (const TZoomRow& zoom : {TZoomRow{"fit", fit}, TZoomRow{"100 %", 100}, TZoomRow{"400 %", 400}}) {
        view->ChangeZoom(zoom.Zoom);
        view->SetViewXY(0, 0);
        desktop.Pump();
        const TQkViewGeometry& g = view->Geometry();
        for (const auto& [filter, pixmanFilter, label, goal] :
             {std::tuple{rfNone, PIXMAN_FILTER_NEAREST, "nearest", 1.5},
              std::tuple{rfFastLinear, PIXMAN_FILTER_BILINEAR, "filtered", 2.0}}) {
            view->ZoomFilter = filter;
            // A copy: lambdas may not capture a structured binding in C++20 as clang reads it.
            const pixman_filter_t peerFilter = pixmanFilter;
            auto peer = [&](pixman_image_t* dest) {
                return [&, dest] { pixman.Scale(zoom.Zoom, g.VisibleX(), g.VisibleY(), peerFilter, dest); };
            };
            const std::vector<double> times = FastestSeconds({rerender, peer(pixman.Dest), peer(pixman.PackedDest)});
            const std::string name = std::string("re-render ") + zoom.Name + " " + label;
            Row(name.c_str(), times[0], times[1], times[2], goal);
        }
    }
    view->ZoomFilter = rfNone;
    view->ChangeZoom(100);
    desktop.Pump();
    const std::vector<double> copies =
        FastestSeconds({[&] { view->PaintToCanvas(whole); }, [&] { pixman.Copy(pixman.Dest); },
                        [&] { pixman.Copy(pixman.PackedDest); }});
    Row("clean repaint (copy only)", copies[0], copies[1], copies[2], 1.2);

    auto layer = std::make_unique<TQkBitmap>(1000, 700, qk24RGB);
    layer->Fill(clRed);
    const int32_t index = view->AddLayer(std::move(layer));
    view->Layer(index).Left = 100;
    view->Layer(index).Top = 50;
    // The turned picture is made by the first render after the turn and kept.
    const std::vector<double> layered = FastestSeconds({rerender, rerender}, [&](size_t k) {
        view->Layer(index).SetAngle(k == 0 ? 0 : 30);
        view->Update();
        rerender();
    });
    const double unturned = layered[0], turned = layered[1];
    std::printf("%-34s %9.2f ms  %-8s %9.2f ms  ratio %5.2f (goal <= 1.2)\n", "turned layer, second render",
                turned * 1000, "unturned", unturned * 1000, turned / unturned);
    std::fflush(stdout);

    SelectedViewRows(*view, desktop, index);
    form.reset();
    LibraryStaticFinal();
    return 0;
}
