/*
 * Tests how a button linked to a TAction takes the action's caption, hint, enabled and visible
 * state, and how clicking runs the action's OnExecute. Other tests check that the link survives
 * either side being destroyed and that it can be read from a form resource. The fixture builds one
 * action and one shown button on a form, and each test links them itself with SetAction. The
 * shared counter executed counts calls to OnExecute, whose sender must be the action.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/FormResources.h"
#include "platform/ui/StdCtrls.h"

namespace {

class ActionsTest : public UiTest {
protected:
    // The form owns both the action and the button, so neither is deleted here. The button gets a
    // parent and bounds so ClickAt can reach it once the form is shown.
    ActionsTest()
    {
        action = new TAction(form.get());
        action->SetCaption("Convert");
        action->SetHint("Starts the conversion");
        action->OnExecute = [this](TObject* sender) {
            EXPECT_EQ(sender, action);
            ++executed;
        };
        button = new TButton(form.get());
        button->SetBounds(10, 10, 80, 24);
        button->SetParent(form.get());
        form->Show();
    }

    // Member initialisers run before the constructor body, so form already exists when it is
    // passed as owner there.
    std::unique_ptr<TForm> form = MakeForm(0, 0, 200, 100);
    TAction* action;
    TButton* button;
    // Counts OnExecute calls. A test that expects no execution checks that it stays where it was.
    int executed = 0;
};

TEST_F(ActionsTest, ControlTakesOverTheActionsPropertiesAndFollowsThoseItStillShares)
{
    button->SetAction(action);
    EXPECT_EQ(button->Action(), action);
    EXPECT_EQ(button->Caption(), "Convert");
    EXPECT_EQ(button->Hint(), "Starts the conversion");

    // While the button's caption still matches the action's, changes to the action reach it: both
    // enabled and caption follow.
    action->SetEnabled(false);
    action->SetCaption("Stop");
    EXPECT_FALSE(button->Enabled());
    EXPECT_EQ(button->Caption(), "Stop");

    button->SetCaption("Own text"); // no longer the action's: left alone
    action->SetCaption("Convert");
    // Visible is still shared after the caption became the button's own, so hiding the action
    // hides the button.
    action->SetVisible(false);
    EXPECT_EQ(button->Caption(), "Own text");
    EXPECT_FALSE(button->Visible());
}

TEST_F(ActionsTest, ClickExecutesTheEnabledActionUnlessTheControlHasItsOwnOnClick)
{
    button->SetAction(action);
    ClickAt(*button, 10, 10);
    EXPECT_EQ(executed, 1);

    // With the action disabled, a direct Click leaves executed at 1.
    action->SetEnabled(false);
    button->Click();
    EXPECT_EQ(executed, 1);

    action->SetEnabled(true);
    int clicks = 0;
    // An OnClick of the button's own takes the click in place of the action: clicks rises to 1
    // while executed stays at 1.
    button->OnClick = [&](TObject*) { ++clicks; };
    ClickAt(*button, 10, 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(executed, 1);
}

TEST_F(ActionsTest, EitherSideMayGoFirst)
{
    // The action has no owner and is destroyed while linked, and the button must then report no
    // action.
    auto lone = std::make_unique<TAction>(nullptr);
    button->SetAction(lone.get());
    lone.reset();
    EXPECT_EQ(button->Action(), nullptr);
    button->Click(); // nothing to execute

    auto* other = new TButton(form.get());
    other->SetAction(action);
    button->SetAction(action);
    // Deleting one of two buttons linked to the same action must leave the other one's link
    // working.
    delete other;
    action->SetCaption("Still linked");
    EXPECT_EQ(button->Caption(), "Still linked");
    // Unlinking with nullptr keeps the last caption taken from the action.
    button->SetAction(nullptr);
    action->SetCaption("Alone");
    EXPECT_EQ(button->Caption(), "Still linked");
}

// A caption of the control's own, read from the resource, outlives the
// action's; the properties it leaves out come from the action.
TEST(ActionsResource, ActionIsNamedInAFormResource)
{
    // This test does not use the fixture; it installs its own headless window system and
    // uninstalls it after the inner scope has destroyed the form.
    THeadlessBackend backend;
    InstallWindowSystem(backend);
    {
        TForm form(nullptr);
        ReadComponentText(&form, R"(object F: TForm
  object Go: TButton
    Action = Convert
    Caption = 'Go'
  end
  object Stop: TButton
    Action = Convert
  end
  object Convert: TAction
    Caption = 'Convert'
    Enabled = False
  end
end
)",
                          nullptr);
        auto* go = dynamic_cast<TButton*>(form.FindComponent("Go"));
        auto* stop = dynamic_cast<TButton*>(form.FindComponent("Stop"));
        ASSERT_TRUE(go && stop);
        EXPECT_EQ(go->Action(), form.FindComponent("Convert"));
        EXPECT_EQ(go->Caption(), "Go");
        // Stop names no caption of its own, so it takes both caption and disabled state from
        // Convert, even though Convert is declared after it in the text.
        EXPECT_EQ(stop->Caption(), "Convert");
        EXPECT_FALSE(stop->Enabled());
        // Writing the form back out keeps the link as the action's name.
        EXPECT_NE(WriteComponentText(&form, nullptr).find("Action = Convert"), std::string::npos);
    }
    UninstallWindowSystem();
}

} // namespace
