// Freeing, hiding and realigning controls makes no window and needs no window system: not once
// the window system is gone, and not while a control itself is being freed.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace control_ends {

// Counts the windows made inside it (each announces itself to its parent as it is made).
class TCountingPanel : public TPanel {
public:
    using TPanel::TPanel;
    int32_t WindowsMade = 0;

protected:
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_PARENTNOTIFY && LoWord(message.WParam) == WM_CREATE)
            ++WindowsMade;
        TPanel::Dispatch(message);
    }
};

// A form as programs lay them out: a caption, a focused edit, pages, and a panel holding a list
// long enough for its scroll bar and a button.
struct TLaidOutForm {
    explicit TLaidOutForm(std::unique_ptr<TForm> made) : form(std::move(made))
    {
        label = Place<TLabel>(*form, alTop);
        label->SetCaption("Files");
        edit = Place<TEdit>(*form, alTop);
        pages = Place<TPageControl>(*form, alBottom);
        for (const char* caption : {"Video", "Audio"}) {
            auto* sheet = new TTabSheet(form.get());
            sheet->SetPageControl(pages);
            sheet->SetCaption(caption);
        }
        panel = Place<TCountingPanel>(*form, alClient);
        list = Place<TListView>(*panel, alClient);
        list->SetViewStyle(vsReport);
        list->Columns()->Add()->SetCaption("Name");
        for (int32_t item = 0; item < 50; ++item)
            list->Items()->Add()->SetCaption("clip " + std::to_string(item));
        button = Place<TButton>(*panel, alBottom);
        form->SetActiveControl(edit);
    }

    template <class TKind>
    TKind* Place(TWinControl& parent, TAlign align)
    {
        auto* control = new TKind(form.get());
        control->SetParent(&parent);
        control->SetAlign(align);
        return control;
    }

    std::unique_ptr<TForm> form;
    TLabel* label = nullptr;
    TEdit* edit = nullptr;
    TPageControl* pages = nullptr;
    TCountingPanel* panel = nullptr;
    TListView* list = nullptr;
    TButton* button = nullptr;
};

class ControlEndsTest : public UiTest {
protected:
    TLaidOutForm ShownForm()
    {
        TLaidOutForm laidOut(MakeForm(50, 50, 400, 300));
        laidOut.form->Show();
        Pump();
        return laidOut;
    }
};

TEST_F(ControlEndsTest, OnceTheWindowSystemIsGoneControlsHideRealignLeaveAndGoWithoutIt)
{
    TLaidOutForm shown = ShownForm();
    UninstallWindowSystem();
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"hiding the focused edit", [&] { shown.edit->Hide(); }},
        {"disabling the button", [&] { shown.button->SetEnabled(false); }},
        {"resizing the form", [&] { shown.form->SetBounds(60, 60, 500, 360); }},
        {"realigning the panel", [&] { shown.panel->SetAlign(alRight); }},
        {"showing another page", [&] { shown.pages->SetActivePageIndex(1); }},
        {"taking the label out", [&] { shown.label->SetParent(nullptr); }},
        {"freeing the label", [&] { delete shown.label; }},
        {"freeing the list", [&] { delete shown.list; }},
        {"freeing a page", [&] { delete shown.pages->Pages(0); }},
        {"freeing the form", [&] { shown.form.reset(); }},
    };
    for (const auto& [step, run] : steps)
        EXPECT_NO_THROW(run()) << step;
}

// The list's items and columns go first, and with them the need for its scroll bar: a list that
// then made its window again without the bar made one while it was being freed.
TEST_F(ControlEndsTest, AListFreedWithItsScrollBarMakesNoWindow)
{
    TLaidOutForm shown = ShownForm();
    shown.panel->WindowsMade = 0;
    delete shown.list;
    EXPECT_EQ(shown.panel->WindowsMade, 0);
}

} // namespace control_ends
