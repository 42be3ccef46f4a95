/*
 * Pixel and property tests for TTarqLabel. Each test builds labels on a fixture form through
 * NewLabel, changes properties, then checks either read-back values or the pixels of a Snapshot
 * bitmap. ForegroundBox and HasColor turn those snapshots into a bounding box or a yes/no colour
 * check. That works because NewLabel sets a non-antialiased black font on white, so glyph pixels
 * carry exact colours. Some tests also drive the label through messages such as CM_BLINKQUERY,
 * CM_MOUSEENTER and CM_DIALOGCHAR, or through the shared BlinkList.
 */
#include <gtest/gtest.h>

#include "TarqTestSupport.h"
#include "controls/TarqBlinkList.h"
#include "controls/TarqColors.h"
#include "controls/TarqGrafx.h"
#include "controls/TarqLabel.h"
#include "platform/core/Properties.h"

namespace {

// The bounding box of the pixels that are not `background` (empty when none).
TRect ForegroundBox(TBitmap& bitmap, TColor background)
{
    // Starts inverted, with Left and Top at the far edges and Right and Bottom at 0, so the first
    // foreground pixel sets all four. If none is found the box stays inverted, IsRectEmpty sees
    // that, and an empty TRect is returned.
    TRect box{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (PixelAt(bitmap, x, y) != ColorToPixelRGB(background)) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                // Right and Bottom are exclusive: a single foreground pixel at (5, 7) gives the
                // box (5, 7, 6, 8).
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return IsRectEmpty(box) ? TRect{} : box;
}

// Returns true at the first pixel equal to the colour's pixel value; it scans the whole bitmap
// only when the colour is absent.
bool HasColor(TBitmap& bitmap, TColor color)
{
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (PixelAt(bitmap, x, y) == ColorToPixelRGB(color))
                return true;
    return false;
}

class TarqLabel : public TarqUiTest {
protected:
    TTarqLabel* NewLabel(const std::string& caption)
    {
        // Owner and parent are both the fixture form; a test deletes the returned pointer only
        // where it checks what deletion does.
        auto* label = new TTarqLabel(form.get());
        label->SetParent(form.get());
        // Without antialiasing, glyph pixels are exactly the font colour, which the exact-colour
        // checks through HasColor and PixelAt rely on.
        label->Font()->SetQuality(fqNonAntialiased);
        label->Font()->SetColor(clBlack);
        label->SetColor(clWhite);
        label->SetCaption(caption);
        return label;
    }
    std::unique_ptr<TForm> form = MakeForm(400, 300);
};

TEST_F(TarqLabel, AnglesAreNormalisedAndTurnOnRotation)
{
    TTarqLabel* label = NewLabel("A");
    // Angles are brought into 0..359: -90 + 360 = 270, 450 - 360 = 90, and -400 needs two turns,
    // -400 + 720 = 320.
    label->SetAngle(-90);
    EXPECT_EQ(label->Angle(), 270);
    label->SetAngle(450);
    EXPECT_EQ(label->Angle(), 90);
    label->SetAngle(-400); // far below zero still lands in range
    EXPECT_EQ(label->Angle(), 320);

    TTarqLabel* flat = NewLabel("B");
    // A non-zero angle switches a default label to roFlat. Going back to roNone resets the angle
    // to 0, and leaving roCurve for roFlat resets the centre point to cpCenter.
    flat->SetAngle(30);
    EXPECT_EQ(flat->Rotation(), roFlat);
    flat->SetRotation(roNone);
    EXPECT_EQ(flat->Angle(), 0);
    flat->SetRotation(roCurve);
    flat->SetCenterPoint(cpUpperLeft);
    flat->SetRotation(roFlat);
    EXPECT_EQ(flat->CenterPoint(), cpCenter);

    TTarqLabel* loading = NewLabel("C");
    // With csLoading set, the angle arrives by property name as from a form resource. After roNone
    // and another angle, Loaded must leave rotation flat again.
    loading->SetStateFlag(csLoading, true);
    SetPropText(*loading, "Angle", "45");
    EXPECT_EQ(loading->Rotation(), roFlat); // any angle turns flat text into rotated text
    loading->SetRotation(roNone);
    SetPropText(*loading, "Angle", "60");
    static_cast<TComponent*>(loading)->Loaded();
    EXPECT_EQ(loading->Rotation(), roFlat);
}

TEST_F(TarqLabel, AutoSizeGrowthForBordersShadowAndAngle)
{
    TTarqLabel* label = NewLabel("Text");
    // AdjustRectForBorder replaces the rectangle by the bounding box of the turned text. At 45
    // degrees each side is (100 + 20) x cos 45 = 84.85, expected as 85; at 90 degrees width and
    // height just swap.
    TRect r = Rect(0, 0, 100, 20);
    label->SetRotation(roFlat);
    label->SetAngle(45);
    label->AdjustRectForBorder(r);
    EXPECT_EQ(r, Rect(0, 0, 85, 85));

    r = Rect(0, 0, 100, 20);
    label->SetAngle(90);
    label->AdjustRectForBorder(r);
    EXPECT_EQ(r, Rect(0, 0, 20, 100));

    r = Rect(0, 0, 100, 20);
    label->SetAngle(45);
    // With depth 4 the unturned box is 102 x 22, and 124 x cos 45 = 87.7 is expected as 88.
    label->SetTextStyle(tsShadow);
    label->SetShadowDepth(4);
    label->AdjustRectForBorder(r);
    EXPECT_EQ(r, Rect(0, 0, 88, 88)); // 102 x 22 turned by 45 degrees

    TTarqLabel* plain = NewLabel("Text");
    // The expected growth reads as 4 per framed side: 8 across, with left and right both framed,
    // and 4 down, since the bottom is not in BorderSides. tsShadow adds a further 2 on each axis.
    r = Rect(0, 0, 10, 10);
    plain->SetBorderOuter(fsStatus);
    plain->SetBevelWidth(3);
    plain->SetBorderWidth(1);
    plain->SetBorderInner(fsFlatBold); // adds nothing
    plain->SetBorderSides(TSides{sdLeft, sdTop, sdRight});
    plain->SetTextStyle(tsShadow);
    plain->AdjustRectForBorder(r);
    EXPECT_EQ(r, Rect(0, 0, 10 + 8 + 2, 10 + 4 + 2));
}

TEST_F(TarqLabel, AutoSizedLabelsFitTheirText)
{
    TTarqLabel* bare = NewLabel("Sample");
    TTarqLabel* flat = NewLabel("Sample");
    flat->SetBorderOuter(fsFlat);
    // Changing the caption twice makes the label measure itself again after the border change. The
    // flat outer border then adds 1 pixel on each side, 2 to width and to height.
    flat->SetCaption("Sample!");
    flat->SetCaption("Sample"); // re-measured on every change
    EXPECT_EQ(flat->Width(), bare->Width() + 2);
    EXPECT_EQ(flat->Height(), bare->Height() + 2);
    // A 1 x 1 bitmap with the same font gives the reference: an unframed auto-sized label is
    // exactly as wide as its caption.
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(bare->Font());
    EXPECT_EQ(bare->Width(), probe.Canvas()->TextWidth("Sample"));

    TTarqLabel* rounded = NewLabel("Sample");
    // fsFlatRounded does not widen the auto-sized label, yet ShrinkRectForFrame with true still
    // takes 2 pixels off each side: 50 x 20 becomes (2, 2, 48, 18).
    rounded->SetBorderOuter(fsFlatRounded);
    rounded->SetCaption("Sample ");
    rounded->SetCaption("Sample");
    EXPECT_EQ(rounded->Width(), bare->Width());
    EXPECT_EQ(rounded->ShrinkRectForFrame(Rect(0, 0, 50, 20), true), Rect(2, 2, 48, 18));

    // A right-aligned label keeps its right edge.
    TTarqLabel* right = NewLabel("ab");
    right->SetAlignment(taRightJustify);
    right->SetLeft(100);
    // Right-justified, the label grows to the left: Left + Width, 100 plus the width of "ab", is
    // the same after the longer caption.
    const int32_t edge = right->Left() + right->Width();
    right->SetCaption("abcdef");
    EXPECT_EQ(right->Left() + right->Width(), edge);
}

TEST_F(TarqLabel, CondensingTurnsAutoSizeOffAndEndsInAnEllipsis)
{
    TTarqLabel* label = NewLabel("Abcdefghijklmnopqrstuvwxyz");
    // Choosing a condense mode turns AutoSize off at once, so the following SetWidth(60) is kept
    // instead of being re-measured away.
    label->SetCondenseCaption(ccAtEnd);
    EXPECT_FALSE(label->AutoSize());
    label->SetWidth(60);
    auto condensed = Snapshot(*label);
    label->SetCondenseCaption(ccNone);
    // Right is exclusive, so 60 means the clipped caption covers the last column, 59.
    auto clipped = Snapshot(*label);
    // Cut text runs to the edge; condensed text ends in dots short of it.
    EXPECT_EQ(ForegroundBox(*clipped, clWhite).Right, 60);
    EXPECT_LT(ForegroundBox(*condensed, clWhite).Right, 60);
}

TEST_F(TarqLabel, DisabledLabelsAreEmbossedWhateverTheTextStyle)
{
    TTarqLabel* label = NewLabel("Hello");
    // Raised style with its own highlight and shadow colours. Once disabled, the label must draw
    // the embossed look in the system clBtnHighlight and clBtnShadow colours, with neither red nor
    // lime anywhere.
    label->SetTextStyle(tsRaised);
    label->SetHighlightColor(clRed);
    label->SetShadowColor(clLime);
    label->SetColor(clBlack);
    label->SetEnabled(false);
    auto image = Snapshot(*label);
    EXPECT_TRUE(HasColor(*image, clBtnHighlight));
    EXPECT_TRUE(HasColor(*image, clBtnShadow));
    EXPECT_FALSE(HasColor(*image, clRed));
    EXPECT_FALSE(HasColor(*image, clLime));

    // Enabled again, the raised style draws both passes, so both custom colours appear.
    // LightTextStyle then leaves out the shadow pass and with it the lime.
    label->SetEnabled(true);
    auto raised = Snapshot(*label);
    EXPECT_TRUE(HasColor(*raised, clRed));
    EXPECT_TRUE(HasColor(*raised, clLime));
    label->SetLightTextStyle(true); // only the light pass
    auto light = Snapshot(*label);
    EXPECT_TRUE(HasColor(*light, clRed));
    EXPECT_FALSE(HasColor(*light, clLime));
}

TEST_F(TarqLabel, DisabledHighlightStaysInsideAFlatBorder)
{
    // Underscores reach the ends of their cell, so the highlight pass one
    // pixel right and down would land on the frame lines.
    TTarqLabel* label = NewLabel("W__");
    // A flat clBlue frame with adjustment 0 is expected pixel for pixel in the right column and
    // bottom row. Any highlight pixel of the disabled text landing there fails the loops with its
    // coordinate.
    label->SetBorderOuter(fsFlat);
    label->SetFlatColor(clBlue);
    label->SetFlatColorAdjustment(0);
    label->SetEnabled(false);
    auto image = Snapshot(*label);
    const int32_t right = label->Width() - 1;
    const int32_t bottom = label->Height() - 1;
    for (int32_t y = 0; y <= bottom; ++y)
        EXPECT_EQ(PixelAt(*image, right, y), ColorToPixelRGB(clBlue)) << "y " << y;
    for (int32_t x = 0; x <= right; ++x)
        EXPECT_EQ(PixelAt(*image, x, bottom), ColorToPixelRGB(clBlue)) << "x " << x;
}

TEST_F(TarqLabel, RightAlignedShadowStaysInsideTheTextRectangle)
{
    TTarqLabel* label = NewLabel("Shade");
    // AutoSize is off, so the 80 x 20 edges stay fixed; the caption is right-justified with a red
    // shadow of depth 3.
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 80, 20);
    label->SetAlignment(taRightJustify);
    label->SetTextStyle(tsShadow);
    label->SetShadowColor(clRed);
    label->SetShadowDepth(3);
    auto image = Snapshot(*label);
    // Both boxes start inverted as in ForegroundBox. Each non-white pixel widens the caption box
    // when it is black and the shadow box otherwise.
    TRect caption{80, 20, 0, 0}, shadow{80, 20, 0, 0};
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            TRect& box = PixelAt(*image, x, y) == clBlack ? caption : shadow;
            if (PixelAt(*image, x, y) == clWhite)
                continue;
            box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                   std::max(box.Bottom, y + 1)};
        }
    // The shadow sits 3 pixels right of and below the caption and still ends inside the 80 pixels.
    // For that, the right-aligned caption is drawn ShadowDepth short of the edge.
    EXPECT_EQ(shadow.Right, caption.Right + 3);
    EXPECT_EQ(shadow.Top, caption.Top + 3);
    EXPECT_LE(shadow.Right, 80);
    // Without the shadow the caption sits ShadowDepth further right.
    label->SetTextStyle(tsNormal);
    EXPECT_EQ(ForegroundBox(*Snapshot(*label), clWhite).Right, caption.Right + 3);
}

TEST_F(TarqLabel, LayoutPlacesTheTextVertically)
{
    TTarqLabel* label = NewLabel("Low");
    label->SetAutoSize(false);
    // In a 60 x 60 box, the default layout puts the text's top within the first 10 rows. tlCenter
    // puts its middle within 4 pixels of row 30, and tlBottom its bottom beyond row 50.
    label->SetBounds(0, 0, 60, 60);
    const int32_t top = ForegroundBox(*Snapshot(*label), clWhite).Top;
    label->SetLayout(tlCenter);
    const TRect centre = ForegroundBox(*Snapshot(*label), clWhite);
    label->SetLayout(tlBottom);
    const TRect bottom = ForegroundBox(*Snapshot(*label), clWhite);
    EXPECT_LT(top, 10);
    EXPECT_NEAR((centre.Top + centre.Bottom) / 2, 30, 4);
    EXPECT_GT(bottom.Bottom, 50);
}

TEST_F(TarqLabel, RotatedTextRunsUpTheLabel)
{
    TTarqLabel* label = NewLabel("Rotated");
    label->SetAutoSize(false);
    // At 90 degrees in a tall 40 x 100 label, the caption's box must be more than twice as tall as
    // wide and centred by taCenter within 6 pixels of row 50.
    label->SetBounds(0, 0, 40, 100);
    label->SetAlignment(taCenter);
    label->SetAngle(90);
    const TRect box = ForegroundBox(*Snapshot(*label), clWhite);
    ASSERT_FALSE(IsRectEmpty(box));
    EXPECT_GT(box.Height(), 2 * box.Width());
    EXPECT_NEAR((box.Top + box.Bottom) / 2, 50, 6);
}

TEST_F(TarqLabel, CentredRotatedTextStaysAroundTheMiddleAtEveryRightAngle)
{
    TTarqLabel* label = NewLabel("Turning");
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 100, 100);
    label->SetAlignment(taCenter);
    label->SetRotation(roFlat);
    // At each angle the caption's box must lie within 10 pixels of the middle (50, 50). At 0 and
    // 180 it is wider than tall, at 90 and 270 taller than wide; 45 is checked only for centring.
    for (int32_t angle : {0, 90, 180, 270, 45}) {
        label->SetAngle(angle);
        const TRect box = ForegroundBox(*Snapshot(*label), clWhite);
        ASSERT_FALSE(IsRectEmpty(box)) << angle;
        EXPECT_NEAR((box.Left + box.Right) / 2, 50, 10) << angle;
        EXPECT_NEAR((box.Top + box.Bottom) / 2, 50, 10) << angle;
        if (angle % 90 == 0) {
            EXPECT_EQ(box.Width() > box.Height(), angle % 180 == 0) << angle;
        }
    }
}

TEST_F(TarqLabel, CurvedCaptionFollowsACircleInsideTheLabel)
{
    TTarqLabel* label = NewLabel("I");
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 200, 200);
    label->SetRotation(roCurve);
    TBitmap probe(1, 1);
    probe.Canvas()->Font()->Assign(label->Font());
    // k is the line height measured on "Yy". In a 200 x 200 label the single character must lie
    // above row k + 1 and between columns 97 and 104, around x 100.
    const int32_t k = probe.Canvas()->TextHeight("Yy");
    // The first character stands on the circle's top at (100, k).
    const TRect box = ForegroundBox(*Snapshot(*label), clWhite);
    ASSERT_FALSE(IsRectEmpty(box));
    EXPECT_LE(box.Bottom, k + 1);
    EXPECT_GE(box.Left, 97);
    EXPECT_LE(box.Right, 104);

    label->SetAngle(180); // starting at the bottom instead
    const TRect flipped = ForegroundBox(*Snapshot(*label), clWhite);
    // At 180 degrees the character must lie in the bottom rows, at or below 200 - k - 1.
    EXPECT_GE(flipped.Top, 200 - k - 1);
}

TEST_F(TarqLabel, CurvedCaptionOnALabelTooSmallForAnArcDrawsNothing)
{
    TTarqLabel* label = NewLabel("Curve");
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 20, 20);
    label->SetRotation(roCurve);
    for (int32_t borderWidth : {5, 10}) { // radius 0, then -10
        label->SetBorderWidth(borderWidth);
        // The border is painted white like the background, so only caption pixels could make the
        // box non-empty; with either width none are drawn.
        label->SetBorderColor(clWhite);
        const TRect box = ForegroundBox(*Snapshot(*label), clWhite);
        EXPECT_TRUE(IsRectEmpty(box)) << borderWidth;
    }
}

TEST_F(TarqLabel, BlinkingSwitchesBetweenTheBlinkAndFontColours)
{
    // The interval set through one label reads back from the other, so both share it through the
    // blink list, whose Count is 2 for the two labels.
    TTarqLabel* a = NewLabel("A");
    TTarqLabel* b = NewLabel("B");
    a->SetBlinkIntervalOn(250);
    EXPECT_EQ(b->GetBlinkIntervalOn(), 250);
    EXPECT_EQ(BlinkList()->Count(), 2);

    a->SetBlinking(true);
    a->SetBlinkColor(clRed);
    // CM_BLINKQUERY answers 1 only for the blinking label. After an off tick and an on tick, that
    // label shows its blink colour while the other keeps black.
    EXPECT_EQ(a->Perform(CM_BLINKQUERY), 1);
    EXPECT_EQ(b->Perform(CM_BLINKQUERY), 0);
    BlinkList()->Tick(); // off
    BlinkList()->Tick(); // on
    EXPECT_EQ(a->CurrentColor(), clRed);
    EXPECT_EQ(b->CurrentColor(), clBlack);
    EXPECT_TRUE(HasColor(*Snapshot(*a), clRed));
    // CM_BLINKSTATE sets the phase directly; 0x100 reads as 0, the off phase, so the font colour
    // shows.
    a->Perform(CM_BLINKSTATE, 0x100); // only the low byte counts
    EXPECT_EQ(a->CurrentColor(), clBlack);
    a->Perform(CM_BLINKSTATE, 1);
    // Turning blinking off during the on phase returns the font colour and clears BlinkState.
    a->SetBlinking(false);
    EXPECT_EQ(a->CurrentColor(), clBlack);
    EXPECT_FALSE(a->BlinkState());

    // After the last label is deleted BlinkList() returns null, so the list lives only while a
    // label uses it.
    delete a;
    delete b;
    EXPECT_EQ(BlinkList(), nullptr);
}

TEST_F(TarqLabel, FlyByColourShowsWhileTheMouseIsOver)
{
    TTarqLabel* label = NewLabel("Fly");
    std::vector<std::string> log;
    label->OnMouseEnter = [&](TObject*) { log.push_back("enter"); };
    label->OnMouseLeave = [&](TObject*) { log.push_back("leave"); };
    // While the mouse is over the label the font colour itself becomes the fly-by colour, and
    // CM_MOUSELEAVE puts black back. OnMouseEnter and OnMouseLeave still run, in that order.
    label->SetFlyByEnabled(true);
    label->SetFlyByColor(clRed);
    label->Perform(CM_MOUSEENTER);
    EXPECT_EQ(label->Font()->Color(), clRed);
    EXPECT_EQ(label->CurrentColor(), clRed);
    label->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(label->Font()->Color(), clBlack);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave"}));

    label->Perform(CM_MOUSEENTER);
    label->SetFlyByEnabled(false); // restores the colour at once
    EXPECT_EQ(label->Font()->Color(), clBlack);
    // Disabling fly-by while it shows restores the saved colour at once. With nothing showing,
    // toggling it leaves a colour set meanwhile, blue here, in place.
    label->Font()->SetColor(clBlue);
    label->SetFlyByEnabled(true);
    label->SetFlyByEnabled(false); // nothing showing: the new colour stays
    EXPECT_EQ(label->Font()->Color(), clBlue);
}

TEST_F(TarqLabel, FrameControllerAndPublishedDefaults)
{
    TTarqLabel* label = NewLabel("Framed");
    TTarqFrameController controller(nullptr);
    controller.SetFrameVisible(true);
    controller.SetFrameStyle(fsFlat);
    controller.SetFrameSides(TSides{sdBottom});
    controller.SetColor(clYellow);
    // Assigning the controller copies its style, sides and colour onto the label, with the border
    // shadow set to the controller colour darkened by 50.
    label->SetFrameController(&controller);
    EXPECT_EQ(label->BorderOuter(), fsFlat);
    EXPECT_EQ(label->BorderSides(), TSides{sdBottom});
    EXPECT_EQ(label->Color(), clYellow);
    EXPECT_EQ(label->BorderShadow(), DarkenColor(clYellow, 50));

    // Built without NewLabel, so the published defaults are seen untouched.
    TTarqLabel* fresh = new TTarqLabel(form.get());
    fresh->SetParent(form.get());
    EXPECT_TRUE(fresh->ParentColor());
    EXPECT_TRUE(fresh->AutoSize());
    EXPECT_EQ(GetPropText(*fresh, "Layout"), "tlTop");
    EXPECT_EQ(GetPropText(*fresh, "BlinkColor"), "clHighlight");
    // The retired FrameSides name still accepts a value; the test only requires this not to fail.
    SetPropText(*fresh, "FrameSides", "anything"); // retired
}

TEST_F(TarqLabel, TransparentChildrenAreInvalidatedWithTheirContainer)
{
    form->Show();
    TTarqLabel* clear = NewLabel("Clear");
    clear->SetBounds(10, 10, 40, 20);
    clear->SetTransparent(true);
    TTarqLabel* opaque = NewLabel("Opaque");
    opaque->SetBounds(100, 10, 40, 20);
    // After Pump nothing is left to paint, so the update region holds only what
    // InvalidateTransparentChildren adds. (20, 20) lies in the transparent label spanning 10..50,
    // and (110, 20) in the opaque one spanning 100..140.
    Pump();
    ASSERT_FALSE(form->NeedsPaint());
    InvalidateTransparentChildren(*form);
    EXPECT_TRUE(form->UpdateRegion().Contains(20, 20));
    EXPECT_FALSE(form->UpdateRegion().Contains(110, 20));
}

TEST_F(TarqLabel, AcceleratorFocusesTheFocusControl)
{
    form->Show();
    // The & makes 'n' the accelerator: CM_DIALOGCHAR with 'n' returns 1 and focuses the
    // FocusControl, while another character returns 0.
    TTarqLabel* label = NewLabel("&Name");
    auto* focusable = new TCustomControl(form.get());
    focusable->SetParent(form.get());
    focusable->SetTabStop(true);
    label->SetFocusControl(focusable);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'n'), 1);
    EXPECT_TRUE(focusable->Focused());
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'x'), 0);
    // Deleting the focus control clears the label's reference, so FocusControl reads null
    // afterwards.
    delete focusable;
    EXPECT_EQ(label->FocusControl(), nullptr);
}

} // namespace
