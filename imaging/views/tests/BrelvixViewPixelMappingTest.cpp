// Mouse points and image pixels at whole zooms, on image sizes whose pixel
// ratios floating point cannot hold exactly: every view pixel selects the
// image pixel drawn under it, an image pixel goes back to the first view
// pixel that shows it, and a selection dragged by the mouse moves by the
// pixels the mouse moved, and back.

#include <gtest/gtest.h>

#include "imaging/views/tests/ViewMouseTestSupport.h"

namespace view_pixel_mapping_test {

struct TLayout {
    const char* Name;
    int32_t Scale;
    bool Centred;
};

const TLayout Layouts[] = {
    {"100 %", 1, false},
    {"200 %", 2, false},
    {"100 %, centred", 1, true},
    {"200 %, centred", 2, true},
};

class PixelMappingTest : public MouseViewTest {
protected:
    // A width x height image at the layout in a square view of `side`;
    // centred, the view is larger than the zoomed image.
    void Lay(int32_t width, int32_t height, const TLayout& layout, int32_t side)
    {
        form->SetBounds(0, 0, side, side);
        view->SetBounds(0, 0, side, side);
        view->Deselect();
        view->ChangeZoom(100);
        view->SetCenter(layout.Centred);
        SetImage(width, height);
        view->ChangeZoom(100.0 * layout.Scale);
        scale = layout.Scale;
        Pump();
        if (layout.Centred) {
            ASSERT_GT(view->Geometry().OffsetX(), 0);
        }
    }
    // The first view pixel that shows image column c or row r.
    int32_t ScreenX(int32_t c) const
    {
        const TQkViewGeometry& g = view->Geometry();
        return g.OffsetX() + scale * c - g.SnapViewX(g.ViewX());
    }
    int32_t ScreenY(int32_t r) const
    {
        const TQkViewGeometry& g = view->Geometry();
        return g.OffsetY() + scale * r - g.SnapViewY(g.ViewY());
    }
    // Every view column shown at the current origin converts to the image
    // column drawn there, and every such column back to its first view
    // column; rows likewise.
    void ExpectShownPixelsMapExactly()
    {
        const TQkViewGeometry& g = view->Geometry();
        const TQkLayer& layer = view->CurrentLayer();
        const int32_t snappedX = g.SnapViewX(g.ViewX());
        const int32_t lastColumn = g.ImageWidth - 1;
        for (int32_t x = g.OffsetX(); x < g.OffsetX() + g.DisplayedWidth(); ++x) {
            // The column past the image that scrolling reaches shows the last.
            const int32_t c = std::min((x - g.OffsetX() + snappedX) / scale, lastColumn);
            ASSERT_EQ(layer.ScreenToBitmapX(x), c) << "view x " << x;
            ASSERT_LE(layer.BitmapToScreenX(c), x) << "column " << c;
            ASSERT_EQ(layer.BitmapToScreenX(c), ScreenX(c)) << "column " << c;
        }
        const int32_t snappedY = g.SnapViewY(g.ViewY());
        const int32_t lastRow = g.ImageHeight - 1;
        for (int32_t y = g.OffsetY(); y < g.OffsetY() + g.DisplayedHeight(); ++y) {
            const int32_t r = std::min((y - g.OffsetY() + snappedY) / scale, lastRow);
            ASSERT_EQ(layer.ScreenToBitmapY(y), r) << "view y " << y;
            ASSERT_EQ(layer.BitmapToScreenY(r), ScreenY(r)) << "row " << r;
        }
    }
    // A drag from image pixel `from` to image pixel `to`: pressed on the
    // first view pixel that shows the one, released on the last that shows
    // the other.
    void DragPixels(TPoint from, TPoint to)
    {
        Drag({ScreenX(from.X), ScreenY(from.Y)}, {ScreenX(to.X) + scale - 1, ScreenY(to.Y) + scale - 1});
    }
    // The mask of the Side x Side rectangle at (c, r).
    void ExpectMaskAt(int32_t c, int32_t r)
    {
        const TQkMask& mask = view->SelectionMask();
        EXPECT_EQ(Rect(mask.Left(), mask.Top(), mask.Right(), mask.Bottom()), Rect(c, r, c + Side - 1, r + Side - 1));
        EXPECT_EQ(Points().front(), (TPoint{c, r}));
    }

    // Pressed in its middle, the rectangle is moved, not resized.
    static constexpr int32_t Side = 20;
    int32_t scale = 1;
};

} // namespace view_pixel_mapping_test

using view_pixel_mapping_test::Layouts;
using view_pixel_mapping_test::PixelMappingTest;
using view_pixel_mapping_test::TLayout;

TEST_F(PixelMappingTest, EveryShownPixelMapsToItsOwnImagePixelAndBack)
{
    for (const int32_t size : {360, 300, 600, 3000}) {
        for (const TLayout& layout : Layouts) {
            // Centred, the whole image must fit the view.
            if (layout.Centred && size > 600)
                continue;
            SCOPED_TRACE(testing::Message() << size << " pixels at " << layout.Name);
            Lay(size, size, layout, layout.Centred ? size * layout.Scale + 40 : 400);
            int32_t maxX = 0, maxY = 0;
            view->GetMaxViewXY(maxX, maxY);
            // Scrolled a view at a time to the far corner.
            for (int32_t origin = 0;; origin = std::min(origin + view->ClientWidth(), maxX)) {
                view->SetViewXY(origin, origin);
                ExpectShownPixelsMapExactly();
                if (HasFatalFailure() || origin == maxX)
                    break;
            }
        }
    }
}

TEST_F(PixelMappingTest, TheMouseSelectsAndMovesByWholeImagePixels)
{
    constexpr int32_t height = 160;
    const TPoint by{7, 5};
    for (const int32_t width : {360, 300}) {
        // The centred image at 200 % is left to the conversions above: its
        // view would be too large to show for every drag.
        for (const TLayout& layout : {Layouts[0], Layouts[1], Layouts[2]}) {
            SCOPED_TRACE(testing::Message() << width << " pixels at " << layout.Name);
            Lay(width, height, layout, layout.Centred ? width + 40 : 400);
            view->SetMouseInteract({miSelect});
            // Drawn once: the layer's place on the screen covers the view
            // wherever it scrolls, and the drags need not paint.
            view->BeginPaintLock();
            // The rectangle's corners and the presses in its middle reach
            // every column and row.
            for (int32_t c = 0; c + Side + by.X < width; ++c) {
                const int32_t r = c % (height - Side - by.Y);
                SCOPED_TRACE(testing::Message() << "pixel " << c << ", " << r);
                view->Deselect();
                // Scrolled so that the drags stay in the view.
                view->SetViewXY(layout.Scale * c - 100, 0);
                DragPixels({c, r}, {c + Side, r + Side});
                ASSERT_EQ(Points(), (std::vector<TPoint>{{c, r}, {c + Side, r}, {c + Side, r + Side}, {c, r + Side}}));
                const TPoint middle{c + Side / 2, r + Side / 2};
                DragPixels(middle, {middle.X + by.X, middle.Y + by.Y});
                ExpectMaskAt(c + by.X, r + by.Y);
                DragPixels({middle.X + by.X, middle.Y + by.Y}, middle);
                ExpectMaskAt(c, r);
                if (HasFailure())
                    return;
            }
            view->EndPaintLockNoRefresh();
        }
    }
}
