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
    explicit TLaidOutForm(std::unique_ptr<TForm> made) : Form(std::move(made))
    {
        Label = Place<TLabel>(*Form, alTop);
        Label->SetCaption("Files");
        Edit = Place<TEdit>(*Form, alTop);
        Pages = Place<TPageControl>(*Form, alBottom);
        for (const char* caption : {"Video", "Audio"}) {
            auto* sheet = new TTabSheet(Form.get());
            sheet->SetPageControl(Pages);
            sheet->SetCaption(caption);
        }
        Panel = Place<TCountingPanel>(*Form, alClient);
        List = Place<TListView>(*Panel, alClient);
        List->SetViewStyle(vsReport);
        List->Columns()->Add()->SetCaption("Name");
        for (int32_t item = 0; item < 50; ++item)
            List->Items()->Add()->SetCaption("clip " + std::to_string(item));
        Button = Place<TButton>(*Panel, alBottom);
        Form->SetActiveControl(Edit);
    }

    template <class TKind>
    TKind* Place(TWinControl& parent, TAlign align)
    {
        auto* control = new TKind(Form.get());
        control->SetParent(&parent);
        control->SetAlign(align);
        return control;
    }

    std::unique_ptr<TForm> Form;
    TLabel* Label = nullptr;
    TEdit* Edit = nullptr;
    TPageControl* Pages = nullptr;
    TCountingPanel* Panel = nullptr;
    TListView* List = nullptr;
    TButton* Button = nullptr;
};

class ControlEndsTest : public UiTest {
protected:
    TLaidOutForm ShownForm()
    {
        TLaidOutForm laidOut(MakeForm(50, 50, 400, 300));
        laidOut.Form->Show();
        Pump();
        return laidOut;
    }
};

TEST_F(ControlEndsTest, OnceTheWindowSystemIsGoneControlsHideRealignLeaveAndGoWithoutIt)
{
    TLaidOutForm shown = ShownForm();
    UninstallWindowSystem();
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"hiding the focused edit", [&] { shown.Edit->Hide(); }},
        {"disabling the button", [&] { shown.Button->SetEnabled(false); }},
        {"resizing the form", [&] { shown.Form->SetBounds(60, 60, 500, 360); }},
        {"realigning the panel", [&] { shown.Panel->SetAlign(alRight); }},
        {"showing another page", [&] { shown.Pages->SetActivePageIndex(1); }},
        {"taking the label out", [&] { shown.Label->SetParent(nullptr); }},
        {"freeing the label", [&] { delete shown.Label; }},
        {"freeing the list", [&] { delete shown.List; }},
        {"freeing a page", [&] { delete shown.Pages->Pages(0); }},
        {"freeing the form", [&] { shown.Form.reset(); }},
    };
    for (const auto& [step, run] : steps)
        EXPECT_NO_THROW(run()) << step;
}

// The list's items and columns go first, and with them the need for its scroll bar: a list that
// then made its window again without the bar made one while it was being freed.
TEST_F(ControlEndsTest, AListFreedWithItsScrollBarMakesNoWindow)
{
    TLaidOutForm shown = ShownForm();
    shown.Panel->WindowsMade = 0;
    delete shown.List;
    EXPECT_EQ(shown.Panel->WindowsMade, 0);
}

} // namespace control_ends
