// The last image column and row at zooms a little above 100 % and at fit:
// the view paints them, alone or under other layers, with the whole
// picture in the view and scrolled to its far corner; and at 100 % and
// just below, scrolled to that corner, it paints each column and row once,
// where the mouse finds it.

#include <functional>

#include <gtest/gtest.h>

#include "imaging/views/tests/ViewTestSupport.h"
#include "platform/ui/ScrollBars.h"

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

// The image column and row a painted pixel shows; -1, -1 where it shows
// no picture.
TPoint ShownPixel(const TRGBPixel& p)
{
    if (p.b >= 128)
        return {-1, -1};
    return {p.r + 256 * (p.b / 16), p.g + 256 * (p.b % 16)};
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

    // Scrolled to the far corner by the program's scroll commands, or by
    // dragging each thumb past its bar's end.
    void ScrollToTheEnd(bool byThumbs)
    {
        view->SetViewXY(0, 0);
        if (!byThumbs) {
            view->ScrollHorizontal(1, 0);
            view->ScrollVertical(1, 0);
            return;
        }
        for (const int32_t bar : {SB_HORZ, SB_VERT}) {
            const TRect thumb = view->WindowScrollBars()->Bar(bar).PartRect(TScrollPart::Thumb);
            const TPoint grab = view->ClientToScreen({(thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2});
            const TPoint past = bar == SB_HORZ ? TPoint{grab.X + 2000, grab.Y} : TPoint{grab.X, grab.Y + 2000};
            backend.MouseDown(grab);
            backend.MouseMove(past);
            backend.MouseUp(past);
            Pump();
        }
    }
    // Along the middle row and down the middle column of a painting at
    // 100 % or below: the picture lies on the displayed pixels only, each
    // of its columns and rows on one view pixel at most, in order, and the
    // mouse finds under each view pixel the one painted there, and that one
    // begins there. At 100 % the last column and row are painted.
    void ExpectEachColumnAndRowOnceWhereTheMouseFindsThem(TQkBitmap& painted, const TPictureInView& picture)
    {
        const TQkViewGeometry& g = view->Geometry();
        const int32_t middleRow = painted.GetHeight() / 2, middleColumn = painted.GetWidth() / 2;
        ExpectEachOnce({"column", painted.GetWidth(), g.OffsetX(), g.DisplayedWidth(), picture.Width, g.ZoomX(),
                        [&](int32_t x) { return ShownPixel(painted.GetPixel24(x, middleRow)).X; },
                        [&](int32_t x) { return view->ScreenToBitmapX(x); },
                        [&](int32_t c) { return view->BitmapToScreenX(c); }});
        ExpectEachOnce({"row", painted.GetHeight(), g.OffsetY(), g.DisplayedHeight(), picture.Height, g.ZoomY(),
                        [&](int32_t y) { return ShownPixel(painted.GetPixel24(middleColumn, y)).Y; },
                        [&](int32_t y) { return view->ScreenToBitmapY(y); },
                        [&](int32_t r) { return view->BitmapToScreenY(r); }});
    }
    // One axis of a painting: its view pixels, the displayed ones from
    // `Offset`, the picture's size and the zoom along it, the image pixel
    // painted on a view pixel (-1 for none) and the view's two mappings.
    struct TAxis {
        const char* Name;
        int32_t Pixels, Offset, Displayed, PictureSize;
        double Zoom;
        std::function<int32_t(int32_t)> Painted, ToBitmap, ToScreen;
    };
    static void ExpectEachOnce(const TAxis& axis)
    {
        int32_t previous = -1;
        for (int32_t v = 0; v < axis.Pixels; ++v) {
            const int32_t b = axis.Painted(v);
            ASSERT_EQ(b >= 0, v >= axis.Offset && v < axis.Offset + axis.Displayed) << "view " << axis.Name << " " << v;
            if (b < 0)
                continue;
            ASSERT_GT(b, previous) << "view " << axis.Name << " " << v;
            ASSERT_EQ(axis.ToBitmap(v), b) << "view " << axis.Name << " " << v;
            ASSERT_EQ(axis.ToScreen(b), v) << "image " << axis.Name << " " << b;
            previous = b;
        }
        EXPECT_TRUE(previous == axis.PictureSize - 1 || axis.Zoom < 100)
            << "the last " << axis.Name << " painted is " << previous;
    }
};

} // namespace view_last_pixels_test

using view_last_pixels_test::LastPixelsTest;
using view_last_pixels_test::SamePictureBesideTheLayers;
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

// Pictures larger than the view at 95 to 100 %, scrolled to their far
// corner by the program and by the thumbs, alone and under two small
// layers: no view pixel shows a column or row a second time or one past
// the picture, and the mouse finds what is painted. The range ran a column
// and a row past the picture, painted again as the last ones (601 x 397 in
// a 420 x 330 view: view columns 402 and 403 both showed column 600), and
// below 100 % the mouse found the last column a pixel before where it was
// painted.
TEST_F(LastPixelsTest, ScrolledToItsEndAt100PercentAndJustBelowTheViewShowsEachColumnAndRowOnce)
{
    const TPictureInView pictures[] = {
        {601, 397, 420, 330},
        {601, 397, 424, 334, true},
        {770, 523, 301, 290},
        {1024, 768, 640, 480, false, true},
    };
    const double zooms[] = {95, 96, 97, 97.5, 98, 99, 100};
    for (const TPictureInView& picture : pictures) {
        Lay(picture);
        for (const double zoom : zooms) {
            view->ChangeZoom(zoom);
            for (const bool byThumbs : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << picture.Width << " x " << picture.Height << " in " << picture.ViewWidth << " x "
                             << picture.ViewHeight << " at " << zoom << " %" << (byThumbs ? ", by the thumbs" : ""));
                ScrollToTheEnd(byThumbs);
                int32_t maxX = 0, maxY = 0;
                view->GetMaxViewXY(maxX, maxY);
                ASSERT_EQ(view->ViewX(), maxX);
                ASSERT_EQ(view->ViewY(), maxY);
                const std::unique_ptr<TQkBitmap> alone = Rendered();
                ExpectEachColumnAndRowOnceWhereTheMouseFindsThem(*alone, picture);
                AddMiddleLayers(picture);
                ScrollToTheEnd(byThumbs);
                EXPECT_TRUE(SamePictureBesideTheLayers(*alone, *Rendered()));
                RemoveMiddleLayers();
                if (HasFailure())
                    return;
            }
        }
    }
}
