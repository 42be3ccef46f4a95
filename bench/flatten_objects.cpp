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

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "BenchTools.h"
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

// Outlines in a pen of PenWidth: 100 rings, one inside the other, the
// largest the picture's size; or 20 lines from the left edge to the right.
std::vector<TQkVObject> Outlines(TQkVObjKind kind, TPictureSize size)
{
    std::vector<TQkVObject> records;
    const int32_t count = kind == qkvkEllipse ? 100 : 20;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dx = i * size.Width / 220, dy = i * size.Height / 220;
        TQkVObject record = kind == qkvkEllipse
            ? OfKind(qkvkEllipse, dx, dy, size.Width - 1 - dx, size.Height - 1 - dy)
            : OfKind(qkvkLine, 0, i * size.Height / count, size.Width - 1, size.Height - 1 - i * size.Height / count);
        record.PenColor = clRed;
        record.PenWidth = PenWidth;
        records.push_back(record);
    }
    return records;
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

} // namespace

int main()
{
    TFlattenBench bench;
    bench.Picture(TwentyFourMegapixels);
    bench.Objects({Shape(qkvkBox, 3000, 2000, 3050, 2050, clRed)});
    bench.CompareStores("one 50-px box", false, 3, 2, 3);
    bench.CompareStores("one 50-px box, smoothed", true, 3, 2, 3);
    bench.Objects(Scattered(1000, TwentyFourMegapixels));
    bench.CompareStores("1,000 objects", false, 3, 1, 1.5);
    for (const TPictureSize size : {EightMegapixels, TwentyFourMegapixels}) {
        const bool eight = size.Width == EightMegapixels.Width;
        bench.Picture(size);
        bench.Objects(Outlines(qkvkEllipse, size));
        bench.CompareWithOneCopy(eight ? "100 rings, 8 MP" : "100 rings, 24 MP", 2);
        bench.Objects(Outlines(qkvkLine, size));
        bench.CompareWithOneCopy(eight ? "20 lines across, 8 MP" : "20 lines across, 24 MP", 2);
    }
    return 0;
}
