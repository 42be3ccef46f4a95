/*
 * Turns keyboard, mouse, window messages and clipboard traffic into edits, caret moves and
 * selection changes for TQkTextControl. Key and mouse handlers compute a target character index,
 * move caretIndex_, call FollowCaret and then widen or clear the selection [selStart_, selEnd_)
 * before calling Update. Caret geometry comes from layout_, which holds the per-character places
 * and line tops written by the last layout, plus an extra cell at index TextLength() for the text
 * end. The line and point lookups here are therefore only as current as that layout. Paste prefers
 * the control's private formatted block and falls back to plain text.
 */
#include <algorithm>
#include <cstring>
#include <optional>

#include "imaging/views/textedit/QkTextControl.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Strings.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

namespace {

// Flag added to a key code to form a shortcut value in TextControlShortcuts; Dispatch splits an
// entry back into its low byte as the key and this bit as Ctrl.
constexpr uint16_t ShortcutCtrl = 0x4000;

} // namespace

// ---- Keys --------------------------------------------------------------------------------

void TQkTextControl::KeyPress(char32_t& key)
{
    // Only printable characters edit: control codes below 32 and DEL (127) fall through to the
    // repaint. A typed character first replaces any selection; with insertMode_ off it also
    // overwrites the character at the caret.
    if (key >= 32 && key != 127) {
        DeleteSelection();
        if (!insertMode_)
            DeleteChar(caretIndex_);
        InsertChar(key);
    }
    Invalidate();
    TCustomControl::KeyPress(key);
}

void TQkTextControl::KeyDown(uint16_t& key, TShiftState shift)
{
    const bool ctrl = (shift & ssCtrl) != 0;
    switch (key) {
    // Backspace removes the selection if there is one, else the character before the caret, moving
    // the caret back onto it first so both name the same index; at index 0 nothing changes.
    case VK_BACK:
        if (selStart_ < selEnd_)
            DeleteSelection();
        else if (caretIndex_ > 0)
            DeleteChar(--caretIndex_);
        Update();
        break;
    case VK_RETURN:
        InsertChar(U'\n');
        Update();
        break;
    case VK_INSERT: insertMode_ = !insertMode_; break;
    case VK_DELETE:
        if (selStart_ < selEnd_)
            DeleteSelection();
        else
            DeleteChar(caretIndex_);
        Update();
        break;
    // VK_F1 + 1 is the next function key. Only with Shift do these two keys change the selection's
    // font size, the first shrinking and the second growing it; without Shift they do nothing
    // here.
    case VK_F1:
    case VK_F1 + 1:
        if (shift & ssShift) {
            if (key == VK_F1)
                ShrinkSelectionFont();
            else
                GrowSelectionFont();
            Update();
        }
        break;
    // Any other key is tried as a caret move first; only keys that are not moves and come with
    // Ctrl are looked up as shortcuts.
    default:
        if (!HandleMoveKey(key, shift) && ctrl)
            HandleShortcut(key, shift);
        break;
    }
    TCustomControl::KeyDown(key, shift);
}

// Returns true for every move key even when the caret cannot go anywhere, so KeyDown never treats
// it as a shortcut: Left at index 0 gives max(0, -1) = 0, equal to the caret, and nothing moves.
// Ctrl turns Home/End into text start/end and Left/Right into word jumps; Shift extends the
// selection.
bool TQkTextControl::HandleMoveKey(uint16_t key, TShiftState shift)
{
    const bool ctrl = (shift & ssCtrl) != 0;
    int32_t target = caretIndex_;
    switch (key) {
    case VK_HOME: target = ctrl ? 0 : LineStart(); break;
    case VK_END: target = ctrl ? TextLength() : LineEnd(); break;
    case VK_LEFT: target = ctrl ? WordLeft(caretIndex_) : std::max(0, caretIndex_ - 1); break;
    case VK_RIGHT: target = ctrl ? WordRight(caretIndex_) : std::min(TextLength(), caretIndex_ + 1); break;
    case VK_UP: target = LineUp(); break;
    case VK_DOWN: target = LineDown(); break;
    default: return false;
    }
    if (target != caretIndex_)
        MoveCaretTo(target, (shift & ssShift) != 0);
    return true;
}

// Clamps the target to 0..TextLength(), the last value being the place after the final character.
// With extend the selection grows or shrinks from the old caret place to the new one; otherwise it
// is dropped.
void TQkTextControl::MoveCaretTo(int32_t index, bool extend)
{
    const int32_t from = caretIndex_;
    caretIndex_ = std::clamp(index, 0, TextLength());
    FollowCaret();
    if (extend)
        ExtendSelection(from, caretIndex_);
    else
        ClearSelection();
    Update();
}

bool TQkTextControl::HandleShortcut(uint16_t key, TShiftState shift)
{
    // Ctrl is folded into the key code so one array search covers plain and Ctrl shortcuts; the
    // position of the match is cast to TQkTextShortcut, so the table's order must follow that
    // enumeration.
    const uint16_t value = static_cast<uint16_t>(key + ((shift & ssCtrl) ? ShortcutCtrl : 0));
    const auto found = std::find(TextControlShortcuts.begin(), TextControlShortcuts.end(), value);
    if (value == 0 || found == TextControlShortcuts.end())
        return false;
    switch (static_cast<TQkTextShortcut>(found - TextControlShortcuts.begin())) {
    case tsAlignLeft: SetParagraphAlignment(paLeft); break;
    case tsAlignRight: SetParagraphAlignment(paRight); break;
    case tsAlignCenter: SetParagraphAlignment(paCenter); break;
    case tsJustify: SetParagraphAlignment(paJustify); break;
    // Copy changes no text, so it returns before the Update at the end.
    case tsCopy: CopyToClipboard(); return true;
    case tsCut:
        CopyToClipboard();
        DeleteSelection();
        break;
    case tsPaste: {
        // Taken before the selection goes: a paste that cannot be made leaves the text as it was.
        const TQkTextMemo pasted = ClipboardContent();
        DeleteSelection();
        InsertText(pasted.Text, pasted.Spans);
        break;
    }
    case tsFont: {
        TFont font;
        // With one format for all text, or no font handler, the shortcut is consumed and nothing
        // changes. The dialog starts from the font of currentRun_ and the selection changes only
        // if the handler returns true.
        if (singleFormat_ || !OnChooseFont)
            return true;
        RunToFont(currentRun_, font);
        if (OnChooseFont(font))
            SetSelectionFont(font);
        break;
    }
    case tsBold: ToggleSelectionStyle(0); break;
    case tsItalic: ToggleSelectionStyle(1); break;
    case tsUnderline: ToggleSelectionStyle(2); break;
    case tsBackColor: {
        // The chooser starts from the current run's back color; the same early return as the font
        // case applies.
        TColor color = currentRun_.BackColor;
        if (singleFormat_ || !OnChooseBackColor)
            return true;
        if (OnChooseBackColor(color))
            SetSelectionBackColor(color);
        break;
    }
    }
    Update();
    return true;
}

// ---- Caret moves -------------------------------------------------------------------------

void TQkTextControl::ExtendSelection(int32_t from, int32_t to)
{
    // With no selection the new one spans from..to. Otherwise the end nearest the move follows it:
    // moving right, the end is pushed out if the target lies beyond it, else the start is pulled
    // in; moving left the reverse. Example: [2,5) and Shift+Left from 5 to 4 gives to < from, 4 is
    // not below 2, so selEnd_ becomes 4.
    if (selEnd_ <= selStart_) {
        selStart_ = from;
        selEnd_ = to;
    } else if (to > from) {
        if (selEnd_ < to)
            selEnd_ = to;
        else
            selStart_ = to;
    } else {
        if (to < selStart_)
            selStart_ = to;
        else
            selEnd_ = to;
    }
    // A move that crosses the other end leaves the pair reversed; swapping keeps selStart_ <=
    // selEnd_, which the selStart_ < selEnd_ tests in this class rely on.
    if (selEnd_ < selStart_)
        std::swap(selStart_, selEnd_);
}

// Steps back over blanks (codes up to 32), then over the word, then forward one if it stopped on a
// blank, giving the word's first character. For "ab cd" from 5: i starts at 4, the word loop stops
// on the space at 2, and the result is 3. From 0, i is -1 and is clamped to 0.
int32_t TQkTextControl::WordLeft(int32_t index) const
{
    int32_t i = index - 1;
    while (i > 0 && chars_[i] <= 32)
        --i;
    while (i > 0 && chars_[i] > 32)
        --i;
    if (i >= 0 && i < TextLength() && chars_[i] <= 32)
        ++i;
    return std::clamp(i, 0, std::max(0, TextLength() - 1));
}

// Skips blanks, then the word, and returns the index just after it; for "ab cd" from 0 that is 2,
// before the space.
int32_t TQkTextControl::WordRight(int32_t index) const
{
    int32_t i = index;
    while (i < TextLength() && chars_[i] < 33)
        ++i;
    while (i < TextLength() && chars_[i] > 32)
        ++i;
    return std::clamp(i, 0, TextLength());
}

int32_t TQkTextControl::LineStart() const
{
    // Walks back while the previous character lies on the caret's line or below it; a character
    // with LineY < 0 was never placed and stops the walk.
    int32_t i = std::min(caretIndex_, TextLength());
    while (i > 0 && layout_[i - 1].LineY >= 0 && layout_[i - 1].LineY >= caretY_)
        --i;
    return i;
}

int32_t TQkTextControl::LineEnd() const
{
    int32_t i = caretIndex_;
    // Stops before a line break, so End leaves the caret in front of the break rather than on the
    // next line.
    while (i < TextLength() && layout_[i].LineY == caretY_ && chars_[i] != U'\n')
        ++i;
    return i;
}

int32_t TQkTextControl::LineUp() const
{
    // Takes the last placed character whose line lies above the caret's, the end of the line just
    // above, then walks left to the first character not right of caretX_ and steps right again if
    // that neighbour is nearer. With no line above, the caret stays put.
    int32_t target = -1;
    for (int32_t i = 0; i < TextLength(); ++i)
        if (layout_[i].LineY >= 0 && layout_[i].LineY < caretY_)
            target = i;
    if (target < 0)
        return caretIndex_;
    const int32_t lineY = layout_[target].LineY;
    while (target > 0 && layout_[target - 1].LineY == lineY && layout_[target].X > caretX_)
        --target;
    if (target + 1 < TextLength() && layout_[target + 1].LineY == lineY &&
        std::abs(layout_[target + 1].X - caretX_) < std::abs(layout_[target].X - caretX_))
        ++target;
    return target;
}

// The end of the text counts as a place on the last line, so that Down
// reaches the end of that line, and an empty line after a final break.
int32_t TQkTextControl::LineDown() const
{
    const int32_t n = TextLength();
    int32_t target = caretIndex_;
    // Skips the rest of the caret's line and any unplaced cells; at target == n it reads the
    // text-end cell.
    while (target < n && (layout_[target].LineY == caretY_ || layout_[target].LineY < 0))
        ++target;
    // An unplaced cell, or one still on the caret's line, means there is no line below.
    if (layout_[target].LineY < 0 || layout_[target].LineY == caretY_)
        return caretIndex_;
    const int32_t lineY = layout_[target].LineY;
    // Walks right along that line while left of caretX_, then steps back if the previous character
    // on the line is nearer, so the caret keeps roughly its column.
    while (target < n && layout_[target + 1].LineY == lineY && layout_[target].X < caretX_)
        ++target;
    if (target > 0 && layout_[target - 1].LineY == lineY &&
        std::abs(layout_[target - 1].X - caretX_) < std::abs(layout_[target].X - caretX_))
        --target;
    return target;
}

// The character under the point or the nearest one to its left: the caret
// goes before it.
int32_t TQkTextControl::CaretFromPoint(int32_t x, int32_t y) const
{
    const int32_t end = TextLength();
    int32_t i = 0;
    // Advances past every character whose line top is above the point; the character before the
    // first one that stops the loop is the last on the point's line.
    while (i < end && layout_[i].LineY >= 0 && layout_[i].LineY < y)
        ++i;
    // The end of the text is a place of its own: a point on its line or below
    // it reaches the end, not the last character before it.
    const bool onTheEndsLine = i == end && layout_[end].LineY >= 0 && layout_[end].LineY < y;
    if (i > 0 && !onTheEndsLine)
        --i;
    // Then walks left until the character's left edge, less one pixel, is not right of the point.
    while (i > 0 && x < layout_[i].X - 1)
        --i;
    return std::max(0, i);
}

void TQkTextControl::SelectWordAtCaret()
{
    if (chars_.empty())
        return;
    ClearSelection();
    // If the caret already sits on the first character of a word, that is the start; otherwise
    // WordLeft finds it. Trailing blanks are trimmed so the selection holds the word alone, and
    // the caret goes to its end.
    const int32_t start =
        caretIndex_ < TextLength() && chars_[caretIndex_] > 32 && (caretIndex_ == 0 || chars_[caretIndex_ - 1] <= 32)
        ? caretIndex_
        : WordLeft(caretIndex_);
    int32_t end = WordRight(start);
    while (end > start && chars_[end - 1] <= 32)
        --end;
    caretIndex_ = end;
    FollowCaret();
    selStart_ = start;
    selEnd_ = end;
    Update();
}

// ---- Mouse -------------------------------------------------------------------------------

void TQkTextControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (!Focused())
        SetFocus();
    // A double click selects the word at the caret, which the first click of the pair has already
    // placed. Shift+click extends from the point of the previous click, which then becomes the new
    // anchor.
    if (shift & ssDouble) {
        SelectWordAtCaret();
    } else if (shift & ssShift) {
        const int32_t anchor = CaretFromPoint(anchorX_, anchorY_);
        caretIndex_ = CaretFromPoint(x, y);
        FollowCaret();
        if (anchor != caretIndex_)
            ExtendSelection(anchor, caretIndex_);
        anchorX_ = x;
        anchorY_ = y;
    } else {
        anchorX_ = x;
        anchorY_ = y;
        ClearSelection();
        caretIndex_ = CaretFromPoint(x, y);
        FollowCaret();
    }
    Update();
    if (OnCaretMove)
        OnCaretMove(this);
    TCustomControl::MouseDown(button, shift, x, y);
}

void TQkTextControl::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    // While dragging, the selection is cleared and rebuilt from the anchor point to the pointer on
    // each move, so ExtendSelection takes its no-selection branch and the selection spans exactly
    // anchor..pointer in either direction.
    if (MouseCapture() && (shift & ssLeft)) {
        ClearSelection();
        const int32_t anchor = CaretFromPoint(anchorX_, anchorY_);
        caretIndex_ = CaretFromPoint(x, y);
        FollowCaret();
        if (anchor != caretIndex_)
            ExtendSelection(anchor, caretIndex_);
        Update();
        if (OnCaretMove)
            OnCaretMove(this);
    }
    TCustomControl::MouseMove(shift, x, y);
}

// ---- Messages ----------------------------------------------------------------------------

void TQkTextControl::Dispatch(TMessage& message)
{
    auto runShortcut = [&](TQkTextShortcut shortcut) {
        // Rebuilds key and shift state from a table entry so the edit messages take the same path
        // as the keyboard shortcuts.
        uint16_t key = static_cast<uint16_t>(TextControlShortcuts[shortcut] & 0xFF);
        HandleShortcut(key, (TextControlShortcuts[shortcut] & ShortcutCtrl) ? ssCtrl : 0);
    };
    switch (message.Msg) {
    // Asks the dialog manager to leave arrows, Tab and characters to the control. Erasing is
    // refused because Paint fills the whole client area from its buffer; the edit messages are
    // handled here and not passed on.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; return;
    case WM_ERASEBKGND: message.Result = 0; return;
    case WM_CUT: runShortcut(tsCut); return;
    case WM_COPY: runShortcut(tsCopy); return;
    case WM_PASTE: runShortcut(tsPaste); return;
    // The window system's caret is destroyed on losing focus and placed again on WM_SETFOCUS.
    case WM_KILLFOCUS: DestroyCaret(); break;
    default: break;
    }
    TCustomControl::Dispatch(message);
    // Update runs after the base class has handled WM_SIZE, so it sees the new size.
    if (message.Msg == WM_SIZE)
        Update();
    else if (message.Msg == WM_SETFOCUS)
        PlaceSystemCaret();
}

// The caret is the window system's: it blinks and is drawn over the paint
// there, so the control only keeps its place and height up to date.
void TQkTextControl::PlaceSystemCaret()
{
    // Only a focused control with a window handle shows the caret.
    if (HandleAllocated() && Focused())
        PlaceCaretBar(Handle(), caretHeight_, {caretX_, caretY_});
}

// ---- Clipboard ---------------------------------------------------------------------------

void TQkTextControl::CopyToClipboard()
{
    if (selStart_ >= selEnd_)
        return;
    const auto start = static_cast<size_t>(selStart_);
    // The end is clamped to the text length and never below the start, so count cannot wrap
    // around.
    const size_t count = static_cast<size_t>(std::max(selStart_, std::min(selEnd_, TextLength()))) - start;
    std::string text;
    for (size_t i = start; i < start + count; ++i)
        text += chars_[i] == U'\n' ? std::string("\r\n") : Utf8Encode(chars_[i]);
    std::vector<uint8_t> block = TextMemoBlock(std::u32string_view(chars_).substr(start, count),
                                               std::span(charRuns_).subspan(start, count), runs_, TextPasteLimit);
    // Clearing first keeps an earlier copy's private block from being pasted alongside this text
    // when no new block is set.
    Clipboard()->ClearFormats();
    Clipboard()->SetAsText(text);
    // A copy too long for its block leaves the text alone, which a paste
    // takes in the current format.
    if (TextMemoClipboardFormat != 0 && !block.empty())
        Clipboard()->SetFormatData(TextMemoClipboardFormat, std::move(block));
}

void TQkTextControl::PasteFromClipboard()
{
    // Inserts without removing the selection first, unlike the paste shortcut.
    const TQkTextMemo pasted = ClipboardContent();
    InsertText(pasted.Text, pasted.Spans);
}

// The private block of the control's own copy, with its formats, checked whole; else the text,
// which the same copy put on the desktop's clipboard, in the current format.
TQkTextMemo TQkTextControl::ClipboardContent() const
{
    // A block over TextPasteLimit, or one ReadTextMemoBlock rejects, falls through to the plain
    // text.
    if (TextMemoClipboardFormat != 0 && Clipboard()->HasFormat(TextMemoClipboardFormat)) {
        const std::vector<uint8_t> block = Clipboard()->FormatData(TextMemoClipboardFormat);
        if (block.size() <= TextPasteLimit)
            if (std::optional<TQkTextMemo> memo = ReadTextMemoBlock(block))
                return std::move(*memo);
    }
    const std::optional<std::string> text = Clipboard()->AsTextUpTo(TextPasteLimit);
    // Text over the limit throws; the size shows in MiB by shifting out 20 bits, so a limit of
    // 8388608 bytes reads 8.
    if (!text)
        throw Exception(Format("Cannot paste the clipboard's text: it is longer than %zu MiB", TextPasteLimit >> 20));
    TQkTextMemo pasted{Utf8ToUtf32(*text), {}};
    // Removing every CR turns CR LF back into the single line breaks the control stores.
    std::erase(pasted.Text, U'\r');
    return pasted;
}
