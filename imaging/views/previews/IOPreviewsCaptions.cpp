// LocalizeCaptions: the dialog's captions from the word table. Tab
// captions, list entries, "---", "1/100 s" and the hint keep the form's
// texts; localized captions carry no accelerator.

#include <array>

#include "imaging/views/previews/IOPreviews.h"
#include "platform/ui/Controls.h"

namespace {

// How a localized word is dressed before it becomes a caption; Plain leaves the word as the table
// returns it.
enum class TCaptionStyle : uint8_t {
    Plain,
    // The word followed by ":".
    Colon,
    // The word with one blank before and one after, as a group box's.
    Framed,
};

// One row of the caption table: the component name that FindComponent looks up on the form, the
// word-table index passed to GetLanguageWord, and how to dress the word.
struct TCaptionWord {
    const char* Control;
    uint8_t Word;
    TCaptionStyle Style;
};

// One-letter aliases that keep each table row short.
constexpr auto P = TCaptionStyle::Plain;
constexpr auto C = TCaptionStyle::Colon;
constexpr auto F = TCaptionStyle::Framed;

// Rows are independent, so their order does not matter. Several controls share one word, for
// example 38 for both Label23 and Label72. Controls are found by name, so a row needs no member
// field in the class.
constexpr auto CaptionWords = std::to_array<TCaptionWord>({
    {"Label1", 1, C},
    {"Label2", 2, C},
    {"Button1", 3, P},
    {"Button2", 4, P},
    {"Button3", 0, P},
    {"Button4", 120, P},
    {"chkLockPreview", 5, P},
    // JPEG
    {"Label23", 38, C},
    {"Label26", 39, C},
    {"Label27", 40, C},
    {"Label57", 49, C},
    {"CheckBox2", 42, P},
    {"CheckBox3", 46, P},
    {"GroupBox5", 45, F},
    {"Label3", 43, C},
    {"Label24", 44, C},
    {"Label72", 38, C},
    {"Label73", 43, C},
    {"Label75", 44, C},
    // JPEG 2000
    {"Label66", 123, C},
    {"Label71", 49, C},
    {"Label67", 43, C},
    {"Label69", 44, C},
    // TIFF
    {"Label5", 47, C},
    {"Label6", 48, C},
    {"Label7", 49, C},
    {"Label19", 58, C},
    {"GroupBox1", 50, F},
    {"Label12", 51, C},
    {"Label13", 52, C},
    {"Label14", 53, C},
    {"Label15", 54, C},
    {"Label16", 55, P},
    {"Label8", 56, C},
    {"Label10", 57, C},
    {"Label9", 43, C},
    {"Label17", 44, C},
    {"Label81", 47, C},
    {"Label82", 58, C},
    {"Label77", 43, C},
    {"Label79", 44, C},
    // GIF
    {"Label21", 58, C},
    {"Label20", 48, C},
    {"CheckBox4", 59, C},
    {"Label34", 60, C},
    {"CheckBox5", 61, C},
    {"Label35", 62, C},
    {"GroupBox2", 45, F},
    {"Label31", 63, C},
    {"Label32", 64, C},
    {"Label33", 65, C},
    {"Label22", 43, C},
    {"Label29", 44, C},
    {"Label87", 58, C},
    {"Label83", 43, C},
    {"Label85", 44, C},
    // BMP, PCX
    {"Label37", 47, C},
    {"Label38", 58, C},
    {"Label39", 43, C},
    {"Label41", 44, C},
    {"Label43", 47, C},
    {"Label44", 58, C},
    {"Label45", 43, C},
    {"Label47", 44, C},
    // PNG
    {"Label49", 58, C},
    {"CheckBox6", 61, P},
    {"Label54", 62, C},
    {"GroupBox3", 45, F},
    {"Label55", 66, C},
    {"Label56", 47, C},
    {"Label50", 43, C},
    {"Label52", 44, C},
    // Targa
    {"Label62", 58, C},
    {"Label63", 62, C},
    {"CheckBox1", 47, C},
    {"Label64", 51, C},
    {"Label65", 52, C},
    {"Label58", 43, C},
    {"Label60", 44, C},
});

// For a word "Size", Colon gives "Size:" and Framed gives " Size ".
std::string Styled(const std::string& word, TCaptionStyle style)
{
    switch (style) {
    case TCaptionStyle::Colon: return word + ":";
    case TCaptionStyle::Framed: return " " + word + " ";
    // Plain, and any value outside the three, falls out of the switch and returns the word as
    // given.
    case TCaptionStyle::Plain: break;
    }
    return word;
}

} // namespace

void TfIOPreviews::LocalizeCaptions(TMsgLanguage language)
{
    // The form's own caption takes word 37 before the controls are done.
    SetCaption(GetLanguageWord(37, language));
    // A row whose name finds no component, or finds one that is not a TControl, is skipped without
    // error, so the table may name controls the form does not have.
    for (const TCaptionWord& entry : CaptionWords)
        if (auto* control = dynamic_cast<TControl*>(FindComponent(entry.Control)))
            control->SetCaption(Styled(GetLanguageWord(entry.Word, language), entry.Style));
    // Unlike the localized captions, this one gets "&" put back, so the Cancel button of the
    // palette dialogs opened by the colour pickers keeps an accelerator.
    CancelCaption = "&" + GetLanguageWord(4, language);
}
