/*
 * Tests painting and layout of panels, group boxes and progress bars on a lime form by reading
 * pixels back, and checks accelerator handling for group boxes. A last test reads these controls
 * from a form resource. Add creates a control with the form as owner and parent at the given
 * bounds. Pixel pumps messages before sampling, so each read sees every change made before it.
 */
#include "platform/ui/GroupBox.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ProgressBar.h"

#include <functional>

#include "UiTestSupport.h"
#include "platform/ui/FormResources.h"
#include "platform/ui/StandardControlsRegistration.h"
#include "platform/ui/StdCtrls.h"

namespace {

class ContainersTest : public UiTest {
protected:
    void SetUp() override
    {
        form = MakeForm(100, 100, 300, 200);
        form->SetColor(clLime);
        form->Show();
        Pump();
    }
    template <class T>
    T* Add(const TRect& bounds)
    {
        auto* control = new T(form.get());
        control->SetParent(form.get());
        control->SetBoundsRect(bounds);
        return control;
    }
    TColor Pixel(int32_t x, int32_t y)
    {
        // Pending paints are processed first; otherwise the sample could show the state before the
        // last property change.
        Pump();
        return StorePixel(*form, x, y);
    }

    std::unique_ptr<TForm> form;
};

TEST_F(ContainersTest, APanelsBevelsFrameItsColourOrItsParentsBackground)
{
    // The panel covers (10,10) to (49,39), 40 by 30, so (49,39) is its far corner.
    auto* panel = Add<TPanel>(Bounds(10, 10, 40, 30));
    panel->SetColor(clRed);
    panel->SetBevelOuter(bvLowered);
    struct TCase {
        const char* What;
        bool ParentBackground;
        TBevelCut Inner;
        TColor Corner, FarCorner, SecondRing, Inside;
    };
    // The lowered outer bevel puts shadow at the top-left corner and highlight at the far one. The
    // second ring, at x=11, shows the background: the parent's lime or the panel's red. A raised
    // inner bevel puts highlight there instead.
    const TColor shadow = ColorToPixelRGB(clBtnShadow), light = ColorToPixelRGB(clBtnHighlight);
    for (const TCase& c : std::vector<TCase>{
             {"parent background", true, bvNone, shadow, light, clLime, clLime},
             {"own colour", false, bvNone, shadow, light, clRed, clRed},
             {"raised inner bevel", false, bvRaised, shadow, light, light, clRed},
         }) {
        panel->SetParentBackground(c.ParentBackground);
        panel->SetBevelInner(c.Inner);
        EXPECT_EQ(Pixel(10, 10), c.Corner) << c.What;
        EXPECT_EQ(Pixel(49, 39), c.FarCorner) << c.What;
        EXPECT_EQ(Pixel(11, 20), c.SecondRing) << c.What;
        EXPECT_EQ(Pixel(30, 25), c.Inside) << c.What;
    }
    // Bevels wider than the panel stop at its middle.
    panel->SetBevelWidth(INT32_MAX);
    // At a width of INT32_MAX, five columns in from the left edge still reads shadow from the
    // outer bevel.
    EXPECT_EQ(Pixel(15, 20), shadow);
    panel->SetBevelWidth(1);
    // Controls inside keep clear of both bevels.
    auto* child = new TPanel(form.get());
    child->SetParent(panel);
    child->SetAlign(alClient);
    // At width 1, the outer and the raised inner bevel take a pixel each, so a client-aligned
    // child inside the 40 by 30 panel spans (2,2) to (38,28).
    EXPECT_EQ(child->BoundsRect(), Rect(2, 2, 38, 28));
}

TEST_F(ContainersTest, AGroupBoxBreaksItsEtchedFrameWithItsCaption)
{
    auto* box = Add<TGroupBox>(Bounds(10, 10, 150, 80));
    box->SetCaption(" Advanced ");
    const TColor shadow = ColorToPixelRGB(clBtnShadow), light = ColorToPixelRGB(clBtnHighlight);
    // The etched frame has shadow then highlight on the left edge, and highlight on the right edge
    // at 159 and the bottom edge at 89, the box's last column and row.
    EXPECT_EQ(Pixel(10, 50), shadow);
    EXPECT_EQ(Pixel(11, 50), light);
    EXPECT_EQ(Pixel(159, 50), light);
    EXPECT_EQ(Pixel(80, 89), light);
    // Where the caption runs, the top edge gives way to the background.
    auto* child = new TPanel(form.get());
    child->SetParent(box);
    child->SetAlign(alClient);
    // The frame's top line is placed halfway down the caption band, which ends where the child
    // begins, so its row is worked out from the child's top rather than from a font height.
    const int32_t frameY = child->Top() / 2 - 1;
    // Four pixels in, the frame line is still drawn; nine pixels in, the caption's gap shows the
    // form's lime.
    EXPECT_EQ(Pixel(10 + 4, 10 + frameY), shadow);
    EXPECT_EQ(Pixel(10 + 9, 10 + frameY), clLime);
    EXPECT_GT(child->Top(), 8) << "the inside starts below the caption";
    EXPECT_EQ(child->Left(), 1);
}

TEST_F(ContainersTest, AProgressBarFillsInProportionToItsPosition)
{
    // Width 104 leaves 100 pixels inside a border of 2 on each side, so the filled width is the
    // position's share of 100. For example, 75 in 50..150 gives 25.
    auto* bar = Add<TProgressBar>(Bounds(10, 10, 104, 12));
    const TColor highlight = ColorToPixelRGB(clHighlight);
    struct TCase {
        int32_t Min, Max, Position;
        int32_t Held, FilledWidth;
    };
    // Positions outside Min..Max are held to the range (250 to 100, 10 to 50), and the empty range
    // 10..10 fills nothing.
    for (const TCase& c : std::vector<TCase>{{0, 100, 0, 0, 0},
                                             {0, 100, 50, 50, 50},
                                             {0, 100, 100, 100, 100},
                                             {0, 100, 250, 100, 100},
                                             {50, 150, 75, 75, 25},
                                             {50, 150, 10, 50, 0},
                                             {10, 10, 10, 10, 0}}) {
        bar->SetMin(c.Min);
        bar->SetMax(c.Max);
        bar->SetPosition(c.Position);
        EXPECT_EQ(bar->Position(), c.Held);
        EXPECT_EQ(bar->FilledRect().Width(), c.FilledWidth) << c.Position;
        // Column 12 is the first inside the border, and it is highlighted exactly when anything is
        // filled.
        EXPECT_EQ(Pixel(12, 15) == highlight, c.FilledWidth > 0) << c.Position;
        // Whole blocks: the last may run on by less than a block and its gap.
        EXPECT_NE(Pixel(10 + 2 + c.FilledWidth + 8, 15), highlight) << c.Position;
    }
}

// Alt and the letter of a group box's caption take the keyboard to the first
// control inside. A box the user cannot reach leaves the key to a button of
// the same letter further on.
TEST_F(ContainersTest, OnlyAGroupBoxTheUserCanReachTakesItsAccelerator)
{
    // The button outside the panel has the same O accelerator, so when the box does not act, Alt+O
    // clicks the button instead.
    auto* outer = Add<TPanel>(Bounds(10, 10, 200, 150));
    auto* button = Add<TButton>(Bounds(220, 10, 70, 25));
    button->SetCaption("&Options");
    int32_t clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    const struct {
        const char* Name;
        std::function<void(TGroupBox&, TPanel&)> Hinder;
        bool BoxActs;
    } cases[] = {
        {"shown and enabled", [](TGroupBox&, TPanel&) {}, true},
        {"hidden", [](TGroupBox& box, TPanel&) { box.SetVisible(false); }, false},
        {"disabled", [](TGroupBox& box, TPanel&) { box.SetEnabled(false); }, false},
        {"in a hidden panel", [](TGroupBox&, TPanel& panel) { panel.SetVisible(false); }, false},
        {"in a disabled panel", [](TGroupBox&, TPanel& panel) { panel.SetEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        outer->SetVisible(true);
        outer->SetEnabled(true);
        auto* box = new TGroupBox(form.get());
        box->SetParent(outer);
        box->SetBounds(10, 10, 150, 100);
        box->SetCaption("&Options");
        auto* inside = new TPanel(form.get());
        inside->SetParent(box);
        inside->SetBounds(10, 20, 50, 20);
        inside->SetTabStop(true);
        // Focus starts on the button, so a focused inside panel can only have come from the
        // accelerator.
        Focus(*button);
        c.Hinder(*box, *outer);
        clicks = 0;
        Press('O', {VK_MENU});
        EXPECT_EQ(inside->Focused(), c.BoxActs);
        EXPECT_EQ(clicks, c.BoxActs ? 0 : 1);
        // Deleting the box after each case leaves at most one &Options box on the panel at a time.
        delete box;
    }
}

TEST(ContainersResourceTest, PanelsGroupBoxesAndProgressBarsAreReadFromForms)
{
    // Uses a headless desktop and registers the standard control classes so the resource text's
    // class names can be created.
    THeadlessDesktop desktop;
    RegisterStandardControls();
    TForm form(nullptr);
    ReadComponentText(&form, R"(object F: TForm
  object ProgressBar1: TProgressBar
    Position = 300
    Max = 400
  end
  object GroupBox1: TGroupBox
    Caption = ' Scanned document info '
    object Panel3: TPanel
      BevelOuter = bvLowered
      ParentBackground = False
      Color = clRed
    end
  end
end
)",
                      nullptr);
    auto* bar = dynamic_cast<TProgressBar*>(form.FindComponent("ProgressBar1"));
    auto* box = dynamic_cast<TGroupBox*>(form.FindComponent("GroupBox1"));
    auto* panel = dynamic_cast<TPanel*>(form.FindComponent("Panel3"));
    ASSERT_TRUE(bar && box && panel);
    // Position 300 is kept even though it comes before Max = 400 in the text.
    EXPECT_EQ(bar->Position(), 300);
    EXPECT_EQ(box->Caption(), " Scanned document info ");
    EXPECT_EQ(panel->Parent(), box);
    EXPECT_EQ(panel->BevelOuter(), bvLowered);
    EXPECT_FALSE(panel->ParentBackground());
    EXPECT_EQ(panel->Color(), clRed);
    const std::string written = WriteComponentText(&form, nullptr);
    EXPECT_NE(written.find("BevelOuter = bvLowered"), std::string::npos) << written;
    // The panel's own red is written back without a ParentColor entry.
    EXPECT_EQ(written.find("ParentColor"), std::string::npos) << written;
}

} // namespace
