#include "imaging/views/QkViewGeometry.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

struct TViewSetup {
    int32_t ImageWidth;
    int32_t ImageHeight;
    int32_t ViewWidth;
    int32_t ViewHeight;
    // The width of the scroll bars shown, which the client area gives up.
    int32_t BarsShown = 0;
};

TQkViewGeometry MakeGeometry(const TViewSetup& setup)
{
    TQkViewGeometry geometry;
    geometry.ImageWidth = setup.ImageWidth;
    geometry.ImageHeight = setup.ImageHeight;
    geometry.ViewWidth = setup.ViewWidth;
    geometry.ViewHeight = setup.ViewHeight;
    geometry.BarlessWidth = setup.ViewWidth + setup.BarsShown;
    geometry.BarlessHeight = setup.ViewHeight + setup.BarsShown;
    return geometry;
}

// The view's zoom change runs two layout passes before it rebuilds the
// visible area and the tables; the second pass sees snapped origins.
void Layout(TQkViewGeometry& geometry)
{
    for (int pass = 0; pass < 2; ++pass) {
        geometry.UpdateZoomedSize();
        geometry.UpdateVisibleArea();
        geometry.UpdateCoordinateTables();
    }
}

TEST(ViewGeometryTest, MaximumOriginFollowsTheWorkedCases)
{
    struct TCase {
        const char* Name;
        TViewSetup Setup;
        double ZoomX = 100;
        double ZoomY = 100;
        int32_t MaxX = 0;
        int32_t MaxY = 0;
    } cases[] = {
        {"image exceeds the view: its last column and row at the edge", {1000, 1000, 400, 300}, 100, 100, 600, 700},
        {"exceeding by 1: the last column", {401, 300, 400, 300}, 100, 100, 1, 0},
        {"fitting once the bars are gone: nothing", {410, 300, 400, 290, 16}, 100, 100, 0, 0},
        {"fitting wide but not tall: the vertical bar narrows the client", {410, 400, 400, 290, 16}, 100, 100, 10, 110},
        {"unequal zooms measure each side alike", {1000, 100, 400, 300}, 100, 200, 600, 0},
        {"reduced, the zoomed picture's end at the edge", {770, 100, 301, 300}, 50, 50, 84, 0},
        {"enlarged, the last column's run whole", {101, 10, 301, 300}, 300, 300, 3, 0},
        {"smaller than the view", {100, 50, 300, 200}, 100, 100, 0, 0},
        {"empty image", {0, 0, 300, 200}, 100, 100, 0, 0},
        {"one column, tall", {1, 1000, 300, 200}, 100, 100, 0, 800},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQkViewGeometry geometry = MakeGeometry(c.Setup);
        geometry.StoreZoom(c.ZoomX, c.ZoomY);
        int32_t maxX = -1, maxY = -1;
        geometry.GetMaxViewXY(maxX, maxY);
        EXPECT_EQ(maxX, c.MaxX);
        EXPECT_EQ(maxY, c.MaxY);
    }
}

TEST(ViewGeometryTest, SmallImageIsCentredOnlyWithCenterOn)
{
    TQkViewGeometry geometry = MakeGeometry({100, 50, 300, 200});
    geometry.UpdateZoomedSize();
    EXPECT_EQ(geometry.OffsetX(), 100);
    EXPECT_EQ(geometry.OffsetY(), 75);
    geometry.Center = false;
    geometry.UpdateZoomedSize();
    EXPECT_EQ(geometry.OffsetX(), 0);
    EXPECT_EQ(geometry.OffsetY(), 0);
}

TEST(ViewGeometryTest, OriginIsClampedToItsRange)
{
    TQkViewGeometry geometry = MakeGeometry({1000, 1000, 400, 300});
    Layout(geometry);
    EXPECT_FALSE(geometry.SetViewXY(-5, -1)) << "0, 0 is where the view already is";
    EXPECT_TRUE(geometry.SetViewXY(5000, 5000));
    EXPECT_EQ(geometry.ViewX(), 600);
    EXPECT_EQ(geometry.ViewY(), 700);
    EXPECT_TRUE(geometry.SetViewXY(-20, 30));
    EXPECT_EQ(geometry.ViewX(), 0);
    EXPECT_EQ(geometry.ViewY(), 30);
}

TEST(ViewGeometryTest, ZoomKeepsTheImagePointAtTheCentre)
{
    TQkViewGeometry geometry = MakeGeometry({1000, 1000, 400, 300});
    Layout(geometry);
    geometry.SetViewXY(300, 350); // centre on image point (500, 500)
    geometry.SetZoom(200);
    EXPECT_EQ(geometry.ViewX(), 800);
    EXPECT_EQ(geometry.ViewY(), 850);
    geometry.SetZoom(10); // the whole image fits: the origin clamps to 0
    EXPECT_EQ(geometry.ViewX(), 0);
    EXPECT_EQ(geometry.ViewY(), 0);
}

TEST(ViewGeometryTest, ZoomPastTheCapLandsOnTheCap)
{
    TQkViewGeometry geometry = MakeGeometry({6000, 10, 400, 300});
    const double cap = MaxZoomedSide * 100.0 / 6000;
    geometry.SetZoom(1e12);
    EXPECT_DOUBLE_EQ(geometry.ZoomX(), cap);
    EXPECT_DOUBLE_EQ(geometry.ZoomY(), cap);
    geometry.UpdateZoomedSize();
    EXPECT_LE(geometry.ZoomedWidth(), MaxZoomedSide);
    EXPECT_GT(geometry.ZoomedWidth(), MaxZoomedSide - 2);
    geometry.SetZoomY(1e300);
    EXPECT_DOUBLE_EQ(geometry.ZoomY(), cap);
    geometry.SetZoom(150); // below the cap: as asked
    EXPECT_EQ(geometry.ZoomX(), 150);
}

TEST(ViewGeometryTest, AutomaticZoom)
{
    struct TCase {
        const char* Name;
        int32_t ImageW, ImageH, AvailW, AvailH;
        bool Stretch, Shrink;
        double Zoom;
    } cases[] = {
        {"shrink alone leaves a small image at 100", 100, 50, 400, 300, false, true, 100},
        {"stretch alone leaves a large image at 100", 800, 600, 400, 300, true, false, 100},
        {"fit stretches by the limiting width", 100, 50, 400, 300, true, true, 400},
        {"fit shrinks by the limiting height", 200, 600, 400, 300, true, true, 50},
        {"an empty available area gives 100", 100, 50, 0, 300, true, true, 100},
        {"an empty image gives 100", 0, 50, 400, 300, true, true, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_DOUBLE_EQ(GetAutoZoom(c.ImageW, c.ImageH, c.AvailW, c.AvailH, c.Stretch, c.Shrink), c.Zoom);
    }
}

// The image column under zoomed column z, worked out in double precision:
// magnifying, the column whose zoomed run holds z; reducing, the first
// column that lands on z.
int32_t ReferenceColumn(int64_t zoomed, double zoom)
{
    const double exact = static_cast<double>(zoomed) * 100 / zoom;
    return static_cast<int32_t>(zoom > 100 ? std::floor(exact) : std::ceil(exact));
}

// The first zoomed column of image column b, in double precision.
int32_t ReferenceStart(int32_t column, double zoom)
{
    const double exact = column * zoom / 100;
    return static_cast<int32_t>(zoom > 100 ? std::ceil(exact) : std::floor(exact));
}

TEST(ViewGeometryTest, ConversionsAgreeWithTheReferenceAtEveryVisibleColumn)
{
    const double zooms[] = {25, 31, 50, 67, 97, 100, 101, 127, 150, 173, 200, 257, 333, 401, 677, 997, 1000};
    for (const double zoom : zooms) {
        TQkViewGeometry geometry = MakeGeometry({257, 131, 200, 150});
        geometry.SetZoom(zoom);
        Layout(geometry);
        int32_t maxX = 0, maxY = 0;
        geometry.GetMaxViewXY(maxX, maxY);
        for (const int32_t origin : {0, maxX / 3, maxX}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " origin " << origin);
            geometry.SetViewXY(origin, 0);
            Layout(geometry);
            const int32_t first = geometry.OffsetX();
            const int32_t last = first + geometry.DisplayedWidth();
            const int32_t snapped = geometry.SnapViewX(geometry.ViewX());
            int32_t previous = INT32_MIN;
            for (int32_t x = first; x < last; ++x) {
                const int32_t column = geometry.ScreenToBitmapX(x);
                ASSERT_EQ(column, std::min(ReferenceColumn(snapped + x - first, zoom), 256)) << "at x " << x;
                ASSERT_GE(column, previous) << "at x " << x;
                ASSERT_LE(geometry.BitmapToScreenX(column), x) << "at x " << x;
                ASSERT_EQ(geometry.BitmapToScreenX(column), ReferenceStart(column, zoom) - snapped + first);
                previous = column;
            }
        }
    }
}

// Zoomed in, every image column shown goes to the view and back to itself,
// on the first view pixel of its run; zoomed out, every view pixel goes to
// the image and back to itself, on the first image column it shows. Rows
// likewise.
void ExpectThereAndBack(const TQkViewGeometry& g, double zoom)
{
    const int32_t first = g.OffsetX();
    const int32_t last = first + g.DisplayedWidth() - 1;
    if (zoom >= 100) {
        for (int32_t c = g.ScreenToBitmapX(first) + 1; c <= g.ScreenToBitmapX(last); ++c) {
            const int32_t x = g.BitmapToScreenX(c);
            ASSERT_EQ(g.ScreenToBitmapX(x), c) << "column " << c;
            ASSERT_EQ(g.ScreenToBitmapX(x - 1), c - 1) << "the pixel before column " << c << " at " << x;
        }
        return;
    }
    for (int32_t x = first + 1; x <= last; ++x) {
        const int32_t c = g.ScreenToBitmapX(x);
        ASSERT_LT(c, g.ImageWidth) << "view pixel " << x;
        ASSERT_EQ(g.BitmapToScreenX(c), x) << "view pixel " << x;
        ASSERT_EQ(g.BitmapToScreenX(c - 1), x - 1) << "the column before " << c << " shown at " << x;
    }
}

// A picture shown to fit its view, larger or smaller, and at zooms typed
// with decimals, the fractions a double cannot hold: an image column is
// placed where the mouse finds it. At fit the column's first view pixel is
// the exact one, from the fraction of the two widths.
TEST(ViewGeometryTest, FractionalZoomsMapThereAndBackExactly)
{
    for (int32_t picture = 2; picture <= 260; ++picture) {
        for (const int32_t side : {97, 800, 1013}) {
            const double zoom = GetAutoZoom(picture, picture, side, side, true, true);
            SCOPED_TRACE(testing::Message() << picture << " pixels in " << side << " at " << zoom);
            TQkViewGeometry geometry = MakeGeometry({picture, picture, side, side});
            geometry.SetZoom(zoom);
            Layout(geometry);
            ExpectThereAndBack(geometry, zoom);
            for (int32_t c = 0; c <= picture; ++c) {
                const int64_t exact = (int64_t{c} * side + picture - 1) / picture;
                const int64_t start = zoom >= 100 ? exact : int64_t{c} * side / picture;
                ASSERT_EQ(geometry.BitmapToScreenX(c), geometry.OffsetX() + start) << "column " << c;
            }
        }
    }
    for (const double zoom : {941.18, 123.4, 1234.5, 33.3, 66.67, 99.9, 100.1, 250.25}) {
        TQkViewGeometry geometry = MakeGeometry({1217, 931, 640, 480});
        geometry.SetZoom(zoom);
        Layout(geometry);
        int32_t maxX = 0, maxY = 0;
        geometry.GetMaxViewXY(maxX, maxY);
        for (const int32_t origin : {0, maxX / 3 + 1, maxX}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " origin " << origin);
            geometry.SetViewXY(origin, 0);
            Layout(geometry);
            ExpectThereAndBack(geometry, zoom);
        }
    }
}

TEST(ViewGeometryTest, EmptyImageBuildsNoTablesAndStillConverts)
{
    TQkViewGeometry geometry = MakeGeometry({0, 0, 300, 200});
    Layout(geometry);
    EXPECT_EQ(geometry.XCount(), 0);
    EXPECT_EQ(geometry.ScreenToBitmapX(10), -140); // centred on the view's middle
    EXPECT_EQ(geometry.BitmapToScreenX(0), 150);
}

} // namespace
