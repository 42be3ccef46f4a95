/*
 * Tests TQkViewSelection on its own, without a view. Points go in as sub-polygons split by one
 * separator point, which Bounds leaves out. Offsets are clamped to an image size unless cutting is
 * asked for. A selection saved with its layer's offset is either read back whole or refused, and
 * is then fitted onto a layer and image that may differ from the ones it was saved with.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/views/QkViewSelection.h"

namespace {

const TPoint Separator{MaskPolygonSeparator, SelectionSeparatorY};

TEST(ViewSelectionTest, PolygonsKeepOneSeparatorAndBoundsWithoutIt)
{
    TQkViewSelection selection;
    selection.BeginSubPolygon();
    EXPECT_TRUE(selection.Points().empty());
    selection.AddPoint(5, 6);
    selection.AddPoint(9, 2);
    selection.AddSeparator();
    // A second separator in a row adds nothing, as the expected list below shows.
    selection.AddSeparator();
    selection.AddPoint(1, 8);
    EXPECT_EQ(selection.Points(), (std::vector<TPoint>{{5, 6}, {9, 2}, Separator, {1, 8}}));
    // The separator is left out of the bounds: x runs over 5, 9 and 1, and y over 6, 2 and 8,
    // giving (1, 2)-(9, 8).
    EXPECT_EQ(selection.Bounds(), Rect(1, 2, 9, 8));
    EXPECT_TRUE(selection.Selected());

    // Dropping (1, 8) also drops the separator it leaves at the end, and the bounds shrink to the
    // two points that are left.
    selection.DropLastPoint();
    EXPECT_EQ(selection.Points(), (std::vector<TPoint>{{5, 6}, {9, 2}}));
    EXPECT_EQ(selection.Bounds(), Rect(5, 2, 9, 6));

    selection.AddSeparator();
    selection.AddPoint(0, 0);
    // The separator and the point after it go, leaving the first sub-polygon; the next call
    // removes that one too, which resets the bounds.
    selection.RemoveLastSubPolygon();
    EXPECT_EQ(selection.Points(), (std::vector<TPoint>{{5, 6}, {9, 2}}));
    selection.RemoveLastSubPolygon();
    EXPECT_TRUE(selection.Points().empty());
    EXPECT_EQ(selection.Bounds(), TRect{});
}

TEST(ViewSelectionTest, MovesStayInsideTheImage)
{
    TQkViewSelection selection;
    selection.SetPolygon({{2, 2}, {6, 2}, {6, 5}, {2, 5}});
    EXPECT_TRUE(selection.IsRectangle());
    int32_t dx = -5, dy = 20;
    // The box runs from (2, 2) to (6, 5) in a 10 x 8 image: dx -5 stops at -2, where x reaches 0,
    // and dy 20 stops at 3, where y reaches 8.
    EXPECT_TRUE(selection.LimitOffset(dx, dy, false, 10, 8));
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, 3);
    // Cutting lets the box leave the image as long as some of it stays.
    dx = 7, dy = 0;
    EXPECT_TRUE(selection.LimitOffset(dx, dy, true, 10, 8));
    EXPECT_EQ(dx, 7);
    // Translate clips to the width: the box moved to 9..13 keeps x at most 10.
    selection.Translate(7, 0, 10, 8);
    EXPECT_EQ(selection.Points(), (std::vector<TPoint>{{9, 2}, {10, 2}, {10, 5}, {9, 5}}));
}

TEST(ViewSelectionTest, AStoredSelectionComesBackWholeOrNotAtAll)
{
    TQkViewSelection selection;
    selection.Mask().AllocateBits(8, 6, 1);
    selection.SetPolygon({{1, 1}, {4, 1}, {4, 3}, {1, 3}});
    selection.ApplyToMask();
    ASSERT_TRUE(selection.Selected());
    TMemoryStream stream;
    // Stored with the layer offset (3, 2), which ReadStored gives back as LayerLeft and LayerTop.
    selection.SaveToStream(stream, {3, 2});

    // Every cut record is refused.
    for (int64_t size : {int64_t(0), int64_t(57), stream.Size() - 1}) {
        TMemoryStream cut;
        cut.WriteBuffer(stream.Memory(), size);
        cut.SetPosition(0);
        TQkViewSelection::TStored stored;
        EXPECT_FALSE(TQkViewSelection::ReadStored(cut, stored)) << size;
    }

    stream.SetPosition(0);
    TQkViewSelection::TStored stored;
    ASSERT_TRUE(TQkViewSelection::ReadStored(stream, stored));
    // A whole record is read to its last byte.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(stored.LayerLeft, 3);
    EXPECT_EQ(stored.LayerTop, 2);
    TQkViewSelection loaded;
    loaded.Take(stored);
    loaded.FitTaken(stored, 0, {3, 2}, 8, 6);
    loaded.EndIfMaskEmpty();
    EXPECT_TRUE(loaded.Selected());
    EXPECT_EQ(loaded.Points(), selection.Points());
    EXPECT_EQ(loaded.Bounds(), selection.Bounds());
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(loaded.Mask().GetPixel(x, y), selection.Mask().GetPixel(x, y)) << x << "," << y;

    // Onto a layer 2 pixels further right the mask moves 2 pixels left,
    // and what falls left of the layer is cut.
    ASSERT_EQ(selection.Mask().Left(), 1);
    TQkViewSelection moved;
    moved.Take(stored);
    moved.FitTaken(stored, 2, {5, 2}, 8, 6);
    moved.EndIfMaskEmpty();
    EXPECT_TRUE(moved.Points().empty());
    EXPECT_EQ(moved.Mask().Left(), 0);
    EXPECT_EQ(moved.Mask().Right(), selection.Mask().Right() - 2);
    EXPECT_EQ(moved.Mask().GetPixel(0, 1), selection.Mask().GetPixel(2, 1));

    // Kept inside a smaller image, the mask moves back to its far edge.
    TQkViewSelection inside;
    inside.Take(stored);
    inside.FitTaken(stored, 1, {3, 2}, 3, 6);
    inside.EndIfMaskEmpty();
    EXPECT_EQ(inside.Mask().Right(), 2);
    EXPECT_EQ(inside.Mask().Width(), 3);
}

} // namespace
