// The last image column and row at zooms a little above 100 % and at fit:
// the view paints them, alone or under other layers, with the whole
// picture in the view and scrolled to its far corner.

#include <gtest/gtest.h>

#include "imaging/views/tests/ViewTestSupport.h"

namespace view_last_pixels_test {

// Image pixel (c, r), for coordinates below 2048, with a blue below 128;
// other layers and the background have more blue.
TRGBPixel PositionColour(int32_t c, int32_t r)
{
    return MakeRGBPixel(uint8_t(c), uint8_t(r), uint8_t((c >> 8) * 16 + (r >> 8)));
}

void PaintPositions(TQkBitmap& bitmap)
{
    for (int32_t r = 0; r < bitmap.GetHeight(); ++r)
        for (int32_t c = 0; c < bitmap.GetWidth(); ++c)
            bitmap.SetPixel24(c, r, PositionColour(c, r));
}

struct TShown {
    bool LastColumn = false;
    bool LastRow = false;
};

// Whether some view pixel shows the image's last column, and some its
// last row.
TShown ShownEdges(TQkBitmap& picture, int32_t width, int32_t height)
{
    TShown shown;
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const TRGBPixel*>(picture.GetScanline(y));
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const TRGBPixel& p = row[x];
            if (p.b >= 128)
                continue;
            shown.LastColumn |= p.r + 256 * (p.b / 16) == width - 1;
            shown.LastRow |= p.g + 256 * (p.b % 16) == height - 1;
        }
    }
    return shown;
}

struct TPictureInView {
    int32_t Width, Height;
    // The view's size, its sunken frame included when it has one.
    int32_t ViewWidth, ViewHeight;
    bool Framed = false;
    bool BarsAlwaysVisible = false;
};

// A pixel of the small layers laid over the picture.
constexpr TColor LayerColour = 0xFF0000;

bool SamePictureBesideTheLayers(TQkBitmap& alone, TQkBitmap& layered)
{
    const TRGBPixel layer = ColorToRGBPixel(LayerColour);
    for (int32_t y = 0; y < alone.GetHeight(); ++y) {
        const auto* under = reinterpret_cast<const TRGBPixel*>(alone.GetScanline(y));
        const auto* over = reinterpret_cast<const TRGBPixel*>(layered.GetScanline(y));
        for (int32_t x = 0; x < alone.GetWidth(); ++x)
            if (!SameRGBPixel(over[x], layer) && !SameRGBPixel(over[x], under[x]))
                return false;
    }
    return true;
}

class LastPixelsTest : public ViewTest {
protected:
    void Lay(const TPictureInView& picture)
    {
        form->SetBounds(0, 0, picture.ViewWidth + 20, picture.ViewHeight + 20);
        view->SetBounds(0, 0, picture.ViewWidth, picture.ViewHeight);
        view->SetBorderStyle(picture.Framed ? bsSingle : bsNone);
        view->ScrollBarsAlwaysVisible = picture.BarsAlwaysVisible;
        view->ChangeZoom(100);
        SetImage(picture.Width, picture.Height);
        PaintPositions(*view->Layer(0).Bitmap());
        view->Update();
        Show();
    }
    // Two small layers in the middle, of a colour of their own.
    void AddMiddleLayers(const TPictureInView& picture)
    {
        for (int32_t i = 1; i <= 2; ++i) {
            auto bitmap = std::make_unique<TQkBitmap>(picture.Width / 6, picture.Height / 6, qk24RGB);
            bitmap->Fill(LayerColour);
            TQkLayer& layer = view->Layer(view->AddLayer(std::move(bitmap)));
            layer.Left = picture.Width / 3 + 7 * i;
            layer.Top = picture.Height / 3 + 5 * i;
        }
        view->Update();
    }
    void RemoveMiddleLayers()
    {
        while (view->GetLayerCount() > 1)
            view->RemoveLayer(view->GetLayerCount() - 1);
    }
    std::unique_ptr<TQkBitmap> Rendered()
    {
        view->BackBufferDirty = true;
        view->PaintToCanvas(Rect(0, 0, view->ClientWidth(), view->ClientHeight()));
        auto copy = std::make_unique<TQkBitmap>();
        copy->Assign(&view->BackBuffer());
        return copy;
    }
    // At the origin: the same picture alone and under the layers, with its
    // last column and row where the zoom enlarges.
    void ExpectTheLastColumnAndRowAt(const TPictureInView& picture, bool farCorner)
    {
        const auto scroll = [&] {
            if (farCorner) {
                view->ScrollHorizontal(1, 0);
                view->ScrollVertical(1, 0);
            } else {
                view->SetViewXY(0, 0);
            }
        };
        scroll();
        const std::unique_ptr<TQkBitmap> alone = Rendered();
        const TQkViewGeometry& g = view->Geometry();
        const TShown shown = ShownEdges(*alone, picture.Width, picture.Height);
        EXPECT_TRUE(shown.LastColumn || g.ZoomX() < 100) << "at " << g.ViewX() << ", zoomed to " << g.ZoomedWidth();
        EXPECT_TRUE(shown.LastRow || g.ZoomY() < 100) << "at " << g.ViewY() << ", zoomed to " << g.ZoomedHeight();
        AddMiddleLayers(picture);
        scroll();
        EXPECT_TRUE(SamePictureBesideTheLayers(*alone, *Rendered())) << "at " << g.ViewX() << ", " << g.ViewY();
        RemoveMiddleLayers();
    }
    // Where the whole picture fits, and scrolled to the far corner.
    void ExpectTheLastColumnAndRow(const TPictureInView& picture)
    {
        const TQkViewGeometry& g = view->Geometry();
        if (g.ZoomedWidth() <= view->ClientWidth() && g.ZoomedHeight() <= view->ClientHeight())
            ExpectTheLastColumnAndRowAt(picture, false);
        ExpectTheLastColumnAndRowAt(picture, true);
    }
};

} // namespace view_last_pixels_test

using view_last_pixels_test::LastPixelsTest;
using view_last_pixels_test::TPictureInView;

TEST_F(LastPixelsTest, TheLastColumnAndRowArePaintedAloneAndUnderLayers)
{
    const TPictureInView pictures[] = {
        {457, 311, 640, 480},
        {1024, 768, 1280, 800},
        {1024, 768, 1280, 800, true},
        {1024, 768, 1280, 800, false, true},
        // Larger than the view at every zoom, reduced at fit.
        {601, 397, 420, 330},
        // Wider than the view by a pixel at 101 %, by more further on.
        {503, 260, 508, 400},
        {503, 260, 512, 404, true},
    };
    const double zooms[] = {101, 102, 103, 104, 105, 107, 110, 113, 116.64, 120, 125, 128, 133, 137, 140};
    for (const TPictureInView& picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.Width << " x " << picture.Height << " in " << picture.ViewWidth
                                        << " x " << picture.ViewHeight << (picture.Framed ? ", framed" : "")
                                        << (picture.BarsAlwaysVisible ? ", bars always shown" : ""));
        Lay(picture);
        for (const double zoom : zooms) {
            SCOPED_TRACE(testing::Message() << "at " << zoom << " %");
            view->ChangeZoom(zoom);
            ExpectTheLastColumnAndRow(picture);
        }
        SCOPED_TRACE("at fit");
        view->Fit();
        ExpectTheLastColumnAndRow(picture);
        if (HasFailure())
            return;
    }
}
