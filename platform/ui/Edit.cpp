/*
 * A single-line text edit that does its own editing, caret placement and painting. The text is
 * kept as UTF-32 in chars_, with the selection between anchor_ and caret_ in either order, a
 * single undo step, and scrollX_ for horizontal scrolling. text_ is a UTF-8 copy refreshed after
 * each change. Property setters, clipboard calls and many keys reach the state through edit
 * messages sent with Perform and handled in HandleEditMessage, so they share one path. Every text
 * change ends in StoreText, which rescrolls, repaints and sends EN_UPDATE then EN_CHANGE; an
 * EN_CHANGE arriving as CN_COMMAND runs OnChange.
 */
#include "platform/ui/Edit.h"

#include <algorithm>

#include "platform/core/Strings.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/KeyChars.h"

namespace {

// Only spaces and tabs split words; punctuation counts as part of a word.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// A single-line edit takes pasted text up to the first line break.
std::u32string FirstLine(const std::u32string& text)
{
    // Finds the first CR or LF, so "ab\r\ncd" gives "ab" and text with no break is kept whole.
    size_t end = text.find_first_of(U"\r\n");
    return end == std::u32string::npos ? text : text.substr(0, end);
}

} // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    // Default size is 121 by 21 pixels.
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    color_ = clWindow;
    parentColor_ = false;
    cursor_ = crIBeam;
    controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csFixedHeight;
}

// Gives up the shared caret if this edit still holds it.
TCustomEdit::~TCustomEdit() { DropCaret(); }

// ---- Properties -----------------------------------------------------------------

void TCustomEdit::SetBorderStyle(TBorderStyle value)
{
    // Border and 3D look are window styles set in CreateParams, so a change recreates the window.
    if (borderStyle_ == value)
        return;
    borderStyle_ = value;
    RecreateWnd();
}

void TCustomEdit::SetCtl3D(bool value)
{
    if (ctl3D_ == value)
        return;
    ctl3D_ = value;
    RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase value)
{
    if (charCase_ == value)
        return;
    charCase_ = value;
    // Switching back to ecNormal leaves the text as it is; upper or lower case rewrites the
    // current text in that case.
    if (value != ecNormal)
        SetText(Utf32ToUtf8(ApplyCharCase(chars_)));
}

void TCustomEdit::SetHideSelection(bool value)
{
    if (hideSelection_ == value)
        return;
    hideSelection_ = value;
    Invalidate();
}

void TCustomEdit::SetMaxLength(int32_t value)
{
    // Setters only send the message, and HandleEditMessage stores the value. A negative length
    // becomes 0, which ReplaceSelection and HandleChar treat as no limit.
    if (maxLength_ != value)
        Perform(EM_LIMITTEXT, static_cast<WPARAM>(std::max(value, 0)));
}

void TCustomEdit::SetPasswordChar(char32_t value)
{
    // A password char of 0 turns masking off, as DisplayChars shows.
    if (passwordChar_ != value)
        Perform(EM_SETPASSWORDCHAR, value);
}

void TCustomEdit::SetReadOnly(bool value)
{
    if (readOnly_ != value)
        Perform(EM_SETREADONLY, value ? 1 : 0);
}

// ---- Selection --------------------------------------------------------------------

int32_t TCustomEdit::SelStart() const { return SelLow(); }

int32_t TCustomEdit::SelLength() const { return SelHigh() - SelLow(); }

std::string TCustomEdit::SelText() const { return Utf32ToUtf8(chars_.substr(SelLow(), SelLength())); }

// Sets anchor and caret to the same index, so any selection collapses there.
void TCustomEdit::SetSelStart(int32_t value) { Perform(EM_SETSEL, static_cast<WPARAM>(value), value); }

void TCustomEdit::SetSelLength(int32_t value)
{
    int32_t start = SelLow();
    // Keeps the low end as anchor and puts the caret value characters later; a negative length
    // selects nothing.
    Perform(EM_SETSEL, static_cast<WPARAM>(start), start + std::max(value, 0));
}

void TCustomEdit::SetSelText(const std::string& value)
{
    // A WParam of 1 makes the replacement undoable.
    Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(value.c_str()));
}

// A caret of -1 means the end of the text, as the EM_SETSEL handler reads it.
void TCustomEdit::SelectAll() { Perform(EM_SETSEL, 0, -1); }

void TCustomEdit::ClearSelection() { Perform(WM_CLEAR); }

void TCustomEdit::Clear() { SetText(""); }

void TCustomEdit::CopyToClipboard() { Perform(WM_COPY); }

void TCustomEdit::CutToClipboard() { Perform(WM_CUT); }

void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE); }

void TCustomEdit::Undo() { Perform(WM_UNDO); }

void TCustomEdit::SetSelection(int32_t anchor, int32_t caret)
{
    // Both ends are held to 0..Length, so an anchor of -3 becomes 0 and an index past the end
    // becomes Length.
    anchor_ = std::clamp(anchor, 0, Length());
    caret_ = std::clamp(caret, 0, Length());
    ScrollCaretIntoView();
    RestartBlink();
    Invalidate();
}

void TCustomEdit::MoveCaret(int32_t index, bool extend)
{
    // Ends the typing run, so the next typed character saves a fresh undo step. With extend the
    // anchor stays put and the selection grows.
    typingRun_ = false;
    SetSelection(extend ? anchor_ : index, index);
}

// ---- Changing the text ---------------------------------------------------------------

std::u32string TCustomEdit::ApplyCharCase(std::u32string text) const
{
    // Each character is converted on its own, so the length never changes.
    if (charCase_ == ecUpperCase)
        std::transform(text.begin(), text.end(), text.begin(), AnsiUpperChar);
    else if (charCase_ == ecLowerCase)
        std::transform(text.begin(), text.end(), text.begin(), AnsiLowerChar);
    return text;
}

bool TCustomEdit::RefuseChange()
{
    // A read-only edit beeps and reports the change as refused.
    if (!readOnly_)
        return false;
    MessageBeep();
    return true;
}

// Replaces the selection with `text`, cut to what MaxLength leaves room for.
void TCustomEdit::ReplaceSelection(std::u32string text, bool undoable)
{
    // With maxLength_ 10 and 8 characters, 2 of them selected, room is 10 - 6 = 4, so pasting
    // "abcdef" keeps "abcd" and sends EN_MAXTEXT. Text already over the limit gives negative room,
    // which is held to 0.
    text = ApplyCharCase(FirstLine(text));
    if (maxLength_ > 0) {
        int32_t room = maxLength_ - (Length() - SelLength());
        if (static_cast<int32_t>(text.size()) > std::max(room, 0)) {
            text.resize(std::max(room, 0));
            NotifyParent(EN_MAXTEXT);
        }
    }
    // Nothing to insert and nothing selected: no undo step, no change, no notifications.
    if (text.empty() && SelLength() == 0)
        return;
    if (undoable)
        undo_ = {true, chars_, anchor_, caret_};
    std::u32string next = chars_;
    next.replace(SelLow(), SelLength(), text);
    // The caret lands after the inserted text, and the selection collapses there.
    int32_t caret = SelLow() + static_cast<int32_t>(text.size());
    chars_ = std::move(next);
    anchor_ = caret_ = caret;
    modified_ = true;
    StoreText();
}

// Keeps the control's Text in step with the characters, then tells the
// parent.
void TCustomEdit::StoreText()
{
    text_ = Utf32ToUtf8(chars_);
    // Deleting near the end could leave scrollX_ past the text. It is pulled back to at most total
    // width minus view width plus one, the same limit ScrollToCaret uses.
    scrollX_ = std::min(scrollX_, std::max(0, TextWidthAll() - FormatRect().Width() + 1));
    ScrollCaretIntoView();
    RestartBlink();
    Invalidate();
    // EN_UPDATE always comes before EN_CHANGE.
    NotifyParent(EN_UPDATE);
    NotifyParent(EN_CHANGE);
}

void TCustomEdit::NotifyParent(uint16_t code)
{
    // With both windows present, the code goes in the high word of a WM_COMMAND to the parent,
    // with this edit's handle as LParam. Otherwise it is performed on this control as CN_COMMAND,
    // which Dispatch turns into Change for EN_CHANGE.
    if (parent_ && parent_->HandleAllocated() && HandleAllocated())
        SendMessage(parent_->Handle(), WM_COMMAND, MakeWParam(0, code), static_cast<LPARAM>(handle_));
    else
        Perform(CN_COMMAND, MakeWParam(0, code), static_cast<LPARAM>(handle_));
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

// ---- Messages ----------------------------------------------------------------------

void TCustomEdit::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // Returns at once without the inherited dispatch; arrow keys and characters are kept from
    // dialog navigation.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETFOCUS:
        focused_ = true;
        PlaceCaret();
        Invalidate();
        NotifyParent(EN_SETFOCUS);
        break;
    case WM_KILLFOCUS:
        focused_ = false;
        selecting_ = false;
        typingRun_ = false;
        DropCaret();
        Invalidate();
        NotifyParent(EN_KILLFOCUS);
        break;
    case CM_ENTER:
        // Select-all on entry is skipped while the left button is down, so a click that gives
        // focus places the caret instead.
        if (autoSelect_ && !GetKeyStateDown(VK_LBUTTON))
            SelectAll();
        break;
    case CN_COMMAND:
        if (HiWord(message.WParam) == EN_CHANGE)
            Change();
        // CN_COMMAND is used up here and not passed on.
        return;
    case CM_FONTCHANGED: ScrollCaretIntoView(); break;
    case WM_LBUTTONDOWN: MousePress(LParamToPoint(message.LParam), (message.WParam & MK_SHIFT) != 0); break;
    case WM_LBUTTONDBLCLK:
        // The press places the caret, then the run of word or blank characters under the pointer
        // is selected.
        MousePress(LParamToPoint(message.LParam), false);
        SelectWordAt(IndexAtX(LParamToPoint(message.LParam).X));
        break;
    case WM_MOUSEMOVE:
        if (selecting_)
            MouseTrack(LParamToPoint(message.LParam));
        break;
    case WM_LBUTTONUP: selecting_ = false; break;
    default: break;
    }
    TWinControl::Dispatch(message);
}

void TCustomEdit::DefaultHandler(TMessage& message)
{
    switch (message.Msg) {
    // Reached after Dispatch, so keys and text messages get the inherited dispatch first.
    case WM_KEYDOWN: HandleKeyDown(message); break;
    case WM_CHAR: HandleChar(message); break;
    case WM_SETTEXT:
        // Setting the text replaces everything, applies the char case, and resets caret, scroll,
        // typing run, undo and modified flag before StoreText notifies.
        chars_ = ApplyCharCase(Utf8ToUtf32(reinterpret_cast<const char*>(message.LParam)));
        anchor_ = caret_ = 0;
        scrollX_ = 0;
        typingRun_ = false;
        undo_ = {};
        modified_ = false;
        message.Result = 1;
        StoreText();
        break;
    default:
        if (!HandleEditMessage(message))
            TWinControl::DefaultHandler(message);
        break;
    }
}

bool TCustomEdit::HandleEditMessage(TMessage& message)
{
    switch (message.Msg) {
    case EM_GETSEL:
        // Both pointers are optional; the low and high ends are also packed into the result.
        if (message.WParam)
            *reinterpret_cast<int32_t*>(message.WParam) = SelLow();
        if (message.LParam)
            *reinterpret_cast<int32_t*>(message.LParam) = SelHigh();
        message.Result = static_cast<LRESULT>(MakeWParam(SelLow(), SelHigh()));
        return true;
    case EM_SETSEL: {
        // WParam goes through intptr_t so a -1 anchor stays negative. A negative anchor collapses
        // the selection at the caret, and a negative caret means the end of the text.
        auto anchor = static_cast<int32_t>(static_cast<intptr_t>(message.WParam));
        auto caret = static_cast<int32_t>(message.LParam);
        typingRun_ = false;
        if (anchor < 0)
            SetSelection(caret_, caret_);
        else
            SetSelection(anchor, caret < 0 ? Length() : caret);
        return true;
    }
    // LParam must point at a TRect to fill.
    case EM_GETRECT: *reinterpret_cast<TRect*>(message.LParam) = FormatRect(); return true;
    case EM_SCROLLCARET:
        ScrollCaretIntoView();
        Invalidate();
        return true;
    case EM_GETMODIFY: message.Result = modified_ ? 1 : 0; return true;
    case EM_SETMODIFY: modified_ = message.WParam != 0; return true;
    case EM_REPLACESEL:
        typingRun_ = false;
        ReplaceSelection(Utf8ToUtf32(reinterpret_cast<const char*>(message.LParam)), message.WParam != 0);
        return true;
    // A limit of 0 means no limit.
    case EM_LIMITTEXT: maxLength_ = static_cast<int32_t>(message.WParam); return true;
    case EM_GETLIMITTEXT: message.Result = maxLength_; return true;
    case EM_CANUNDO: message.Result = undo_.Valid ? 1 : 0; return true;
    case EM_EMPTYUNDOBUFFER: undo_ = {}; return true;
    case EM_SETPASSWORDCHAR:
        passwordChar_ = static_cast<char32_t>(message.WParam);
        // Masked text has other widths, so scrolling starts over from 0.
        scrollX_ = 0;
        ScrollCaretIntoView();
        Invalidate();
        return true;
    case EM_GETPASSWORDCHAR: message.Result = static_cast<LRESULT>(passwordChar_); return true;
    case EM_SETREADONLY:
        readOnly_ = message.WParam != 0;
        message.Result = 1;
        Invalidate();
        return true;
    case EM_SETMARGINS:
        // LParam carries the left margin in its low word and the right margin in its high word,
        // each read as signed.
        SetMargins(message.WParam, static_cast<int16_t>(LoWord(static_cast<uintptr_t>(message.LParam))),
                   static_cast<int16_t>(HiWord(static_cast<uintptr_t>(message.LParam))));
        return true;
    case EM_GETMARGINS:
        message.Result =
            static_cast<LRESULT>(MakeWParam(static_cast<uint16_t>(leftMargin_), static_cast<uint16_t>(rightMargin_)));
        return true;
    case EM_POSFROMCHAR: {
        // The index is held to 0..Length; the answer is its x with the format rectangle's top.
        int32_t index = std::clamp(static_cast<int32_t>(message.WParam), 0, Length());
        message.Result = PointToLParam({CharX(index), FormatRect().Top});
        return true;
    }
    case EM_CHARFROMPOS: message.Result = IndexAtX(LParamToPoint(message.LParam).X); return true;
    case WM_COPY:
        // Nothing is copied or cut while a password char is set. Copy still works in a read-only
        // edit, but cut does not.
        if (SelLength() > 0 && passwordChar_ == 0)
            Clipboard()->SetAsText(SelText());
        return true;
    case WM_CUT:
        if (SelLength() > 0 && passwordChar_ == 0 && !RefuseChange()) {
            Clipboard()->SetAsText(SelText());
            typingRun_ = false;
            ReplaceSelection(U"", true);
        }
        return true;
    case WM_PASTE:
        if (!RefuseChange()) {
            typingRun_ = false;
            ReplaceSelection(Utf8ToUtf32(Clipboard()->AsText()), true);
        }
        return true;
    case WM_CLEAR:
        if (SelLength() > 0 && !RefuseChange()) {
            typingRun_ = false;
            ReplaceSelection(U"", true);
        }
        return true;
    case WM_UNDO:
    case EM_UNDO:
        // The result says whether a step existed, even if read-only then refuses it.
        message.Result = undo_.Valid ? 1 : 0;
        if (undo_.Valid && !RefuseChange()) {
            // Undo swaps the current state with the saved one, so a second undo redoes.
            TUndoStep redo{true, chars_, anchor_, caret_};
            chars_ = undo_.Text;
            anchor_ = std::clamp(undo_.Anchor, 0, Length());
            caret_ = std::clamp(undo_.Caret, 0, Length());
            undo_ = redo;
            typingRun_ = false;
            modified_ = true;
            StoreText();
        }
        return true;
    default: return false;
    }
}

void TCustomEdit::SetMargins(WPARAM which, int32_t left, int32_t right)
{
    // EC_USEFONTINFO sets both margins to 1 pixel; negative margins become 0.
    if (which == EC_USEFONTINFO) {
        left = right = 1;
        which = EC_LEFTMARGIN | EC_RIGHTMARGIN;
    }
    if (which & EC_LEFTMARGIN)
        leftMargin_ = std::max(left, 0);
    if (which & EC_RIGHTMARGIN)
        rightMargin_ = std::max(right, 0);
    ScrollCaretIntoView();
    Invalidate();
}

// ---- Keys -----------------------------------------------------------------------------

void TCustomEdit::HandleKeyDown(TMessage& message)
{
    TShiftState shift = KeyDataToShiftState(message.LParam);
    bool extend = (shift & ssShift) != 0;
    bool ctrl = (shift & ssCtrl) != 0;
    switch (message.WParam) {
    case VK_LEFT:
        // With a selection and no Shift, Left and Right collapse it to that end instead of moving.
        // Ctrl jumps by words. caret_ - 1 may be -1, which SetSelection lifts to 0.
        if (SelLength() > 0 && !extend)
            MoveCaret(SelLow(), false);
        else
            MoveCaret(ctrl ? WordStartBefore(caret_) : caret_ - 1, extend);
        break;
    case VK_RIGHT:
        if (SelLength() > 0 && !extend)
            MoveCaret(SelHigh(), false);
        else
            MoveCaret(ctrl ? WordStartAfter(caret_) : caret_ + 1, extend);
        break;
    case VK_HOME: MoveCaret(0, extend); break;
    case VK_END: MoveCaret(Length(), extend); break;
    case VK_DELETE:
        // Shift+Del cuts and plain or Ctrl+Del deletes forward; Ctrl+Shift+Del takes the delete
        // path.
        if (extend && !ctrl)
            Perform(WM_CUT);
        else
            DeleteForward(shift);
        break;
    case VK_INSERT:
        // Ctrl+Ins copies and Shift+Ins pastes.
        if (ctrl)
            Perform(WM_COPY);
        else if (extend)
            Perform(WM_PASTE);
        break;
    default:
        // Every other key needs a window handle to go on to PostKeyDownChar.
        if (HandleAllocated())
            PostKeyDownChar(handle_, message);
        break;
    }
}

void TCustomEdit::HandleChar(TMessage& message)
{
    auto ch = static_cast<char32_t>(message.WParam);
    // Control characters: Ctrl+A selects all, Ctrl+C copies, Backspace deletes back, Ctrl+V
    // pastes, Ctrl+X cuts, Ctrl+Z undoes, and Enter and Esc only beep.
    switch (ch) {
    case 1: SelectAll(); return;
    case 3: Perform(WM_COPY); return;
    case 8: DeleteBackward(KeyDataToShiftState(message.LParam)); return;
    case 22: Perform(WM_PASTE); return;
    case 24: Perform(WM_CUT); return;
    case 26: Perform(WM_UNDO); return;
    case 13:
    case 27: MessageBeep(); return;
    default: break;
    }
    // Other control characters and DEL insert nothing.
    if (ch < 32 || ch == 127 || RefuseChange())
        return;
    // The check counts what is left after the selection is replaced. With a limit of 5 and 5
    // characters, one of them selected, 4 < 5, so typing still replaces the selection.
    if (maxLength_ > 0 && Length() - SelLength() >= maxLength_) {
        NotifyParent(EN_MAXTEXT);
        MessageBeep();
        return;
    }
    // Consecutive typing is undone as one step.
    bool continuing = typingRun_ && SelLength() == 0;
    ReplaceSelection(std::u32string(1, ch), !continuing);
    typingRun_ = true;
}

void TCustomEdit::DeleteForward(TShiftState shift)
{
    if (RefuseChange())
        return;
    typingRun_ = false;
    // With no selection the anchor is moved one character or one word ahead, and that span is
    // deleted. At the end of the text nothing happens.
    if (SelLength() == 0) {
        if (caret_ >= Length())
            return;
        anchor_ = (shift & ssCtrl) ? WordStartAfter(caret_) : caret_ + 1;
    }
    ReplaceSelection(U"", true);
}

void TCustomEdit::DeleteBackward(TShiftState)
{
    if (RefuseChange())
        return;
    typingRun_ = false;
    // Deletes the single character before the caret; Shift and Ctrl change nothing here.
    if (SelLength() == 0) {
        if (caret_ == 0)
            return;
        anchor_ = caret_ - 1;
    }
    ReplaceSelection(U"", true);
}

int32_t TCustomEdit::WordStartBefore(int32_t index) const
{
    // Skips blanks back, then the word. In "ab  cd", 6 goes to 4 and 4 goes to 0.
    while (index > 0 && IsBlank(chars_[index - 1]))
        --index;
    while (index > 0 && !IsBlank(chars_[index - 1]))
        --index;
    return index;
}

int32_t TCustomEdit::WordStartAfter(int32_t index) const
{
    // Skips the rest of the word, then the blanks after it. In "ab  cd", 0 goes to 4.
    while (index < Length() && !IsBlank(chars_[index]))
        ++index;
    while (index < Length() && IsBlank(chars_[index]))
        ++index;
    return index;
}

void TCustomEdit::SelectWordAt(int32_t index)
{
    // An index at the end falls back onto the last character; empty text selects nothing.
    if (index >= Length() && index > 0)
        --index;
    if (index >= Length())
        return;
    bool blank = IsBlank(chars_[index]);
    int32_t start = index;
    int32_t end = index;
    // Grows both ways over characters that are blank when the start one is blank, or not blank
    // when it is not.
    while (start > 0 && IsBlank(chars_[start - 1]) == blank)
        --start;
    while (end < Length() && IsBlank(chars_[end]) == blank)
        ++end;
    SetSelection(start, end);
}

// ---- Mouse ------------------------------------------------------------------------------

void TCustomEdit::MousePress(TPoint p, bool extend)
{
    // A press takes the focus if it can; with Shift it extends the selection.
    if (!focused_ && CanFocus())
        SetFocus();
    MoveCaret(IndexAtX(p.X), extend);
    selecting_ = true;
}

// Dragging past either end of the text scrolls it, one move at a time.
void TCustomEdit::MouseTrack(TPoint p)
{
    // The button was released where this edit did not see it, so selecting stops.
    if (!GetKeyStateDown(VK_LBUTTON)) {
        selecting_ = false;
        return;
    }
    int32_t index = IndexAtX(p.X);
    TRect format = FormatRect();
    // Beyond an edge, the target is one character past the first or last one in view. Each move
    // therefore scrolls by one character.
    if (p.X < format.Left)
        index = std::max(0, IndexAtX(format.Left) - 1);
    else if (p.X >= format.Right)
        index = std::min(Length(), IndexAtX(format.Right - 1) + 1);
    if (index != caret_)
        MoveCaret(index, true);
}

// ---- Caret -----------------------------------------------------------------------------

// The caret is the window system's: it blinks and is drawn over the paint
// there, so the edit only keeps its place and height up to date.
void TCustomEdit::PlaceCaret()
{
    // The caret is shown only while focused and with a window. It is as tall as a line and sits at
    // the caret's x on the format rectangle's top.
    if (focused_ && HandleAllocated() && WindowSystemInstalled())
        PlaceCaretBar(handle_, LineHeight(), {CharX(caret_), FormatRect().Top});
}

bool TCustomEdit::OwnsCaret() const
{
    // The window system has a single caret, so this edit must only hide or destroy it while it is
    // the owner.
    return HandleAllocated() && WindowSystemInstalled() && WindowSystem().Caret().Owner() == handle_;
}

void TCustomEdit::DropCaret()
{
    if (OwnsCaret())
        DestroyCaret();
}

// Any caret action shows the caret at once and starts a new blink period,
// also one that leaves the caret where it was.
void TCustomEdit::RestartBlink()
{
    // Hiding then showing restarts the blink.
    if (OwnsCaret()) {
        HideCaret(handle_);
        ShowCaret(handle_);
    }
}

bool TCustomEdit::CaretShown() const { return OwnsCaret() && WindowSystem().Caret().BlinkOn(); }

void TCustomEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    // The caret needs the window handle, so it is placed only once the window exists.
    PlaceCaret();
}

void TCustomEdit::DestroyWnd()
{
    // Dropped before the window goes, because OwnsCaret compares against the handle.
    DropCaret();
    TWinControl::DestroyWnd();
}

void TCustomEdit::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    // Styles mirror the edit's state; auto horizontal scroll is always set.
    params.Style |= ES_AUTOHSCROLL;
    if (charCase_ == ecUpperCase)
        params.Style |= ES_UPPERCASE;
    else if (charCase_ == ecLowerCase)
        params.Style |= ES_LOWERCASE;
    if (passwordChar_ != 0)
        params.Style |= ES_PASSWORD;
    if (readOnly_)
        params.Style |= ES_READONLY;
    if (!hideSelection_)
        params.Style |= ES_NOHIDESEL;
    if (borderStyle_ == bsSingle) {
        if (ctl3D_)
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
}

// ---- Layout -----------------------------------------------------------------------------

TCanvas& TCustomEdit::MeasureCanvas()
{
    // Made once and reused. The font is assigned on every call so measuring follows Font changes.
    if (!measureCanvas_) {
        measureBitmap_ = std::make_unique<TBitmap>();
        measureBitmap_->SetSize(1, 1);
        measureCanvas_ = std::make_unique<TCanvas>(measureBitmap_.get());
    }
    measureCanvas_->Font()->Assign(Font());
    return *measureCanvas_;
}

std::u32string TCustomEdit::DisplayChars() const
{
    // With a password char, each character shows as that char, so widths are measured on the
    // masked text.
    return passwordChar_ != 0 ? std::u32string(chars_.size(), passwordChar_) : chars_;
}

int32_t TCustomEdit::PrefixWidth(int32_t count)
{
    if (count <= 0)
        return 0;
    return MeasureCanvas().TextWidth(Utf32ToUtf8(DisplayChars().substr(0, count)));
}

// "Wg" covers both tall and descending letters, giving the full line height.
int32_t TCustomEdit::LineHeight() { return MeasureCanvas().TextHeight("Wg"); }

TRect TCustomEdit::FormatRect() const
{
    TRect r = ClientRect();
    r.Left += leftMargin_;
    // The right edge never passes the left edge. A 1 px top gap is kept unless the client has no
    // height.
    r.Right = std::max(r.Left, r.Right - rightMargin_);
    r.Top = std::min(r.Top + 1, r.Bottom);
    return r;
}

// Where the text starts inside the format rectangle: alignment applies
// only while the whole text fits.
int32_t TCustomEdit::TextOffsetX()
{
    int32_t room = FormatRect().Width() - TextWidthAll();
    if (room <= 0)
        return 0;
    // Alignment is read from the style the window was created with. With a width of 100 and text
    // 60 wide, room is 40: right gives 39 and center gives 20.
    uint32_t style = HandleAllocated() ? CreatedStyle() : 0;
    if (style & ES_RIGHT)
        return room - 1;
    if (style & ES_CENTER)
        return room / 2;
    return 0;
}

// x of the boundary before character index: format left, plus alignment offset, plus the width of
// the shown prefix, minus the scroll.
int32_t TCustomEdit::CharX(int32_t index) { return FormatRect().Left + TextOffsetX() + PrefixWidth(index) - scrollX_; }

int32_t TCustomEdit::IndexAtX(int32_t x)
{
    int32_t previous = CharX(0);
    for (int32_t i = 1; i <= Length(); ++i) {
        int32_t next = CharX(i);
        // Picks the nearest boundary. With boundaries at 10 and 18 the split is (10+18+1)/2 = 14,
        // so x = 13 gives i-1 and x = 14 goes on. Past the last midpoint the answer is Length.
        if (x < (previous + next + 1) / 2)
            return i - 1;
        previous = next;
    }
    return Length();
}

void TCustomEdit::ScrollCaretIntoView()
{
    // Scroll first, so the caret is placed at its new on-screen x.
    ScrollToCaret();
    PlaceCaret();
}

void TCustomEdit::ScrollToCaret()
{
    int32_t width = FormatRect().Width();
    int32_t total = TextWidthAll();
    // Text that fits is never scrolled; alignment places it instead.
    if (total < width) {
        scrollX_ = 0;
        return;
    }
    int32_t caretX = PrefixWidth(caret_);
    // Leaving to the left puts the caret a quarter width from the left edge; leaving to the right
    // puts it at three quarters. With width 100, caretX 250 and scroll 100, the new scroll is 250
    // - 100 + 25 = 175.
    if (caretX < scrollX_)
        scrollX_ = std::max(0, caretX - width / 4);
    else if (caretX >= scrollX_ + width)
        scrollX_ = caretX - width + width / 4;
    // The extra pixel leaves room for the caret after the last character.
    scrollX_ = std::clamp(scrollX_, 0, std::max(0, total - width + 1));
}

// ---- Painting -----------------------------------------------------------------------------

void TCustomEdit::PaintWindow(TCanvas& canvas)
{
    TRect client = ClientRect();
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(color_);
    canvas.FillRect(client);
    TRect format = FormatRect();
    int saved = canvas.SaveDC();
    // Clips to the format rectangle's sides, so scrolled text does not spill into the margins;
    // SaveDC and RestoreDC undo the clip.
    canvas.IntersectClipRect(format.Left, client.Top, format.Right, client.Bottom);
    canvas.Font()->Assign(Font());
    if (!Enabled())
        canvas.Font()->SetColor(clGrayText);
    std::string shown = Utf32ToUtf8(DisplayChars());
    int32_t x = CharX(0);
    canvas.Brush()->SetStyle(bsClear);
    canvas.TextOut(x, format.Top, shown);
    // The selection shows while focused, or always when hideSelection_ is off. It is drawn over
    // the plain text: a highlight band, then the selected characters again in the highlight text
    // colour.
    if (SelLength() > 0 && (focused_ || !hideSelection_)) {
        int32_t left = CharX(SelLow());
        int32_t right = CharX(SelHigh());
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clHighlight);
        canvas.FillRect(Rect(left, format.Top, right, format.Top + LineHeight()));
        canvas.Brush()->SetStyle(bsClear);
        canvas.Font()->SetColor(clHighlightText);
        canvas.TextOut(left, format.Top, Utf32ToUtf8(DisplayChars().substr(SelLow(), SelLength())));
    }
    canvas.RestoreDC(saved);
}
