// Mouse points and image pixels at whole zooms, on image sizes whose pixel
// ratios floating point cannot hold exactly: every view pixel selects the
// image pixel drawn under it, an image pixel goes back to the first view
// pixel that shows it, what the view draws under a point (the image, a
// layer, the selection's tint and outline) is the pixel the mouse picks
// there, and a selection or a vector object dragged by the mouse moves by
// the pixels the mouse moved, and back.

#include <gtest/gtest.h>

#include "imaging/views/tests/ViewMouseTestSupport.h"
#include "imaging/views/tests/vect/VectViewTestSupport.h"

namespace view_pixel_mapping_test {

struct TLayout {
    const char* Name;
    int32_t Percent;
    bool Centred;
};

const TLayout Layouts[] = {
    {"100 %", 100, false}, {"200 %", 200, false},       {"100 %, centred", 100, true}, {"200 %, centred", 200, true},
    {"300 %", 300, false}, {"150 %", 150, false},       {"333 %", 333, false},         {"1234 %", 1234, false},
    {"37 %", 37, false},   {"37 %, centred", 37, true},
};

int32_t FloorDivide(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int32_t CeilDivide(int32_t a, int32_t b) { return -FloorDivide(-a, b); }

// Where image column c is shown among the zoomed columns: enlarged, from
// the first zoomed column whose left edge falls in it; reduced, on the
// zoomed column that covers it.
int32_t ZoomedStart(int32_t c, int32_t percent)
{
    return percent >= 100 ? CeilDivide(c * percent, 100) : FloorDivide(c * percent, 100);
}

// The image column a zoomed column shows: enlarged, the one its left edge
// falls in; reduced, the first of those it covers. Below 0 before the
// image.
int32_t ImageAt(int32_t zoomed, int32_t percent)
{
    return percent >= 100 ? FloorDivide(zoomed * 100, percent) : CeilDivide(zoomed * 100, percent);
}

// A geometry's first view pixels and the image pixels under view pixels,
// worked out apart from the view.
struct TOracle {
    const TQkViewGeometry& G;
    int32_t Percent;

    int32_t ScreenX(int32_t c) const { return G.OffsetX() + ZoomedStart(c, Percent) - G.SnapViewX(G.ViewX()); }
    int32_t ScreenY(int32_t r) const { return G.OffsetY() + ZoomedStart(r, Percent) - G.SnapViewY(G.ViewY()); }
    int32_t ColumnAt(int32_t x) const { return ImageAt(x - G.OffsetX() + G.SnapViewX(G.ViewX()), Percent); }
    int32_t RowAt(int32_t y) const { return ImageAt(y - G.OffsetY() + G.SnapViewY(G.ViewY()), Percent); }
    // The first view pixel of one image pixel and the last of another.
    TPoint FirstOf(int32_t c, int32_t r) const { return {ScreenX(c), ScreenY(r)}; }
    TPoint LastOf(int32_t c, int32_t r) const { return {ScreenX(c + 1) - 1, ScreenY(r + 1) - 1}; }
};

// Pixel (c, r) of an image or layer, told apart by `layer` (0 or 1), for
// coordinates below 512.
TRGBPixel CoordinateColour(int32_t c, int32_t r, int32_t layer)
{
    return MakeRGBPixel(static_cast<uint8_t>(c), static_cast<uint8_t>(r),
                        static_cast<uint8_t>(128 * layer + 2 * (c >> 8) + (r >> 8)));
}

void PaintCoordinates(TQkBitmap& bitmap, int32_t layer)
{
    for (int32_t r = 0; r < bitmap.GetHeight(); ++r)
        for (int32_t c = 0; c < bitmap.GetWidth(); ++c)
            bitmap.SetPixel24(c, r, CoordinateColour(c, r, layer));
}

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
        view->ChangeZoom(layout.Percent);
        percent = layout.Percent;
        Pump();
        if (layout.Centred) {
            ASSERT_GT(view->Geometry().OffsetX(), 0);
        }
    }
    TOracle Oracle() const { return {view->Geometry(), percent}; }
    // The first view pixel that shows image column c or row r.
    int32_t ScreenX(int32_t c) const { return Oracle().ScreenX(c); }
    int32_t ScreenY(int32_t r) const { return Oracle().ScreenY(r); }
    // Every view column shown at the current origin converts to the image
    // column drawn there, and every such column back to its first view
    // column; rows likewise.
    void ExpectShownPixelsMapExactly()
    {
        const TQkViewGeometry& g = view->Geometry();
        const TQkLayer& layer = view->CurrentLayer();
        for (int32_t x = g.OffsetX(); x < g.OffsetX() + g.DisplayedWidth(); ++x) {
            const int32_t c = Oracle().ColumnAt(x);
            ASSERT_LT(c, g.ImageWidth) << "view x " << x;
            ASSERT_EQ(layer.ScreenToBitmapX(x), c) << "view x " << x;
            ASSERT_LE(layer.BitmapToScreenX(c), x) << "column " << c;
            ASSERT_EQ(layer.BitmapToScreenX(c), ScreenX(c)) << "column " << c;
        }
        for (int32_t y = g.OffsetY(); y < g.OffsetY() + g.DisplayedHeight(); ++y) {
            const int32_t r = Oracle().RowAt(y);
            ASSERT_LT(r, g.ImageHeight) << "view y " << y;
            ASSERT_EQ(layer.ScreenToBitmapY(y), r) << "view y " << y;
            ASSERT_EQ(layer.BitmapToScreenY(r), ScreenY(r)) << "row " << r;
        }
    }
    // A drag from image pixel `from` to image pixel `to`: pressed on the
    // first view pixel that shows the one, released on the last that shows
    // the other.
    void DragPixels(TPoint from, TPoint to) { Drag(Oracle().FirstOf(from.X, from.Y), Oracle().LastOf(to.X, to.Y)); }
    // The mask of the Side x Side rectangle at (c, r).
    void ExpectMaskAt(int32_t c, int32_t r)
    {
        const TQkMask& mask = view->SelectionMask();
        EXPECT_EQ(Rect(mask.Left(), mask.Top(), mask.Right(), mask.Bottom()), Rect(c, r, c + Side - 1, r + Side - 1));
        EXPECT_EQ(Points().front(), (TPoint{c, r}));
    }

    // The view's picture as painted now, overlays included.
    TQkBitmap& Rendered()
    {
        view->BackBufferDirty = true;
        view->PaintToCanvas(Rect(0, 0, view->ClientWidth(), view->ClientHeight()));
        return view->BackBuffer();
    }
    // A 60 x 40 layer shown at 75 x 50 image pixels from (37, 23): its own
    // scale on top of the zoom.
    TQkLayer& AddScaledLayer()
    {
        auto bitmap = std::make_unique<TQkBitmap>(60, 40, qk24RGB);
        PaintCoordinates(*bitmap, 1);
        TQkLayer& layer = view->Layer(view->AddLayer(std::move(bitmap)));
        layer.Left = 37;
        layer.Top = 23;
        layer.DisplayWidth = 75;
        layer.DisplayHeight = 50;
        view->Update();
        return layer;
    }
    // Scrolled, where the image is larger than the view, to begin inside
    // the second image column and row of what begins at (c, r): the drawing
    // cuts it there.
    void ScrollInto(int32_t c, int32_t r)
    {
        view->SetViewXY(ZoomedStart(c + 1, percent) + 1, ZoomedStart(r + 1, percent) + 1);
        Pump();
    }

    // With the pixel grid shown, the view pixels of `row` from `x1` up to
    // `x2` and of `column` from `y1` up to `y2` are inverted exactly where
    // the mouse passes from one image pixel to the next.
    void ExpectTheGridWhereTheMousePasses(int32_t row, int32_t x1, int32_t x2, int32_t column, int32_t y1, int32_t y2)
    {
        view->ShowPixelGrid = false;
        TQkBitmap plain;
        plain.Assign(&Rendered());
        view->ShowPixelGrid = true;
        TQkBitmap& picture = Rendered();
        const TQkLayer& image = view->Layer(0);
        const auto inverted = [&](int32_t x, int32_t y) {
            return !SameRGBPixel(picture.GetPixel24(x, y), plain.GetPixel24(x, y));
        };
        for (int32_t x = x1; x < x2; ++x) {
            const bool first = image.ScreenToBitmapX(x) != image.ScreenToBitmapX(x - 1);
            ASSERT_EQ(inverted(x, row), first) << "view column " << x;
        }
        for (int32_t y = y1; y < y2; ++y) {
            const bool first = image.ScreenToBitmapY(y) != image.ScreenToBitmapY(y - 1);
            ASSERT_EQ(inverted(column, y), first) << "view row " << y;
        }
    }

    // Pressed in its middle, the rectangle is moved, not resized.
    static constexpr int32_t Side = 20;
    int32_t percent = 100;
};

class VectPixelMappingTest : public VectViewTest {
protected:
    TRect Box(int32_t hobj)
    {
        const TQkVObject& r = Record(hobj);
        return {r.X1, r.Y1, r.X2, r.Y2};
    }
};

} // namespace view_pixel_mapping_test

using view_pixel_mapping_test::CoordinateColour;
using view_pixel_mapping_test::Layouts;
using view_pixel_mapping_test::PaintCoordinates;
using view_pixel_mapping_test::PixelMappingTest;
using view_pixel_mapping_test::TLayout;
using view_pixel_mapping_test::TOracle;
using view_pixel_mapping_test::VectPixelMappingTest;
using view_pixel_mapping_test::ZoomedStart;

TEST_F(PixelMappingTest, EveryShownPixelMapsToItsOwnImagePixelAndBack)
{
    for (const int32_t size : {360, 300, 600, 3000}) {
        for (const TLayout& layout : Layouts) {
            // Centred, the whole image must fit the view.
            if (layout.Centred && size > 600)
                continue;
            SCOPED_TRACE(testing::Message() << size << " pixels at " << layout.Name);
            Lay(size, size, layout, layout.Centred ? ZoomedStart(size, layout.Percent) + 40 : 400);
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
        for (const TLayout& layout : Layouts) {
            // A centred image enlarged is left to the conversions above: its
            // view would be too large to show for every drag. Reduced, the
            // mouse reaches only the first pixel of each view pixel's run.
            if ((layout.Centred && layout.Percent > 100) || layout.Percent < 100)
                continue;
            SCOPED_TRACE(testing::Message() << width << " pixels at " << layout.Name);
            // Large enough for the drags, which scroll to where they begin.
            Lay(width, height, layout,
                layout.Centred ? width + 40 : std::max(400, ZoomedStart(Side + by.X + 2, layout.Percent) + 100));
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
                view->SetViewXY(ZoomedStart(c, layout.Percent) - 100, ZoomedStart(r, layout.Percent) - 100);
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

// Alone, the image is drawn through the view's tables; beside a layer, both
// are drawn by their rectangles, the layer at its own scale as well, and
// scrolled so that the drawing cuts it between two of its view pixels.
TEST_F(PixelMappingTest, EveryViewPixelShowsThePixelTheMouseMapsItTo)
{
    constexpr int32_t width = 300, height = 280;
    for (const TLayout& layout : Layouts) {
        for (const bool layered : {false, true}) {
            SCOPED_TRACE(testing::Message() << layout.Name << (layered ? " beside a layer" : " alone"));
            Lay(width, height, layout, layout.Centred ? ZoomedStart(width, layout.Percent) + 40 : 400);
            PaintCoordinates(*view->Layer(0).Bitmap(), 0);
            view->Update();
            const TQkLayer* layer = layered ? &AddScaledLayer() : nullptr;
            ScrollInto(layer ? layer->Left : 0, layer ? layer->Top : 0);
            TQkBitmap& picture = Rendered();
            const TOracle oracle = Oracle();
            const TQkLayer& image = view->Layer(0);
            for (int32_t y = 0; y < view->ClientHeight(); ++y) {
                for (int32_t x = 0; x < view->ClientWidth(); ++x) {
                    const int32_t c = oracle.ColumnAt(x), r = oracle.RowAt(y);
                    if (c < 0 || c >= width || r < 0 || r >= height)
                        continue;
                    const bool onLayer = layer && c >= layer->Left && c < layer->Left + layer->DisplayWidth &&
                        r >= layer->Top && r < layer->Top + layer->DisplayHeight;
                    const TRGBPixel expected = onLayer
                        ? CoordinateColour(layer->ScreenToBitmapX(x), layer->ScreenToBitmapY(y), 1)
                        : CoordinateColour(image.ScreenToBitmapX(x), image.ScreenToBitmapY(y), 0);
                    ASSERT_TRUE(SameRGBPixel(picture.GetPixel24(x, y), expected)) << "view pixel " << x << ", " << y;
                }
            }
            if (layer)
                view->RemoveLayer(1);
        }
    }
}

// A rectangle of the current layer's pixels, on the image alone and on a
// layer of its own scale: the tint outside it covers the view pixels whose
// layer pixel the mouse finds unselected, and the outline runs along the
// first and last view pixels of its edge pixels.
TEST_F(PixelMappingTest, TheSelectionIsDrawnOnThePixelsTheMouseSelects)
{
    const TRGBPixel tint = MakeRGBPixel(1, 2, 3);
    const TColor dashes[] = {RGB(255, 255, 1), RGB(254, 254, 1)};
    const TRect selected{7, 5, 31, 22};
    // Drawn at once after a scroll.
    view->SelectionDelay = 0;
    for (const TLayout& layout : Layouts) {
        for (const bool layered : {false, true}) {
            SCOPED_TRACE(testing::Message() << layout.Name << (layered ? " on a layer" : " on the image"));
            // The selected pixels fit the view, scrolled as below.
            Lay(300, 280, layout,
                layout.Centred ? ZoomedStart(300, layout.Percent) + 40
                               : std::max(400, ZoomedStart(50, layout.Percent)));
            PaintCoordinates(*view->Layer(0).Bitmap(), 0);
            view->Update();
            if (layered) {
                const TQkLayer& added = AddScaledLayer();
                ScrollInto(added.Left, added.Top);
                view->SetCurrentLayer(1);
            } else {
                ScrollInto(0, 0);
            }
            view->SetSelectionOptions({qksoMarkOuter});
            view->OuterTintColor = RGB(tint.r, tint.g, tint.b);
            view->OuterTintOpacity = 255;
            view->SetSelectionDashColor1(dashes[0]);
            view->SetSelectionDashColor2(dashes[1]);
            view->SelectionBase = qksbBitmap;
            view->SelectRect(selected.Left, selected.Top, selected.Right, selected.Bottom, false);
            const TQkLayer& layer = view->CurrentLayer();
            const TQkMask& mask = view->SelectionMask();
            TQkBitmap& picture = Rendered();
            const auto& [left, top, w, h] = layer.DrawRect;
            for (int32_t y = std::max(top, 0); y < std::min(top + h, view->ClientHeight()); ++y)
                for (int32_t x = std::max(left, 0); x < std::min(left + w, view->ClientWidth()); ++x) {
                    const bool inside = mask.IsPointInside(layer.ScreenToBitmapX(x), layer.ScreenToBitmapY(y));
                    ASSERT_EQ(!SameRGBPixel(picture.GetPixel24(x, y), tint), inside) << "view pixel " << x << ", " << y;
                }

            view->Invalidate();
            Pump();
            const auto dashed = [&](int32_t x, int32_t y) {
                const TColor pixel = ViewPixel(x, y);
                return pixel == dashes[0] || pixel == dashes[1];
            };
            // Across the middle row and down the middle column of the rectangle.
            const TRect edges = Rect(mask.Left(), mask.Top(), mask.Right(), mask.Bottom());
            const int32_t middleY = layer.BitmapToScreenY((edges.Top + edges.Bottom) / 2);
            const int32_t middleX = layer.BitmapToScreenX((edges.Left + edges.Right) / 2);
            std::vector<int32_t> across, down;
            for (int32_t x = 0; x < view->ClientWidth(); ++x)
                if (dashed(x, middleY))
                    across.push_back(x);
            for (int32_t y = 0; y < view->ClientHeight(); ++y)
                if (dashed(middleX, y))
                    down.push_back(y);
            ASSERT_FALSE(across.empty() || down.empty());
            // Reduced, the first and last view pixels whose pixel is inside.
            EXPECT_GE(layer.ScreenToBitmapX(across.front()), edges.Left);
            EXPECT_LT(layer.ScreenToBitmapX(across.front() - 1), edges.Left);
            EXPECT_LE(layer.ScreenToBitmapX(across.back()), edges.Right);
            EXPECT_GT(layer.ScreenToBitmapX(across.back() + 1), edges.Right);
            EXPECT_GE(layer.ScreenToBitmapY(down.front()), edges.Top);
            EXPECT_LT(layer.ScreenToBitmapY(down.front() - 1), edges.Top);
            EXPECT_LE(layer.ScreenToBitmapY(down.back()), edges.Bottom);
            EXPECT_GT(layer.ScreenToBitmapY(down.back() + 1), edges.Bottom);
            view->Deselect();
            view->SetCurrentLayer(0);
            if (layered)
                view->RemoveLayer(1);
        }
    }
}

// Zoomed in far enough to show it, the pixel grid inverts the first view
// column and row of every image pixel, where the mouse passes to it, and
// the first after the image.
TEST_F(PixelMappingTest, ThePixelGridRunsWhereTheMousePassesToTheNextPixel)
{
    for (const int32_t zoom : {400, 450, 500, 1234}) {
        SCOPED_TRACE(zoom);
        Lay(100, 80, {"", zoom, false}, 400);
        ScrollInto(0, 0);
        // Through the middle of image row 10 and of image column 10.
        const int32_t row = (ScreenY(10) + ScreenY(11)) / 2, column = (ScreenX(10) + ScreenX(11)) / 2;
        ExpectTheGridWhereTheMousePasses(row, 1, std::min(view->ClientWidth(), ScreenX(100) + 1), column, 1,
                                         std::min(view->ClientHeight(), ScreenY(80) + 1));
    }
}

// An 85 x 60 picture fit into an 800-pixel view, at 941.18 %: the grid's
// lines fall on the first view pixel of each image pixel, as the mouse
// finds it, the lines of columns 17, 34, 51 and 68 (whose starts the
// double-precision zoom misses by a hair) among them.
TEST_F(PixelMappingTest, AtAFitZoomThePixelGridRunsWhereTheMousePassesToTheNextPixel)
{
    form->SetBounds(0, 0, 800, 800);
    view->SetBounds(0, 0, 800, 800);
    SetImage(85, 60);
    view->ChangeZoom(GetAutoZoom(85, 60, 800, 800, true, true));
    Pump();
    ASSERT_NEAR(view->ZoomX(), 941.18, 0.01);
    const TQkLayer& image = view->Layer(0);
    for (const int32_t c : {17, 34, 51, 68})
        EXPECT_EQ(image.BitmapToScreenX(c), c * 800 / 85) << "column " << c;
    ExpectTheGridWhereTheMousePasses(image.BitmapToScreenY(30) + 4, 1, 800, image.BitmapToScreenX(40) + 4,
                                     image.BitmapToScreenY(0) + 1, image.BitmapToScreenY(60));
}

// A box drawn from the last view pixel of one image pixel to the first of
// another covers both, and dragged by its body or its corner from the last
// view pixel of one image pixel to the first of the next it moves or grows
// by that one pixel: at 100 % by the view pixels the mouse moved.
TEST_F(VectPixelMappingTest, ABoxIsPlacedAndDraggedOnThePixelsUnderTheMouse)
{
    for (const TLayout& layout : Layouts) {
        // Reduced, the mouse cannot point at every pixel.
        if (layout.Percent < 100)
            continue;
        SCOPED_TRACE(layout.Name);
        // Large enough to show the pixels dragged over at every zoom.
        form->SetBounds(0, 0, 700, 700);
        view->SetBounds(0, 0, 700, 700);
        view->RemoveAllObjects();
        view->SetCenter(layout.Centred);
        view->ChangeZoom(layout.Percent);
        view->SetViewXY(0, 0);
        Pump();
        const TOracle at{view->Geometry(), layout.Percent};
        view->SetVectInteract({viNewBox});
        DragOnView(at.LastOf(10, 12), at.FirstOf(40, 30));
        ASSERT_EQ(view->ObjectCount(), 1);
        EXPECT_EQ(Box(0), (TRect{10, 12, 40, 30}));

        view->RemoveAllObjects();
        const int32_t box = AddBox(10, 12, 40, 30, clRed);
        view->SetVectInteract({viSelectObjects});
        view->AddSelObject(box);
        DragOnView(at.LastOf(20, 20), at.FirstOf(21, 22));
        EXPECT_EQ(Box(box), (TRect{11, 14, 41, 32}));
        DragOnView(at.FirstOf(41, 32), at.LastOf(47, 35));
        EXPECT_EQ(Box(box), (TRect{11, 14, 47, 35})) << "the second corner's grip";
        DragOnView(at.FirstOf(20, 29), at.LastOf(13, 25));
        EXPECT_EQ(Box(box), (TRect{4, 10, 40, 31})) << "back up and left";
    }
}

// A fixed-size rectangle or circle pressed on a view pixel is centred on
// the image pixel under it and spans the fixed size in image pixels, the
// same at every zoom.
TEST_F(PixelMappingTest, AFixedShapeIsItsSizeInImagePixelsAtEveryZoom)
{
    for (const TLayout& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        Lay(300, 280, layout, layout.Centred ? ZoomedStart(300, layout.Percent) + 40 : 400);
        ScrollInto(40, 40);
        view->SelectionShapeRatio = 0;
        view->SelectionFixedWidth = 12;
        view->SelectionFixedHeight = 8;
        const TOracle oracle = Oracle();
        for (const TQkMouseInteractItem shape : {miSelect, miSelectCircle}) {
            view->SetMouseInteract({shape});
            // On the view pixels from where image pixel (45, 47) begins.
            for (const int32_t k : {0, 1, 2, 3}) {
                const int32_t x = oracle.ScreenX(45) + k, y = oracle.ScreenY(47) + k;
                SCOPED_TRACE(testing::Message() << (shape == miSelect ? "rectangle" : "circle") << " at " << x);
                view->Deselect();
                Drag({x, y}, {x, y});
                const TPoint centre{oracle.ColumnAt(x), oracle.RowAt(y)};
                ASSERT_TRUE(view->Selected());
                EXPECT_EQ(view->SelectionPolygonBounds(), Rect(centre.X - 6, centre.Y - 4, centre.X + 6, centre.Y + 4));
            }
        }
    }
}

// The current layer hidden and zoomed: its place on the screen, the
// selection's fill over it and a drag over it are those it has when shown
// at that zoom, and a hidden turned layer's box and corners are its shown
// ones.
TEST_F(PixelMappingTest, AHiddenCurrentLayerIsPlacedWhereTheZoomPutsIt)
{
    Lay(300, 280, Layouts[0], 400);
    TQkLayer& layer = AddScaledLayer();
    view->SetCurrentLayer(1);
    view->SetMouseInteract({miSelect});
    view->SetSelectionOptions({qksoFilled});
    const std::vector<TPoint> selected{{5, 5}, {25, 5}, {25, 20}, {5, 20}};
    const auto placement = [&] {
        return std::tuple(layer.ScreenRect, layer.DrawRect, layer.SourceRect, layer.Corners);
    };
    // The view pixels the selection's fill inverts.
    const auto filled = [&] {
        view->Deselect();
        view->SetSelectionPolygon(selected);
        view->ApplySelectionToMask();
        view->DrawSelectionOnBuffer = false;
        TQkBitmap plain;
        plain.Assign(&Rendered());
        view->DrawSelectionOnBuffer = true;
        TQkBitmap& picture = Rendered();
        std::vector<TPoint> inverted;
        for (int32_t y = 0; y < picture.GetHeight(); ++y)
            for (int32_t x = 0; x < picture.GetWidth(); ++x)
                if (!SameRGBPixel(picture.GetPixel24(x, y), plain.GetPixel24(x, y)))
                    inverted.push_back({x, y});
        return inverted;
    };
    // A drag over image pixels the layer covers, within the view, selects
    // its pixels there.
    const auto dragged = [&] {
        view->Deselect();
        DragPixels({layer.Left + 10, layer.Top + 8}, {layer.Left + 20, layer.Top + 16});
        return Points();
    };
    const auto hide = [&](bool hidden) {
        layer.IsVisible = !hidden;
        view->Update();
        Rendered();
    };
    hide(true);
    for (const int32_t zoom : {333, 50, 150, 1234, 100}) {
        SCOPED_TRACE(testing::Message() << zoom << " %");
        view->ChangeZoom(zoom);
        percent = zoom;
        view->SetViewXY(ZoomedStart(layer.Left, zoom) - 30, ZoomedStart(layer.Top, zoom) - 30);
        const auto hiddenFill = filled();
        const auto hiddenPlace = placement();
        const auto hiddenDrag = dragged();
        hide(false);
        EXPECT_EQ(filled(), hiddenFill);
        EXPECT_EQ(placement(), hiddenPlace);
        EXPECT_EQ(dragged(), hiddenDrag);
        hide(true);
    }
    view->Deselect();
    layer.SetAngle(30);
    for (const int32_t zoom : {333, 50}) {
        SCOPED_TRACE(testing::Message() << "turned at " << zoom << " %");
        view->ChangeZoom(zoom);
        Rendered();
        const auto hiddenPlace = placement();
        hide(false);
        EXPECT_EQ(placement(), hiddenPlace);
        hide(true);
    }
}
