/*
 * Fills one form with every control family for the program-end tests: the standard controls come
 * first, then a left panel of framed controls stacked top down, a list and a page control, an
 * image view holding a filled bitmap, and last a shadow bound to the form. Each control is created
 * through program_ends::Place, so the form is handed to every creation and the alignment decides
 * where the control sits. FillWithTheGallery is the one entry point and must run on a form that
 * has no children yet.
 */
#pragma once
// The gallery's controls on one form, for the program-end tests of the libraries together: the
// window system's own controls, the framed controls, an image view with a picture, and the drop
// shadow of the program's forms.

#include "controls/TarqBmpBtn.h"
#include "controls/TarqBtnEdt.h"
#include "controls/TarqCmboBx.h"
#include "controls/TarqEdit.h"
#include "controls/TarqLabel.h"
#include "controls/TarqListVw.h"
#include "controls/TarqPageControl.h"
#include "controls/TarqPanel.h"
#include "controls/TarqProgressBar.h"
#include "controls/TarqRadChk.h"
#include "controls/TarqSeparator.h"
#include "controls/TarqSpnEdt.h"
#include "controls/TarqTrkBar.h"
#include "controls/ufrmShadowFrame.h"
#include "imaging/core/QkStartup.h"
#include "imaging/views/BrelvixView.h"
#include "platform/backend/tests/ProgramEnds.h"

namespace gallery_program_ends {

// A control of `form` stacked from the top of `parent`.
template <class TFramed>
TFramed* Stack(TCustomForm& form, TWinControl& parent, int32_t height)
{
    // alTop stacks each new control under the previous one, so the call order is the top-to-bottom
    // order; only the height is set because the alignment fixes the width.
    auto* control = program_ends::Place<TFramed>(form, parent, alTop);
    control->SetHeight(height);
    return control;
}

// The list is stacked like the other controls, and the page control then takes whatever height of
// the panel is left.
inline void AddFramedListAndPages(TCustomForm& form, TWinControl& parent)
{
    auto* list = Stack<TTarqListView>(form, parent, 80);
    list->SetViewStyle(vsReport);
    list->Columns()->Add()->SetCaption("File");
    // Thirty rows are more than 80 pixels can show, so the list has something to scroll.
    for (int item = 0; item < 30; ++item)
        list->Items()->Add()->SetCaption("clip " + std::to_string(item));
    auto* pages = program_ends::Place<TTarqPageControl>(form, parent, alClient);
    for (const char* caption : {"Video", "Audio"}) {
        // Each sheet is created with the form as its owner and then joined to the page control.
        auto* sheet = new TTarqTabSheet(&form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    // This runs after both sheets are attached, so index 0 exists.
    pages->SetActivePageIndex(0);
}

inline void AddFramedControls(TCustomForm& form)
{
    // The panel is docked left at 160 pixels and holds every framed control; the image view is
    // added later with alLeft and lines up beside it.
    auto* panel = program_ends::Place<TTarqPanel>(form, form, alLeft);
    panel->SetWidth(160);
    Stack<TTarqLabel>(form, *panel, 16)->SetCaption("Profile");
    Stack<TTarqEdit>(form, *panel, 21)->SetText("clip");
    auto* combo = Stack<TTarqComboBox>(form, *panel, 21);
    combo->Items()->Add("MP4");
    combo->Items()->Add("MKV");
    combo->SetItemIndex(0);
    Stack<TTarqSpinEdit>(form, *panel, 21)->SetIntValue(25);
    Stack<TTarqButtonEdit>(form, *panel, 21)->SetText("folder");
    Stack<TTarqBmpButton>(form, *panel, 24)->SetCaption("Add");
    Stack<TTarqCheckBox>(form, *panel, 20)->SetCaption("Rotate");
    Stack<TTarqSeparator>(form, *panel, 6);
    Stack<TTarqTrackBar>(form, *panel, 24);
    Stack<TTarqProgressBar>(form, *panel, 16)->SetPercent(40);
    // This must come after the stacked controls, because the page control's alClient fills the
    // space they leave.
    AddFramedListAndPages(form, *panel);
}

inline void AddImageView(TCustomForm& form)
{
    // The imaging library is started before its view is created.
    LibraryStaticInit();
    auto* view = program_ends::Place<TBrelvixView>(form, form, alLeft);
    view->SetWidth(120);
    // The view's bitmap is sized to 64x48 and painted solid, and Update then makes the view show
    // the picture.
    TBitmap& image = *view->GetLegacyBitmap();
    image.SetSize(64, 48);
    image.Canvas()->FillSolidRect(Rect(0, 0, 64, 48), clTeal);
    view->Update();
}

inline TButtonControl* FillWithTheGallery(TCustomForm& form)
{
    // Only the size changes to 700x420; Left and Top are read back so the position stays.
    form.SetBounds(form.Left(), form.Top(), 700, 420);
    TButtonControl* button = program_ends::FillWithStandardControls(form);
    AddFramedControls(form);
    AddImageView(form);
    // The shadow is created last and is attached to the form that owns it.
    auto* shadow = new TFormShadow(&form);
    shadow->AttachForm(&form);
    // The button comes from the standard controls, not from the framed ones added after them.
    return button;
}

} // namespace gallery_program_ends
