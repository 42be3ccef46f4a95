// The input/output component with a real image view attached: Photoshop
// layers made by ImageMagick, and layers files found by extension and by
// content.

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/psd/QkLayerData.h"
#include "imaging/formats/psd/QkPsd.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/psd/PsdBuilder.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "imaging/views/layers/QkLayersStream.h"
#include "imaging/views/tests/ViewTestSupport.h"

namespace layered_files_soft_mask {

constexpr int32_t DocumentWidth = 20;
constexpr int32_t DocumentHeight = 18;
constexpr int32_t LayerLeft = 2;
constexpr int32_t LayerTop = 1;
constexpr int32_t LayerSide = 16;
constexpr uint8_t LayerOpacity = 200;

// The ramps cross: every pair of sixteen alpha and sixteen mask levels.
uint8_t AlphaAt(int32_t x) { return uint8_t(17 * x); }
uint8_t MaskAt(int32_t y) { return uint8_t(17 * y); }

// White, with the red layer laid over it by an exact compositor: opacity,
// alpha and mask weigh the red as their product.
std::string Composite()
{
    std::string rgb;
    for (int32_t y = 0; y < DocumentHeight; ++y)
        for (int32_t x = 0; x < DocumentWidth; ++x) {
            const int32_t lx = x - LayerLeft;
            const int32_t ly = y - LayerTop;
            double weight = 0;
            if (lx >= 0 && lx < LayerSide && ly >= 0 && ly < LayerSide)
                weight = LayerOpacity / 255.0 * AlphaAt(lx) / 255.0 * MaskAt(ly) / 255.0;
            const auto rest = char(uint8_t(std::lround(255 * (1 - weight))));
            rgb += {char(255), rest, rest};
        }
    return rgb;
}

// A white background and, at opacity 200, a red layer whose alpha rises
// across it under a mask, covering it, that rises down it; the merged
// image is `composite`.
std::string SoftMaskDocument(const std::string& composite)
{
    using namespace psd_builder;
    const auto plane = [](uint8_t value) { return RawChannel(TBytes(size_t(LayerSide) * LayerSide, value)); };
    TBytes alpha, mask;
    for (int32_t y = 0; y < LayerSide; ++y)
        for (int32_t x = 0; x < LayerSide; ++x) {
            alpha.push_back(AlphaAt(x));
            mask.push_back(MaskAt(y));
        }
    const TBytes white = RawChannel(TBytes(size_t(DocumentWidth) * DocumentHeight, 255));
    TLayerSpec background{0,  0, DocumentWidth, DocumentHeight, {{0, white}, {1, white}, {2, white}}, {}, "background",
                          255};
    TLayerSpec red{LayerLeft,
                   LayerTop,
                   LayerSide,
                   LayerSide,
                   {{-1, RawChannel(alpha)}, {0, plane(255)}, {1, plane(0)}, {2, plane(0)}, {-2, RawChannel(mask)}},
                   {},
                   "red",
                   LayerOpacity};
    for (const int32_t v : {LayerTop, LayerLeft, LayerTop + LayerSide, LayerLeft + LayerSide})
        Put32(red.MaskData, uint32_t(v));
    red.MaskData.insert(red.MaskData.end(), {0, 0, 0, 0});
    TPsdBuilder psd;
    psd.Width = DocumentWidth;
    psd.Height = DocumentHeight;
    psd.LayerSection = LayerSection({background, red});
    for (size_t channel = 0; channel < 3; ++channel)
        for (size_t at = channel; at < composite.size(); at += 3)
            psd.Merged.push_back(uint8_t(composite[at]));
    return psd.Bytes();
}

} // namespace layered_files_soft_mask

namespace layered_files_past_canvas {

using TColour = std::array<uint8_t, 3>;

// The RGB bytes of a `width` x `height` picture whose pixels `colour` gives.
template <typename TColourAt>
std::string Picture(int32_t width, int32_t height, TColourAt colour)
{
    std::string rgb;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (const uint8_t sample : colour(x, y))
                rgb.push_back(char(sample));
    return rgb;
}

// `colour` laid over `under` with `weight` of 255.
TColour Over(const TColour& under, const TColour& colour, int32_t weight)
{
    TColour mixed{};
    for (size_t i = 0; i < 3; ++i)
        mixed[i] = uint8_t(std::lround((colour[i] * weight + under[i] * (255.0 - weight)) / 255));
    return mixed;
}

// The documents of the fixtures, written by the npm package ag-psd, and
// their composites worked out here: the layers as they lie on the canvas.
struct TDocument {
    const char* File;
    int32_t Width;
    int32_t Height;
    std::function<TColour(int32_t, int32_t)> Colour;
    // pillow reads the document saved again (it holds no layer mask).
    bool ByPillow;
};

const std::vector<TDocument>& Documents()
{
    static const std::vector<TDocument> documents{
        // A 56 x 42 photo at (-8, -6) under a reveal-all mask.
        {"reveal-all-past-canvas.psd", 40, 30,
         [](int32_t x, int32_t y) {
             const int32_t px = x + 8, py = y + 6;
             return TColour{uint8_t(px * 9), uint8_t(py * 11), uint8_t((px + py) * 5)};
         },
         false},
        // The same photo at the canvas's top left corner, as the only layer.
        {"larger-layer-at-origin.psd", 40, 30,
         [](int32_t x, int32_t y) {
             return TColour{uint8_t(x * 9), uint8_t(y * 11), uint8_t((x + y) * 5)};
         },
         true},
        // White, and in a group within a group a red 20 x 16 layer at
        // (28, 20) under a mask of its own rectangle that fades it in from
        // the left.
        {"group-mask-past-canvas.psd", 40, 30,
         [](int32_t x, int32_t y) {
             const TColour white{255, 255, 255};
             return x >= 28 && y >= 20 ? Over(white, {255, 0, 0}, ((x - 28) * 13) & 255) : white;
         },
         false},
        // Gray, and a blue 30 x 20 layer at (25, 18) clipped to it.
        {"clipped-past-canvas.psd", 40, 30,
         [](int32_t x, int32_t y) {
             return x >= 25 && y >= 18 ? TColour{0, 0, 255} : TColour{128, 128, 128};
         },
         true},
    };
    return documents;
}

} // namespace layered_files_past_canvas

namespace layered_files_deep {

// A 6 x 4 document of `format` written by the library: a first layer over
// the whole canvas and a 2 x 2 one at (1, 1), their bytes all different.
void SaveDeepLayers(TQkPixelFormat format, const std::string& path)
{
    TQkLayerList layers;
    for (const int32_t side : {0, 2}) {
        auto layer = std::make_unique<TQkLayerData>();
        TQkBitmap& bitmap = *layer->Bitmap();
        bitmap.Allocate(side > 0 ? side : 6, side > 0 ? side : 4, format);
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap.GetWidth() * bitmap.GetBitCount() / 8; ++x)
                bitmap.GetScanline(y)[x] = uint8_t(x * 37 + y * 101 + side * 7 + 3);
        layer->SetPosX(side > 0 ? 1 : 0);
        layer->SetPosY(side > 0 ? 1 : 0);
        layers.push_back(std::move(layer));
    }
    TQkBitmap merged;
    merged.Assign(layers.front()->Bitmap());
    TIOParamsVals params(nullptr);
    params.SetDefaultParams();
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    TFileStream file(path, fmCreate);
    TQkWriteRequest request{file, merged, params, progress};
    WritePsdImage(request, layers);
}
} // namespace layered_files_deep

namespace layered_files_transparent {

// A logo on nothing: in a 30 x 20 document without a background, a blue
// square at (3, 2) at opacity 128, and over it a red layer at (10, 6) whose
// alpha rises across it from 0 to 255.
std::string LogoDocument()
{
    using namespace psd_builder;
    // A layer of one colour whose alpha is given.
    const auto layer = [](int32_t left, int32_t top, int32_t width, const TBytes& alpha, std::array<uint8_t, 3> rgb,
                          const char* name, uint8_t opacity) {
        const auto height = int32_t(alpha.size()) / width;
        TLayerSpec spec{left, top, width, height, {{-1, RawChannel(alpha)}}, {}, name, opacity};
        for (int16_t c = 0; c < 3; ++c)
            spec.Channels.push_back({c, RawChannel(TBytes(alpha.size(), rgb[size_t(c)]))});
        return spec;
    };
    TBytes rising;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 14; ++x)
            rising.push_back(uint8_t(x * 255 / 13));
    TPsdBuilder psd;
    psd.Width = 30;
    psd.Height = 20;
    psd.LayerSection = LayerSection({layer(3, 2, 12, TBytes(120, 255), {0, 0, 255}, "square", 128),
                                     layer(10, 6, 14, rising, {255, 0, 0}, "fade", 255)});
    psd.Merged = TBytes(size_t(30) * 20 * 3, 0);
    return psd.Bytes();
}

// Empty when `read`, pixels of `channels` bytes that end with the alpha, is
// clear where `composite` is and within `tolerance` of it elsewhere, else
// the first pixel that is not.
std::string PixelsDifference(const std::string& read, const std::string& composite, size_t channels, int tolerance)
{
    if (read.size() != composite.size())
        return "sizes " + std::to_string(read.size()) + "/" + std::to_string(composite.size());
    for (size_t at = 0; at < composite.size(); at += channels) {
        const size_t alpha = at + channels - 1;
        const bool clear = composite[alpha] == 0;
        if (clear ? read[alpha] != 0
                  : LargestDifference(read.substr(at, channels), composite.substr(at, channels)) > tolerance)
            return "pixel " + std::to_string(at / channels);
    }
    return {};
}

// The alpha bytes of RGBA bytes.
std::string AlphaOf(const std::string& rgba)
{
    std::string alpha;
    for (size_t at = 3; at < rgba.size(); at += 4)
        alpha.push_back(rgba[at]);
    return alpha;
}

} // namespace layered_files_transparent

namespace {

const std::filesystem::path Folder = std::filesystem::path(TEST_BINARY_DIR) / "layered-files";

struct TStartups {
    TStartups()
    {
        InstallBrelvixIOStartup();
        InstallBrelvixViewStartup();
        std::filesystem::create_directories(Folder);
    }
};

std::string FlattenedRgb(TBrelvixView& view)
{
    TQkBitmap flat;
    view.FlattenLayersTo(flat);
    return RgbBytes(flat);
}

// The merged image of a document as pillow reads it.
std::string PillowRgb(const std::string& path)
{
    return CommandOutput("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                         "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' '" +
                         path + "'");
}

class LayeredFilesTest : private TStartups, public ViewTest {
protected:
    LayeredFilesTest()
    {
        io = std::make_unique<TBrelvixIO>(nullptr);
        io->SetAttachedBrelvix(view);
    }
    ~LayeredFilesTest() override { io.reset(); }

    // A 6 x 4 image, and a named 2 x 3 layer at (1, 1).
    std::string SavedLayers(const std::string& name)
    {
        TBrelvixView* source = new TBrelvixView(form.get());
        source->Layer(0).Bitmap()->Allocate(6, 4, qk24RGB);
        source->Layer(0).Bitmap()->Fill(30);
        auto top = std::make_unique<TQkBitmap>(2, 3, qk24RGB);
        top->Fill(220);
        source->Layer(source->AddLayer(std::move(top))).LayerName = "top";
        source->Layer(1).Left = 1;
        TMemoryStream stream;
        source->SaveLayersToStream(stream, LayersImageZlibRaw);
        delete source;
        const std::string path = (Folder / name).string();
        stream.SaveToFile(path);
        return path;
    }

    // The flattened layers, the view's picture as shown, and the merged image of the document
    // saved again as `resaved`, as ImageMagick and pillow read it: each within `tolerance` of
    // `reference`, the RGB bytes of a `width` x `height` document. pillow's reader leaves the
    // rest of a record of more than four channels (a layer with a mask) unread and then looks
    // for the layers' data in the wrong place, where it may stop: `byPillow` false leaves it out.
    void ExpectEveryPictureWithin(const std::string& reference, int32_t width, int32_t height,
                                  const std::string& resaved, int tolerance, bool byPillow = true)
    {
        EXPECT_LE(LargestDifference(FlattenedRgb(*view), reference), tolerance);

        Show();
        TQkBitmap shown(width, height, qk24RGB);
        view->BackBuffer().CopyRectTo(shown, view->BitmapToScreenX(0), view->BitmapToScreenY(0), 0, 0, width, height);
        EXPECT_LE(LargestDifference(RgbBytes(shown), reference), tolerance);

        io->SaveToFile(resaved);
        ASSERT_FALSE(io->Aborting());
        EXPECT_LE(LargestDifference(MagickRgb("'" + resaved + "[0]'"), reference), tolerance);
        if (byPillow) {
            EXPECT_LE(LargestDifference(PillowRgb(resaved), reference), tolerance);
        }
    }

    // The view's layers through a layers file named `name`, loaded back: `count` layers whose
    // flattening is within `tolerance` of `reference`.
    void ExpectLayersFileKeepsThem(const std::string& name, int32_t count, const std::string& reference, int tolerance)
    {
        TMemoryStream stream;
        view->SaveLayersToStream(stream, LayersImageZlibRaw);
        const std::string layers = (Folder / name).string();
        stream.SaveToFile(layers);
        view->RemoveAllLayers();
        io->LoadFromFile(layers);
        ASSERT_FALSE(io->Aborting());
        ASSERT_EQ(view->GetLayerCount(), count);
        EXPECT_LE(LargestDifference(FlattenedRgb(*view), reference), tolerance);
    }

    // Loads the document's layers in place of the view's.
    void LoadLayersOf(const std::string& path)
    {
        io->Params().PsdLoadLayers = true;
        io->Params().PsdReplaceLayers = true;
        io->LoadFromFile(path);
    }

    std::unique_ptr<TBrelvixIO> io;
};

// ImageMagick keeps its first image as the merged one and writes the red
// 10 x 8 image at (5, 3) as the only layer. Appended after the view's own
// layer, it lies over a locked, transparent background of the document's
// size.
TEST_F(LayeredFilesTest, PhotoshopLayersFromImageMagickJoinTheView)
{
    const std::string path = (Folder / "magick-layers.psd").string();
    const std::string command =
        "convert -size 30x20 xc:'#ffeedd' \\( -size 10x8 xc:red -repage +5+3 \\) -depth 8 '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    io->Params().PsdLoadLayers = true;
    io->Params().PsdReplaceLayers = false;
    io->LoadFromFile(path);
    ASSERT_FALSE(io->Aborting());
    ASSERT_EQ(view->GetLayerCount(), 3);
    TQkLayer& background = view->Layer(1);
    EXPECT_EQ(background.Bitmap()->GetWidth(), 30);
    EXPECT_EQ(background.Bitmap()->GetHeight(), 20);
    EXPECT_TRUE(background.Locked);
    EXPECT_EQ(background.Bitmap()->GetAlpha(29, 19), 0);
    TQkLayer& red = view->Layer(2);
    EXPECT_EQ(red.Left, 5);
    EXPECT_EQ(red.Top, 3);
    EXPECT_EQ(red.Bitmap()->GetWidth(), 10);
    EXPECT_EQ(red.Bitmap()->GetHeight(), 8);
    const uint8_t* last = red.Bitmap()->GetScanline(7) + 9 * 3;
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[2], 255);
}

// A white background and a red layer at (5, 3) whose alpha runs from 236
// down to 0 across it: the layer's transparent parts show the white below,
// in the flattened layers, the view's picture, the merged image of the
// document saved again and the layers file alike. ImageMagick's flattening
// of the layers is the reference.
TEST_F(LayeredFilesTest, ALayersAlphaShowsTheLayerBelowItsTransparentParts)
{
    const std::string path = (Folder / "gradient-alpha.psd").string();
    ASSERT_TRUE(RunTool("convert -size 30x20 xc:white \\( -size 10x8 xc:red \\( -size 8x10 gradient:black-'gray(236)' "
                        "-rotate 90 \\) -alpha off -compose copyopacity -composite -repage +5+3 \\) -compose over "
                        "\\( -clone 0,1 -flatten \\) -insert 0 -delete 3 -depth 8 '" +
                        path + "'"));
    const std::string reference = CommandOutput("convert '" + path + "[1-2]' -flatten -depth 8 rgb:-");
    ASSERT_EQ(reference.size(), 30u * 20 * 3);
    LoadLayersOf(path);
    ASSERT_FALSE(io->Aborting());
    ASSERT_EQ(view->GetLayerCount(), 2);
    ASSERT_NO_FATAL_FAILURE(
        ExpectEveryPictureWithin(reference, 30, 20, (Folder / "gradient-alpha-again.psd").string(), 1));
    ExpectLayersFileKeepsThem("gradient-alpha.lyr", 2, reference, 1);
}

// Documents as image editors write them: a group, a hidden group, a new
// empty layer, a mask that hides a spot (its rectangle) and shows the rest
// (its default colour 255), and a layer whose opacity and alpha multiply.
// One is built here with the composite worked out by hand; the other was
// written by the npm package ag-psd, its merged image composed from its
// layers by psd-tools. The flattened layers, the view's picture and the
// merged image of the document saved again all equal the composite the file
// carries, as ImageMagick and pillow read it.
TEST_F(LayeredFilesTest, EditorsDocumentsShowTheCompositeTheyCarry)
{
    // Drawing moves a pixel by weight/256, rounding down: within 2 levels
    // of an exact compositor, where the smaller of opacity and alpha was
    // dozens off.
    constexpr int tolerance = 2;
    const std::string built = (Folder / "editor.psd").string();
    std::ofstream(built, std::ios::binary) << psd_builder::GroupsAndMasksDocument();
    for (const std::string& path : {built, std::string(TEST_SOURCE_DIR "/layers/fixtures/editor-groups-masks.psd")}) {
        SCOPED_TRACE(path);
        const std::string reference = MagickRgb("'" + path + "[0]'");
        LoadLayersOf(path);
        ASSERT_FALSE(io->Aborting());
        ASSERT_EQ(view->GetLayerCount(), 6);
        const int32_t width = view->Layer(0).Bitmap()->GetWidth();
        const int32_t height = view->Layer(0).Bitmap()->GetHeight();
        ASSERT_EQ(reference.size(), size_t(width) * size_t(height) * 3);
        ASSERT_NO_FATAL_FAILURE(
            ExpectEveryPictureWithin(reference, width, height, (Folder / "editor-again.psd").string(), tolerance));
    }
}

// Where a layer's soft alpha meets its soft mask, the two multiply, with its
// opacity, as ImageMagick and every editor compose them: the smaller of
// alpha and mask left a pixel of alpha and mask 136 at opacity 200 about 50
// levels too red. The flattened layers, the view's picture, the merged image
// of the document saved again (as peers read it), its layers as ImageMagick
// composes them and the layers file all show the product.
TEST_F(LayeredFilesTest, ASoftMaskOverSoftAlphaWeighsTheLayerByTheirProduct)
{
    using namespace layered_files_soft_mask;
    constexpr int tolerance = 2;
    const std::string reference = Composite();
    const std::string path = (Folder / "soft-mask.psd").string();
    std::ofstream(path, std::ios::binary) << SoftMaskDocument(reference);
    LoadLayersOf(path);
    ASSERT_FALSE(io->Aborting());
    ASSERT_EQ(view->GetLayerCount(), 3);
    ASSERT_TRUE(view->Layer(2).MaskOfPrevious);
    const std::string resaved = (Folder / "soft-mask-again.psd").string();
    ASSERT_NO_FATAL_FAILURE(ExpectEveryPictureWithin(reference, DocumentWidth, DocumentHeight, resaved, tolerance));
    // The layer and its mask as written, composed by ImageMagick.
    EXPECT_LE(LargestDifference(CommandOutput("convert '" + resaved + "[1-2]' -flatten -depth 8 rgb:-"), reference),
              tolerance);

    ExpectLayersFileKeepsThem("soft-mask.lyr", 3, reference, tolerance);
}

// A layer, a mask or a clipped layer that reaches past the canvas is shown
// and flattened where it lies on the canvas, which keeps the document's
// size: a reveal-all mask over a photo larger than the canvas flattened to
// the photo's size, the photo moved into a frame of the view's background,
// and a save wrote that as the document, its layers where they were. The
// flattened layers, the view's picture, the merged image of the document
// saved again (as peers read it) and ImageMagick's composition of the layers
// saved all equal the composite.
TEST_F(LayeredFilesTest, LayersPastTheCanvasKeepTheDocumentsSizeAndPlace)
{
    using namespace layered_files_past_canvas;
    constexpr int tolerance = 2;
    for (const TDocument& document : Documents()) {
        SCOPED_TRACE(document.File);
        const std::string path = std::string(TEST_SOURCE_DIR "/layers/fixtures/") + document.File;
        const std::string reference = Picture(document.Width, document.Height, document.Colour);
        ASSERT_LE(LargestDifference(MagickRgb("'" + path + "[0]'"), reference), tolerance);
        LoadLayersOf(path);
        ASSERT_FALSE(io->Aborting());
        const std::string resaved = (Folder / (std::string("again-") + document.File)).string();
        ASSERT_NO_FATAL_FAILURE(ExpectEveryPictureWithin(reference, document.Width, document.Height, resaved, tolerance,
                                                         document.ByPillow));
        EXPECT_LE(LargestDifference(CommandOutput("convert '" + resaved +
                                                  "[1--1]' -background none -flatten -alpha off -depth 8 rgb:-"),
                                    reference),
                  tolerance);
    }
}

// A red layer whose mask, switched off in the file, would hide its left
// half, as ag-psd wrote it: the mask is kept, out of the picture, and saved
// again switched off, where it was applied everywhere and saved switched
// on. ImageMagick, which leaves a switched-off mask out, composes the layers
// saved again as the document shows them, and the layers file keeps the
// switch.
TEST_F(LayeredFilesTest, ASwitchedOffMaskIsLeftOutAndSavedSwitchedOff)
{
    using namespace layered_files_past_canvas;
    constexpr int tolerance = 0;
    const std::string path = TEST_SOURCE_DIR "/layers/fixtures/disabled-mask.psd";
    const std::string reference = Picture(20, 16, [](int32_t, int32_t) { return TColour{255, 0, 0}; });
    ASSERT_EQ(MagickRgb("'" + path + "[0]'"), reference);
    LoadLayersOf(path);
    ASSERT_FALSE(io->Aborting());
    ASSERT_EQ(view->GetLayerCount(), 3);
    ASSERT_TRUE(view->Layer(2).MaskOfPrevious);
    EXPECT_TRUE(view->Layer(2).MaskSwitchedOff);
    const std::string resaved = (Folder / "disabled-mask-again.psd").string();
    ASSERT_NO_FATAL_FAILURE(ExpectEveryPictureWithin(reference, 20, 16, resaved, tolerance, false));
    EXPECT_EQ(CommandOutput("convert '" + resaved + "[1--1]' -background none -flatten -alpha off -depth 8 rgb:-"),
              reference);
    ExpectLayersFileKeepsThem("disabled-mask.lyr", 3, reference, tolerance);
    EXPECT_TRUE(view->Layer(2).MaskSwitchedOff);
}

// A document whose layers leave parts of it transparent, saved again with
// its layers: its merged image, which viewers, thumbnails and pillow show,
// is the layers' composite with the transparency they leave, as ImageMagick
// composes them, where it was the view's flattening over its background
// colour and the logo came back on an opaque gray. pillow reads the merged
// image as it is written, ImageMagick its alpha.
TEST_F(LayeredFilesTest, TheMergedImageKeepsTheTransparencyTheLayersLeave)
{
    using namespace layered_files_transparent;
    constexpr int tolerance = 2;
    const std::string path = (Folder / "logo.psd").string();
    std::ofstream(path, std::ios::binary) << LogoDocument();
    // ImageMagick gives each layer a page of its own size: the canvas comes
    // first.
    const std::string composite =
        CommandOutput("convert -size 30x20 xc:none '" + path + "[1--1]' -background none -flatten -depth 8 rgba:-");
    ASSERT_EQ(composite.size(), 30u * 20 * 4);
    LoadLayersOf(path);
    ASSERT_FALSE(io->Aborting());
    ASSERT_EQ(view->GetLayerCount(), 3);
    const std::string resaved = (Folder / "logo-again.psd").string();
    io->SaveToFile(resaved);
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(PixelsDifference(PillowRgba(resaved), composite, 4, tolerance), "");
    // ImageMagick takes the colours of a merged image with transparency for
    // blended with white; its alpha it reads as it is written.
    EXPECT_EQ(PixelsDifference(CommandOutput("convert '" + resaved + "[0]' -alpha extract -depth 8 gray:-"),
                               AlphaOf(composite), 1, tolerance),
              "");
}

TEST_F(LayeredFilesTest, LayersFilesLoadIntoTheViewByExtensionAndByContent)
{
    for (const char* name : {"by-extension.lyr", "by-content.bin"}) {
        SCOPED_TRACE(name);
        const std::string path = SavedLayers(name);
        TMemoryStream probe;
        probe.LoadFromFile(path);
        EXPECT_EQ(DetectStreamFormat(probe), ioLYR);
        io->LoadFromFileAuto(path);
        ASSERT_FALSE(io->Aborting());
        EXPECT_EQ(io->Params().FileType, ioLYR);
        ASSERT_EQ(view->GetLayerCount(), 2);
        EXPECT_EQ(view->Layer(0).Bitmap()->GetWidth(), 6);
        EXPECT_EQ(view->Layer(1).LayerName, "top");
        EXPECT_EQ(view->Layer(1).Left, 1);
        EXPECT_EQ(view->Layer(1).Bitmap()->GetScanline(2)[5], 220);
        view->SetLayersCurrent(0);
    }
}

// A cut layers file fails cleanly and the view keeps what it showed.
TEST_F(LayeredFilesTest, ABadLayersFileLeavesTheView)
{
    const std::string path = SavedLayers("cut.lyr");
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    view->Layer(0).Bitmap()->Allocate(9, 9, qk24RGB);
    io->LoadFromFile(path);
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(view->GetLayerCount(), 1);
    EXPECT_EQ(view->Layer(0).Bitmap()->GetWidth(), 9);
}

// A view in legacy mode keeps its first layer in a TBitmap. A document whose
// first layer covers the canvas and replaces the view's layers goes into
// it: 16-bit gray as its high bytes, while 48-bit, CMYK and Lab documents are
// refused whole with the reason, every layer of the view as it was. Added
// after the view's own layers, every document's layers keep their format.
TEST_F(LayeredFilesTest, ALegacyViewNarrowsSixteenBitGrayLayersAndRefusesDeeperOnesWhole)
{
    using namespace layered_files_deep;
    io->SetNativePixelFormat(true);
    for (const TQkPixelFormat format : {qk16g, qkRGB48, qkCMYK, qkCIELab}) {
        const std::string path = (Folder / ("deep-" + std::to_string(int(format)) + ".psd")).string();
        SaveDeepLayers(format, path);
        TQkBitmap document;
        document.SetLocation(qkMemory);
        {
            TBrelvixIO reader(nullptr);
            reader.SetAttachedQkBitmap(&document);
            reader.SetNativePixelFormat(true);
            reader.LoadFromFile(path);
        }
        ASSERT_EQ(document.GetPixelFormat(), format);
        for (const bool asynchronous : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << (asynchronous ? " on a worker" : ""));
            io->SetAsynchronous(asynchronous);
            view->RemoveAllLayers();
            TQkBitmap& own = *view->Layer(0).Bitmap();
            ASSERT_EQ(own.Location(), qkTBitmap);
            own.Allocate(9, 9, qk24RGB);
            own.Fill(0x405060);
            view->Layer(view->AddLayer(std::make_unique<TQkBitmap>(3, 3, qk24RGB))).LayerName = "own";
            const auto load = [&] {
                io->LoadFromFile(path);
                io->WaitWorkerThreads(false);
                Pump();
            };

            io->Params().PsdLoadLayers = true;
            io->Params().PsdReplaceLayers = true;
            load();
            ASSERT_EQ(view->GetLayerCount(), 2);
            TQkBitmap& first = *view->Layer(0).Bitmap();
            EXPECT_EQ(first.Location(), qkTBitmap);
            if (format == qk16g) {
                ASSERT_FALSE(io->Aborting()) << io->LoadLastError();
                ASSERT_EQ(first.GetPixelFormat(), qk8g);
                ASSERT_EQ(first.GetWidth(), 6);
                for (int32_t y = 0; y < 4; ++y)
                    for (int32_t x = 0; x < 6; ++x)
                        EXPECT_EQ(first.GetPixel8(x, y), document.GetPixel16(x, y) >> 8) << x << "," << y;
                EXPECT_EQ(view->Layer(1).Bitmap()->GetPixelFormat(), qk16g);
            } else {
                EXPECT_TRUE(io->Aborting());
                EXPECT_EQ(io->LoadLastError(), QkTBitmapRefusal(format));
                EXPECT_EQ(first.GetPixelFormat(), qk24RGB);
                EXPECT_EQ(first.GetWidth(), 9);
                EXPECT_EQ(first.GetPixel24(8, 8).g, 0x50);
                EXPECT_EQ(view->Layer(1).LayerName, "own");
            }

            io->Params().PsdReplaceLayers = false;
            load();
            ASSERT_FALSE(io->Aborting()) << io->LoadLastError();
            ASSERT_EQ(view->GetLayerCount(), 4);
            EXPECT_EQ(view->Layer(2).Bitmap()->GetPixelFormat(), format);
            EXPECT_EQ(view->Layer(3).Bitmap()->GetPixelFormat(), format);
            EXPECT_EQ(RgbBytes(*view->Layer(2).Bitmap()), RgbBytes(document));
        }
    }
    io->SetAsynchronous(false);
}

// The same holds for a layers file: its layer 0 replaces the view's, and a
// legacy view refuses one it cannot hold before any layer changes.
TEST_F(LayeredFilesTest, ALegacyViewRefusesALayersFileWhoseFirstLayerItCannotHoldWhole)
{
    for (const TQkPixelFormat format : {qk16g, qkRGB48, qkCMYK, qkCIELab}) {
        SCOPED_TRACE(testing::Message() << "format " << int(format));
        auto* source = new TBrelvixView(form.get());
        source->SetLegacyBitmap(false);
        TQkBitmap& deep = *source->Layer(0).Bitmap();
        deep.Allocate(6, 4, format);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6 * deep.GetBitCount() / 8; ++x)
                deep.GetScanline(y)[x] = uint8_t(x * 37 + y * 101 + 3);
        TQkBitmap document;
        document.Assign(&deep);
        source->AddLayer(std::make_unique<TQkBitmap>(2, 3, qk24RGB));
        TMemoryStream stream;
        source->SaveLayersToStream(stream, LayersImageZlibRaw);
        delete source;
        const std::string path = (Folder / "deep.lyr").string();
        stream.SaveToFile(path);

        view->RemoveAllLayers();
        view->Layer(0).Bitmap()->Allocate(9, 9, qk24RGB);
        view->Layer(0).Bitmap()->Fill(0x405060);
        view->Layer(view->AddLayer(std::make_unique<TQkBitmap>(3, 3, qk24RGB))).LayerName = "own";
        view->Layer(view->AddLayer(std::make_unique<TQkBitmap>(3, 3, qk24RGB))).LayerName = "own too";
        io->LoadFromFile(path);
        TQkBitmap& first = *view->Layer(0).Bitmap();
        EXPECT_EQ(first.Location(), qkTBitmap);
        if (format == qk16g) {
            ASSERT_FALSE(io->Aborting());
            ASSERT_EQ(view->GetLayerCount(), 2);
            ASSERT_EQ(first.GetPixelFormat(), qk8g);
            EXPECT_EQ(first.GetPixel8(5, 3), document.GetPixel16(5, 3) >> 8);
            continue;
        }
        EXPECT_TRUE(io->Aborting());
        ASSERT_EQ(view->GetLayerCount(), 3);
        EXPECT_EQ(view->Layer(2).LayerName, "own too");
        EXPECT_EQ(first.GetPixelFormat(), qk24RGB);
        EXPECT_EQ(first.GetWidth(), 9);
        EXPECT_EQ(first.GetPixel24(8, 8).g, 0x50);
    }
}

} // namespace
