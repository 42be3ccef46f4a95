/*
 * Builds a font picker: a family edit paired with a list of installed families, a size combo, four
 * style check boxes and a painted sample. The form's chosen font starts as a copy of the initial
 * font. The style boxes update it at once, while the family and size are checked and written into
 * it only when OK is pressed. Paint previews the current edit texts, so each change just
 * invalidates the form. TFontDialog builds a new form for each Execute and copies the chosen font
 * back only on mrOk.
 */
#include "platform/ui/FontDialog.h"

#include "platform/core/Strings.h"
#include "platform/gfx/DrawText.h"
#include "platform/gfx/FontLookup.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FormBuilding.h"
#include "platform/ui/ListView.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/WindowSystem.h"

namespace {

// The largest size Confirm accepts; the painted sample stops at 72.
constexpr int32_t SizeLimit = 1638;
const char* const SampleText = "AaBbYyZz";

// Compares case-insensitively, so "ari" matches "Arial". An empty prefix always matches, which is
// why FamilyTyped skips empty text.
bool StartsWithText(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && AnsiCompareText(text.substr(0, prefix.size()), prefix) == 0;
}

} // namespace

TFontDialogForm::TFontDialogForm(TComponent* owner, const TFont& initial, std::vector<std::string> families)
    : TForm(owner), initialFamily_(initial.Name()), families_(std::move(families))
{
    chosen_.Assign(&initial);
    SetCaption("Font");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(430, 244);

    familyEdit_ = MakeChildControl<TEdit>(this, "FamilyEdit", Bounds(8, 24, 200, 21));
    MakeChildLabel(this, "&Font:", 8, 8, familyEdit_);
    familyList_ = MakeChildControl<TListView>(this, "FamilyList", Bounds(8, 48, 200, 150));
    familyList_->SetViewStyle(vsReport);
    familyList_->SetShowColumnHeaders(false);
    familyList_->SetRowSelect(true);
    familyList_->SetReadOnly(true);
    familyList_->SetHideSelection(false);
    familyList_->Columns()->Add()->SetAutoSize(true);
    familyList_->Items()->BeginUpdate();
    for (const std::string& family : families_)
        familyList_->Items()->Add()->SetCaption(family);
    familyList_->Items()->EndUpdate();
    familyList_->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
        if (selected)
            FamilyPicked(item);
    };
    familyEdit_->OnChange = [this](TObject*) { FamilyTyped(); };

    sizeBox_ = MakeChildControl<TComboBox>(this, "SizeBox", Bounds(220, 24, 60, 21));
    MakeChildLabel(this, "&Size:", 220, 8, sizeBox_);
    for (int32_t size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        sizeBox_->Items()->Add(std::to_string(size));
    sizeBox_->OnChange = [this](TObject*) { Invalidate(); };

    static const char* const captions[4] = {"&Bold", "&Italic", "&Underline", "Stri&keout"};
    static const char* const names[4] = {"BoldBox", "ItalicBox", "UnderlineBox", "StrikeOutBox"};
    // The captions and names arrays are indexed by the style value, so the loop expects the four
    // styles to run 0 to 3 in this order. The check boxes stack 24 pixels apart, starting at 24.
    for (int32_t style = fsBold; style <= fsStrikeOut; ++style) {
        TCheckBox* box = MakeChildControl<TCheckBox>(this, names[style], Bounds(300, 24 + 24 * style, 110, 17));
        box->SetCaption(captions[style]);
        box->SetChecked(initial.Style().Contains(static_cast<TFontStyle>(style)));
        box->OnClick = [this](TObject*) { StylesChanged(); };
        styleBoxes_[style] = box;
    }
    MakeChildLabel(this, "Sample", 220, 112);

    const TDialogButtons buttons = MakeOkCancelButtons(this, 210, 422);
    ok_ = buttons.Ok;
    // Clearing the button's modal result keeps a click from closing the form; Confirm sets mrOk
    // only when the input is valid.
    ok_->SetModalResult(mrNone);
    ok_->OnClick = [this](TObject*) { Confirm(); };

    // The initial texts are set after every handler is attached.
    familyEdit_->SetText(initial.Name());
    sizeBox_->SetText(std::to_string(initial.Size()));
    SetActiveControl(familyEdit_);
}

// Typing selects the first family the text begins, leaving the text alone.
void TFontDialogForm::FamilyTyped()
{
    // Set while FamilyPicked writes into the edit, so a list pick does not search again and
    // reselect.
    if (picking_)
        return;
    const std::string text = familyEdit_->Text();
    for (int32_t i = 0; i < familyList_->Items()->Count(); ++i) {
        TListItem* item = familyList_->Items()->Item(i);
        // Typing "ti" selects the first listed family starting with "ti" in any case, and the edit
        // keeps "ti" as typed.
        if (!text.empty() && StartsWithText(item->Caption(), text)) {
            picking_ = true;
            familyList_->SetSelected(item);
            item->MakeVisible();
            picking_ = false;
            break;
        }
    }
    // Repaints even with no match, so the sample tries the typed name as it stands.
    Invalidate();
}

void TFontDialogForm::FamilyPicked(TListItem* item)
{
    if (picking_)
        return;
    // Keeps FamilyTyped from reacting to this SetText and moving the selection.
    picking_ = true;
    familyEdit_->SetText(item->Caption());
    picking_ = false;
    Invalidate();
}

void TFontDialogForm::StylesChanged()
{
    TFontStyles styles;
    // Rebuilds the whole set from the boxes, so the order of the clicks does not matter.
    for (int32_t style = fsBold; style <= fsStrikeOut; ++style)
        if (styleBoxes_[style] && styleBoxes_[style]->Checked())
            styles.Include(static_cast<TFontStyle>(style));
    chosen_.SetStyle(styles);
    Invalidate();
}

void TFontDialogForm::Confirm()
{
    const std::string text = Trim(familyEdit_->Text());
    std::string family;
    // The family is stored in its installed spelling, for example " arial " becomes "Arial". If
    // two entries match, the last one wins.
    for (const std::string& name : families_)
        if (AnsiCompareText(name, text) == 0)
            family = name;
    // The initial family is accepted even when it is not installed.
    if (family.empty() && AnsiCompareText(text, initialFamily_) == 0)
        family = initialFamily_;
    int32_t size = 0;
    // An unknown family, or a size that is not a whole number from 1 to SizeLimit, beeps and
    // leaves the form open.
    if (family.empty() || !TryStrToInt(Trim(sizeBox_->Text()), size) || size < 1 || size > SizeLimit) {
        MessageBeep();
        return;
    }
    chosen_.SetName(family);
    chosen_.SetSize(size);
    SetModalResult(mrOk);
}

void TFontDialogForm::Paint()
{
    TForm::Paint();
    TCanvas& canvas = *Canvas();
    TRect sample = DrawSunkenSample(canvas, SampleRect(), clWindow);
    TFont font;
    font.Assign(&chosen_);
    font.SetName(Trim(familyEdit_->Text()));
    int32_t size = 0;
    // An out-of-range size is not applied to the preview, which then keeps the chosen font's size.
    if (TryStrToInt(Trim(sizeBox_->Text()), size) && size >= 1 && size <= 72)
        font.SetSize(size);
    canvas.Font()->Assign(&font);
    canvas.Brush()->SetStyle(bsClear);
    // Saving and restoring the device context confines the clip to the sample text alone.
    const int saved = canvas.SaveDC();
    canvas.IntersectClipRect(sample.Left, sample.Top, sample.Right, sample.Bottom);
    DrawText(canvas, SampleText, sample, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    canvas.RestoreDC(saved);
}

// ---- TFontDialog -----------------------------------------------------------------------

TFontDialog::TFontDialog(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {}

bool TFontDialog::Execute()
{
    // The installed families are looked up again on each Execute.
    TFontDialogForm form(nullptr, *font_, InstalledFontFamilies());
    const auto published = PublishForm(form_, &form);
    form.OnShow = [this](TObject*) {
        if (OnShow)
            OnShow(this);
    };
    const bool chosen = form.ShowModal() == mrOk;
    if (chosen)
        font_->Assign(&form.ChosenFont());
    if (OnClose)
        OnClose(this);
    return chosen;
}
