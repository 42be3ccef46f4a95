// An image view's layers saved as a Photoshop document: a 4000 x 3000
// photo-like picture (made once with ImageMagick's plasma and noise, kept
// beside the bench) under a half-size translucent layer at 80 % opacity and
// a masked layer, at 8 bits a sample and again at 16. The save composes the
// merged image and writes every layer; ImageMagick's peer writes a layered
// document of the same layers from the one saved, its time the median of
// `convert saved.psd out.psd` less `convert saved.psd null:`, so that its
// read cancels out. Our time is the fastest of five wall-clock saves.
// Goal: ratio <= 1.0 at 8 bits. `psd_layered_save ours` leaves the peer
// out, for comparing two builds of the library.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "BenchTools.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"

namespace {

constexpr int32_t PhotoWidth = 4000, PhotoHeight = 3000;
constexpr int32_t OwnRuns = 5;
constexpr int32_t ToolRuns = 5;

// A `width` x `height` piece of `photo` from (`left`, `top`) in `format`.
std::unique_ptr<TQkBitmap> Piece(TQkBitmap& photo, int32_t left, int32_t top, int32_t width, int32_t height,
                                 TQkPixelFormat format)
{
    auto piece = std::make_unique<TQkBitmap>(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(photo.GetScanline(top + y) + 3 * left, 3 * width, piece->GetScanline(y));
    RequireRoom(piece->SetPixelFormat(format));
    return piece;
}

// Soft steps of transparency, `across` wide, repeating.
void FillSteps(TQkBitmap& gray, int32_t across)
{
    for (int32_t y = 0; y < gray.GetHeight(); ++y) {
        uint8_t* row = gray.GetScanline(y);
        for (int32_t x = 0; x < gray.GetWidth(); ++x)
            row[x] = uint8_t((x / across + y / across) * 37 % 256);
    }
}

// The photo as layer 0, in `format`, and the two layers over it.
void ShowLayers(TBrelvixView& view, TQkBitmap& photo, TQkPixelFormat format)
{
    view.RemoveAllLayers();
    TQkBitmap& image = *view.GetImageBitmap();
    image.Assign(&photo);
    RequireRoom(image.SetPixelFormat(format));
    auto translucent = Piece(photo, 300, 200, PhotoWidth / 2, PhotoHeight / 2, format);
    FillSteps(*translucent->GetAlphaChannel(), 64);
    translucent->GetAlphaChannel()->UpdateFullAlphaFlag();
    TQkLayer& over = view.Layer(view.AddLayer(std::move(translucent)));
    over.Left = 900;
    over.Top = 700;
    over.OpacityValue = 204;
    TQkLayer& masked = view.Layer(view.AddLayer(Piece(photo, 0, 0, 1500, 1000, format)));
    masked.Left = 2200;
    masked.Top = 1800;
    auto maskBitmap = std::make_unique<TQkBitmap>(1500, 1000, qk8g);
    FillSteps(*maskBitmap, 100);
    TQkLayer& mask = view.Layer(view.AddLayer(std::move(maskBitmap)));
    mask.Left = 2200;
    mask.Top = 1800;
    mask.MaskOfPrevious = true;
    mask.IsVisible = false;
    view.Update();
}

double FastestSaveMilliseconds(TBrelvixIO& io, const std::string& saved)
{
    double fastest = 1e300;
    for (int32_t run = 0; run < OwnRuns; ++run) {
        const TBenchClock::time_point start = TBenchClock::now();
        io.SaveToFile(saved);
        fastest = std::min(fastest, Milliseconds(start));
        if (io.Aborting()) {
            std::printf("the save failed: %s\n", io.SaveLastError().c_str());
            return 0;
        }
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    const bool withPeer = argc < 2 || std::string(argv[1]) != "ours";
    InstallBrelvixIOStartup();
    InstallBrelvixViewStartup();
    LibraryStaticInit();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "psd_layered_save";
    std::filesystem::create_directories(folder);
    const std::string ppm = (folder / "photo.ppm").string();
    if (!MakePhotoPpm(ppm, PhotoWidth, PhotoHeight)) {
        std::printf("ImageMagick could not make the test image\n");
        return 1;
    }
    THeadlessDesktop desktop;
    auto form = std::make_unique<TForm>(nullptr);
    auto* view = new TBrelvixView(form.get());
    view->SetParent(form.get());
    view->SetLegacyBitmap(false);
    TBrelvixIO loader(nullptr);
    loader.LoadFromFile(ppm);
    TBrelvixIO io(nullptr);
    io.SetAttachedBrelvix(view);
    for (const auto& [format, name] : {std::pair{qk24RGB, "8 bits"}, std::pair{qkRGB48, "16 bits"}}) {
        ShowLayers(*view, *loader.Bitmap(), format);
        const std::string saved = (folder / "saved.psd").string();
        const double ours = FastestSaveMilliseconds(io, saved);
        if (!withPeer) {
            std::printf("layered save, %-8s %9.1f ms\n", name, ours);
            continue;
        }
        const double peer = MedianNetTime("convert " + saved + " " + (folder / "peer.psd").string(),
                                          "convert " + saved + " null:", ToolRuns);
        std::printf("layered save, %-8s %9.1f ms  convert %9.1f ms  ratio %5.2f\n", name, ours, peer, ours / peer);
    }
    form.reset();
    LibraryStaticFinal();
    return 0;
}
