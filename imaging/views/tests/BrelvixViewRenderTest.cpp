// Rendering: the back buffer's picture, the background step, layers and
// their placement, the outside shading, flattening, the banner and the
// three ways of copying the buffer to the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "imaging/core/render/QkGeometry.h"
#include "imaging/core/tests/FailingMemory.h"
#include "imaging/views/tests/ViewTestSupport.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Application.h"

namespace {

// Each coordinate is multiplied by its own constant and the products are XORed. The low three
// bytes become r, g and b, so neighbouring pixels differ and any shift or resampling shows up in a
// comparison.
TRGBPixel NoiseAt(int32_t x, int32_t y)
{
    const uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    return {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16)};
}

std::unique_ptr<TQkBitmap> SolidBitmap(int32_t width, int32_t height, TColor colour)
{
    auto bitmap = std::make_unique<TQkBitmap>(width, height, qk24RGB);
    bitmap->Fill(colour);
    return bitmap;
}

TColor Colour(const TRGBPixel& p) { return RGB(p.r, p.g, p.b); }

// Blending by a full alpha channel may leave a channel one step short.
bool IsRed(TColor c) { return GetRValue(c) >= 254 && GetGValue(c) <= 1 && GetBValue(c) <= 1; }

class ViewRenderTest : public ViewTest {
protected:
    // A noise image of the view's exact size, shown.
    void ShowNoise(int32_t width = 400, int32_t height = 300)
    {
        TBitmap& image = *view->GetLegacyBitmap();
        image.SetSize(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const TRGBPixel p = NoiseAt(x, y);
                image.Canvas()->SetPixel(x, y, Colour(p));
            }
        view->Update();
        Show();
    }
    // Update alone does not paint; the pump lets the queued paint run.
    void Repaint()
    {
        view->Update();
        Pump();
    }
    // This reads the view's back buffer, not the window, so it shows what was rendered before any
    // copy to the screen.
    TColor BufferPixel(int32_t x, int32_t y) { return Colour(view->BackBuffer().GetPixel24(x, y)); }
};

// At 100 % zoom the Lanczos filter must not touch the picture: the sampled corners, edges and
// middle match the noise exactly, both in the buffer and in the window's last pixel.
TEST_F(ViewRenderTest, OneLayerAtFullSizeIsAnExactCopyEvenWithAZoomFilter)
{
    view->ZoomFilter = rfLanczos3;
    ShowNoise();
    for (int32_t y : {0, 1, 150, 299})
        for (int32_t x : {0, 1, 200, 399})
            ASSERT_EQ(BufferPixel(x, y), Colour(NoiseAt(x, y))) << x << "," << y;
    EXPECT_EQ(ViewPixel(399, 299), Colour(NoiseAt(399, 299)));
}

TEST_F(ViewRenderTest, ChoosingAZoomFilterOrInvalidatingARectRendersAgain)
{
    ShowNoise();
    // The filter only matters once the picture is scaled, so the view is zoomed to 250 % first.
    view->ChangeZoom(250);
    Pump();
    auto row = [&] {
        std::vector<TColor> pixels;
        for (int32_t x = 0; x < 60; ++x)
            pixels.push_back(BufferPixel(x, 100));
        return pixels;
    };
    const std::vector<TColor> unfiltered = row();
    view->SetZoomFilter(rfTriangle);
    Pump();
    // Choosing a filter renders the buffer again, and the pump clears the dirty flag.
    EXPECT_NE(row(), unfiltered);
    EXPECT_FALSE(view->BackBufferDirty);
    // Invalidating any rectangle marks the whole back buffer dirty until the next paint.
    view->InvalidateViewRect(Rect(10, 10, 20, 20));
    EXPECT_TRUE(view->BackBufferDirty);
    Pump();
    EXPECT_FALSE(view->BackBufferDirty);
}

// A back buffer that the memory refuses leaves the view showing its
// background, the picture untouched; a later paint that finds the memory
// shows the picture.
TEST_F(ViewRenderTest, APaintWhoseBackBufferIsRefusedShowsTheBackgroundUntilTheMemoryIsBack)
{
    ShowNoise();
    view->SetBackground(clLime);
    // This copies 3 bytes per pixel of each scanline and skips any row padding, so the comparison
    // sees only the picture's data.
    const auto picture = [&] {
        TQkBitmap& image = *view->GetImageBitmap();
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            bytes.insert(bytes.end(), image.GetScanline(y), image.GetScanline(y) + 3 * image.GetWidth());
        return bytes;
    };
    const std::vector<uint8_t> before = picture();
    {
        // While shortStorage lives, memory requests are refused. The new 420 x 310 size forces the
        // view to ask for a new buffer.
        const TShortStorage shortStorage(0);
        view->SetBounds(0, 0, 420, 310);
        Repaint();
    }
    EXPECT_TRUE(view->BackBuffer().IsEmpty());
    EXPECT_EQ(ViewPixel(10, 10), clLime);
    // (410, 305) lies in the area added by the resize, so the background fills even beyond the old
    // size.
    EXPECT_EQ(ViewPixel(410, 305), clLime);
    EXPECT_TRUE(picture() == before) << "the paint changed the picture";
    Repaint();
    EXPECT_EQ(view->BackBuffer().GetWidth(), 420);
    // With memory back, the buffer has the new width, and a window pixel matches the noise at the
    // bitmap point it maps to.
    EXPECT_EQ(ViewPixel(200, 150), Colour(NoiseAt(view->ScreenToBitmapX(200), view->ScreenToBitmapY(150))));
}

TEST_F(ViewRenderTest, AnOpaqueImageFillingTheViewPaintsNoBackground)
{
    int32_t backgrounds = 0;
    view->OnDrawBackground = [&](TObject*, TCanvas*, const TRect&, bool&) { ++backgrounds; };
    ShowNoise();
    // The noise fills the view and is fully opaque, so the background step is skipped.
    EXPECT_EQ(backgrounds, 0);
    // An opacity of 254 is enough for the background to be painted once more.
    view->Layer(0).OpacityValue = 254;
    Repaint();
    EXPECT_EQ(backgrounds, 1);
}

TEST_F(ViewRenderTest, AHandledBackgroundIsLeftToTheHandler)
{
    view->OnDrawBackground = [](TObject*, TCanvas* canvas, const TRect& rect, bool& handled) {
        canvas->FillSolidRect(rect, clLime);
        handled = true;
    };
    // The 100 x 100 image sits in the middle of the 400 x 300 view. (5, 5) is outside it and shows
    // the handler's lime; (200, 150) is inside and stays red.
    SetImage(100, 100, clRed);
    Show();
    EXPECT_EQ(BufferPixel(5, 5), clLime);
    EXPECT_EQ(BufferPixel(200, 150), clRed);
}

TEST_F(ViewRenderTest, LayersBelowTheMinimumSizeAreSkipped)
{
    ShowNoise();
    struct Case {
        int32_t Width, Height;
        bool Drawn;
    };
    // A layer of 1 x 1 is skipped. A layer one pixel thin in only one direction is still drawn.
    for (const Case& c : {Case{1, 1, false}, Case{1, 100, true}, Case{100, 1, true}}) {
        const int32_t index = view->AddLayer(SolidBitmap(c.Width, c.Height, clRed));
        view->Layer(index).Left = 10;
        view->Layer(index).Top = 20;
        Repaint();
        EXPECT_EQ(BufferPixel(10, 20) == clRed, c.Drawn) << c.Width << "x" << c.Height;
        // Each layer is removed before the next case, so only one test layer is present at a time.
        view->RemoveLayer(index);
    }
}

TEST_F(ViewRenderTest, OutsideModesShadeAroundLayerZero)
{
    view->SetBounds(0, 0, 120, 70);
    SetImage(100, 50, clBlack);
    view->SetBackground(RGB(10, 10, 10));
    Show();
    // The 100 x 50 image is centred in the 120 x 70 view, with a 10-pixel margin on each side.
    ASSERT_EQ(view->Layer(0).DrawRect, (std::array<int32_t, 4>{10, 10, 100, 50}));
    struct Case {
        TQkLayerOutsideMode Mode;
        TColor At55, At65, Column110;
    };
    const TColor plain = RGB(10, 10, 10);
    const TColor lifted = RGB(70, 70, 70);
    for (const Case& c :
         {Case{qkloChecker, RGB(128, 128, 128), plain, clBlack}, Case{qkloLighten, lifted, lifted, lifted}}) {
        view->LayerOutsideMode = c.Mode;
        Repaint();
        EXPECT_EQ(BufferPixel(5, 5), c.At55) << int(c.Mode);
        EXPECT_EQ(BufferPixel(6, 5), c.At65) << int(c.Mode);
        // Row 20 lies inside the image; its column 110 is the first past it
        // for mode 3 and still the frame for mode 2.
        EXPECT_EQ(BufferPixel(110, 20), c.Column110 == clBlack ? plain : c.Column110) << int(c.Mode);
        // Column 109 is the image's last column and stays black in both modes.
        EXPECT_EQ(BufferPixel(109, 20), clBlack) << int(c.Mode);
    }
}

TEST_F(ViewRenderTest, ARotatedLayerLiesAtItsRotatedBoxAndKeepsItsFields)
{
    ShowNoise();
    const int32_t index = view->AddLayer(SolidBitmap(40, 20, clRed));
    TQkLayer& layer = view->Layer(index);
    layer.Left = 100;
    layer.Top = 80;
    layer.SetAngle(30);
    Repaint();
    std::vector<TPoint> corners{{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    // The 40 x 20 corners are turned by 30 degrees about the layer's centre (20, 10). Their
    // bounding box, offset by Left and Top, is where ScreenRect must lie; width and height may
    // differ by one through rounding.
    RotatePoints(corners, 20, 10, 30);
    int32_t minX = corners[0].X, minY = corners[0].Y, maxX = minX, maxY = minY;
    for (const TPoint& p : corners) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    EXPECT_EQ(layer.ScreenRect.Left, 100 + minX);
    EXPECT_EQ(layer.ScreenRect.Top, 80 + minY);
    EXPECT_NEAR(layer.ScreenRect.Right - layer.ScreenRect.Left, maxX - minX, 1);
    EXPECT_NEAR(layer.ScreenRect.Bottom - layer.ScreenRect.Top, maxY - minY, 1);
    // Rotation must not alter the layer's stored position or set a display size.
    EXPECT_EQ(layer.Left, 100);
    EXPECT_EQ(layer.Top, 80);
    EXPECT_EQ(layer.DisplayWidth, 0);
    EXPECT_EQ(layer.DisplayHeight, 0);
    // The middle is red, a corner of the box outside the turned picture is not.
    EXPECT_TRUE(IsRed(BufferPixel(120, 90)));
    EXPECT_EQ(BufferPixel(layer.ScreenRect.Left, layer.ScreenRect.Top), Colour(NoiseAt(100 + minX, 80 + minY)));
    // A second rendering draws the kept picture to the same pixels.
    view->BackBufferDirty = true;
    view->Invalidate();
    Pump();
    EXPECT_TRUE(IsRed(BufferPixel(120, 90)));
}

TEST_F(ViewRenderTest, ALensAtRateOneShowsTheAreaUnmagnified)
{
    ShowNoise();
    const int32_t index = view->AddLayer(SolidBitmap(30, 30, clRed));
    TQkLayer& lens = view->Layer(index);
    lens.Left = 50;
    lens.Top = 60;
    lens.LensEnabled = true;
    lens.LensRate = 1;
    Repaint();
    // At rate 1 the lens shows the noise beneath it rather than its own red bitmap, from corner to
    // corner along the diagonal.
    for (int32_t d : {0, 14, 29})
        EXPECT_EQ(BufferPixel(50 + d, 60 + d), Colour(NoiseAt(50 + d, 60 + d))) << d;
    lens.LensRate = 0.5;
    Repaint();
    // At rate 0.5, (60, 70) still shows the noise of that same point.
    EXPECT_EQ(BufferPixel(60, 70), Colour(NoiseAt(60, 70)));
}

// A lens over the current layer magnifies the picture, not the layer's box
// and grips, which go on over everything at their own place.
TEST_F(ViewRenderTest, ALensMagnifiesThePictureWithoutTheGripsUnderIt)
{
    ShowNoise();
    const int32_t boxIndex = view->AddLayer(SolidBitmap(30, 30, clBlue));
    view->Layer(boxIndex).Left = 100;
    view->Layer(boxIndex).Top = 100;
    const int32_t lensIndex = view->AddLayer(SolidBitmap(80, 80, clRed));
    TQkLayer& lens = view->Layer(lensIndex);
    lens.Left = 75;
    lens.Top = 75;
    lens.LensEnabled = true;
    // LensSource 1 together with the box layer being current puts the box and its grips inside the
    // lens's 80 x 80 area at (75, 75).
    lens.LensSource = 1;
    lens.LensRate = 2;
    view->SetLayersCurrent(boxIndex);
    const auto lensPixels = [&] {
        Repaint();
        std::vector<TColor> pixels;
        for (int32_t y = 75; y < 155; ++y)
            for (int32_t x = 75; x < 155; ++x)
                pixels.push_back(BufferPixel(x, y));
        return pixels;
    };
    view->SetMouseInteract({});
    const std::vector<TColor> plain = lensPixels();
    view->SetMouseInteract({miResizeLayers});
    const std::vector<TColor> withGrips = lensPixels();
    // Only the first eight grip rectangles are used below; the ninth is excluded from the check.
    const std::array<TRect, 9> grips = view->GetLayerGripRects(boxIndex);
    int32_t changed = 0;
    for (int32_t y = 75; y < 155; ++y)
        for (int32_t x = 75; x < 155; ++x) {
            // The captured pixels run row by row, 80 to a row, starting at (75, 75).
            const size_t at = static_cast<size_t>((y - 75) * 80 + (x - 75));
            if (plain[at] == withGrips[at])
                continue;
            ++changed;
            const bool onGrip = std::any_of(grips.begin(), grips.begin() + 8, [&](const TRect& grip) {
                // A changed pixel may lie on a grip, widened by one pixel to the left and above,
                // or on the box's one-pixel border. Anything else would mean the lens had
                // magnified the grips.
                return x >= grip.Left - 1 && x <= grip.Right && y >= grip.Top - 1 && y <= grip.Bottom;
            });
            const TRect& box = view->Layer(boxIndex).ScreenRect;
            const bool onBox = (x == box.Left || x == box.Right - 1 || y == box.Top || y == box.Bottom - 1) &&
                x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
            EXPECT_TRUE(onGrip || onBox) << x << "," << y;
        }
    EXPECT_GT(changed, 0) << "the grips show";
}

TEST_F(ViewRenderTest, AMaskLayerCutsTheLayerBeforeIt)
{
    ShowNoise();
    const int32_t index = view->AddLayer(SolidBitmap(40, 40, clRed));
    view->Layer(index).Left = 100;
    view->Layer(index).Top = 100;
    auto mask = std::make_unique<TQkBitmap>(20, 40, qk8g);
    mask->Fill(255);
    const int32_t maskIndex = view->AddLayer(std::move(mask));
    // The mask layer is invisible and cuts the red layer before it. Its 20 columns of 255 let
    // through only the red layer's left half.
    view->Layer(maskIndex).MaskOfPrevious = true;
    view->Layer(maskIndex).IsVisible = false;
    view->Layer(maskIndex).Left = 100;
    view->Layer(maskIndex).Top = 100;
    Repaint();
    EXPECT_TRUE(IsRed(BufferPixel(105, 110)));
    EXPECT_EQ(BufferPixel(130, 110), Colour(NoiseAt(130, 110)));
    // The cut is applied while rendering; the red layer's bitmap gains no alpha channel.
    EXPECT_FALSE(view->Layer(index).Bitmap()->HasAlphaChannel());
    // A mask at half the resolution cuts by its own pixels: its second
    // column covers the layer's third and fourth.
    TQkBitmap& half = *view->Layer(maskIndex).Bitmap();
    half.Allocate(20, 20, qk8g);
    half.Fill(255);
    for (int32_t y = 0; y < 20; ++y)
        half.GetScanline(y)[1] = 0;
    // The 20 x 20 mask is displayed at 40 x 40, so each mask pixel covers two layer pixels. Column
    // 1 is zero and hides screen columns 102 and 103, while 101 and 104 stay red.
    view->Layer(maskIndex).DisplayWidth = 40;
    view->Layer(maskIndex).DisplayHeight = 40;
    Repaint();
    EXPECT_TRUE(IsRed(BufferPixel(101, 110)));
    EXPECT_EQ(BufferPixel(102, 110), Colour(NoiseAt(102, 110)));
    EXPECT_EQ(BufferPixel(103, 110), Colour(NoiseAt(103, 110)));
    EXPECT_TRUE(IsRed(BufferPixel(104, 110)));
    // A mask of no size lets the whole layer through.
    view->Layer(maskIndex).Bitmap()->Allocate(0, 0, qk8g);
    Repaint();
    EXPECT_TRUE(IsRed(BufferPixel(130, 110)));
}

TEST_F(ViewRenderTest, FlatteningCoversTheUnionOfTheLayers)
{
    SetImage(50, 40, clBlue);
    const int32_t index = view->AddLayer(SolidBitmap(20, 10, clRed));
    // The layer spans x -5..15 and y 35..45 against the image's 0..50 and 0..40. The union is
    // therefore 55 x 45, with the image shifted 5 to the right in it.
    view->Layer(index).Left = -5;
    view->Layer(index).Top = 35;
    TQkBitmap flat(1, 1, qk24RGB);
    view->FlattenLayersTo(flat);
    EXPECT_EQ(flat.GetWidth(), 55);
    EXPECT_EQ(flat.GetHeight(), 45);
    // (0, 44) is the layer's bottom-left pixel, and (5, 0) is the image's own (0, 0).
    EXPECT_EQ(Colour(flat.GetPixel24(0, 44)), clRed);
    EXPECT_EQ(Colour(flat.GetPixel24(5, 0)), clBlue);
    // Flattening into another bitmap leaves the view's zoom at 100.
    EXPECT_EQ(view->ZoomX(), 100);
    view->FlattenLayers();
    EXPECT_EQ(view->GetLayerCount(), 1);
    // Flattening in place leaves a single layer. Its (0, 39) lies inside the red layer's area.
    EXPECT_EQ(Colour(view->GetImageBitmap()->GetPixel24(0, 39)), clRed);
}

// A layer whose alpha runs clear, opaque and between, at full opacity and
// at half, over a picture of another colour: an opaque pixel shows the
// layer's colour exactly, a clear one the picture, and the steps between
// the nearest level to what each weighs, on the screen and in the merged
// picture alike. Rows of eight pixels and more go through the blend's
// vector steps, shorter ones through its single pixels.
TEST_F(ViewRenderTest, LayerPixelsAreBlendedAndFlattenedToTheNearestLevel)
{
    const TRGBPixel under{90, 40, 250}, over{200, 201, 3};
    const uint8_t alphas[] = {255, 0, 128, 1, 254, 77};
    constexpr int32_t width = 24;
    SetImage(width, 4, Colour(under));
    auto layer = std::make_unique<TQkBitmap>(width, 4, qk24RGB);
    layer->Fill(Colour(over));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < width; ++x)
            layer->SetAlpha(x, y, y == 3 ? alphas[x % 6] : alphas[(x / 4) % 6]);
    const int32_t index = view->AddLayer(std::move(layer));
    Show();
    const auto expected = [&](uint8_t weight) {
        // Each channel is rounded to the nearest level. For alpha 128 at opacity 128, the weight
        // is (16384 + 127) / 255 = 64. Red is then (200 * 64 + 90 * 191 + 127) / 255 = 30117 / 255
        // = 118.
        const auto level = [&](int32_t s, int32_t d) { return uint8_t((s * weight + d * (255 - weight) + 127) / 255); };
        return RGB(level(over.r, under.r), level(over.g, under.g), level(over.b, under.b));
    };
    // The geometry's offsets give where the image's corner lies in the back buffer.
    const int32_t left = view->Geometry().OffsetX(), top = view->Geometry().OffsetY();
    for (const uint8_t opacity : {uint8_t{255}, uint8_t{128}}) {
        SCOPED_TRACE(testing::Message() << "opacity " << int(opacity));
        view->Layer(index).OpacityValue = opacity;
        Repaint();
        TQkBitmap flat(1, 1, qk24RGB);
        view->FlattenLayersTo(flat);
        for (int32_t y : {0, 3})
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t alpha = y == 3 ? alphas[x % 6] : alphas[(x / 4) % 6];
                const auto weight = uint8_t((alpha * opacity + 127) / 255);
                ASSERT_EQ(BufferPixel(left + x, top + y), expected(weight)) << "shown, " << x << "," << y;
                ASSERT_EQ(Colour(flat.GetPixel24(x, y)), expected(weight)) << "merged, " << x << "," << y;
            }
    }
}

TEST_F(ViewRenderTest, TheBannerEndsAtTheBottomRightPixel)
{
    SetImage(400, 300, clBlack);
    view->SetDrawVersion(true);
    Show();
    // The version stays 3.1.2 even after SetBrelvixVersion.
    EXPECT_EQ(view->BrelvixVersion(), "3.1.2");
    view->SetBrelvixVersion("9.9");
    EXPECT_EQ(view->BrelvixVersion(), "3.1.2");
    EXPECT_EQ(ViewPixel(399, 299), clWhite);
    TBitmap probe(1, 1, pf24bit);
    probe.Canvas()->Font()->SetName("Arial");
    probe.Canvas()->Font()->SetHeight(13);
    const std::string text = "Brelvix Version 3.1.2";
    // The text is measured in Arial at height 13 on a probe bitmap. The banner's box must end at
    // (399, 299) and start at 400 minus its width and 300 minus its height.
    const int32_t left = 400 - probe.Canvas()->TextWidth(text);
    const int32_t top = 300 - probe.Canvas()->TextHeight(text);
    EXPECT_EQ(ViewPixel(left, top), clWhite);
    // The pixels just left of and just above the box keep the image's black.
    EXPECT_EQ(ViewPixel(left - 1, 299), clBlack);
    EXPECT_EQ(ViewPixel(399, top - 1), clBlack);
}

TEST_F(ViewRenderTest, TheThreeCopiesPutTheSamePixelsOnTheWindow)
{
    view->SetBounds(0, 0, 60, 40);
    ShowNoise(60, 40);
    auto capture = [&] {
        // FullRepaint and Invalidate make each capture copy the whole buffer to the window again.
        view->FullRepaint = true;
        view->Invalidate();
        Pump();
        std::vector<TColor> pixels;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 60; ++x)
                pixels.push_back(ViewPixel(x, y));
        return pixels;
    };
    const std::vector<TColor> blit = capture();
    EXPECT_EQ(blit[0], Colour(NoiseAt(0, 0)));
    // A 16-bit display sends the copy down the halftone path. The depth is put back to 24 before
    // ForceDrawDib, so the last capture differs only in that flag.
    ViewDisplay().BitsPerPixel = 16;
    const std::vector<TColor> halftone = capture();
    ViewDisplay().BitsPerPixel = 24;
    view->ForceDrawDib = true;
    const std::vector<TColor> drawDib = capture();
    EXPECT_EQ(halftone, blit);
    EXPECT_EQ(drawDib, blit);
}

class TOrderView : public TBrelvixView {
public:
    using TBrelvixView::TBrelvixView;
    std::vector<std::string> Log;

protected:
    // Each render appends a line to Log, so the test can see where the hook runs relative to the
    // event.
    void AfterRenderBackBuffer(TQkBitmap&) override { Log.push_back("after render"); }
};

TEST_F(ViewRenderTest, TheRenderingHookRunsBeforeTheBackBufferEvent)
{
    auto* ordered = new TOrderView(form.get());
    ordered->SetParent(form.get());
    ordered->SetBounds(0, 0, 50, 50);
    ordered->OnDrawBackBuffer = [&](TObject*) { ordered->Log.push_back("event"); };
    Show();
    // Showing the form paints the view at least once, giving at least one hook entry and one event
    // entry.
    ASSERT_GE(ordered->Log.size(), 2u);
    EXPECT_EQ(ordered->Log[0], "after render");
    EXPECT_EQ(ordered->Log[1], "event");
}

// A square selected at 200 %: inside it (40, 40) from the image's corner on
// screen, outside it (100, 100), where the checker lies, and (101, 100).
TEST_F(ViewRenderTest, SelectionOverlaysFillOrTintByTheOptions)
{
    const TColor image = RGB(200, 100, 50);
    SetImage(100, 80, image);
    Show();
    view->ChangeZoom(200);
    view->SetSelectionPolygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    view->ApplySelectionToMask();
    struct TCase {
        const char* Name;
        TQkSelectionOptions Options;
        bool OnBuffer;
        int32_t Opacity;
        TColor Inside, OutsideEven, OutsideOdd;
    };
    const TColor gray = RGB(97, 97, 97);
    for (const TCase& c : {
             // The filled colour is 255 minus each of the image's channels: (55, 155, 205). The
             // checker falls on pixels whose x + y is even. An opacity of 255 paints the outer
             // tint solid blue.
             TCase{"filled", {qksoFilled}, true, -1, RGB(55, 155, 205), image, image},
             TCase{"outer checker", {qksoMarkOuter}, true, -1, image, gray, image},
             TCase{"outer tint", {qksoMarkOuter}, true, 255, image, clBlue, clBlue},
             TCase{"both", {qksoFilled, qksoMarkOuter}, true, -1, RGB(55, 155, 205), gray, image},
             TCase{"not on the buffer", {qksoFilled, qksoMarkOuter}, false, -1, image, image, image},
             TCase{"neither", {}, true, -1, image, image, image},
         }) {
        SCOPED_TRACE(c.Name);
        view->SelectionOptions = c.Options;
        view->DrawSelectionOnBuffer = c.OnBuffer;
        view->OuterTintColor = clBlue;
        view->OuterTintOpacity = c.Opacity;
        Repaint();
        const int32_t x = view->Layer(0).DrawRect[0];
        const int32_t y = view->Layer(0).DrawRect[1];
        // The image's corner lies on an even x + y, so (x + 100, y + 100) is even and (x + 101, y
        // + 100) is odd.
        ASSERT_EQ((x + y) % 2, 0);
        EXPECT_EQ(BufferPixel(x + 40, y + 40), c.Inside);
        EXPECT_EQ(BufferPixel(x + 100, y + 100), c.OutsideEven);
        EXPECT_EQ(BufferPixel(x + 101, y + 100), c.OutsideOdd);
    }
    // Neither a hidden selection nor none at all marks the buffer.
    view->SelectionOptions = {qksoFilled, qksoMarkOuter};
    view->DrawSelectionOnBuffer = true;
    const int32_t x = view->Layer(0).DrawRect[0];
    const int32_t y = view->Layer(0).DrawRect[1];
    const auto expectUnmarked = [&](const char* name) {
        SCOPED_TRACE(name);
        Repaint();
        EXPECT_EQ(BufferPixel(x + 40, y + 40), image);
        EXPECT_EQ(BufferPixel(x + 100, y + 100), image);
    };
    view->HideSelectionPolygon(false);
    expectUnmarked("hidden");
    view->ShowSelectionPolygon(false);
    view->Deselect();
    expectUnmarked("deselected");
}

// Zoomed far into a picture that holds a second layer, the selection's
// fill, outer tint, outline and grips read the mask at the pixels the view
// shows and no more, as with one layer, and look as they do with one layer:
// the window sees the selection's corner, with the rest of it running on
// far beyond the view.
TEST_F(ViewRenderTest, SelectionOverlaysOverSeveralLayersSampleOnlyWhatTheViewShows)
{
    ShowNoise(1000, 800);
    // Not animated: the outline keeps its dashes from one picture to the next.
    view->SetSelectionOptions({qksoFilled, qksoMarkOuter, qksoSizeable});
    view->OuterTintOpacity = 100;
    // At 1234 % the 900 x 700 selection covers 11106 x 8638 view pixels, far more than the window.
    view->ChangeZoom(1234);
    view->SetViewXY(500, 500);
    const int32_t width = view->ClientWidth(), height = view->ClientHeight();
    // The selection made anew on the current layer, and the view painted.
    const auto selectedAndShown = [&] {
        view->SetSelectionPolygon({{50, 50}, {950, 50}, {950, 750}, {50, 750}});
        view->ApplySelectionToMask();
        Repaint();
        std::vector<TColor> pixels;
        // Every seventh row is captured, with each buffer pixel followed by its window pixel. Odd
        // indices are therefore window pixels.
        for (int32_t y = 0; y < height; y += 7)
            for (int32_t x = 0; x < width; ++x)
                pixels.insert(pixels.end(), {BufferPixel(x, y), ViewPixel(x, y)});
        return pixels;
    };
    const std::vector<TColor> oneLayer = selectedAndShown();
    const int32_t index = view->AddLayer(SolidBitmap(40, 30, clRed));
    view->Layer(index).Left = 900;
    view->Layer(index).Top = 10;
    // The view is sent back to layer 0 at the same place, so both runs show the same part of the
    // picture.
    view->SetCurrentLayer(0);
    view->SetViewXY(500, 500);
    const uint64_t before = view->SelectionMask().SamplesTaken();
    const std::vector<TColor> twoLayers = selectedAndShown();
    const uint64_t samples = view->SelectionMask().SamplesTaken() - before;
    EXPECT_GT(samples, 0U);
    // Mask samples must stay within twice the window's pixel count, well below the selection's
    // size at this zoom.
    EXPECT_LE(samples, uint64_t(2 * width * height)) << "the selection is 11,106 x 8,638 view pixels at this zoom";
    ASSERT_EQ(view->Layer(0).DrawRect[0], -494) << "the second layer's path draws the whole zoomed layer";
    for (size_t i = 0; i < oneLayer.size(); ++i)
        ASSERT_EQ(twoLayers[i], oneLayer[i])
            << (i % 2 ? "window" : "buffer") << " at " << (i / 2) % width << "," << (i / 2) / width * 7;
}

TEST_F(ViewRenderTest, APaletteChangeRepaintsTheViewWithOrWithoutAMainForm)
{
    ShowNoise(40, 30);
    int32_t paints = 0;
    view->OnPaint = [&](TObject*) { ++paints; };
    TCustomForm* savedMain = Application()->MainForm();
    // The test runs once with no main form and once with the test form as main form.
    for (TCustomForm* mainForm : {static_cast<TCustomForm*>(nullptr), static_cast<TCustomForm*>(form.get())}) {
        Application()->SetMainForm(mainForm);
        const int32_t before = paints;
        EXPECT_TRUE(view->PaletteChanged(true));
        EXPECT_TRUE(view->PaletteChanged(false));
        Pump();
        // The two palette changes both answer true, yet together they bring exactly one paint.
        EXPECT_EQ(paints, before + 1);
    }
    // The saved main form is put back so later tests see the application as before.
    Application()->SetMainForm(savedMain);
    // The form tells its controls when it becomes the active one.
    const int32_t before = paints;
    // Going inactive and then active again brings exactly one paint.
    form->Perform(WM_ACTIVATE, WA_INACTIVE, 0);
    form->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
    Pump();
    EXPECT_EQ(paints, before + 1);
}

TEST_F(ViewRenderTest, AZoomedFilteredPictureMatchesTheRendererAtItsEdges)
{
    ShowNoise(100, 75);
    view->ZoomFilter = rfTriangle;
    // The 100 x 75 picture at 400 % fills the 400 x 300 view.
    view->ChangeZoom(400);
    Pump();
    TQkBitmap expected(400, 300, qk24RGB);
    TQkBitmap& image = *view->GetImageBitmap();
    const TQkViewGeometry& g = view->Geometry();
    // The renderer is given the same visible source rectangle and the same triangle filter the
    // view uses. Its four corner pixels must equal the buffer's.
    RenderToTQkBitmap(image, expected, {0, 0, 400, 300},
                      {g.VisibleX(), g.VisibleY(), g.VisibleWidth(), g.VisibleHeight()}, 255, rfTriangle, 0);
    for (int32_t y : {0, 299})
        for (int32_t x : {0, 399})
            EXPECT_EQ(BufferPixel(x, y), Colour(expected.GetPixel24(x, y))) << x << "," << y;
}

} // namespace
