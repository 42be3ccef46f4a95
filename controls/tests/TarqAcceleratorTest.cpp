// Alt and a letter reach every control of the form that has the keyboard; only
// a control the user can reach acts on its accelerator.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TarqTabTestSupport.h"
#include "TarqTestSupport.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqLabel.h"
#include "controls/TarqRadChk.h"

namespace {

// A control with "&Save" in a panel of the form, and what it does on Alt+S.
struct TAccelerated {
    // The control whose caption carries the accelerator.
    TControl* Control;
    // True once the control has acted on Alt+S: clicked, checked, switched page, or focused its
    // edit.
    std::function<bool()> Acted;
};

class TarqAccelerator : public TarqUiTest {
protected:
    // The form is shown with the panel and a focusable control beside it. Focus rests on that
    // control, so Alt+S comes from the form while the tested control does not have focus.
    TarqAccelerator()
    {
        form->Show();
        panel->SetBounds(10, 10, 250, 150);
        panel->SetParent(form.get());
        // The keyboard is elsewhere in the form, where the keys come from.
        elsewhere->SetBounds(270, 10, 20, 20);
        elsewhere->SetTabStop(true);
        elsewhere->SetParent(form.get());
        Focus(*elsewhere);
    }

    template <class T>
    T* Add(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        // Each control is owned by the form, which frees whatever the test does not delete, and
        // parented to the panel so the panel's states reach it.
        auto* control = new T(form.get());
        control->SetBounds(left, top, width, height);
        control->SetParent(panel);
        return control;
    }

    TAccelerated BitmapButton()
    {
        auto* button = Add<TTarqBmpButton>(10, 10, 80, 30);
        button->SetCaption("&Save");
        button->OnClick = [this](TObject*) { ++clicks; };
        // Acting means at least one click.
        return {button, [this] { return clicks > 0; }};
    }

    TAccelerated CheckBox()
    {
        auto* box = Add<TTarqCheckBox>(10, 50, 100, 20);
        box->SetCaption("&Save");
        return {box, [box] { return box->Checked(); }};
    }

    TAccelerated PageControl()
    {
        auto* pages = Add<TTarqPageControl>(10, 10, 200, 100);
        AddPage(*pages, "One");
        AddPage(*pages, "&Save");
        pages->SetActivePageIndex(0);
        // The control starts on page 0; acting means switching to the "&Save" page at index 1.
        return {pages, [pages] { return pages->ActivePageIndex() == 1; }};
    }

    TAccelerated LabelOfAnEdit()
    {
        auto* label = Add<TTarqLabel>(10, 10, 60, 16);
        label->SetCaption("&Save");
        auto* edit = Add<TCustomControl>(80, 10, 60, 20);
        edit->SetTabStop(true);
        // A label acts by moving focus to its focus control.
        label->SetFocusControl(edit);
        return {label, [edit] { return edit->Focused(); }};
    }

    std::unique_ptr<TForm> form = MakeForm();
    // A plain container: a framed panel disables its controls with itself.
    TCustomControl* panel = new TCustomControl(form.get());
    TCustomControl* elsewhere = new TCustomControl(form.get());
    int32_t clicks = 0;
};

TEST_F(TarqAccelerator, OnlyAControlTheUserCanReachActsOnItsAccelerator)
{
    const std::pair<const char*, std::function<TAccelerated()>> kinds[] = {
        {"bitmap button", [this] { return BitmapButton(); }},
        {"check box", [this] { return CheckBox(); }},
        {"page control", [this] { return PageControl(); }},
        {"label", [this] { return LabelOfAnEdit(); }},
    };
    const struct {
        const char* Name;
        std::function<void(TControl&, TControl&)> Hinder;
        bool Acts;
    } states[] = {
        {"shown and enabled", [](TControl&, TControl&) {}, true},
        {"hidden", [](TControl& c, TControl&) { c.SetVisible(false); }, false},
        {"disabled", [](TControl& c, TControl&) { c.SetEnabled(false); }, false},
        {"in a hidden panel", [](TControl&, TControl& p) { p.SetVisible(false); }, false},
        {"in a disabled panel", [](TControl&, TControl& p) { p.SetEnabled(false); }, false},
    };
    // Each of the four kinds is tried in each of the five states; only a shown, enabled control in
    // a shown, enabled panel may act.
    for (const auto& [kind, make] : kinds) {
        for (const auto& state : states) {
            SCOPED_TRACE(std::string(kind) + ", " + state.Name);
            // The panel is restored before each case, because some states hide or disable it.
            panel->SetVisible(true);
            panel->SetEnabled(true);
            const TAccelerated accelerated = make();
            state.Hinder(*accelerated.Control, *panel);
            Press('S', {VK_MENU});
            EXPECT_EQ(accelerated.Acted(), state.Acts);
            // Deleting a control takes it off the panel, so the loop ends when the panel is empty.
            while (panel->ControlCount() > 0)
                delete panel->Controls(0);
            // Click count and focus go back to their starting values for the next case.
            clicks = 0;
            Focus(*elsewhere);
        }
    }
}

} // namespace
