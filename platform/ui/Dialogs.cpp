/*
 * Builds and runs modal message dialogs. Each dialog is a TMessageForm that paints an icon and
 * word-wrapped text. It is sized from the measured text and a centred row of buttons, and each
 * button's name, caption and modal result come from the ButtonKinds table. Captions are read from
 * DialogTexts() when the dialog is made. MessageDlg takes a set of buttons and a kind;
 * ShowMessageBox decodes MB_ flags into buttons, kind and default, then maps the modal result back
 * to an ID answer. Both go through CreateDialogWithButtons, and the caller owns the form it
 * returns.
 */
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/DrawText.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogIcons.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/StdCtrls.h"

namespace {

// One row of the button table. Caption points at the TDialogTexts member that holds the button's
// text, so a caption changed at run time shows in the next dialog made.
struct TButtonKind {
    TMsgDlgBtn Kind;
    const char* Name;
    std::string TDialogTexts::*Caption;
    TModalResult Result;
};

// The row order is the order buttons appear in a dialog built from a set. Every TMsgDlgBtn a
// dialog is asked for must have a row here. Help's result is mrNone.
const TButtonKind ButtonKinds[] = {
    {mbYes, "Yes", &TDialogTexts::Yes, mrYes},
    {mbNo, "No", &TDialogTexts::No, mrNo},
    {mbOK, "OK", &TDialogTexts::OK, mrOk},
    {mbCancel, "Cancel", &TDialogTexts::Cancel, mrCancel},
    {mbAbort, "Abort", &TDialogTexts::Abort, mrAbort},
    {mbRetry, "Retry", &TDialogTexts::Retry, mrRetry},
    {mbIgnore, "Ignore", &TDialogTexts::Ignore, mrIgnore},
    {mbAll, "All", &TDialogTexts::All, mrAll},
    {mbNoToAll, "NoToAll", &TDialogTexts::NoToAll, mrNoToAll},
    {mbYesToAll, "YesToAll", &TDialogTexts::YesToAll, mrYesToAll},
    {mbHelp, "Help", &TDialogTexts::Help, mrNone},
};

// An empty title, for mtCustom or any kind not listed, makes MessageDlg use the application title
// instead.
std::string TitleOf(TMsgDlgType type)
{
    const TDialogTexts& texts = DialogTexts();
    switch (type) {
    case mtWarning: return texts.Warning;
    case mtError: return texts.Error;
    case mtInformation: return texts.Information;
    case mtConfirmation: return texts.Confirm;
    default: return "";
    }
}

// Layout sizes in pixels; message text wraps at MaxTextWidth.
constexpr int32_t Margin = 8;
constexpr int32_t IconSize = MessageIconSize;
constexpr int32_t ButtonWidth = 75;
constexpr int32_t ButtonHeight = 25;
constexpr int32_t ButtonSpacing = 6;
constexpr int32_t MaxTextWidth = 360;

class TMessageForm : public TForm {
public:
    TMessageForm(TComponent* owner, std::string text, TMsgDlgType type)
        : TForm(owner), text_(std::move(text)), type_(type)
    {}

    // Set by CreateDialogWithButtons before the form is shown; Paint draws the text into it.
    TRect TextRect;

protected:
    void Paint() override
    {
        TCanvas& canvas = *Canvas();
        // The icon sits at (16,16), where CreateDialogWithButtons leaves room for it unless the
        // kind is mtCustom.
        DrawMessageIcon(canvas, Margin * 2, Margin * 2, type_);
        canvas.Font()->Assign(Font());
        canvas.Brush()->SetStyle(bsClear);
        // A copy, so DrawText cannot change the stored rectangle.
        TRect r = TextRect;
        DrawText(canvas, text_, r, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    }

private:
    std::string text_;
    TMsgDlgType type_;
};

TRect MeasureText(const TFont* font, const std::string& text)
{
    // A throwaway 1x1 canvas gives the font something to measure on, so no window is needed.
    TBitmap scratch(1, 1, pf32bit);
    TCanvas canvas(&scratch);
    canvas.Font()->Assign(font);
    TRect r = Rect(0, 0, MaxTextWidth, 0);
    // DT_CALCRECT only measures: the width is held to at most 360 and the rectangle is grown to
    // fit the wrapped lines. Paint uses the same flags, so the measured and drawn layouts agree.
    DrawText(canvas, text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    return r;
}

// Picks the button that Escape presses: Cancel if shown, otherwise No, otherwise OK when it is the
// only button. The fallback mbHelp matches only when a Help button is shown.
TMsgDlgBtn EscapeButton(const std::vector<TMsgDlgBtn>& buttons)
{
    auto has = [&](TMsgDlgBtn b) { return std::find(buttons.begin(), buttons.end(), b) != buttons.end(); };
    if (has(mbCancel))
        return mbCancel;
    if (has(mbNo))
        return mbNo;
    return buttons.size() == 1 && buttons[0] == mbOK ? mbOK : mbHelp;
}

// Turns a set into a list in ButtonKinds order, whatever order the caller had in mind.
std::vector<TMsgDlgBtn> InEnumOrder(TMsgDlgButtons buttons)
{
    std::vector<TMsgDlgBtn> list;
    for (const TButtonKind& kind : ButtonKinds)
        if (buttons.Contains(kind.Kind))
            list.push_back(kind.Kind);
    return list;
}

std::unique_ptr<TForm> CreateDialogWithButtons(const std::string& text, const std::string& caption, TMsgDlgType type,
                                               const std::vector<TMsgDlgBtn>& buttons, TMsgDlgBtn defaultButton);

} // namespace

std::unique_ptr<TForm> CreateMessageDialog(const std::string& text, const std::string& caption, TMsgDlgType type,
                                           TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    return CreateDialogWithButtons(text, caption, type, InEnumOrder(buttons), defaultButton);
}

namespace {

std::unique_ptr<TForm> CreateDialogWithButtons(const std::string& text, const std::string& caption, TMsgDlgType type,
                                               const std::vector<TMsgDlgBtn>& buttons, TMsgDlgBtn defaultButton)
{
    auto form = std::make_unique<TMessageForm>(nullptr, text, type);
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(caption);
    form->SetKeyPreview(false);
    // Text starts 16 px in for mtCustom, which has no icon, and otherwise at 24 px plus IconSize,
    // to the right of the icon.
    int32_t textLeft = type == mtCustom ? Margin * 2 : Margin * 3 + IconSize;
    TRect textSize = MeasureText(form->Font(), text);
    form->TextRect = Bounds(textLeft, Margin * 2, textSize.Width(), textSize.Height());

    std::vector<const TButtonKind*> kinds;
    for (TMsgDlgBtn b : buttons)
        kinds.push_back(&*std::find_if(std::begin(ButtonKinds), std::end(ButtonKinds),
                                       [b](const TButtonKind& k) { return k.Kind == b; }));
    auto count = static_cast<int32_t>(kinds.size());
    // For three buttons this is 3*75 + 2*6 = 237 px; no buttons give 0 rather than -6.
    int32_t rowWidth = count * ButtonWidth + std::max(count - 1, 0) * ButtonSpacing;
    // The content ends where the text or the icon ends, whichever is lower.
    int32_t contentBottom = std::max(form->TextRect.Bottom, type == mtCustom ? 0 : Margin * 2 + IconSize);
    // Wide enough for the text plus a 16 px right margin, and for the button row with 16 px on
    // each side: three buttons need at least 269 px.
    int32_t width = std::max(form->TextRect.Right + Margin * 2, rowWidth + Margin * 4);
    // A 16 px gap, the button row, then a 16 px bottom margin.
    int32_t height = contentBottom + Margin * 2 + ButtonHeight + Margin * 2;
    form->SetClientSize(width, height);

    TMsgDlgBtn escape = EscapeButton(buttons);
    // Centres the row; each button then sits 81 px after the one before.
    int32_t x = (width - rowWidth) / 2;
    for (const TButtonKind* kind : kinds) {
        auto* button = new TButton(form.get());
        button->SetName(kind->Name);
        // Reads the caption through the member pointer from the current texts.
        button->SetCaption(DialogTexts().*kind->Caption);
        button->SetModalResult(kind->Result);
        button->SetBounds(x, contentBottom + Margin * 2, ButtonWidth, ButtonHeight);
        button->SetParent(form.get());
        // Only the Escape button is marked cancel; the default button also takes the focus.
        button->SetCancel(kind->Kind == escape);
        if (kind->Kind == defaultButton) {
            button->SetDefault(true);
            form->SetActiveControl(button);
        }
        x += ButtonWidth + ButtonSpacing;
    }
    return form;
}

} // namespace

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    std::vector<TMsgDlgBtn> list = InEnumOrder(buttons);
    // The default is the first button in table order, so a set of mbNo and mbYes defaults to Yes.
    // An empty set names mbOK, which then matches no button.
    TMsgDlgBtn first = list.empty() ? mbOK : list.front();
    const std::string title = TitleOf(type);
    const std::string caption = !title.empty() ? title : Application()->Title();
    std::unique_ptr<TForm> dialog = CreateMessageDialog(text, caption, type, buttons, first);
    return dialog->ShowModal();
}

namespace {

std::vector<TMsgDlgBtn> BoxButtons(uint32_t flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL: return {mbOK, mbCancel};
    case MB_ABORTRETRYIGNORE: return {mbAbort, mbRetry, mbIgnore};
    case MB_YESNOCANCEL: return {mbYes, mbNo, mbCancel};
    case MB_YESNO: return {mbYes, mbNo};
    case MB_RETRYCANCEL: return {mbRetry, mbCancel};
    default: return {mbOK};
    }
}

TMsgDlgType BoxType(uint32_t flags)
{
    switch (flags & 0xF0) {
    case MB_ICONHAND: return mtError;
    case MB_ICONQUESTION: return mtConfirmation;
    case MB_ICONEXCLAMATION: return mtWarning;
    case MB_ICONASTERISK: return mtInformation;
    default: return mtCustom;
    }
}

int32_t BoxAnswer(TModalResult result, const std::vector<TMsgDlgBtn>& buttons)
{
    switch (result) {
    case mrOk: return IDOK;
    case mrYes: return IDYES;
    case mrNo: return IDNO;
    case mrAbort: return IDABORT;
    case mrRetry: return IDRETRY;
    case mrIgnore: return IDIGNORE;
    default:
        // Closed without a button: Cancel, or OK for a box that has only OK.
        return buttons.size() == 1 && buttons[0] == mbOK ? IDOK : IDCANCEL;
    }
}

} // namespace

int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    std::vector<TMsgDlgBtn> buttons = BoxButtons(flags);
    // MB_DEFBUTTON3 is tested first. The index is then held to the last button, so MB_YESNO with
    // MB_DEFBUTTON3 defaults to No.
    size_t defaultIndex = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    defaultIndex = std::min(defaultIndex, buttons.size() - 1);
    std::unique_ptr<TForm> dialog =
        CreateDialogWithButtons(text, caption, BoxType(flags), buttons, buttons[defaultIndex]);
    // The beep kind comes from the same icon bits that BoxType reads.
    MessageBeep(static_cast<TBeepKind>(flags & 0xF0));
    return BoxAnswer(dialog->ShowModal(), buttons);
}

// A plain OK box under the application title.
void ShowMessage(const std::string& text) { ShowMessageBox(text, Application()->Title(), MB_OK); }
