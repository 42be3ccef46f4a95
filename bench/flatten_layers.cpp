// An image view's layers merged into one picture: a 6000 x 4000 picture of
// noise with soft steps of transparency under three 3000 x 2000 layers (an
// opaque one, one at 60 % opacity and one with its own transparency, one of
// them reaching past the picture's edge), in the view's own store and at its
// defaults (a platform TBitmap). FlattenLayers replaces the layers by the
// merged picture; FlattenLayersTo merges them into another bitmap.
//
// Each case runs in a process of its own, which times its first run (the
// memory it takes is new to the process) and the best of the next four, the
// layers put back untimed before each, and prints the bytes' fingerprint.
// `flatten_layers` prints the medians of five rounds; `flatten_layers --vs
// PROGRAM...` holds this build against others of the same bench (older
// commits built apart), the programs taken in turn for several rounds; the
// medians are printed with this build's ratio to each other program, and
// whether every program left the same bytes. `flatten_layers --case OPERATION STORE` is what each
// process runs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "BuildComparison.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"

namespace {

constexpr int32_t PictureWidth = 6000, PictureHeight = 4000;
constexpr int32_t LayerWidth = 3000, LayerHeight = 2000;
constexpr int32_t Runs = 5;
constexpr int32_t Rounds = 5;

enum class TFlatten { FlattenLayers, FlattenLayersTo };

struct TCase {
    TFlatten Operation;
    // The view at its defaults (a platform TBitmap) or with its own store.
    bool Legacy;
};

const TCase Cases[] = {{TFlatten::FlattenLayers, false},
                       {TFlatten::FlattenLayers, true},
                       {TFlatten::FlattenLayersTo, false},
                       {TFlatten::FlattenLayersTo, true}};

std::string CaseName(const TCase& c)
{
    return std::string(c.Operation == TFlatten::FlattenLayers ? "FlattenLayers" : "FlattenLayersTo") + ", " +
        (c.Legacy ? "default" : "own store");
}

std::string CaseArguments(const TCase& c)
{
    return std::string(" --case ") + (c.Operation == TFlatten::FlattenLayers ? "layers" : "to") + " " +
        (c.Legacy ? "default" : "own");
}

// Noise, the same in every build.
void FillNoise(TQkBitmap& bitmap, uint32_t seed)
{
    uint32_t noise = seed;
    const int32_t rowBytes = 3 * bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        for (int32_t x = 0; x < rowBytes; ++x) {
            noise = noise * 1664525u + 1013904223u;
            row[x] = uint8_t(noise >> 24);
        }
    }
}

// Soft steps of transparency, `across` wide.
void FillSteps(TQkBitmap& alpha, int32_t across)
{
    const int32_t width = alpha.GetWidth();
    for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
        uint8_t* row = alpha.GetScanline(y);
        for (int32_t x = 0; x < width; ++x)
            row[x] = uint8_t((x / across + y / across) * 37 % 256);
    }
    alpha.UpdateFullAlphaFlag();
}

std::unique_ptr<TQkBitmap> Noise(int32_t width, int32_t height, uint32_t seed)
{
    auto bitmap = std::make_unique<TQkBitmap>(width, height, qk24RGB);
    FillNoise(*bitmap, seed);
    return bitmap;
}

class TLayersBench {
public:
    explicit TLayersBench(bool legacy)
    {
        InstallBrelvixIOStartup();
        InstallBrelvixViewStartup();
        LibraryStaticInit();
        form_ = std::make_unique<TForm>(nullptr);
        form_->SetBounds(0, 0, 640, 480);
        view_ = new TBrelvixView(form_.get());
        view_->SetParent(form_.get());
        view_->SetBounds(0, 0, 640, 480);
        view_->SetLegacyBitmap(legacy);
        form_->Show();
        desktop_.Pump();
    }
    ~TLayersBench()
    {
        form_.reset();
        LibraryStaticFinal();
    }

    // The picture with its transparency and the three layers over it.
    void ShowLayers()
    {
        view_->RemoveAllLayers();
        TQkBitmap& image = *view_->GetImageBitmap();
        image.Allocate(PictureWidth, PictureHeight, qk24RGB);
        FillNoise(image, 7);
        FillSteps(*image.GetAlphaChannel(), 96);
        Place(Noise(LayerWidth, LayerHeight, 11), 500, 400, 255);
        Place(Noise(LayerWidth, LayerHeight, 13), 2500, 1500, 153);
        auto translucent = Noise(LayerWidth, LayerHeight, 17);
        FillSteps(*translucent->GetAlphaChannel(), 64);
        // Past the right and bottom edges: the merged picture grows.
        Place(std::move(translucent), 4000, 2800, 255);
        view_->Update();
        desktop_.Pump();
    }

    // Milliseconds of one run.
    double Run(TFlatten operation)
    {
        ShowLayers();
        const TBenchClock::time_point start = TBenchClock::now();
        if (operation == TFlatten::FlattenLayers)
            view_->FlattenLayers();
        else
            view_->FlattenLayersTo(merged_);
        return Milliseconds(start);
    }

    // A fingerprint of the merged picture's size and bytes.
    uint64_t MergedHash(TFlatten operation)
    {
        TQkBitmap& picture = operation == TFlatten::FlattenLayers ? *view_->GetImageBitmap() : merged_;
        uint64_t hash = 14695981039346656037u;
        const auto add = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211u; };
        add(uint64_t(picture.GetWidth()));
        add(uint64_t(picture.GetHeight()));
        const int32_t rowBytes = 3 * picture.GetWidth();
        for (int32_t y = 0; y < picture.GetHeight(); ++y) {
            const uint8_t* row = picture.GetScanline(y);
            for (int32_t x = 0; x < rowBytes; ++x)
                add(row[x]);
        }
        return hash;
    }

private:
    void Place(std::unique_ptr<TQkBitmap> bitmap, int32_t left, int32_t top, int32_t opacity)
    {
        TQkLayer& layer = view_->Layer(view_->AddLayer(std::move(bitmap)));
        layer.Left = left;
        layer.Top = top;
        layer.OpacityValue = opacity;
    }

    THeadlessDesktop desktop_;
    std::unique_ptr<TForm> form_;
    TBrelvixView* view_ = nullptr;
    TQkBitmap merged_;
};

// Prints "first MS best MS bytes HASH" for the case.
int RunCase(const TCase& c)
{
    TLayersBench bench(c.Legacy);
    const double first = bench.Run(c.Operation);
    double best = 1e300;
    for (int32_t run = 1; run < Runs; ++run)
        best = std::min(best, bench.Run(c.Operation));
    std::printf("first %.1f best %.1f bytes %llx\n", first, best,
                static_cast<unsigned long long>(bench.MergedHash(c.Operation)));
    return 0;
}

std::vector<TBuildsCase> LayersCases()
{
    std::vector<TBuildsCase> cases;
    for (const TCase& c : Cases)
        cases.push_back({CaseName(c), CaseArguments(c)});
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--case") == 0)
        return RunCase({std::strcmp(argv[2], "layers") == 0 ? TFlatten::FlattenLayers : TFlatten::FlattenLayersTo,
                        std::strcmp(argv[3], "default") == 0});
    std::vector<std::string> programs{argv[0]};
    if (argc >= 2 && std::strcmp(argv[1], "--vs") == 0)
        programs.insert(programs.end(), argv + 2, argv + argc);
    CompareBuilds(programs, LayersCases(), Rounds, 2, 2, "first, best ms", "first, best");
    return 0;
}
