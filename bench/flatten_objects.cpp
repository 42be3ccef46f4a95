// Vector objects drawn into a picture by the view's DrawObjectsIntoImage,
// the picture kept in memory (LegacyBitmap off) and in the default store (a
// TBitmap).
//
// Small objects on a 24-megapixel picture, one store against the other:
// one 50-pixel box, smoothed and not, and 1,000 boxes, ellipses and lines
// spread over the picture.
//
// Large objects on 8- and 24-megapixel pictures, each store against one
// copy: 100 concentric rings and 20 lines across the picture, against the
// floor their drawing can reach, which is Cairo stroking them all on one
// copy of the picture made and written back by plain loops.
//
// Times are wall-clock milliseconds, the best of the runs, taken in turn;
// the peak is the resident memory the drawing added. The picture is put
// back as it was before every run, untimed.
//
// `flatten_objects --vs PROGRAM...` holds this build against others of the
// same bench (older commits built apart): one thin ring across the picture,
// 10 and 100 rings, on 8 and 24 megapixels in both stores, each case in a
// process of its own, the programs taken in turn for several rounds. Each
// process times its first drawing (cold: the memory it takes is new to the
// process) and the best of the next ones (warm); the medians over the rounds
// are printed with this build's ratio to each other program, and whether
// every program left the same bytes in the picture.
// `flatten_objects --case RINGS MEGAPIXELS STORE` is what each process runs.
//
// Last, the memory a drawing adds beside a 24-megapixel picture, in both
// stores: a thin ring, a solid box, a hatched box and a translucent text,
// each nearly as large as the picture (alone with `--memory`).

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "BenchTools.h"
#include "BuildComparison.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "imaging/views/tests/vect/VectorTestSupport.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"

namespace {

constexpr int32_t PenWidth = 3;

struct TPictureSize {
    int32_t Width;
    int32_t Height;
};
constexpr TPictureSize EightMegapixels{3464, 2309}, TwentyFourMegapixels{6000, 4000};

TQkVObject Shape(TQkVObjKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor colour)
{
    TQkVObject record = OfKind(kind, x1, y1, x2, y2);
    record.PenColor = clBlack;
    record.BrushColor = colour;
    record.BrushStyle = bsSolid;
    return record;
}

// Boxes, ellipses and lines of 20 to 200 pixels all over the picture.
std::vector<TQkVObject> Scattered(int32_t count, TPictureSize size)
{
    std::vector<TQkVObject> records;
    uint32_t noise = 2024;
    const auto next = [&](uint32_t range) {
        noise = noise * 1664525u + 1013904223u;
        return int32_t((noise >> 8) % range);
    };
    const TQkVObjKind kinds[] = {qkvkBox, qkvkEllipse, qkvkLine};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = next(uint32_t(size.Width - 200)), y = next(uint32_t(size.Height - 200));
        const int32_t w = 20 + next(180), h = 20 + next(180);
        records.push_back(Shape(kinds[i % 3], x, y, x + w, y + h, TColor(next(0xFFFFFF))));
    }
    return records;
}

// Outlines in a pen of PenWidth: `count` rings, one inside the other, the
// largest the picture's size; or `count` lines from the left edge to the
// right.
std::vector<TQkVObject> Outlines(TQkVObjKind kind, int32_t count, TPictureSize size)
{
    std::vector<TQkVObject> records;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dx = i * size.Width / (count * 22 / 10), dy = i * size.Height / (count * 22 / 10);
        TQkVObject record = kind == qkvkEllipse
            ? OfKind(qkvkEllipse, dx, dy, size.Width - 1 - dx, size.Height - 1 - dy)
            : OfKind(qkvkLine, 0, i * size.Height / count, size.Width - 1, size.Height - 1 - i * size.Height / count);
        record.PenColor = clRed;
        record.PenWidth = PenWidth;
        records.push_back(record);
    }
    return records;
}

// Objects nearly as large as the picture: a thin ring, a solid box, a
// hatched box and a translucent text.
std::vector<std::pair<const char*, TQkVObject>> PictureWide(TPictureSize size)
{
    const int32_t right = size.Width - 100, bottom = size.Height - 100;
    TQkVObject ring = Outlines(qkvkEllipse, 1, size).front();
    TQkVObject solid = Shape(qkvkBox, 100, 100, right, bottom, clRed);
    TQkVObject hatched = solid;
    hatched.BrushStyle = bsDiagCross;
    TQkVObject text = Shape(qkvkText, 100, 100, right, bottom, clYellow);
    text.Text = "Translucent";
    text.Transparency = 128;
    text.Font = TLogFont{};
    text.Font->lfHeight = -size.Height / 4;
    text.Font->lfFaceName = "DejaVu Sans";
    return {{"a thin ring", ring}, {"a solid box", solid}, {"a hatched box", hatched}, {"a translucent text", text}};
}

void StoresRow(const char* name, const TTimeAndPeak& memory, const TTimeAndPeak& standard, double goal)
{
    std::printf("%-30s memory %9.1f ms %7.1f MB  default store %9.1f ms %7.1f MB  ratio %6.2f (goal <= %.1f)\n", name,
                memory.Milliseconds, memory.Megabytes, standard.Milliseconds, standard.Megabytes,
                memory.Milliseconds / standard.Milliseconds, goal);
    std::fflush(stdout);
}

void CopyRow(const char* name, const TTimeAndPeak& memory, const TTimeAndPeak& standard, const TTimeAndPeak& copy)
{
    std::printf("%-30s memory %9.1f ms %7.1f MB  default store %9.1f ms %7.1f MB  one copy %7.1f ms %7.1f MB"
                "  ratios %6.2f %6.2f\n",
                name, memory.Milliseconds, memory.Megabytes, standard.Milliseconds, standard.Megabytes,
                copy.Milliseconds, copy.Megabytes, memory.Milliseconds / copy.Milliseconds,
                standard.Milliseconds / copy.Milliseconds);
    std::fflush(stdout);
}

TTimeAndPeak Better(const TTimeAndPeak& a, const TTimeAndPeak& b)
{
    return {std::min(a.Milliseconds, b.Milliseconds), std::max(a.Megabytes, b.Megabytes)};
}

class TFlattenBench {
public:
    TFlattenBench()
    {
        InstallBrelvixIOStartup();
        InstallBrelvixViewStartup();
        LibraryStaticInit();
        form_ = std::make_unique<TForm>(nullptr);
        form_->SetBounds(0, 0, 640, 480);
        view_ = new TBrelvixVect(form_.get());
        view_->SetBorderStyle(bsNone);
        view_->SetParent(form_.get());
        view_->SetBounds(0, 0, 640, 480);
        form_->Show();
        desktop_.Pump();
    }
    ~TFlattenBench()
    {
        form_.reset();
        LibraryStaticFinal();
    }

    // A picture of noise of that size, kept aside to be put back.
    void Picture(TPictureSize size)
    {
        size_ = size;
        original_.resize(size_t(size.Width) * size.Height * 3);
        uint32_t noise = 7;
        for (uint8_t& sample : original_) {
            noise = noise * 1664525u + 1013904223u;
            sample = uint8_t(noise >> 24);
        }
    }

    void Objects(const std::vector<TQkVObject>& records)
    {
        records_ = records;
        view_->RemoveAllObjects();
        for (const TQkVObject& record : records)
            view_->AddObjectRecord(record);
    }

    // The picture in memory against the default store, taken in turn for
    // `rounds`, `runs` drawings a store each round: the best times and the
    // largest peaks.
    void CompareStores(const char* name, bool antiAlias, int32_t rounds, int32_t runs, double goal)
    {
        TTimeAndPeak memory, standard;
        for (int32_t round = 0; round < rounds; ++round) {
            memory = Better(memory, Draw(false, antiAlias, runs));
            standard = Better(standard, Draw(true, antiAlias, runs));
        }
        StoresRow(name, memory, standard, goal);
    }

    // Both stores against one copy, smoothed, taken in turn for `rounds`.
    void CompareWithOneCopy(const char* name, int32_t rounds)
    {
        TTimeAndPeak memory, standard, copy;
        for (int32_t round = 0; round < rounds; ++round) {
            memory = Better(memory, Draw(false, true, 1));
            standard = Better(standard, Draw(true, true, 1));
            copy = Better(copy, BestTimeAndPeak([&] { Restore(); }, [&] { DrawOnOneCopy(); }, 1));
        }
        CopyRow(name, memory, standard, copy);
    }

    // The resident memory one smoothed drawing adds, into the picture kept
    // in the store (`legacy`: the default one).
    double MemoryAdded(bool legacy) { return Draw(legacy, true, 1).Megabytes; }

    // A fingerprint of the picture's bytes.
    uint64_t PictureHash()
    {
        TQkBitmap& image = *view_->GetImageBitmap();
        uint64_t hash = 14695981039346656037u;
        for (int32_t y = 0; y < image.GetHeight(); ++y) {
            const uint8_t* row = image.GetScanline(y);
            for (int32_t x = 0; x < 3 * image.GetWidth(); ++x)
                hash = (hash ^ row[x]) * 1099511628211u;
        }
        return hash;
    }

    // The first drawing of the process into the picture kept in the store
    // (`legacy`: the default one), smoothed, and the best of `warmRuns`
    // drawings after it.
    std::pair<TTimeAndPeak, TTimeAndPeak> ColdAndWarm(bool legacy, int32_t warmRuns)
    {
        const TTimeAndPeak cold = Draw(legacy, true, 1);
        return {cold, Draw(legacy, true, warmRuns)};
    }

private:
    void Restore()
    {
        TQkBitmap& image = *view_->GetImageBitmap();
        if (image.GetWidth() != size_.Width || image.GetHeight() != size_.Height || image.GetPixelFormat() != qk24RGB)
            image.Allocate(size_.Width, size_.Height, qk24RGB);
        for (int32_t y = 0; y < size_.Height; ++y)
            std::memcpy(image.GetScanline(y), original_.data() + size_t(y) * size_.Width * 3, size_t(size_.Width) * 3);
        view_->Update();
    }

    // The best time of `runs` drawings into the picture kept in the store.
    TTimeAndPeak Draw(bool legacy, bool antiAlias, int32_t runs)
    {
        view_->SetLegacyBitmap(legacy);
        return BestTimeAndPeak([&] { Restore(); }, [&] { view_->DrawObjectsIntoImage(antiAlias); }, runs);
    }

    // The rings and lines stroked by Cairo on one 32-bit copy of the
    // picture, which goes back into its rows.
    void DrawOnOneCopy()
    {
        TQkBitmap& image = *view_->GetImageBitmap();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size_.Width, size_.Height);
        uint8_t* pixels = cairo_image_surface_get_data(surface);
        const int32_t stride = cairo_image_surface_get_stride(surface);
        for (int32_t y = 0; y < size_.Height; ++y) {
            const uint8_t* from = image.GetScanline(y);
            uint8_t* to = pixels + size_t(y) * stride;
            for (int32_t x = 0; x < size_.Width; ++x)
                std::memcpy(to + 4 * x, from + 3 * x, 3);
        }
        cairo_surface_mark_dirty(surface);
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, 0.5, 0.5);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_set_line_width(cr, PenWidth);
        for (const TQkVObject& record : records_) {
            if (record.Kind == qkvkEllipse) {
                cairo_save(cr);
                cairo_translate(cr, (record.X1 + record.X2) / 2.0, (record.Y1 + record.Y2) / 2.0);
                cairo_scale(cr, (record.X2 - record.X1) / 2.0, (record.Y2 - record.Y1) / 2.0);
                cairo_new_sub_path(cr);
                cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
                cairo_restore(cr);
            } else {
                cairo_move_to(cr, record.X1, record.Y1);
                cairo_line_to(cr, record.X2, record.Y2);
            }
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        for (int32_t y = 0; y < size_.Height; ++y) {
            const uint8_t* from = pixels + size_t(y) * stride;
            uint8_t* to = image.GetScanline(y);
            for (int32_t x = 0; x < size_.Width; ++x)
                std::memcpy(to + 3 * x, from + 4 * x, 3);
        }
        cairo_surface_destroy(surface);
    }

    THeadlessDesktop desktop_;
    std::unique_ptr<TForm> form_;
    TBrelvixVect* view_ = nullptr;
    TPictureSize size_{};
    std::vector<uint8_t> original_;
    std::vector<TQkVObject> records_;
};

// One case of the comparison between builds, in a process of its own.
struct TRingsCase {
    int32_t Rings;
    int32_t Megapixels;
    bool Legacy;
};

// Prints "cold MS warm MS peak MB bytes HASH" for the case.
int RunCase(const TRingsCase& c)
{
    TFlattenBench bench;
    const TPictureSize size = c.Megapixels == 8 ? EightMegapixels : TwentyFourMegapixels;
    bench.Picture(size);
    bench.Objects(Outlines(qkvkEllipse, c.Rings, size));
    const auto [cold, warm] = bench.ColdAndWarm(c.Legacy, 2);
    std::printf("cold %.1f warm %.1f peak %.1f bytes %llx\n", cold.Milliseconds, warm.Milliseconds,
                std::max(cold.Megabytes, warm.Megabytes), static_cast<unsigned long long>(bench.PictureHash()));
    return 0;
}

// One ring, 10 and 100 on 8 and 24 megapixels, in both stores.
std::vector<TBuildsCase> RingsCases()
{
    std::vector<TBuildsCase> cases;
    for (const int32_t rings : {1, 10, 100})
        for (const int32_t megapixels : {8, 24})
            for (const bool legacy : {true, false}) {
                const char* store = legacy ? "default" : "memory";
                cases.push_back({std::to_string(rings) + (rings == 1 ? " ring, " : " rings, ") +
                                     std::to_string(megapixels) + " MP, " + store,
                                 " --case " + std::to_string(rings) + " " + std::to_string(megapixels) + " " + store});
            }
    return cases;
}

int MemoryRows(TFlattenBench& bench)
{
    bench.Picture(TwentyFourMegapixels);
    for (const auto& [name, record] : PictureWide(TwentyFourMegapixels)) {
        bench.Objects({record});
        std::printf("%-30s memory added: in memory %7.1f MB, default store %7.1f MB\n", name, bench.MemoryAdded(false),
                    bench.MemoryAdded(true));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--case") == 0)
        return RunCase({std::atoi(argv[2]), std::atoi(argv[3]), std::strcmp(argv[4], "default") == 0});
    if (argc >= 2 && std::strcmp(argv[1], "--vs") == 0) {
        std::vector<std::string> programs{argv[0]};
        programs.insert(programs.end(), argv + 2, argv + argc);
        CompareBuilds(programs, RingsCases(), 3, 3, 2, "cold, warm ms, peak MB", "cold, warm");
        return 0;
    }
    TFlattenBench bench;
    if (argc == 2 && std::strcmp(argv[1], "--memory") == 0)
        return MemoryRows(bench);
    bench.Picture(TwentyFourMegapixels);
    bench.Objects({Shape(qkvkBox, 3000, 2000, 3050, 2050, clRed)});
    bench.CompareStores("one 50-px box", false, 3, 2, 3);
    bench.CompareStores("one 50-px box, smoothed", true, 3, 2, 3);
    bench.Objects(Scattered(1000, TwentyFourMegapixels));
    bench.CompareStores("1,000 objects", false, 3, 1, 1.5);
    for (const TPictureSize size : {EightMegapixels, TwentyFourMegapixels}) {
        const bool eight = size.Width == EightMegapixels.Width;
        bench.Picture(size);
        bench.Objects(Outlines(qkvkEllipse, 100, size));
        bench.CompareWithOneCopy(eight ? "100 rings, 8 MP" : "100 rings, 24 MP", 2);
        bench.Objects(Outlines(qkvkLine, 20, size));
        bench.CompareWithOneCopy(eight ? "20 lines across, 8 MP" : "20 lines across, 24 MP", 2);
    }
    return MemoryRows(bench);
}
