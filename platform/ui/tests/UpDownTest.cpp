/*
 * Tests for TUpDown tied to a TEdit with a range up to 1000. The fixture logs each edit change
 * with its text, each OnChanging (which a veto flag can refuse), and each OnClick with its button.
 * The tests check that user steps fire OnChanging, then the edit's change, then OnClick, while
 * code updates only the edit. They also cover held-button repeat, placement beside the edit,
 * parsing the edit's text with and without thousands separators, deleting either side first, and
 * reading from form resource text.
 */
#include "platform/ui/UpDown.h"

#include "UiTestSupport.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FormResources.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/StandardControlsRegistration.h"

namespace {

class UpDownTest : public UiTest {
protected:
    void SetUp() override
    {
        form = MakeForm(100, 100, 200, 80);
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 60, 21);
        edit->OnChange = [this](TObject*) { log.push_back("edit:" + edit->Text()); };
        updown = new TUpDown(form.get());
        updown->SetParent(form.get());
        updown->SetMax(1000);
        // Thousands is off, so 1000 shows as "1000" in the expected logs.
        updown->SetThousands(false);
        updown->SetAssociate(edit);
        updown->OnChanging = [this](TObject*, bool& allow) {
            log.push_back("changing");
            allow = !veto;
        };
        updown->OnClick = [this](TObject*, TUDBtnType button) {
            log.push_back(button == btNext ? "click:next" : "click:prev");
        };
        form->Show();
        Pump();
    }
    // Clicks at x 8, 3 pixels below the top for btNext or 3 above the bottom for btPrev.
    void ClickButton(TUDBtnType button) { ClickAt(*updown, 8, button == btNext ? 3 : updown->Height() - 3); }

    std::unique_ptr<TForm> form;
    TEdit* edit = nullptr;
    TUpDown* updown = nullptr;
    std::vector<std::string> log;
    bool veto = false;
};

TEST_F(UpDownTest, StepsFromTheUserFireItsEventsAndCodeOnlyTheEdits)
{
    struct TStep {
        const char* What;
        std::function<void()> Act;
        std::vector<std::string> Log;
    };
    // Steps share the position in order. SetPosition(2000) clamps to 1000 and updates only the
    // edit. The up button at 1000 logs nothing, not even OnChanging.
    const std::vector<TStep> steps = {
        {"Position from code", [&] { updown->SetPosition(5); }, {"edit:5"}},
        {"the same position", [&] { updown->SetPosition(5); }, {}},
        {"above the range", [&] { updown->SetPosition(2000); }, {"edit:1000"}},
        {"the up button at the top", [&] { ClickButton(btNext); }, {}},
        {"the down button", [&] { ClickButton(btPrev); }, {"changing", "edit:999", "click:prev"}},
        {"Up in the edit",
         [&] {
             Focus(*edit);
             Press(VK_UP);
         },
         {"changing", "edit:1000", "click:next"}},
        {"Down in the edit", [&] { Press(VK_DOWN); }, {"changing", "edit:999", "click:prev"}},
        {"a vetoed step",
         [&] {
             veto = true;
             ClickButton(btPrev);
             veto = false;
         },
         {"changing"}},
        {"a step from a typed number",
         [&] {
             // Text set from code logs the edit change, and the next step counts from the typed
             // 41, giving 42.
             edit->SetText("41");
             ClickButton(btNext);
         },
         {"edit:41", "changing", "edit:42", "click:next"}},
        {"a step from letters starts at the last position",
         [&] {
             // Text that is not a number makes the step start from the last position, 42, giving
             // 43.
             edit->SetText("abc");
             ClickButton(btNext);
         },
         {"edit:abc", "changing", "edit:43", "click:next"}},
    };
    for (const TStep& step : steps) {
        log.clear();
        step.Act();
        EXPECT_EQ(log, step.Log) << step.What;
    }
}

TEST_F(UpDownTest, AHeldButtonRepeatsWhileTheMouseStaysOnIt)
{
    // The press steps to 1 at once, to 2 after the repeat delay and to 3 after one interval.
    // Moving off the button pauses the repeat, and moving back resumes it at 4.
    const TPoint up = At(*updown, 8, 3);
    backend.MouseDown(up);
    Pump();
    EXPECT_EQ(updown->Position(), 1);
    Wait(ScrollRepeatDelayMs);
    Wait(ScrollRepeatIntervalMs);
    EXPECT_EQ(updown->Position(), 3);
    backend.MouseMove(At(*updown, 40, 3));
    Pump();
    Wait(ScrollRepeatIntervalMs);
    EXPECT_EQ(updown->Position(), 3) << "off the button";
    backend.MouseMove(up);
    Pump();
    Wait(ScrollRepeatIntervalMs);
    EXPECT_EQ(updown->Position(), 4);
    backend.MouseUp(up);
    Pump();
    Wait(ScrollRepeatDelayMs);
    EXPECT_EQ(updown->Position(), 4);
    EXPECT_EQ(edit->Text(), "4");
}

TEST_F(UpDownTest, SitsAtTheEditsRightEdgeAndReadsItsNumber)
{
    // The updown sits at the edit's right edge, 10 + 60 = 70, with the edit's top and height.
    EXPECT_EQ(updown->Left(), edit->Left() + edit->Width());
    EXPECT_EQ(updown->Top(), edit->Top());
    EXPECT_EQ(updown->Height(), edit->Height());

    struct TCase {
        bool Thousands;
        const char* Text;
        int32_t Position;
    };
    // Position 42 is set before each case. Text out of range clamps: 5000 gives 1000 and -3 gives
    // 0. Text that does not parse keeps 42: "1,000" with Thousands off, empty text, and a number
    // beyond the 32-bit range.
    for (const TCase& c : std::vector<TCase>{{false, "250", 250},
                                             {false, "5000", 1000},
                                             {false, "-3", 0},
                                             {false, "1,000", 42},
                                             {true, "1,000", 1000},
                                             {false, "", 42},
                                             {false, "99999999999", 42}}) {
        updown->SetThousands(c.Thousands);
        updown->SetPosition(42);
        edit->SetText(c.Text);
        EXPECT_EQ(updown->Position(), c.Position) << c.Text;
    }
    updown->SetMax(100000);
    updown->SetThousands(true);
    updown->SetPosition(12345);
    EXPECT_EQ(edit->Text(), "12,345");
    updown->SetThousands(false);
    EXPECT_EQ(edit->Text(), "12345");
    // Grouping by thousands applies only with Thousands on, and the minus sign stays in front of
    // the groups.
    EXPECT_EQ(updown->FormatPosition(-1234), "-1234");
    updown->SetThousands(true);
    EXPECT_EQ(updown->FormatPosition(-1234), "-1,234");
    EXPECT_EQ(updown->FormatPosition(123), "123");
}

TEST_F(UpDownTest, EitherSideMayGoFirst)
{
    // Deleting the edit clears Associate, and the buttons still step the position.
    delete edit;
    EXPECT_EQ(updown->Associate(), nullptr);
    ClickButton(btNext);
    EXPECT_EQ(updown->Position(), 1);

    auto* other = new TEdit(form.get());
    other->SetParent(form.get());
    updown->SetAssociate(other);
    // Once the updown is gone, Up no longer steps the edit, so its text stays at the last
    // position, 1.
    delete updown;
    Focus(*other);
    Press(VK_UP);
    EXPECT_EQ(other->Text(), "1") << "the edit's own key handling is back";
}

// Associate names Edit1 before Edit1 is read and still resolves. Position 1500 is read before Max
// and ends clamped to 1000, replacing the edit's '0'. Left becomes 70, from the edit's 20 + 50,
// and the height is 21.
TEST(UpDownResourceTest, TheAssociateIsSetOnceTheFormIsRead)
{
    THeadlessDesktop desktop;
    RegisterStandardControls();
    TForm form(nullptr);
    ReadComponentText(&form, R"(object F: TForm
  object UpDown1: TUpDown
    Left = 0
    Associate = Edit1
    Position = 1500
    Max = 1000
    Thousands = False
  end
  object Edit1: TEdit
    Left = 20
    Top = 30
    Width = 50
    Height = 21
    Text = '0'
  end
end
)",
                      nullptr);
    auto* updown = dynamic_cast<TUpDown*>(form.FindComponent("UpDown1"));
    auto* edit = dynamic_cast<TEdit*>(form.FindComponent("Edit1"));
    ASSERT_TRUE(updown && edit);
    EXPECT_EQ(updown->Associate(), edit);
    EXPECT_EQ(updown->Position(), 1000);
    EXPECT_EQ(edit->Text(), "1000");
    EXPECT_EQ(updown->Left(), 70);
    EXPECT_EQ(updown->Height(), 21);
}

} // namespace
