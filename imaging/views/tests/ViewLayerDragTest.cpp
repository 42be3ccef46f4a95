#include "imaging/views/QkViewLayerDrag.h"

#include <gtest/gtest.h>

#include <memory>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/QkViewGeometry.h"
#include "imaging/views/cursors/QkViewCursors.h"
#include "imaging/views/layers/QkLayer.h"

namespace {

// A 100 x 100 layer at (100, 100) of a 300 x 300 image shown whole at
// 100 %: screen and image pixels coincide, and the layer's centre is at
// (150, 150).
class ViewLayerDragTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.ImageWidth = view.ImageHeight = 300;
        view.ViewWidth = view.BarlessWidth = 300;
        view.ViewHeight = view.BarlessHeight = 300;
        view.UpdateZoomedSize();
        view.UpdateVisibleArea();
        view.UpdateCoordinateTables();
        layer.Left = layer.Top = 100;
        layer.ScreenRect = Rect(100, 100, 200, 200);
    }

    TQkViewGeometry view;
    TQkLayer layer{&view, std::make_unique<TQkBitmap>(100, 100, qk24RGB)};
    TQkViewLayerDrag drag;
};

TEST_F(ViewLayerDragTest, TurnsBySignedQuartersOfTheMoveAroundTheCentre)
{
    struct TCase {
        TPoint From;
        TPoint To;
        double Snap;
        double Angle;
        TCursor Cursor; // at `To`
    } cases[] = {
        // Right along the bottom turns one way, along the top the other.
        {{50, 250}, {90, 250}, 0, 10, crViewRotateLeftBelow},
        {{210, 50}, {250, 50}, 0, -10, crViewRotateRightAbove},
        // Down on the right turns back, on the left forward.
        {{250, 210}, {250, 250}, 0, -10, crViewRotateRightBelow},
        {{50, 10}, {50, 50}, 0, 10, crViewRotateLeftAbove},
        // Snapping cuts toward zero: 44.75 degrees stay 0, 45 are 45.
        {{50, 250}, {229, 250}, 45, 0, crViewRotateRightBelow},
        {{50, 250}, {230, 250}, 45, 45, crViewRotateRightBelow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.To.X << ", " << c.To.Y);
        layer.SetAngle(0);
        drag.BeginTurn(0, layer.Angle());
        drag.Turn(layer, c.From, c.To, c.Snap);
        EXPECT_DOUBLE_EQ(layer.Angle(), c.Angle);
        EXPECT_EQ(drag.Hint().X, c.To.X);
        EXPECT_EQ(TQkViewLayerDrag::TurnCursor(layer, c.To.X, c.To.Y), c.Cursor);
    }
    // On a line through the centre the cursor stays as it is.
    EXPECT_EQ(TQkViewLayerDrag::TurnCursor(layer, 150, 20), crDefault);
}

TEST_F(ViewLayerDragTest, GripsSitOnTheBoxOrTheTurnedCorners)
{
    EXPECT_EQ(TQkViewLayerDrag::GripAt(layer, 5, 204, 96, false), TQkGrip::qkTopRight);
    EXPECT_EQ(TQkViewLayerDrag::GripAt(layer, 5, 100, 150, false), TQkGrip::qkLeftSide);
    EXPECT_EQ(TQkViewLayerDrag::GripAt(layer, 5, 150, 206, false), TQkGrip::qkNone);
    // The centre's grip counts only where layers turn.
    EXPECT_EQ(TQkViewLayerDrag::GripAt(layer, 5, 150, 150, false), TQkGrip::qkNone);
    EXPECT_EQ(TQkViewLayerDrag::GripAt(layer, 5, 150, 150, true), TQkGrip::qkRotationCenter);
    EXPECT_EQ(TQkViewLayerDrag::GripCursor(TQkGrip::qkBottomLeft), crViewGripDiagonalUp);
    EXPECT_EQ(TQkViewLayerDrag::GripCursor(TQkGrip::qkBottomSide), crViewGripVertical);

    // Turned by 45 degrees, the grips follow the corners the rendering
    // recorded and the middles of their edges.
    layer.SetAngle(45);
    layer.Corners = {TPoint{150, 80}, {220, 150}, {150, 220}, {80, 150}};
    EXPECT_EQ(TQkViewLayerDrag::GripAt(layer, 5, 218, 152, false), TQkGrip::qkTopRight);
    EXPECT_EQ(TQkViewLayerDrag::GripAt(layer, 5, 115, 115, false), TQkGrip::qkLeftSide);
    EXPECT_EQ(TQkViewLayerDrag::GripAt(layer, 5, 100, 100, false), TQkGrip::qkNone);
}

TEST_F(ViewLayerDragTest, ReleaseLetsGoOfTheLayerButKeepsTheHint)
{
    drag.BeginMove(0);
    EXPECT_TRUE(drag.FirstStep());
    drag.StepTaken();
    drag.Move(layer, {150, 150}, {170, 140});
    EXPECT_FALSE(drag.FirstStep());
    EXPECT_TRUE(drag.Moved());
    EXPECT_EQ(drag.Hint().Text, "X=120 Y=90");
    drag.Release();
    EXPECT_EQ(drag.MovedLayer(), -1);
    EXPECT_FALSE(drag.Moved());
    EXPECT_TRUE(drag.FirstStep());
    EXPECT_EQ(drag.Hint().Text, "X=120 Y=90");
}

} // namespace
