/*
 * Checks how children are placed in their parent: aligned children sharing the client area,
 * anchors as the parent grows, hidden aligned children, refused parent cycles, and clamping of
 * extreme positions and sizes. Each test compares BoundsRect after changing the form or a
 * TRecordingControl child.
 */
#include "UiTestSupport.h"

#include "platform/core/Exceptions.h"

using LayoutTest = UiTest;

TEST_F(LayoutTest, AlignedChildrenShareTheClientAreaInAlignOrder)
{
    auto form = MakeForm(0, 0, 200, 100);
    form->SetBorderWidth(2);
    auto add = [&](TAlign align, int32_t size) {
        auto* c = new TRecordingControl(form.get());
        c->SetBounds(0, 0, size, size);
        c->SetAlign(align);
        c->SetParent(form.get());
        return c;
    };
    TControl* client = add(alClient, 5);
    TControl* top = add(alTop, 10);
    TControl* bottom = add(alBottom, 20);
    TControl* left = add(alLeft, 30);
    TControl* right = add(alRight, 40);
    // A border of 2 leaves client (2, 2, 198, 98). Top and bottom take full-width strips first,
    // whatever the order of adding: 2 to 12 and 78 to 98. Left and right split the band 12 to 78
    // (x 2 to 32 and 158 to 198), and client gets the rest, 32 to 158.
    EXPECT_EQ(top->BoundsRect(), Rect(2, 2, 198, 12));
    EXPECT_EQ(bottom->BoundsRect(), Rect(2, 78, 198, 98));
    EXPECT_EQ(left->BoundsRect(), Rect(2, 12, 32, 78));
    EXPECT_EQ(right->BoundsRect(), Rect(158, 12, 198, 78));
    EXPECT_EQ(client->BoundsRect(), Rect(32, 12, 158, 78));

    form->SetBounds(0, 0, 300, 150); // everything follows
    // The client becomes (2, 2, 298, 148): bottom moves to 128 to 148 and client widens to 258.
    EXPECT_EQ(bottom->BoundsRect(), Rect(2, 128, 298, 148));
    EXPECT_EQ(client->BoundsRect(), Rect(32, 12, 258, 128));
}

TEST_F(LayoutTest, AnchorsKeepDistancesToTheAnchoredEdges)
{
    struct Case {
        TAnchors anchors;
        TRect expected; // after the parent grows by (40, 20)
    };
    // The child starts at (10, 10, 30, 30) in 100 by 80, grown to 140 by 100: right and bottom
    // anchors shift it by (40, 20), all four stretch it, and none shift it by half the growth,
    // (20, 10).
    const Case cases[] = {
        {akLeft | akTop, Rect(10, 10, 30, 30)},
        {akRight | akBottom, Rect(50, 30, 70, 50)},
        {akLeft | akTop | akRight | akBottom, Rect(10, 10, 70, 50)},
        {0, Rect(30, 20, 50, 40)}, // neither edge: keeps its relative place
    };
    for (const Case& c : cases) {
        auto form = MakeForm(0, 0, 100, 80);
        auto* child = new TRecordingControl(form.get());
        child->SetParent(form.get());
        child->SetBounds(10, 10, 20, 20);
        child->SetAnchors(c.anchors);
        form->SetBounds(0, 0, 140, 100);
        EXPECT_EQ(child->BoundsRect(), c.expected) << int(c.anchors);
    }
}

TEST_F(LayoutTest, HiddenAlignedControlsGiveUpTheirSpace)
{
    auto form = MakeForm(0, 0, 200, 100);
    auto* header = new TRecordingControl(form.get());
    header->SetHeight(30);
    header->SetAlign(alTop);
    header->SetParent(form.get());
    auto* body = new TRecordingControl(form.get());
    body->SetAlign(alClient);
    body->SetParent(form.get());
    EXPECT_EQ(body->Top(), 30);
    header->Hide();
    EXPECT_EQ(body->Top(), 0);
    EXPECT_EQ(body->Height(), 100);
}

TEST_F(LayoutTest, AControlCannotBePlacedInsideItself)
{
    auto form = MakeForm();
    auto* outer = new TRecordingControl(form.get());
    outer->SetParent(form.get());
    auto* inner = new TRecordingControl(form.get());
    inner->SetParent(outer);
    EXPECT_THROW(outer->SetParent(inner), EInvalidOperation);
    EXPECT_THROW(outer->SetParent(outer), EInvalidOperation);
    // The refused calls leave the parent unchanged.
    EXPECT_EQ(outer->Parent(), form.get());
}

// A language file or a stored form may hold any integer; layout then adds
// positions and sizes together, which must not overflow.
TEST_F(LayoutTest, PositionsAndSizesStayWithinTheirRange)
{
    constexpr int32_t most = TControl::MaxExtent;
    auto form = MakeForm(0, 0, 200, 100);
    auto* child = new TRecordingControl(form.get());
    child->SetParent(form.get());
    child->SetLeft(INT32_MAX);
    child->SetWidth(INT32_MAX);
    // The expected right edge reaches 2 * most, so most must keep that sum within int32_t; left
    // and width each clamp to most.
    EXPECT_EQ(child->BoundsRect(), Rect(most, 0, 2 * most, child->Height()));
    child->SetTop(INT32_MIN);
    child->SetHeight(INT32_MIN);
    // Top clamps to -most and a negative height to zero.
    EXPECT_EQ(child->BoundsRect(), Rect(most, -most, 2 * most, -most));
    child->SetBounds(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_EQ(child->BoundsRect(), Rect(-most, most, 0, 2 * most));
    form->SetClientWidth(INT32_MAX);
    EXPECT_LE(form->Width(), most);
}
