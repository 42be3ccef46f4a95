/*
 * Holds the text control's start-up hooks and its content and editing operations. Text is kept as
 * code points in chars_, and charRuns_ holds each character's index into runs_. Each run carries a
 * RefCount of the characters using it: SetCharRun and ReleaseCharRun keep it up to date, and
 * PackFontRuns uses it to drop unused runs. Each edit resets the cached layout (X and LineY back
 * to -1) from the first changed character on. currentRun_ is the format typed text takes, and
 * caret moves set it from the character before the caret.
 */
#include "imaging/views/textedit/QkTextControl.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/QkStartup.h"
#include "platform/core/Strings.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/FontDialog.h"

TQkTextShortcuts TextControlShortcuts{};
TClipFormat TextMemoClipboardFormat = 0;

TQkTextShortcuts BuildTextControlShortcuts()
{
    // Each shortcut is 0x4000 plus the letter's ASCII code, so 'L' (0x4C) gives 0x404C. Only the
    // first 12 letters are read, so the string's terminating zero goes unused. The order must
    // follow TQkTextShortcut.
    constexpr uint16_t ctrl = 0x4000;
    TQkTextShortcuts shortcuts{};
    const char keys[] = "LERJCXVFBIUG";
    for (size_t i = 0; i < shortcuts.size(); ++i)
        shortcuts[i] = static_cast<uint16_t>(ctrl + keys[i]);
    return shortcuts;
}

// Until this runs from the start-up hook, TextMemoClipboardFormat stays 0.
void TextControlStaticInit() { TextMemoClipboardFormat = RegisterClipboardFormat("BRELVIX TEXTMEMO"); }

void TextControlStaticFinal() {}

void InstallTextControlStartup()
{
    // Sets every hook whose Unit is "TextControl". If none matches, nothing is installed and the
    // clipboard format is never registered.
    for (TLibraryHook& hook : LibraryHooks())
        if (std::strcmp(hook.Unit, "TextControl") == 0) {
            hook.StaticInit = TextControlStaticInit;
            hook.StaticFinal = TextControlStaticFinal;
        }
}

namespace {

bool ChooseFontWithDialog(TFont& font)
{
    // The dialog starts from the given font; on cancel, false is returned and the font is left
    // untouched.
    TFontDialog dialog(nullptr);
    dialog.SetFont(&font);
    if (!dialog.Execute())
        return false;
    font.Assign(dialog.Font());
    return true;
}

bool ChooseColorWithDialog(TColor& color)
{
    TColorDialog dialog(nullptr);
    dialog.SetColor(color);
    if (!dialog.Execute())
        return false;
    color = dialog.Color();
    return true;
}

} // namespace

TQkTextControl::TQkTextControl(TComponent* owner)
    : TCustomControl(owner), bufferBitmap_(std::make_unique<TBitmap>(0, 0, pf24bit)),
      measurer_(std::make_unique<TCanvasTextMeasurer>())
{
    SetControlStyle(ControlStyle() | csOpaque);
    if (owner != nullptr)
        SetCursor(crIBeam);
    // defaultFont_ and defaultBackBrush_ are already constructed here, so the current run takes
    // their initial values.
    currentRun_ = DefaultRun();
    // With the text still empty, this gives the layout its one end-of-text slot.
    ResizeLayout();
    OnChooseFont = ChooseFontWithDialog;
    OnChooseBackColor = ChooseColorWithDialog;
}

TQkTextControl::~TQkTextControl() = default;

// ---- Content -----------------------------------------------------------------------------

namespace {

void TakeFontFields(const TFont& font, TQkFormatRun& run)
{
    run.FontName = font.Name();
    run.FontHeight = font.Height();
    const TFontStyles style = font.Style();
    // Maps each font style to its bit, the reverse of RunToFont.
    run.FontStyle = static_cast<uint8_t>(
        (style.Contains(fsBold) ? qkBold : 0) | (style.Contains(fsItalic) ? qkItalic : 0) |
        (style.Contains(fsUnderline) ? qkUnderline : 0) | (style.Contains(fsStrikeOut) ? qkStrikeOut : 0));
    run.FontColor = font.Color();
}

} // namespace

TQkFormatRun TQkTextControl::DefaultRun() const
{
    TQkFormatRun run;
    TakeFontFields(defaultFont_, run);
    run.BackColor = defaultBackBrush_.Color();
    run.BackStyle = static_cast<uint8_t>(defaultBackBrush_.Style());
    run.Alignment = defaultAlignment_;
    return run;
}

void TQkTextControl::SetContent(TQkTextContent content)
{
    chars_ = Utf8ToUtf32(content.Text);
    runs_ = std::move(content.Runs);
    charRuns_ = std::move(content.CharRuns);
    // The content is kept only when there is exactly one run index per code point and each index
    // points into Runs. Otherwise, as with text "ab", CharRuns {0, 2} and two runs, all runs are
    // dropped and both characters get one default run.
    const bool indexesFit = charRuns_.size() == chars_.size() &&
        std::all_of(charRuns_.begin(), charRuns_.end(),
                    [this](int32_t run) { return run >= 0 && run < static_cast<int32_t>(runs_.size()); });
    if (!indexesFit || (runs_.empty() && !chars_.empty())) {
        runs_.clear();
        charRuns_.assign(chars_.size(), 0);
        if (!chars_.empty())
            runs_.push_back(DefaultRun());
    }
    // Incoming RefCounts are ignored and recounted from the indexes, so each count equals the
    // number of characters using that run. A run no character uses keeps 0 until PackFontRuns
    // removes it.
    for (TQkFormatRun& run : runs_)
        run.RefCount = 0;
    for (int32_t run : charRuns_)
        ++runs_[run].RefCount;
    caretIndex_ = selStart_ = selEnd_ = 0;
    currentRun_ = DefaultRun();
    // One layout slot per character, plus one for the end of the text, all reset.
    layout_.assign(chars_.size() + 1, TCharLayout{});
    PaintBufferBackground();
}

TQkTextContent TQkTextControl::TakeContent()
{
    PackFontRuns();
    // Runs and indexes are moved out. SetContent({}) then leaves an empty text with no runs, the
    // caret at 0 and a repainted background.
    TQkTextContent content{Text(), std::move(runs_), std::move(charRuns_)};
    SetContent({});
    return content;
}

TQkTextContent TQkTextControl::Content()
{
    PackFontRuns();
    return {Text(), runs_, charRuns_};
}

std::string TQkTextControl::Text() const { return Utf32ToUtf8(chars_); }

void TQkTextControl::PackFontRuns()
{
    // Walks backwards, so erasing a run does not shift indexes still to be visited; each erase
    // lowers every character's index above it. With counts {2, 0, 1} and CharRuns {0, 0, 2}, run 1
    // is removed and CharRuns become {0, 0, 1}.
    for (int32_t index = static_cast<int32_t>(runs_.size()) - 1; index >= 0; --index) {
        if (runs_[index].RefCount != 0)
            continue;
        runs_.erase(runs_.begin() + index);
        for (int32_t& run : charRuns_)
            if (run > index)
                --run;
    }
}

int32_t TQkTextControl::RunIndexOf(const TQkFormatRun& run)
{
    // A linear search by SameFormat. A new run is appended with count 0, and the caller adds the
    // references. The append can reallocate runs_, so a reference into runs_ held across this call
    // must not be used after it.
    auto found = std::find_if(runs_.begin(), runs_.end(), [&](const TQkFormatRun& r) { return SameFormat(r, run); });
    if (found == runs_.end()) {
        runs_.push_back(run);
        runs_.back().RefCount = 0;
        found = runs_.end() - 1;
    }
    return static_cast<int32_t>(found - runs_.begin());
}

void TQkTextControl::SetCharRun(int32_t index, const TQkFormatRun& run)
{
    const int32_t found = RunIndexOf(run);
    // The character's previous run must already be released, or that run's count stays one too
    // high.
    charRuns_[index] = found;
    ++runs_[found].RefCount;
}

void TQkTextControl::ReleaseCharRun(int32_t index)
{
    TQkFormatRun& run = runs_[charRuns_[index]];
    // Clamped at 0. The run stays in runs_ until PackFontRuns removes it.
    run.RefCount = std::max(0, run.RefCount - 1);
}

void TQkTextControl::FollowCaret()
{
    if (chars_.empty())
        return;
    // Typing continues in the format of the character before the caret, or of the first character
    // when the caret is at 0. An empty text keeps currentRun_ as it is.
    currentRun_ = CharRun(caretIndex_ > 0 ? caretIndex_ - 1 : 0);
}

void TQkTextControl::ClearLayoutFrom(int32_t index)
{
    // A negative index clears from 0.
    for (size_t i = static_cast<size_t>(std::max(index, 0)); i < layout_.size(); ++i)
        layout_[i] = TCharLayout{};
}

void TQkTextControl::ResizeLayout() { layout_.resize(chars_.size() + 1); }

// ---- Editing -----------------------------------------------------------------------------

void TQkTextControl::InsertChar(char32_t c) { InsertText(std::u32string(1, c), {}); }

// A run of text goes in as one block: character by character, every
// insertion moved the whole text after the caret, and a long paste took the
// square of that.
void TQkTextControl::InsertText(const std::u32string& text, const std::vector<TQkRunSpan>& spans)
{
    if (text.empty())
        return;
    const int32_t at = caretIndex_;
    chars_.insert(static_cast<size_t>(at), text);
    // Places zero indexes first, then overwrites them span by span, so the span lengths must add
    // up to text.size(). With "abc" and spans {2, A}, {1, B}, the characters get A, A, B and
    // currentRun_ becomes B.
    charRuns_.insert(charRuns_.begin() + at, text.size(), 0);
    const std::vector<TQkRunSpan> current{{static_cast<int32_t>(text.size()), currentRun_}};
    int32_t next = at;
    // Without spans, one span covers the whole text with currentRun_, which is then left as it is.
    for (const TQkRunSpan& span : spans.empty() ? current : spans) {
        const int32_t run = RunIndexOf(span.Run);
        std::fill_n(charRuns_.begin() + next, span.Length, run);
        runs_[run].RefCount += span.Length;
        next += span.Length;
    }
    if (!spans.empty())
        currentRun_ = spans.back().Run;
    ResizeLayout();
    // Every character from the insertion point on has moved, so its cached layout is cleared.
    ClearLayoutFrom(at);
    caretIndex_ += static_cast<int32_t>(text.size());
}

void TQkTextControl::DeleteRange(int32_t start, int32_t end)
{
    start = std::max(start, 0);
    end = std::min(end, TextLength());
    if (start >= end)
        return;
    // Counts are released before erasing, because ReleaseCharRun reads each run index from
    // charRuns_.
    for (int32_t i = start; i < end; ++i)
        ReleaseCharRun(i);
    chars_.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    charRuns_.erase(charRuns_.begin() + start, charRuns_.begin() + end);
    ResizeLayout();
    ClearLayoutFrom(start);
    // The caret is only clamped, not moved to start. With 10 characters, the caret at 8 and a
    // delete from 2 to 5, seven characters remain and the caret is at 7.
    caretIndex_ = std::min(caretIndex_, TextLength());
}

int32_t TQkTextControl::DeleteChar(int32_t i)
{
    DeleteRange(i, i + 1);
    return i;
}

void TQkTextControl::DeleteSelection()
{
    if (selStart_ >= selEnd_)
        return;
    DeleteRange(selStart_, selEnd_);
    // The caret goes to where the selection began, and the selection is then cleared.
    caretIndex_ = std::min(selStart_, TextLength());
    ClearSelection();
}

void TQkTextControl::SetCaretIndex(int32_t index)
{
    caretIndex_ = std::clamp(index, 0, TextLength());
    FollowCaret();
}

void TQkTextControl::SetSelection(int32_t start, int32_t end)
{
    // Each end is clamped on its own. A start above the end is kept, and DeleteSelection then does
    // nothing.
    selStart_ = std::clamp(start, 0, TextLength());
    selEnd_ = std::clamp(end, 0, TextLength());
}

void TQkTextControl::SetMargins(double left, double top, double right, double bottom)
{
    marginLeft_ = left;
    marginTop_ = top;
    marginRight_ = right;
    marginBottom_ = bottom;
}

void TQkTextControl::SetSingleFormat(bool value)
{
    singleFormat_ = value;
    Update();
}

// Gives every selected character a changed copy of its run.
template <typename Change>
void TQkTextControl::ChangeSelectionRuns(Change change, bool changeCurrent)
{
    for (int32_t i = selStart_; i < std::min(selEnd_, TextLength()); ++i) {
        // A copy, because SetCharRun may append to runs_ and move the run that CharRun referred
        // to. Releasing before setting lets the old run's count drop before the new one is
        // counted.
        TQkFormatRun run = CharRun(i);
        change(run);
        ReleaseCharRun(i);
        SetCharRun(i, run);
    }
    ClearLayoutFrom(selStart_);
    if (changeCurrent)
        change(currentRun_);
}

void TQkTextControl::SetSelectionFont(const TFont& font)
{
    ChangeSelectionRuns([&font](TQkFormatRun& run) { TakeFontFields(font, run); }, true);
}

void TQkTextControl::SetSelectionBackColor(TColor color)
{
    ChangeSelectionRuns([color](TQkFormatRun& run) { run.BackColor = color; }, true);
}

void TQkTextControl::ToggleSelectionStyle(int32_t style)
{
    // Style 0, 1 or 2 gives bit 1, 2 or 4, matching qkBold, qkItalic and qkUnderline.
    const uint8_t bit = static_cast<uint8_t>(1u << style);
    // With no selection, only the typing format changes.
    if (selStart_ >= selEnd_ || selStart_ >= TextLength()) {
        currentRun_.FontStyle ^= bit;
        return;
    }
    // The new style set comes from the first selected character and is applied to all of them. A
    // selection that starts bold and goes on plain becomes all plain when bold is toggled.
    // currentRun_ is left unchanged.
    const uint8_t styles = CharRun(selStart_).FontStyle ^ bit;
    ChangeSelectionRuns([styles](TQkFormatRun& run) { run.FontStyle = styles; }, false);
}

namespace {

int32_t StepHeight(int32_t height, int32_t step)
{
    // Negative heights step away from zero, so growing -12 gives -13 while growing 12 gives 13. A
    // result of 0, as when shrinking 1 or growing -1, becomes 1.
    const int32_t result = height < 0 ? height - step : height + step;
    return result == 0 ? 1 : result;
}

} // namespace

void TQkTextControl::GrowSelectionFont()
{
    ChangeSelectionRuns([](TQkFormatRun& run) { run.FontHeight = StepHeight(run.FontHeight, 1); }, true);
}

void TQkTextControl::ShrinkSelectionFont()
{
    ChangeSelectionRuns([](TQkFormatRun& run) { run.FontHeight = StepHeight(run.FontHeight, -1); }, true);
}

void TQkTextControl::SetParagraphAlignment(uint8_t alignment)
{
    // The paragraph runs from just after the previous line break to just before the next one, the
    // break itself excluded. In the text a, b, line break, c, d with the caret at 4, it covers
    // indexes 3 and 4.
    int32_t start = std::min(caretIndex_, TextLength());
    while (start > 0 && chars_[start - 1] != U'\n')
        --start;
    int32_t end = caretIndex_;
    while (end < TextLength() && chars_[end] != U'\n')
        ++end;
    for (int32_t i = start; i < end; ++i) {
        TQkFormatRun run = CharRun(i);
        run.Alignment = alignment;
        ReleaseCharRun(i);
        SetCharRun(i, run);
    }
    ClearLayoutFrom(start);
    // currentRun_ takes the alignment too, so text typed next keeps it.
    currentRun_.Alignment = alignment;
}

void TQkTextControl::Update()
{
    ClearLayoutFrom(0);
    Invalidate();
}
