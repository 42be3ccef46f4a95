#pragma once
// The colour and font dialogs' labels as the keyboard reaches them: the
// letter each underlines and the control it names. The swatches and the
// family edit have the keyboard when their dialog opens, so each comes after
// another control of its dialog.

#include <vector>

#include "platform/gfx/FontLookup.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FontDialog.h"

struct TLabelShortcut {
    TForm* Form;
    char Letter; // upper case, as its virtual key
    TWinControl* Control;
};

// Both dialogs' forms, made as their components make them.
struct TShortcutDialogs {
    TColorDialogForm Colors{nullptr, RGB(1, 2, 3)};
    TFontDialogForm Fonts{nullptr, TFont(), InstalledFontFamilies()};

    std::vector<TLabelShortcut> Shortcuts()
    {
        return {
            {&Colors, 'H', Colors.Field(TColorDialogForm::fdHue)},
            {&Colors, 'L', Colors.Field(TColorDialogForm::fdLum)},
            {&Colors, 'S', Colors.Field(TColorDialogForm::fdSat)},
            {&Colors, 'R', Colors.Field(TColorDialogForm::fdRed)},
            {&Colors, 'G', Colors.Field(TColorDialogForm::fdGreen)},
            {&Colors, 'U', Colors.Field(TColorDialogForm::fdBlue)},
            {&Colors, 'B', Colors.Swatches()},
            {&Fonts, 'S', Fonts.SizeBox()},
            {&Fonts, 'F', Fonts.FamilyEdit()},
        };
    }
};

// Whether the shortcut's control has its dialog's keyboard; a combo box
// types in an edit of its own.
inline bool HasKeyboard(const TLabelShortcut& shortcut)
{
    TWinControl* focused = shortcut.Form->ActiveControl();
    return focused != nullptr && shortcut.Control->ContainsControl(focused);
}
