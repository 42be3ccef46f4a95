// The text editing control's page: justified text in mixed fonts with CJK
// characters, a selection and the caret, in a framed white box; its last
// line is set right by the control's own shortcut, Ctrl+R, as a user's key
// press sets it.

#include "imaging/views/textedit/QkTextControl.h"

#include "platform/backend/Gallery.h"
#include "platform/core/Strings.h"

namespace {

void Restyle(TQkTextControl& text, int32_t start, int32_t end, TFont& font)
{
    text.SetSelection(start, end);
    text.SetSelectionFont(font);
}

// The selection the page shows: the word "bold", the caret after it.
void SelectBold(TQkTextControl& text)
{
    const int32_t boldStart =
        static_cast<int32_t>(Utf8Length("Rich text wraps and justifies inside its margins: 中文字符 and "));
    text.SetSelection(boldStart, boldStart + 4);
    text.SetCaretIndex(boldStart + 4);
}

std::unique_ptr<TCustomForm> CreateTextControlPage()
{
    auto form = NewGalleryForm(320, 160, clSilver);
    auto* text = new TQkTextControl(form.get());
    text->SetBounds(10, 10, 300, 140);
    text->DefaultFont().SetName("DejaVu Sans");
    text->DefaultFont().SetHeight(-15);
    text->DefaultBackBrush().SetColor(clWhite);
    text->BoxBrush().SetColor(clWhite);
    text->SetDefaultAlignment(paJustify);
    text->SetMargins(3, 3, 3, 3);
    text->SetParent(form.get());
    text->SetContent({"Rich text wraps and justifies inside its margins: 中文字符 and bold words share a line.\n"
                      "Last line stays left.\n"
                      "Ctrl+R sets this one right.",
                      {},
                      {}});
    TFont bold;
    bold.SetName("DejaVu Sans");
    bold.SetHeight(-15);
    bold.SetStyle(TFontStyles{fsBold});
    bold.SetColor(clNavy);
    Restyle(*text, 0, 9, bold);
    TFont cjk;
    cjk.SetName("WenQuanYi Micro Hei");
    cjk.SetHeight(-18);
    cjk.SetColor(clMaroon);
    const int32_t cjkStart = static_cast<int32_t>(Utf8Length("Rich text wraps and justifies inside its margins: "));
    Restyle(*text, cjkStart, cjkStart + 4, cjk);
    SelectBold(*text);
    return form;
}

const bool textControlPageRegistered = RegisterGalleryPage({
    "view-text-control",
    CreateTextControlPage,
    // The last line's first letter, which Ctrl+R moves away.
    {{{4, 4}, clSilver}, {{300, 140}, clWhite}, {{21, 99}, clWhite}},
    [](TCustomForm& form) {
        auto* text = dynamic_cast<TQkTextControl*>(form.Controls(0));
        if (!text)
            return;
        text->SetFocus();
        const std::string all = text->Text();
        const auto lastLine = static_cast<int32_t>(Utf8Length(all.substr(0, all.rfind('\n') + 1)));
        text->SetSelection(lastLine, lastLine);
        text->SetCaretIndex(lastLine);
        InjectShortcut('R');
        SelectBold(*text);
        text->Invalidate();
    },
});

} // namespace
