// Every localized caption of the preview dialog fits its control at the
// dialog's font, in every language of the word table.

#include <gtest/gtest.h>

#include <sstream>

#include "imaging/views/tests/previews/PreviewsTestSupport.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Font.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/StdCtrls.h"

namespace {

// The room a control leaves its caption: a check box's box and gap, a
// button's edges, the frame a group box draws its caption into.
constexpr int32_t CheckBoxTextIndent = 17;
constexpr int32_t ButtonTextMargin = 4;
constexpr int32_t GroupBoxCaptionMargin = 16;

int32_t CaptionRoom(TControl& control)
{
    if (dynamic_cast<TCheckBox*>(&control) != nullptr)
        return control.Width() - CheckBoxTextIndent;
    if (dynamic_cast<TButton*>(&control) != nullptr)
        return control.Width() - 2 * ButtonTextMargin;
    if (dynamic_cast<TGroupBox*>(&control) != nullptr)
        return control.Width() - GroupBoxCaptionMargin;
    return control.Width();
}

bool HasCaption(TControl& control)
{
    return dynamic_cast<TLabel*>(&control) != nullptr || dynamic_cast<TCheckBox*>(&control) != nullptr ||
        dynamic_cast<TButton*>(&control) != nullptr || dynamic_cast<TGroupBox*>(&control) != nullptr;
}

} // namespace

TEST_F(PreviewsTest, EveryCaptionFitsItsControlInEveryLanguage)
{
    TBitmap scratch(1, 1, pf32bit);
    TCanvas& canvas = *scratch.Canvas();
    std::ostringstream overflows;
    for (int language = msEnglish; language < msUser; ++language) {
        Create(false, static_cast<TMsgLanguage>(language));
        for (int32_t i = 0; i < dialog->ComponentCount(); ++i) {
            auto* control = dynamic_cast<TControl*>(dialog->Components(i));
            if (control == nullptr || !HasCaption(*control) || control->Caption().empty())
                continue;
            canvas.Font()->Assign(control->Font());
            const int32_t over = canvas.TextWidth(control->Caption()) - CaptionRoom(*control);
            if (over > 0)
                overflows << MsgLanguageInfo().NameOf(language) << " " << control->Name() << " \"" << control->Caption()
                          << "\" by " << over << " px\n";
        }
    }
    EXPECT_EQ(overflows.str(), "");
}
