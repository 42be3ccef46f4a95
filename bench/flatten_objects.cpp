// Vector objects drawn into a 24-megapixel picture by the view's
// DrawObjectsIntoImage, the picture kept in memory (LegacyBitmap off)
// against the same picture in the default store (a TBitmap), where the
// objects are drawn straight onto it: one 50-pixel box, smoothed and not,
// and 1,000 boxes, ellipses and lines spread over the picture.
//
// Times are wall-clock milliseconds, the best of the runs, taken in turn
// store by store; the peak is the resident memory the drawing added. The
// picture is put back as it was before every run, untimed.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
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

constexpr int32_t PictureWidth = 6000, PictureHeight = 4000;

TQkVObject Shape(TQkVObjKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor colour)
{
    TQkVObject record = OfKind(kind, x1, y1, x2, y2);
    record.PenColor = clBlack;
    record.BrushColor = colour;
    record.BrushStyle = bsSolid;
    return record;
}

// Boxes, ellipses and lines of 20 to 200 pixels all over the picture.
std::vector<TQkVObject> Scattered(int32_t count)
{
    std::vector<TQkVObject> records;
    uint32_t noise = 2024;
    const auto next = [&](uint32_t range) {
        noise = noise * 1664525u + 1013904223u;
        return int32_t((noise >> 8) % range);
    };
    const TQkVObjKind kinds[] = {qkvkBox, qkvkEllipse, qkvkLine};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = next(PictureWidth - 200), y = next(PictureHeight - 200);
        const int32_t w = 20 + next(180), h = 20 + next(180);
        records.push_back(Shape(kinds[i % 3], x, y, x + w, y + h, TColor(next(0xFFFFFF))));
    }
    return records;
}

void Row(const char* name, const TTimeAndPeak& memory, const TTimeAndPeak& standard, double goal)
{
    std::printf("%-30s memory %9.1f ms %7.1f MB  default store %9.1f ms %7.1f MB  ratio %6.2f (goal <= %.1f)\n", name,
                memory.Milliseconds, memory.Megabytes, standard.Milliseconds, standard.Megabytes,
                memory.Milliseconds / standard.Milliseconds, goal);
    std::fflush(stdout);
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
        original_.resize(size_t(PictureWidth) * PictureHeight * 3);
        uint32_t noise = 7;
        for (uint8_t& sample : original_) {
            noise = noise * 1664525u + 1013904223u;
            sample = uint8_t(noise >> 24);
        }
        form_->Show();
        desktop_.Pump();
    }
    ~TFlattenBench()
    {
        form_.reset();
        LibraryStaticFinal();
    }

    void Objects(const std::vector<TQkVObject>& records)
    {
        view_->RemoveAllObjects();
        for (const TQkVObject& record : records)
            view_->AddObjectRecord(record);
    }

    // The picture in memory against the default store, taken in turn for
    // `rounds`, `runs` drawings a store each round: the best times and the
    // largest peaks.
    void Compare(const char* name, bool antiAlias, int32_t rounds, int32_t runs, double goal)
    {
        TTimeAndPeak memory, standard;
        for (int32_t round = 0; round < rounds; ++round) {
            const TTimeAndPeak m = Draw(false, antiAlias, runs);
            const TTimeAndPeak s = Draw(true, antiAlias, runs);
            memory = {std::min(memory.Milliseconds, m.Milliseconds), std::max(memory.Megabytes, m.Megabytes)};
            standard = {std::min(standard.Milliseconds, s.Milliseconds), std::max(standard.Megabytes, s.Megabytes)};
        }
        Row(name, memory, standard, goal);
    }

private:
    // The best time of `runs` drawings into the picture kept in the store.
    TTimeAndPeak Draw(bool legacy, bool antiAlias, int32_t runs)
    {
        view_->SetLegacyBitmap(legacy);
        const auto restore = [&] {
            TQkBitmap& image = *view_->GetImageBitmap();
            if (image.GetWidth() != PictureWidth || image.GetHeight() != PictureHeight ||
                image.GetPixelFormat() != qk24RGB)
                image.Allocate(PictureWidth, PictureHeight, qk24RGB);
            for (int32_t y = 0; y < PictureHeight; ++y)
                std::memcpy(image.GetScanline(y), original_.data() + size_t(y) * PictureWidth * 3,
                            size_t(PictureWidth) * 3);
            view_->Update();
        };
        return BestTimeAndPeak(
            restore, [&] { view_->DrawObjectsIntoImage(antiAlias); }, runs);
    }

    THeadlessDesktop desktop_;
    std::unique_ptr<TForm> form_;
    TBrelvixVect* view_ = nullptr;
    std::vector<uint8_t> original_;
};

} // namespace

int main()
{
    TFlattenBench bench;
    bench.Objects({Shape(qkvkBox, 3000, 2000, 3050, 2050, clRed)});
    bench.Compare("one 50-px box", false, 3, 2, 3);
    bench.Compare("one 50-px box, smoothed", true, 3, 2, 3);
    bench.Objects(Scattered(1000));
    bench.Compare("1,000 objects", false, 3, 1, 1.5);
    return 0;
}
