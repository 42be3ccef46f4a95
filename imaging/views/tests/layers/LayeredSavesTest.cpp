// Photoshop documents loaded with their layers into an image view and saved
// with them: the document saved keeps the source's mode, depth and profile,
// and its layers show what the view showed.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/core/bitmap/QkPixelBudget.h"
#include "imaging/core/tests/FailingMemory.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "imaging/views/tests/ViewTestSupport.h"
#include "testing/Files.h"

namespace layered_saves {

const std::filesystem::path Folder = std::filesystem::path(TEST_BINARY_DIR) / "layered-saves";
const std::string GrayProfile = "/usr/share/color/icc/Gray-CIE_L.icc";
const std::string SrgbProfile = "/usr/share/color/icc/sRGB.icc";

struct TStartups {
    TStartups()
    {
        InstallBrelvixIOStartup();
        InstallBrelvixViewStartup();
        std::filesystem::create_directories(Folder);
    }
};

std::string Path(const std::string& name) { return (Folder / name).string(); }

// The merged image's colour space and depth, and the profile's name, as
// ImageMagick and exiftool read them.
std::string Described(const std::string& path)
{
    return CommandOutput("identify -format '%[colorspace] %z' '" + path + "[0]'") + " " +
        CommandOutput("exiftool -s3 -ProfileDescription '" + path + "'");
}

// The layers of a `width` x `height` document laid over one another by
// ImageMagick, each through the document's profile, if any, into sRGB.
std::string LayersThroughProfile(const std::string& path, int32_t width, int32_t height)
{
    return CommandOutput("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " xc:none \\( '" +
                         path + "[1--1]' -profile " + SrgbProfile + " \\) -background none -flatten -depth 8 rgba:-");
}

// Red, green, blue and alpha samples of `depth` bits that ImageMagick
// gives for `images` of a `width` x `height` document laid over one another
// (ImageMagick reads a gray merged image's transparency only so).
std::vector<int32_t> MagickComposite(const std::string& path, const std::string& images, int32_t width, int32_t height,
                                     int32_t depth)
{
    const std::string bytes =
        CommandOutput("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " xc:none '" + path +
                      images + "' -background none -flatten -depth " + std::to_string(depth) + " -endian MSB rgba:-");
    const size_t size = depth == 16 ? 2 : 1;
    std::vector<int32_t> samples;
    for (size_t at = 0; at + size <= bytes.size(); at += size)
        samples.push_back(size == 2 ? uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]) : uint8_t(bytes[at]));
    return samples;
}

// How far a document's merged image lies, at the document's depth, from its
// layers composed by ImageMagick: the largest difference of a sample, the
// colour counted only where it is opaque, since ImageMagick takes the
// colours of a merged image's translucent pixels for blended with white.
int32_t MergedImageOffLayers(const std::string& path, int32_t width, int32_t height)
{
    const int32_t depth = std::stoi(CommandOutput("identify -format %z '" + path + "[0]'"));
    const std::vector<int32_t> merged = MagickComposite(path, "[0]", width, height, depth);
    const std::vector<int32_t> layers = MagickComposite(path, "[1--1]", width, height, depth);
    if (merged.size() != layers.size() || merged.empty())
        return 1 << depth;
    const int32_t opaque = (1 << depth) - 1;
    int32_t largest = 0;
    for (size_t pixel = 0; pixel < merged.size(); pixel += 4)
        for (size_t c = merged[pixel + 3] == opaque ? 0 : 3; c < 4; ++c)
            largest = std::max(largest, std::abs(merged[pixel + c] - layers[pixel + c]));
    return largest;
}

std::string FlattenedRgb(TBrelvixView& view)
{
    TQkBitmap flat;
    view.FlattenLayersTo(flat);
    return RgbBytes(flat);
}

// A layer shown at another size than its bitmap's, at (3, 2).
TQkLayer& AddShownLayer(TBrelvixView& view, std::unique_ptr<TQkBitmap> bitmap, int32_t width, int32_t height)
{
    TQkLayer& layer = view.Layer(view.AddLayer(std::move(bitmap)));
    layer.Left = 3;
    layer.Top = 2;
    layer.DisplayWidth = width;
    layer.DisplayHeight = height;
    return layer;
}

// Over a white `width` x `height` picture, a layer of colour steps, 6 x 4,
// shown 15 x 10, as a user leaves it after dragging its grips, and its mask
// of soft steps, 6 x 4 too, shown at the same place and size; the picture
// and the layer in `format`.
void ShowResizedMaskedLayer(TBrelvixView& view, int32_t width, int32_t height, TQkPixelFormat format = qk24RGB)
{
    TQkBitmap& image = *view.Layer(0).Bitmap();
    image.Allocate(width, height, qk24RGB);
    image.Fill(0xFFFFFF);
    auto steps = std::make_unique<TQkBitmap>(6, 4, qk24RGB);
    auto mask = std::make_unique<TQkBitmap>(6, 4, qk8g);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            uint8_t* pixel = steps->GetScanline(y) + 3 * x;
            pixel[0] = uint8_t(40 * x);
            pixel[1] = uint8_t(60 * y);
            pixel[2] = 200;
            mask->GetScanline(y)[x] = uint8_t(50 * x + 20 * y);
        }
    EXPECT_TRUE(image.SetPixelFormat(format));
    EXPECT_TRUE(steps->SetPixelFormat(format));
    AddShownLayer(view, std::move(steps), 15, 10);
    TQkLayer& shownMask = AddShownLayer(view, std::move(mask), 15, 10);
    shownMask.MaskOfPrevious = true;
    shownMask.IsVisible = false;
    view.Update();
}

// The largest difference of two RGBA pictures, colours counted where
// either is not wholly transparent.
int32_t LargestRgbaDifference(const std::string& ours, const std::string& theirs)
{
    if (ours.size() != theirs.size() || ours.empty())
        return 256;
    int32_t largest = 0;
    for (size_t pixel = 0; pixel + 4 <= ours.size(); pixel += 4) {
        const bool clear = ours[pixel + 3] == 0 && theirs[pixel + 3] == 0;
        for (size_t c = clear ? 3 : 0; c < 4; ++c)
            largest = std::max(largest, std::abs(uint8_t(ours[pixel + c]) - uint8_t(theirs[pixel + c])));
    }
    return largest;
}

// A `width` x `height` layer at (left, top) whose pixels `colour` gives.
template <typename TColourAt>
TQkLayer& AddPaintedLayer(TBrelvixView& view, int32_t left, int32_t top, int32_t width, int32_t height,
                          TColourAt colour)
{
    auto bitmap = std::make_unique<TQkBitmap>(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->SetPixel24(x, y, colour(x, y));
    TQkLayer& layer = view.Layer(view.AddLayer(std::move(bitmap)));
    layer.Left = left;
    layer.Top = top;
    return layer;
}

// How far what the view paints at 100 % lies from its flattening: the
// largest difference of a sample where the flattening's canvas shows in
// the view, and 256 when the view paints anything but its background
// beyond it. The view must show the whole canvas.
int32_t PaintedOffFlattened(TBrelvixView& view, TQkBitmap& painted)
{
    TQkBitmap flat;
    view.FlattenLayersTo(flat);
    const TRect canvas = LayersCanvas(LayersOf(view));
    const TQkViewGeometry& g = view.Geometry();
    const TPoint corner{g.OffsetX() + canvas.Left, g.OffsetY() + canvas.Top};
    const TRGBPixel background = ColorToRGBPixel(view.Background());
    int32_t largest = 0;
    for (int32_t y = 0; y < painted.GetHeight(); ++y)
        for (int32_t x = 0; x < painted.GetWidth(); ++x) {
            const TRGBPixel shown = painted.GetPixel24(x, y);
            const TPoint at{x - corner.X, y - corner.Y};
            if (at.X < 0 || at.Y < 0 || at.X >= flat.GetWidth() || at.Y >= flat.GetHeight()) {
                if (!SameRGBPixel(shown, background))
                    return 256;
                continue;
            }
            const TRGBPixel flattened = flat.GetPixel24(at.X, at.Y);
            largest = std::max({largest, std::abs(shown.r - flattened.r), std::abs(shown.g - flattened.g),
                                std::abs(shown.b - flattened.b)});
        }
    return largest;
}

// The pixel memory budget, `bytes` beyond what is held, while it stands.
class TPixelBudget {
public:
    explicit TPixelBudget(int64_t bytes) { SetPixelMemoryBudget(PixelMemoryHeld() + bytes); }
    ~TPixelBudget() { SetPixelMemoryBudget(-1); }
    TPixelBudget(const TPixelBudget&) = delete;
    TPixelBudget& operator=(const TPixelBudget&) = delete;
};

class LayeredSavesTest : private TStartups, public ViewTest {
protected:
    // A view whose layer 0 holds every pixel format.
    LayeredSavesTest()
    {
        view->SetLegacyBitmap(false);
        io = std::make_unique<TBrelvixIO>(nullptr);
        io->SetAttachedBrelvix(view);
        io->Params().PsdLoadLayers = true;
        io->Params().PsdReplaceLayers = true;
    }
    ~LayeredSavesTest() override { io.reset(); }

    // Saves the view's layers as `name` and loads them back in their place:
    // the layers the reload shows are within `tolerance` of what the view
    // showed. Returns the path saved.
    std::string SaveAndReload(const std::string& name, int tolerance)
    {
        const std::string shown = FlattenedRgb(*view);
        const std::string saved = Path(name);
        io->SaveToFile(saved);
        EXPECT_FALSE(io->Aborting()) << io->SaveLastError();
        io->LoadFromFile(saved);
        EXPECT_FALSE(io->Aborting()) << io->LoadLastError();
        EXPECT_LE(LargestDifference(FlattenedRgb(*view), shown), tolerance);
        return saved;
    }

    std::unique_ptr<TBrelvixIO> io;
};

// Gray documents with transparency and a gray profile as ImageMagick writes
// them (a header of four channels over data of two), and 16-bit documents
// whose bottom layer leaves part of the canvas uncovered, under a
// translucent layer, loaded in their own pixel format (the 8-bit gray one in
// colour too): saved with their layers, each keeps its colour space, depth
// and profile, its tones through the profile within 2 of the source's, its
// merged image the composite of its layers at its depth, and its reload
// shows what the view showed. The gray ones came back in colour without
// their profile, 19 to 36 levels off; the 16-bit ones at 8 bits, over the
// 24-bit background put under their layers, and then with their merged
// image composed at 8 bits, up to 195 levels of 65535 off.
TEST_F(LayeredSavesTest, DocumentsSavedWithTheirLayersKeepTheirModeDepthProfileAndTones)
{
    const std::string softGray = Path("soft-gray.png");
    ASSERT_TRUE(RunTool("convert -size 37x23 gradient:white-black -swirl 90 -alpha set -channel A -fx 'i/(w-1)' "
                        "+channel -depth 8 '" +
                        softGray + "'"));
    const std::string uncovered = "\\( -size 10x8 gradient:red-blue -repage +5+3 \\) "
                                  "\\( -size 6x6 gradient:white-green -repage +15+9 \\) "
                                  "\\( -size 12x10 gradient:yellow-navy -alpha set -channel A -evaluate set 40% "
                                  "+channel -repage +8+5 \\) -depth 16 ";
    const struct {
        const char* Name;
        std::string Source;
        int32_t Width;
        int32_t Height;
        bool InColourToo;
        // Whether a view in legacy mode, whose layer 0 holds no 16 bits,
        // keeps them too: it does where layer 0 is the background put under
        // the layers.
        bool InLegacyViewToo;
    } documents[] = {
        {"gray-alpha-profile.psd", "'" + softGray + "' -profile " + GrayProfile, 37, 23, true, true},
        {"gray-alpha-profile-16.psd", "'" + softGray + "' -profile " + GrayProfile + " -depth 16", 37, 23, false,
         false},
        // ImageMagick writes a document in the mode of its first picture,
        // the merged image: transparent colour, or transparent gray.
        {"rgb-16-uncovered.psd",
         "\\( -size 30x20 gradient:red-blue -alpha set -channel A -evaluate set 0 +channel \\) " + uncovered, 30, 20,
         false, true},
        // Gray with transparency stays gray where a gray profile goes with
        // it; peers read colour with transparency more widely.
        {"gray-16-uncovered.psd", "-size 30x20 xc:none " + uncovered + "-colorspace gray -profile " + GrayProfile, 30,
         20, false, true},
    };
    for (const auto& document : documents) {
        const std::string source = Path(document.Name);
        ASSERT_TRUE(RunTool("convert " + document.Source + " '" + source + "'"));
        const std::string described = Described(source);
        const std::string tones = LayersThroughProfile(source, document.Width, document.Height);
        for (const auto& [native, legacy] : {std::pair{true, false}, {false, false}, {true, true}}) {
            if ((!native && !document.InColourToo) || (legacy && !document.InLegacyViewToo))
                continue;
            SCOPED_TRACE(std::string(document.Name) + (native ? " native" : " in colour") +
                         (legacy ? " in a legacy view" : ""));
            view->SetLegacyBitmap(legacy);
            io->Params().NativePixelFormat = native;
            io->LoadFromFile(source);
            ASSERT_FALSE(io->Aborting()) << io->LoadLastError();
            const std::string saved = SaveAndReload(std::string("again-") + document.Name, 2);
            EXPECT_EQ(Described(saved), described);
            EXPECT_LE(LargestDifference(LayersThroughProfile(saved, document.Width, document.Height), tones), 2);
            EXPECT_LE(MergedImageOffLayers(saved, document.Width, document.Height), 1);
        }
    }
}

// A layer and its mask shown at another size than their bitmaps', at 8
// and 16 bits a sample: the document holds both at their shown size, its
// merged image is their composite at its depth, and its reload shows what
// the view showed, as ImageMagick composes the layers saved. The mask went
// at its bitmap's size, and the reload was dozens of levels off; a 16-bit
// document held its mask at 8 bits, which readers refused.
TEST_F(LayeredSavesTest, AResizedLayerAndItsMaskAreSavedAsTheViewShowsThem)
{
    for (const TQkPixelFormat format : {qk24RGB, qkRGB48}) {
        const std::string depth = format == qk24RGB ? "8" : "16";
        SCOPED_TRACE(depth + " bits");
        view->RemoveAllLayers();
        ShowResizedMaskedLayer(*view, 24, 18, format);
        const std::string shown = FlattenedRgb(*view);
        const std::string saved = SaveAndReload("resized-mask-" + depth + ".psd", 2);
        EXPECT_EQ(CommandOutput("identify -format '%W %H %X%Y %z,' '" + saved + "'"),
                  "24 18 +0+0 " + depth + ",24 18 +0+0 " + depth + ",15 10 +3+2 " + depth + ",");
        EXPECT_LE(
            LargestDifference(CommandOutput("convert '" + saved + "[1--1]' -flatten -alpha off -depth 8 rgb:-"), shown),
            2);
        EXPECT_LE(MergedImageOffLayers(saved, 24, 18), 1);
    }
}

// A translucent layer a program placed past the top and left edges, with
// its mask, and one past the right and bottom edges: the document grows to take in both, and
// every layer moves by as much as its corner did, so that the merged image
// is the composite of the layers where the file places them, as ImageMagick
// and pillow read them and as the library reads them back, and the reload
// shows what the view showed. The layers kept their places in the view on a
// canvas grown to the top and left, the merged image off its layers on
// thousands of pixels.
TEST_F(LayeredSavesTest, ALayerPastTheTopAndLeftEdgesMovesEveryLayerWithTheCanvas)
{
    TQkBitmap& image = *view->Layer(0).Bitmap();
    image.Allocate(120, 80, qk24RGB);
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 120; ++x)
            image.SetPixel24(x, y, MakeRGBPixel(uint8_t(2 * x), uint8_t(3 * y), 90));
    TQkLayer& overTheCorner =
        AddPaintedLayer(*view, -20, -10, 50, 40, [](int32_t x, int32_t y) { return MakeRGBPixel(250, 5 * x, 6 * y); });
    overTheCorner.OpacityValue = 200;
    // Its mask, at its place, hides its left part.
    TQkLayer& mask =
        AddPaintedLayer(*view, -20, -10, 50, 40, [](int32_t x, int32_t) { return MakeGrayRGBPixel(x < 15 ? 0 : 255); });
    EXPECT_TRUE(mask.Bitmap()->ConvertToPixelFormat(qk8g));
    mask.MaskOfPrevious = true;
    mask.IsVisible = false;
    AddPaintedLayer(*view, 100, 70, 30, 20, [](int32_t x, int32_t y) { return MakeRGBPixel(8 * x, 240, 12 * y); });
    view->Update();
    const std::string saved = SaveAndReload("past-the-top-left.psd", 0);
    EXPECT_EQ(CommandOutput("identify -format '%w %h %X%Y,' '" + saved + "'"),
              "150 100 +0+0,120 80 +20+10,50 40 +0+0,30 20 +120+80,");
    EXPECT_LE(MergedImageOffLayers(saved, 150, 100), 1);
    const std::string layers =
        CommandOutput("convert -size 150x100 xc:none '" + saved + "[1--1]' -background none -flatten -depth 8 rgba:-");
    EXPECT_LE(LargestRgbaDifference(PillowRgba(saved), layers), 1);
    // The library's reading of the merged image, where it is opaque, and of
    // the layers, flattened by the view.
    const std::string flattened = FlattenedRgb(*view);
    io->Params().PsdLoadLayers = false;
    io->LoadFromFile(saved);
    ASSERT_FALSE(io->Aborting()) << io->LoadLastError();
    TQkBitmap& merged = *view->Layer(0).Bitmap();
    ASSERT_EQ(merged.GetWidth(), 150);
    ASSERT_EQ(merged.GetHeight(), 100);
    ASSERT_TRUE(merged.HasAlphaChannel());
    int32_t largest = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 150; ++x) {
            if (merged.GetAlphaChannel()->GetScanline(y)[x] != 255)
                continue;
            const TRGBPixel read = merged.GetPixel24(x, y);
            const auto* shown = reinterpret_cast<const uint8_t*>(flattened.data()) + 3 * (y * 150 + x);
            largest = std::max(
                {largest, std::abs(read.r - shown[0]), std::abs(read.g - shown[1]), std::abs(read.b - shown[2])});
        }
    EXPECT_LE(largest, 1);
}

// A translucent layer turned 30 and 90 degrees with the rotate-layers tool
// on, its turned box past layer 0's right and bottom edges, alone and with
// a mask the view does not apply to it while it is turned: the view's
// flattening holds it whole, as the view paints it, and saved as a layered
// document it is held turned in its box, so that the reload, the merged
// image and ImageMagick's composite of the layers show what the view
// showed. The save held the layer unturned at its unturned place, the
// flattening cut it to that place, and a mask came back applied.
TEST_F(LayeredSavesTest, ATurnedLayerIsFlattenedAndSavedAsTheViewShowsIt)
{
    view->SetBackground(clWhite);
    Show();
    for (const double angle : {30.0, 90.0}) {
        for (const bool masked : {false, true}) {
            SCOPED_TRACE(testing::Message() << angle << " degrees" << (masked ? ", masked" : ""));
            view->RemoveAllLayers();
            TQkBitmap& image = *view->Layer(0).Bitmap();
            image.Allocate(120, 80, qk24RGB);
            for (int32_t y = 0; y < 80; ++y)
                for (int32_t x = 0; x < 120; ++x)
                    image.SetPixel24(x, y, MakeRGBPixel(uint8_t(2 * x), uint8_t(3 * y), 90));
            TQkLayer& turned = AddPaintedLayer(*view, 85, 55, 50, 30, [](int32_t x, int32_t y) {
                return MakeRGBPixel(250, uint8_t(5 * x), uint8_t(8 * y));
            });
            turned.OpacityValue = 200;
            // Painted without its box and grips, which only the view shows.
            turned.ShowBox = false;
            if (masked) {
                TQkLayer& mask = AddPaintedLayer(*view, 85, 55, 50, 30,
                                                 [](int32_t x, int32_t) { return MakeGrayRGBPixel(x < 20 ? 0 : 255); });
                ASSERT_TRUE(mask.Bitmap()->ConvertToPixelFormat(qk8g));
                mask.MaskOfPrevious = true;
                mask.IsVisible = false;
            }
            view->SetMouseInteract({miRotateLayers});
            view->SetCurrentLayer(1);
            turned.SetAngle(angle);
            view->Update();
            view->BackBufferDirty = true;
            view->PaintToCanvas(Rect(0, 0, view->ClientWidth(), view->ClientHeight()));
            EXPECT_LE(PaintedOffFlattened(*view, view->BackBuffer()), 0);

            const TRect canvas = LayersCanvas(LayersOf(*view));
            const std::string shown = FlattenedRgb(*view);
            const std::string saved =
                SaveAndReload("turned-" + std::to_string(int(angle)) + (masked ? "-masked" : "") + ".psd", 2);
            EXPECT_LE(MergedImageOffLayers(saved, canvas.Width(), canvas.Height()), 1);
            const std::string size = std::to_string(canvas.Width()) + "x" + std::to_string(canvas.Height());
            EXPECT_LE(LargestDifference(CommandOutput("convert -size " + size + " xc:white '" + saved +
                                                      "[1--1]' -flatten -alpha off -depth 8 rgb:-"),
                                        shown),
                      2);
            view->SetMouseInteract({});
        }
    }
}

// Past the memory budget, a save's working copies (the layers' composite,
// each layer in the document's pixel format at its shown size) go to
// temporary files as bitmaps do: the save finishes and its reload shows
// what the view showed. Without room for a temporary file either, it fails
// with the reason and leaves the old file as it was.
TEST_F(LayeredSavesTest, ASaveBeyondTheMemoryBudgetGoesThroughTemporaryFilesOrFailsWithTheReason)
{
    ShowResizedMaskedLayer(*view, 600, 400);
    {
        const TPixelBudget budget(64 << 10);
        const int64_t filesBefore = QkBitmapFilesOpened();
        SaveAndReload("beyond-budget.psd", 2);
        EXPECT_GT(QkBitmapFilesOpened(), filesBefore);
    }
    const std::string old = Path("old.psd");
    WriteFileContent(old, "the old file");
    {
        const TShortStorage shortStorage(64 << 10);
        io->SaveToFile(old);
    }
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->SaveLastError(), NoMemoryToSaveReason);
    EXPECT_EQ(FileContent(old), "the old file");
}

} // namespace layered_saves
