/*
 * Exercises the hit-testing and editing geometry of vector objects. ObjectDistance measures how
 * far a point lies from one record, with 0 standing for a hit, and FindObjectAt searches a whole
 * TQkVObjectSet within a visible rectangle and a zoom-scaled tolerance. ResizeObject, MoveObject,
 * AngleGaugeBounds and NormalizePolyline reshape single records, which the tests check as exact
 * coordinates. TQkVHitSettings carries the switches that change how a hit is judged, so tests
 * check the default result first and then flip one switch.
 */
#include <gtest/gtest.h>

#include <memory>

#include "imaging/views/tests/vect/VectorTestSupport.h"

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/vect/QkVObjectGeometry.h"

namespace {

// A visible area wide enough that no test object falls outside it, so only distance and flags
// decide what FindObjectAt returns.
const TRect Everywhere{-1000, -1000, 1000, 1000};

} // namespace

TEST(VectorObjectGeometry, DistancesFollowTheKind)
{
    TQkVObjectSet objects;
    TQkVHitSettings settings;
    // With a pen 6 wide, the point (50,2) lies 2 from the line, within half the pen (3), while
    // (50,9) lies 9 away and misses.
    TQkVObject thickLine = OfKind(qkvkLine, 0, 0, 100, 0);
    thickLine.PenWidth = 6;
    TQkVObject openBox = OfKind(qkvkBox, 10, 10, 50, 50);
    TQkVObject filledBox = openBox;
    filledBox.BrushStyle = bsSolid;
    TQkVObject arc = OfKind(qkvkArc, 10, 10, 50, 50);
    arc.BrushStyle = bsSolid;
    TQkVObject text = OfKind(qkvkText, 10, 10, 50, 50);
    // Each case refers to one of the records above, which outlive the loop; Zero says whether the
    // point must count as a hit.
    const struct {
        const TQkVObject& Record;
        TPoint At;
        bool Zero;
    } cases[] = {
        {thickLine, {50, 2}, true}, // within half the pen
        {thickLine, {50, 9}, false}, {openBox, {30, 30}, false},
        {filledBox, {30, 30}, true}, {arc, {30, 30}, false}, // never filled
        {text, {30, 30}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObjectDistance(objects, c.Record, c.At.X, c.At.Y, settings) == 0, c.Zero)
            << int(c.Record.Kind) << " at " << c.At.X << "," << c.At.Y;
    // With FillBoxHit the inside of an unfilled box counts too, so the point that missed the open
    // box above now gives 0.
    settings.FillBoxHit = true;
    EXPECT_EQ(ObjectDistance(objects, openBox, 30, 30, settings), 0) << "an open box hit inside when asked";
}

TEST(VectorObjectGeometry, TheTopmostOfOverlappingObjectsIsFound)
{
    TQkVObjectSet objects;
    TQkVObject box = OfKind(qkvkBox, 0, 0, 40, 40);
    box.BrushStyle = bsSolid;
    objects.AddObjectRecord(box);
    // The two boxes are equal, and the handle of the later one is returned, so later additions lie
    // on top.
    const int32_t upper = objects.AddObjectRecord(box);
    TQkVHitSettings settings;
    double distance = 0;
    EXPECT_EQ(FindObjectAt(objects, 20, 20, false, distance, Everywhere, 1.0, settings), upper);
    EXPECT_EQ(distance, 0);

    // Leaving only qkvfVisible drops the upper box from a selectable-only search, which then falls
    // through to handle 0.
    objects.GetObjectRecord(upper)->Flags = qkvfVisible;
    EXPECT_EQ(FindObjectAt(objects, 20, 20, true, distance, Everywhere, 1.0, settings), 0) << "selectable only";
    // qkvAllObjects comes back when nothing is found; here the visible rectangle excludes both
    // boxes.
    EXPECT_EQ(FindObjectAt(objects, 20, 20, false, distance, TRect{100, 100, 200, 200}, 1.0, settings), qkvAllObjects)
        << "objects off the visible part";
    // The box ends at x = 40, so (60,20) is 20 units out: beyond 10 at zoom 1.0, but a hit at zoom
    // 0.25, where the same tolerance spans more units.
    settings.HitTolerance = 10;
    EXPECT_EQ(FindObjectAt(objects, 60, 20, false, distance, Everywhere, 1.0, settings), qkvAllObjects)
        << "20 pixels away is beyond a tolerance of 10";
    EXPECT_EQ(FindObjectAt(objects, 60, 20, false, distance, Everywhere, 0.25, settings), upper)
        << "which grows as the view zooms out";
}

TEST(VectorObjectGeometry, TransparentPixelsOfABitmapObjectAreNoHit)
{
    TQkVObjectSet objects;
    // The object spans 0 to 19 across while the image has two pixels, so x 3 falls on the first
    // image column and x 15 on the second.
    const int32_t handle = objects.AddObjectRecord(OfKind(qkvkBitmap, 0, 0, 19, 9));
    TQkBitmap image(2, 1, qk24RGB);
    // Alpha 0 on the left pixel and 255 on the right.
    image.GetAlphaChannel()->GetScanline(0)[0] = 0;
    image.GetAlphaChannel()->GetScanline(0)[1] = 255;
    objects.SetObjBitmap(handle, &image);
    const TQkVObject& record = *objects.GetObjectRecord(handle);
    TQkVHitSettings settings;
    // A transparent pixel gives the distance 1000 rather than 0.
    EXPECT_EQ(ObjectDistance(objects, record, 3, 5, settings), 1000) << "the left half is transparent";
    EXPECT_EQ(ObjectDistance(objects, record, 15, 5, settings), 0);
    // With BitmapAlphaHit off the alpha is ignored and the whole rectangle is a hit.
    settings.BitmapAlphaHit = false;
    EXPECT_EQ(ObjectDistance(objects, record, 3, 5, settings), 0);
}

TEST(VectorObjectGeometry, ResizingKeepsTheSavedProportionsWhenAsked)
{
    // Grip 2 moves the right edge to 60, so the height becomes 30 at the bottom; grip 1 moves the
    // left edge to -20 and the extra 10 of height goes to the top; grips 9 and 8 start from the
    // height and widen to the right or left.
    const struct {
        int32_t Grip;
        TRect Offsets; // dX1, dY1, dX2, dY2
        TRect Expected;
    } cases[] = {
        {2, {0, 0, 20, 0}, {0, 0, 60, 30}}, // the height follows the width
        {1, {-20, 0, 0, 0}, {-20, -10, 40, 20}},
        {9, {0, 0, 0, 10}, {0, 0, 60, 30}}, // the width follows the height
        {8, {0, -10, 0, 0}, {-20, -10, 40, 20}},
    };
    for (const auto& c : cases) {
        TQkVObject record = OfKind(qkvkBox, 0, 0, 40, 20);
        // SavedRect gives the proportion 40:20, that is 2:1, which ResizeObject keeps when its
        // flag is true.
        record.SavedRect = {0, 0, 40, 20};
        ResizeObject(record, c.Offsets.Left, c.Offsets.Top, c.Offsets.Right, c.Offsets.Bottom, true, c.Grip);
        EXPECT_EQ((TRect{record.X1, record.Y1, record.X2, record.Y2}), c.Expected) << c.Grip;
    }
    // With a saved height of 0 there is no ratio to keep, so only the width changes.
    TQkVObject flat = OfKind(qkvkBox, 0, 0, 40, 20);
    flat.SavedRect = {0, 0, 40, 0};
    ResizeObject(flat, 0, 0, 10, 0, true, 2);
    EXPECT_EQ(flat.Y2, 20) << "a saved height of 0 leaves the height alone";
}

TEST(VectorObjectGeometry, AngleGaugesMoveAndBoundTheirPoints)
{
    TQkVObject gauge = OfKind(qkvkAngle, 0, 0, 0, 0);
    // UnsetAnglePoint in both coordinates marks a point not placed yet, which CountAnglePoints
    // leaves out.
    gauge.AnglePoints = {TPoint{10, 40}, TPoint{30, 20}, TPoint{UnsetAnglePoint, UnsetAnglePoint}};
    EXPECT_EQ(CountAnglePoints(gauge.AnglePoints), 2);
    // Each set point shifts by (5,-5): (10,40) becomes (15,35) and (30,20) becomes (35,15).
    MoveObject(gauge, 5, -5);
    EXPECT_EQ(gauge.AnglePoints[0], (TPoint{15, 35}));
    EXPECT_EQ(gauge.AnglePoints[2].X, UnsetAnglePoint) << "an unset point stays unset";
    gauge.AnglePoints[2] = {50, 10};
    // The corners are rewritten from the points, not left at the zeros OfKind gave them.
    AngleGaugeBounds(gauge);
    EXPECT_EQ((TRect{gauge.X1, gauge.Y1, gauge.X2, gauge.Y2}), (TRect{20, -5, 50, 35}));
}

TEST(VectorObjectGeometry, NormalizingAPolylineFitsItsBoxToItsPoints)
{
    TQkVObject polyline = OfKind(qkvkPolyline, 0, 0, 200, 100);
    polyline.Points = {{10, 10}, {30, 20}};
    // A base box of 100 by 50 against a drawn box of 200 by 100 gives a scale of 2 on each axis;
    // Points are in base units.
    polyline.BaseX1 = 0;
    polyline.BaseY1 = 0;
    polyline.BaseX2 = 100;
    polyline.BaseY2 = 50;
    // The points (10,10) and (30,20) map to (20,20) and (60,40) in the drawn box, the base box
    // becomes their extent, and the scale stays 2.
    NormalizePolyline(polyline);
    EXPECT_EQ((TRect{polyline.X1, polyline.Y1, polyline.X2, polyline.Y2}), (TRect{20, 20, 60, 40}));
    EXPECT_EQ((TRect{polyline.BaseX1, polyline.BaseY1, polyline.BaseX2, polyline.BaseY2}), (TRect{10, 10, 30, 20}));
    double sx = 0, sy = 0;
    GetPolylineScale(polyline, sx, sy);
    EXPECT_EQ(sx, 2.0);
    EXPECT_EQ(sy, 2.0);
}

TEST(VectorObjectGeometry, RectangleSelectionTakesWhatLiesInside)
{
    TQkVObjectSet objects;
    const int32_t inside = objects.AddObjectRecord(OfKind(qkvkBox, 10, 10, 20, 20));
    // Drawn from (30,30) back to (12,12); it still counts as inside.
    const int32_t backwardsLine = objects.AddObjectRecord(OfKind(qkvkLine, 30, 30, 12, 12));
    objects.AddObjectRecord(OfKind(qkvkBox, 10, 10, 60, 20));
    TQkVObject fixed = OfKind(qkvkBox, 12, 12, 14, 14);
    // Only qkvfVisible, so the box is not selectable and stays out, although it lies inside.
    fixed.Flags = qkvfVisible;
    objects.AddObjectRecord(fixed);
    // The rectangle includes its edges, so the box touching 10,10 and the line ending at 30,30 are
    // taken, while the box reaching 60 is not.
    SelectObjectsInRect(objects, qkvAllObjects, 10, 10, 30, 30);
    EXPECT_EQ(objects.Selection(), (std::vector<int32_t>{inside, backwardsLine}))
        << "edges count, lines are ordered, wider and unselectable objects stay out";
    // The selected box and line together span 10 to 30 on both axes.
    EXPECT_EQ(GetSelectionBounds(objects, 100, 80), (TRect{10, 10, 30, 30}));
    UnSelObject(objects, inside);
    EXPECT_FALSE(IsSelObject(objects, inside));
    EXPECT_TRUE(IsSelObject(objects, backwardsLine));
}
