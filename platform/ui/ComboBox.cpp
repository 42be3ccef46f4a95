/*
 * Implements a combo box that keeps its own item vector, selection index and text, and answers the
 * CB_* messages itself in DefaultHandler through HandleComboMessage. Most property setters send a
 * CB_* message to the control through Perform, so scripted and programmatic changes take the same
 * path. Item changes pass through InsertItem, DeleteItem or ResetContent, which keep itemIndex_ on
 * the same item and end in ItemsChanged. Selection changes pass through SetCurSel, which copies
 * the item's text into text_; SyncEditText then pushes it into the edit child. User actions send
 * CBN_* codes through Notify, and the CN_COMMAND arm of Dispatch turns them into events.
 */
#include "platform/ui/ComboBox.h"

#include <algorithm>

#include "platform/core/Strings.h"
#include "platform/gfx/Frames.h"
#include "platform/ui/ComboBoxStrings.h"
#include "platform/ui/ComboListWindow.h"
#include "platform/ui/Edit.h"

// The edit child of an edit-style combo: every message goes through the
// combo's ComboWndProc first.
class TComboEdit : public TCustomEdit {
public:
    // The edit's own WindowProc is saved before it is replaced; if the order were swapped,
    // ownProc_ would hold the lambda and every forwarded message would loop back into
    // ComboWndProc. The edit has no border and no tab stop of its own, so the combo's face and tab
    // stop act for both.
    explicit TComboEdit(TCustomComboBox& combo) : TCustomEdit(&combo), combo_(combo)
    {
        SetBorderStyle(bsNone);
        SetTabStop(false);
        ownProc_ = WindowProc;
        // The lambda holds `this` and a reference to the combo, so the edit must not outlive the
        // combo; the destructor deletes it first.
        WindowProc = [this](TMessage& message) { combo_.ComboWndProc(message, combo_.handle_, ownProc_); };
    }

private:
    TCustomComboBox& combo_;
    TWndMethod ownProc_;
};

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner)
{
    strings_ = std::make_unique<TComboBoxStrings>(*this);
    list_ = std::make_unique<TComboListWindow>(*this);
    color_ = clWindow;
    parentColor_ = false;
    SetTabStop(true);
    // csFixedHeight goes with SetBounds, which ignores any requested height.
    controlStyle_ = (controlStyle_ | csFixedHeight) & ~csCaptureMouse;
    // The default style_ is csDropDown, which has an edit, so the edit child is created here
    // unconditionally.
    edit_ = new TComboEdit(*this);
    edit_->SetParent(this);
    // The height of 0 is only a placeholder: SetBounds replaces it with ItemHeight() + 8.
    SetBounds(0, 0, 145, 0);
}

// The edit child routes its messages through this object, so it goes first.
TCustomComboBox::~TCustomComboBox()
{
    MarkDestroying();
    delete edit_;
    edit_ = nullptr;
    // The list is released explicitly, while the rest of the combo's members are still alive.
    list_.reset();
}

// ---- Properties ----------------------------------------------------------------

TStrings* TCustomComboBox::Items() { return strings_.get(); }

void TCustomComboBox::SetItems(const TStrings* value) { strings_->Assign(value); }

// Adds or drops the edit child to match HasEdit(). A switch between csDropDown and csSimple keeps
// the existing edit. A newly created edit is given the stored charCase_ and maxLength_, because it
// starts without them. The bounds are applied again because ItemHeight(), and so the face height,
// depends on the style. The text is synced and the window is recreated last.
void TCustomComboBox::SetStyle(TComboBoxStyle value)
{
    if (style_ == value)
        return;
    style_ = value;
    if (HasEdit() && !edit_) {
        edit_ = new TComboEdit(*this);
        edit_->SetParent(this);
        edit_->SetCharCase(charCase_);
        edit_->SetMaxLength(maxLength_);
    } else if (!HasEdit() && edit_) {
        delete edit_;
        edit_ = nullptr;
    }
    SetBounds(left_, top_, width_, height_);
    SyncEditText();
    RecreateWnd();
}

// This goes through CB_SETCURSEL, so a value outside the items ends as -1. For example, 7 with
// three items selects nothing. The WParam cast is undone by the intptr_t cast in
// HandleComboMessage, so -1 arrives as -1.
void TCustomComboBox::SetItemIndex(int32_t value)
{
    if (value != itemIndex_)
        Perform(CB_SETCURSEL, static_cast<WPARAM>(value));
}

namespace {

// A canvas that only measures text in a font.
class TMeasuringCanvas {
public:
    // A 1x1 32-bit bitmap is the scratch target. scratch_ is declared before canvas_, so it is
    // built first and canvas_ is bound to a live bitmap.
    explicit TMeasuringCanvas(const TFont* font) : scratch_(1, 1, pf32bit), canvas_(&scratch_)
    {
        canvas_.Font()->Assign(font);
    }
    TCanvas& Canvas() { return canvas_; }

private:
    TBitmap scratch_;
    TCanvas canvas_;
};

} // namespace

// The height of "Wg" covers both an ascender and a descender in the control's font.
int32_t TCustomComboBox::FontItemHeight() const { return TMeasuringCanvas(Font()).Canvas().TextHeight("Wg"); }

// Takes the largest of the font's "Wg" height and each item's TextCell height. For example, a font
// height of 15 with one item whose cell is 18 gives 18. A new measuring canvas is built on every
// call, and the cost grows with the item count.
int32_t TCustomComboBox::ListItemHeight() const
{
    if (IsOwnerDraw() && itemHeight_ > 0)
        return itemHeight_;
    TMeasuringCanvas measuring(Font());
    int32_t height = measuring.Canvas().TextHeight("Wg");
    for (const TItem& item : items_)
        height = std::max(height, measuring.Canvas().TextCell(item.Text).Height());
    return height;
}

int32_t TCustomComboBox::ItemHeight() const
{
    // Unlike ListItemHeight, this ignores the item texts. itemHeight_ counts only in the
    // owner-draw styles, so a CB_SETITEMHEIGHT on a plain style is stored but has no effect here.
    return IsOwnerDraw() && itemHeight_ > 0 ? itemHeight_ : FontItemHeight();
}

void TCustomComboBox::SetItemHeight(int32_t value)
{
    // Zero and negative heights are ignored here. CB_SETITEMHEIGHT then resizes the face.
    if (value > 0)
        Perform(CB_SETITEMHEIGHT, 0, value);
}

// list_ is null once the destructor has reset it, hence the check.
bool TCustomComboBox::DroppedDown() const { return list_ && list_->IsOpen(); }

void TCustomComboBox::SetDroppedDown(bool value) { Perform(CB_SHOWDROPDOWN, value ? 1 : 0); }

void TCustomComboBox::SetSorted(bool value)
{
    if (sorted_ == value)
        return;
    sorted_ = value;
    // Turning sorting off keeps the current order.
    if (!value)
        return;
    std::string selected = itemIndex_ >= 0 ? items_[static_cast<size_t>(itemIndex_)].Text : "";
    // The stable sort is case-insensitive, so items that compare equal keep their relative order.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TItem& a, const TItem& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
    if (itemIndex_ >= 0)
        itemIndex_ = FindString(-1, selected, true);
    ItemsChanged();
}

void TCustomComboBox::SetMaxLength(int32_t value)
{
    // A negative limit reaches CB_LIMITTEXT as 0. That handler stores it in maxLength_ and passes
    // it to the edit child.
    if (maxLength_ != value)
        Perform(CB_LIMITTEXT, static_cast<WPARAM>(std::max(value, 0)));
}

void TCustomComboBox::SetCharCase(TEditCharCase value)
{
    if (charCase_ == value)
        return;
    charCase_ = value;
    if (edit_)
        edit_->SetCharCase(value);
}

void TCustomComboBox::SetCtl3D(bool value)
{
    if (ctl3D_ == value)
        return;
    ctl3D_ = value;
    Invalidate();
}

int32_t TCustomComboBox::SelStart() { return edit_ ? edit_->SelStart() : 0; }

void TCustomComboBox::SetSelStart(int32_t value)
{
    if (edit_)
        edit_->SetSelStart(value);
}

// Without an edit child, the whole text counts as selected: SelStart is 0, SelLength is
// Utf8Length(text_) and SelText is text_.
int32_t TCustomComboBox::SelLength() { return edit_ ? edit_->SelLength() : static_cast<int32_t>(Utf8Length(text_)); }

void TCustomComboBox::SetSelLength(int32_t value)
{
    if (edit_)
        edit_->SetSelLength(value);
}

std::string TCustomComboBox::SelText() { return edit_ ? edit_->SelText() : text_; }

void TCustomComboBox::SelectAll()
{
    if (edit_)
        edit_->SelectAll();
}

TObject* TCustomComboBox::ItemData(int32_t index) const { return strings_->Objects(index); }

void TCustomComboBox::SetItemData(int32_t index, TObject* data) { strings_->SetObjects(index, data); }

TCustomEdit* TCustomComboBox::EditControl() const { return edit_; }

TRect TCustomComboBox::ButtonRect() const
{
    // The button is ButtonWidth wide, inset 2 from the top, right and bottom, and each coordinate
    // is at least 2. For example, width 145 and height 23 give (127, 2, 143, 21).
    return Rect(std::max(2, width_ - ButtonWidth - 2), 2, std::max(2, width_ - 2), std::max(2, height_ - 2));
}

bool TCustomComboBox::HasFocus() const
{
    // Without an installed window system, nothing counts as focused.
    HWND focus = WindowSystemInstalled() ? GetFocus() : 0;
    return focus != 0 &&
        ((handle_ && focus == handle_) || (edit_ && edit_->HandleAllocated() && focus == edit_->Handle()));
}

void TCustomComboBox::Clear()
{
    SetText("");
    strings_->Clear();
}

// ---- Items ----------------------------------------------------------------------

int32_t TCustomComboBox::InsertItem(int32_t index, const std::string& text, uintptr_t data)
{
    // An index outside 0..Count(), including the -1 from CB_ADDSTRING, appends the item. When
    // sorted_ is set, upper_bound instead places the text after every item that does not compare
    // greater, so equal texts keep their insertion order. For example, "banana" goes into
    // {"apple", "Cherry"} at 1. An in-range index inserts there even when sorted_ is set.
    if (index < 0 || index > Count()) {
        index = Count();
        if (sorted_)
            index = static_cast<int32_t>(std::upper_bound(items_.begin(), items_.end(), text,
                                                          [](const std::string& t, const TItem& item) {
                                                              return AnsiCompareText(t, item.Text) < 0;
                                                          }) -
                                         items_.begin());
    }
    items_.insert(items_.begin() + index, TItem{text, data});
    // The selection moves with its item. A -1 selection never moves, because index is never
    // negative here.
    if (itemIndex_ >= index)
        ++itemIndex_;
    ItemsChanged();
    return index;
}

// index must be valid; HandleComboMessage checks it before calling. The WM_DELETEITEM notice is
// sent only for items with nonzero data, and before the erase, so the handler still finds the item
// in place. If the selected item goes, the list styles also clear the text, while the edit styles
// keep what was typed. Later selections shift down by one.
void TCustomComboBox::DeleteItem(int32_t index)
{
    uintptr_t data = items_[static_cast<size_t>(index)].Data;
    if (data != 0) {
        TDeleteItemStruct notice{ODT_COMBOBOX, index, handle_, data};
        Perform(WM_DELETEITEM, 0, reinterpret_cast<LPARAM>(&notice));
    }
    items_.erase(items_.begin() + index);
    if (itemIndex_ == index) {
        itemIndex_ = -1;
        if (!HasEdit())
            text_.clear();
    } else if (itemIndex_ > index) {
        --itemIndex_;
    }
    ItemsChanged();
}

void TCustomComboBox::ResetContent()
{
    // Items are notified from last to first, and only those with nonzero data, before the whole
    // vector is cleared.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (items_[static_cast<size_t>(i)].Data != 0) {
            TDeleteItemStruct notice{ODT_COMBOBOX, i, handle_, items_[static_cast<size_t>(i)].Data};
            Perform(WM_DELETEITEM, 0, reinterpret_cast<LPARAM>(&notice));
        }
    items_.clear();
    itemIndex_ = -1;
    if (!HasEdit())
        text_.clear();
    ItemsChanged();
}

void TCustomComboBox::ItemsChanged()
{
    if (DroppedDown()) {
        // The list's current top index is applied again after the count changed, then both the
        // open list and the face repaint.
        list_->SetTopIndex(list_->TopIndex());
        list_->Invalidate();
    }
    Invalidate();
}

// The first item after `after` (wrapping round) that begins with `prefix`,
// or equals it when `exact`, without regard to case.
int32_t TCustomComboBox::FindString(int32_t after, const std::string& prefix, bool exact) const
{
    if (items_.empty())
        return CB_ERR;
    std::string wanted = AnsiUpperCase(prefix);
    // The search starts just after `after`. A negative or out-of-range `after` starts at 0. The
    // search wraps, so each item is checked at most once. For example, with three items and after
    // = 1, items 2, 0 and 1 are checked in that order.
    int32_t start = after < 0 || after >= Count() ? 0 : after + 1;
    for (int32_t k = 0; k < Count(); ++k) {
        int32_t i = (start + k) % Count();
        std::string item = AnsiUpperCase(items_[static_cast<size_t>(i)].Text);
        // Both sides are upper-cased copies. In prefix mode an item shorter than the prefix never
        // matches, because its compared span is shorter.
        if (exact ? item == wanted : item.compare(0, wanted.size(), wanted) == 0)
            return i;
    }
    return CB_ERR;
}

void TCustomComboBox::SetCurSel(int32_t index)
{
    // A selection of -1 clears text_ in both branches. No CBN_SELCHANGE is sent here; the callers
    // that need one send it themselves.
    itemIndex_ = index >= 0 && index < Count() ? index : -1;
    if (itemIndex_ >= 0 || !HasEdit())
        text_ = itemIndex_ >= 0 ? items_[static_cast<size_t>(itemIndex_)].Text : "";
    else
        text_.clear();
    SyncEditText();
    if (DroppedDown())
        list_->SetHotIndex(itemIndex_);
    Invalidate();
}

// The edit child shows the combo's text; setting it is no user edit.
void TCustomComboBox::SyncEditText()
{
    // An equal text is not set again, so no needless EN_CHANGE arrives. The flag makes Dispatch
    // skip the EN_CHANGE that SetText causes, so the text is not copied back and no CBN_EDIT*
    // codes go out.
    if (!edit_ || edit_->Text() == text_)
        return;
    settingEditText_ = true;
    edit_->SetText(text_);
    settingEditText_ = false;
    if (HasFocus())
        edit_->SelectAll();
}

// ---- Notifications ----------------------------------------------------------------

void TCustomComboBox::Notify(uint16_t code)
{
    // The control id in the low word is 0. Without a parent window, or before this control has a
    // handle, the code is performed directly as CN_COMMAND, so the events still fire.
    if (parent_ && parent_->HandleAllocated() && HandleAllocated())
        SendMessage(parent_->Handle(), WM_COMMAND, MakeWParam(0, code), static_cast<LPARAM>(handle_));
    else
        Perform(CN_COMMAND, MakeWParam(0, code), static_cast<LPARAM>(handle_));
}

void TCustomComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomComboBox::Select()
{
    // OnSelect takes the place of OnChange for selection changes. With no OnSelect set, a
    // selection fires OnChange through Change.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TCustomComboBox::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TCustomComboBox::DrawItem(int32_t index, const TRect& rect, TOwnerDrawState state)
{
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    // drawCanvas_ is set only while CNDrawItem runs. The brush and font colours chosen there give
    // the default look.
    drawCanvas_->FillRect(rect);
    drawCanvas_->TextOut(rect.Left + 2, rect.Top, items_[static_cast<size_t>(index)].Text);
}

// ---- Dropping down ------------------------------------------------------------------

void TCustomComboBox::ShowList(bool fromMouse)
{
    // CBN_DROPDOWN goes out before the list opens, so a DropDown handler can still change the
    // items. The hot row starts at the current selection.
    if (DroppedDown() || !IsEnabledInTree())
        return;
    Notify(CBN_DROPDOWN);
    buttonPressed_ = true;
    list_->Open(fromMouse);
    list_->SetHotIndex(itemIndex_);
    Invalidate();
}

void TCustomComboBox::HideList(bool accept)
{
    if (!DroppedDown())
        return;
    // The list closes before SELENDOK or SELENDCANCEL and CLOSEUP are sent, so handlers see
    // DroppedDown() as false.
    list_->Close();
    buttonPressed_ = false;
    Invalidate();
    Notify(accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(CBN_CLOSEUP);
}

void TCustomComboBox::ChooseFromList(int32_t index)
{
    // The selection is set before the list closes, so SELENDOK handlers already see the new index.
    // CBN_SELCHANGE comes last.
    SetCurSel(index);
    HideList(true);
    Notify(CBN_SELCHANGE);
}

void TCustomComboBox::MoveListSelection(int32_t index)
{
    // The target is clamped into the items. For example, with five items, itemIndex_ 2 and a page
    // of 7, VK_NEXT asks for 9 and gets 4. An unchanged index sends no notification.
    index = std::clamp(index, 0, Count() - 1);
    if (index == itemIndex_ || Count() == 0)
        return;
    SetCurSel(index);
    Notify(CBN_SELCHANGE);
}

// ---- Messages ----------------------------------------------------------------------

void TCustomComboBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // Asking for arrows and characters keeps those keys with the combo instead of dialog
    // navigation.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case CM_WANTSPECIALKEY:
        // Enter and Escape are claimed only while the list is open; otherwise they stay with the
        // dialog.
        message.Result = DroppedDown() && (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE) ? 1 : 0;
        return;
    case WM_SETFOCUS:
        // The base runs first. Focus then moves on to the edit child, with its text selected.
        TWinControl::Dispatch(message);
        if (edit_ && edit_->CanFocus()) {
            WindowSystem().SetFocus(edit_->Handle());
            edit_->SelectAll();
        }
        Invalidate();
        Notify(CBN_SETFOCUS);
        return;
    case WM_KILLFOCUS: Invalidate(); break;
    case CM_EXIT:
        // Losing focus closes an open list as a cancel.
        HideList(false);
        Invalidate();
        Notify(CBN_KILLFOCUS);
        break;
    // The face height derives from the font, so the bounds are applied again.
    case CM_FONTCHANGED: SetBounds(left_, top_, width_, height_); break;
    case CM_ENABLEDCHANGED:
        if (edit_)
            edit_->SetEnabled(enabled_);
        break;
    case WM_COMMAND:
        // Only commands from the edit child are handled here, and all of them are swallowed. Of
        // those, only a user's EN_CHANGE copies the text and sends EDITUPDATE and then EDITCHANGE.
        if (edit_ && edit_->HandleAllocated() && static_cast<HWND>(message.LParam) == edit_->Handle()) {
            if (HiWord(message.WParam) == EN_CHANGE && !settingEditText_) {
                text_ = edit_->Text();
                Notify(CBN_EDITUPDATE);
                Notify(CBN_EDITCHANGE);
            }
            return;
        }
        break;
    case CN_COMMAND:
        switch (HiWord(message.WParam)) {
        case CBN_EDITCHANGE: Change(); break;
        case CBN_SELCHANGE:
            // A selection change fires Click before Select.
            Click();
            Select();
            break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
        case CBN_DBLCLK: DblClick(); break;
        default: break;
        }
        return;
    case CN_DRAWITEM: CNDrawItem(message); return;
    case WM_LBUTTONDOWN:
    // The click is handled and then still reaches the base handler.
    case WM_LBUTTONDBLCLK: PressFace(LParamToPoint(message.LParam)); break;
    default: break;
    }
    TWinControl::Dispatch(message);
}

void TCustomComboBox::CNDrawItem(TMessage& message)
{
    // hDC holds a TCanvas pointer, as PaintItem fills it in.
    auto& item = *reinterpret_cast<TDrawItemStruct*>(message.LParam);
    TOwnerDrawState state = OwnerDrawStateOf(item.itemState);
    drawCanvas_ = item.hDC;
    drawCanvas_->Font()->Assign(Font());
    drawCanvas_->Brush()->SetStyle(bsSolid);
    drawCanvas_->Brush()->SetColor(color_);
    // The highlight colours are set before DrawItem, so the default drawing and OnDrawItem both
    // start from them. itemID -1, the empty face, is only filled.
    if (item.itemID >= 0 && (state & odSelected)) {
        drawCanvas_->Brush()->SetColor(clHighlight);
        drawCanvas_->Font()->SetColor(clHighlightText);
    }
    if (item.itemID >= 0)
        DrawItem(item.itemID, item.rcItem, state);
    else
        drawCanvas_->FillRect(item.rcItem);
    if (state & odFocused)
        drawCanvas_->DrawFocusRect(item.rcItem);
    // The pointer is cleared, so Canvas() is null outside owner drawing.
    drawCanvas_ = nullptr;
    message.Result = 1;
}

void TCustomComboBox::DefaultHandler(TMessage& message)
{
    if (HandleComboMessage(message))
        return;
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Keys that ListKey does not take go to the base handler.
        if (!ListKey(static_cast<uint16_t>(message.WParam), KeyDataToShiftState(message.LParam)))
            TWinControl::DefaultHandler(message);
        break;
    case WM_CHAR: SearchByChar(static_cast<char32_t>(message.WParam)); break;
    case WM_SETTEXT: {
        // The edit styles take any text. The list styles select an item only on an exact,
        // case-insensitive match; otherwise nothing changes, yet the result is still 1.
        std::string value = reinterpret_cast<const char*>(message.LParam);
        if (HasEdit()) {
            text_ = value;
            SyncEditText();
        } else if (int32_t found = FindString(-1, value, true); found >= 0) {
            SetCurSel(found);
        }
        message.Result = 1;
        break;
    }
    default: TWinControl::DefaultHandler(message); break;
    }
}

bool TCustomComboBox::HandleComboMessage(TMessage& message)
{
    // The string is read from LParam only when a case calls text(), so messages without a string
    // never touch it. WParam goes through intptr_t, so a WPARAM made from -1 reads as -1.
    auto text = [&message] { return std::string(reinterpret_cast<const char*>(message.LParam)); };
    auto index = static_cast<int32_t>(static_cast<intptr_t>(message.WParam));
    switch (message.Msg) {
    case CB_ADDSTRING: message.Result = InsertItem(-1, text(), 0); return true;
    case CB_INSERTSTRING:
        // -1 or an index past the end appends. An explicit index bypasses the sorted placement.
        message.Result = InsertItem(index < 0 ? Count() : std::min(index, Count()), text(), 0);
        return true;
    case CB_DELETESTRING:
        // On success, the result is the count left after the deletion.
        message.Result = index >= 0 && index < Count() ? (DeleteItem(index), Count()) : CB_ERR;
        return true;
    case CB_RESETCONTENT: ResetContent(); return true;
    case CB_GETCOUNT: message.Result = Count(); return true;
    case CB_GETCURSEL: message.Result = itemIndex_; return true;
    case CB_SETCURSEL:
        SetCurSel(index);
        message.Result = itemIndex_;
        return true;
    case CB_GETLBTEXT:
        if (index < 0 || index >= Count()) {
            message.Result = CB_ERR;
            return true;
        }
        *reinterpret_cast<std::string*>(message.LParam) = items_[static_cast<size_t>(index)].Text;
        message.Result = static_cast<LRESULT>(items_[static_cast<size_t>(index)].Text.size());
        return true;
    case CB_FINDSTRING: message.Result = FindString(index, text(), false); return true;
    case CB_FINDSTRINGEXACT: message.Result = FindString(index, text(), true); return true;
    case CB_SELECTSTRING:
        // This is a prefix search that selects quietly, without CBN_SELCHANGE.
        message.Result = FindString(index, text(), false);
        if (message.Result >= 0)
            SetCurSel(static_cast<int32_t>(message.Result));
        return true;
    case CB_GETITEMDATA:
        message.Result =
            index >= 0 && index < Count() ? static_cast<LRESULT>(items_[static_cast<size_t>(index)].Data) : CB_ERR;
        return true;
    case CB_SETITEMDATA:
        if (index < 0 || index >= Count()) {
            message.Result = CB_ERR;
            return true;
        }
        items_[static_cast<size_t>(index)].Data = static_cast<uintptr_t>(message.LParam);
        return true;
    case CB_SETITEMHEIGHT:
        itemHeight_ = static_cast<int32_t>(message.LParam);
        SetBounds(left_, top_, width_, height_);
        Invalidate();
        return true;
    case CB_GETITEMHEIGHT: message.Result = ItemHeight(); return true;
    case CB_SHOWDROPDOWN:
        if (message.WParam)
            ShowList(false);
        else
            HideList(false);
        message.Result = 1;
        return true;
    case CB_GETDROPPEDSTATE: message.Result = DroppedDown() ? 1 : 0; return true;
    case CB_GETTOPINDEX: message.Result = list_->TopIndex(); return true;
    case CB_SETTOPINDEX:
        list_->SetTopIndex(index);
        message.Result = 0;
        return true;
    // The dropped width is never reported narrower than the control.
    case CB_GETDROPPEDWIDTH: message.Result = std::max(droppedWidth_, width_); return true;
    case CB_SETDROPPEDWIDTH:
        // The new width comes from WParam, and a negative value becomes 0.
        droppedWidth_ = std::max(index, 0);
        message.Result = std::max(droppedWidth_, width_);
        return true;
    case CB_LIMITTEXT:
        maxLength_ = index;
        if (edit_)
            edit_->SetMaxLength(index);
        message.Result = 1;
        return true;
    case CB_GETEDITSEL:
        if (edit_)
            message.Result = edit_->Perform(EM_GETSEL, message.WParam, message.LParam);
        return true;
    case CB_SETEDITSEL:
        // The low and high words are sign-extended through int16_t, so an end of 0xFFFF reaches
        // EM_SETSEL as -1.
        if (edit_)
            edit_->Perform(EM_SETSEL,
                           static_cast<WPARAM>(static_cast<int16_t>(LoWord(static_cast<uintptr_t>(message.LParam)))),
                           static_cast<int16_t>(HiWord(static_cast<uintptr_t>(message.LParam))));
        message.Result = 1;
        return true;
    default: return false;
    }
}

// Keys every style shares: opening and closing the list and stepping
// through the items. False for keys that are not the combo's.
bool TCustomComboBox::ListKey(uint16_t key, TShiftState shift)
{
    bool alt = (shift & ssAlt) != 0;
    // F4 without Alt, or Alt with Up or Down, toggles the list, and closing this way accepts. Any
    // other key with Alt is not the combo's.
    if ((key == VK_F4 && !alt) || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (DroppedDown())
            HideList(true);
        else
            ShowList(false);
        return true;
    }
    if (alt)
        return false;
    // A page is the visible rows minus one, but at least 1; with the list closed, it is 1. For
    // example, 8 visible rows give a page of 7.
    int32_t page = DroppedDown() ? std::max(list_->VisibleRows() - 1, 1) : 1;
    // In an edit style with the list closed, Home and End stay with the edit's caret.
    bool homeEnd = DroppedDown() || !HasEdit();
    switch (key) {
    // Up with no selection goes to the first item. PageUp counts from 0 when nothing is selected.
    case VK_UP: MoveListSelection(itemIndex_ < 0 ? 0 : itemIndex_ - 1); return true;
    case VK_DOWN: MoveListSelection(itemIndex_ + 1); return true;
    case VK_PRIOR: MoveListSelection(std::max(itemIndex_, 0) - page); return true;
    case VK_NEXT: MoveListSelection(itemIndex_ + page); return true;
    case VK_HOME:
        if (!homeEnd)
            return false;
        MoveListSelection(0);
        return true;
    case VK_END:
        if (!homeEnd)
            return false;
        MoveListSelection(Count() - 1);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        if (!DroppedDown())
            return false;
        HideList(key == VK_RETURN);
        return true;
    default: return false;
    }
}

// The list styles jump to the next item that begins with a typed letter.
void TCustomComboBox::SearchByChar(char32_t ch)
{
    // Only the list styles search, and control characters below 32 are ignored. The search begins
    // after the current item, so typing the same letter again steps through matches. For example,
    // with "Apple", "Avocado" and "Banana" and item 0 selected, 'a' gives 1, and 'a' again wraps
    // to 0.
    if (HasEdit() || ch < 32)
        return;
    int32_t found = FindString(itemIndex_, Utf8Encode(ch), false);
    if (found >= 0)
        MoveListSelection(found);
}

// Focus is taken before the list opens. In the edit styles only the button rectangle opens it; in
// the list styles any press on the face does. An already open list stays open.
void TCustomComboBox::PressFace(TPoint p)
{
    if (!IsEnabledInTree())
        return;
    if (!HasFocus() && CanFocus())
        SetFocus();
    if (HasEdit() && !PtInRect(ButtonRect(), p))
        return;
    ShowList(true);
}

void TCustomComboBox::ComboWndProc(TMessage& message, HWND, const TWndMethod& comboProc)
{
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A key that DoKeyDown reports handled never reaches ListKey or the edit. ListKey then
        // gives the arrows, F4 and Enter/Escape their combo meaning inside the edit.
        if (DoKeyDown(message))
            return;
        if (ListKey(static_cast<uint16_t>(message.WParam), KeyDataToShiftState(message.LParam)))
            return;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (DoKeyUp(message))
            return;
        break;
    case WM_CHAR:
        if (DoKeyPress(message))
            return;
        break;
    case CM_WANTSPECIALKEY:
        if (DroppedDown() && (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE)) {
            message.Result = 1;
            return;
        }
        break;
    default: break;
    }
    // Anything not consumed above reaches the edit's own window procedure.
    comboProc(message);
}

// ---- Window and layout ------------------------------------------------------------------

void TCustomComboBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    // Painting the face then does not draw over the edit child.
    params.Style |= WS_CLIPCHILDREN;
}

void TCustomComboBox::CreateWnd()
{
    TWinControl::CreateWnd();
    // The edit is laid out only once the window exists.
    LayoutEdit();
}

void TCustomComboBox::DestroyWnd()
{
    // The list is closed directly rather than through HideList, so no CBN_* codes go out while the
    // window is being destroyed.
    list_->Close();
    buttonPressed_ = false;
    TWinControl::DestroyWnd();
}

// The face is as tall as an item plus its edge and padding, whatever is asked.
void TCustomComboBox::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    (void)height;
    // For example, an ItemHeight of 15 gives a face 23 tall.
    TWinControl::SetBounds(left, top, width, ItemHeight() + 8);
}

void TCustomComboBox::BoundsChanged() { LayoutEdit(); }

void TCustomComboBox::LayoutEdit()
{
    // The edit sits 3 in from the top left and stops 4 short of the button. For example, width 145
    // and height 23 give the edit 123 by 17.
    if (edit_)
        edit_->SetBounds(3, 3, std::max(0, ButtonRect().Left - 4), std::max(0, height_ - 6));
}

// ---- Painting ---------------------------------------------------------------------------

void TCustomComboBox::PaintWindow(TCanvas& canvas)
{
    TRect r = ClientRect();
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(color_);
    canvas.FillRect(r);
    if (ctl3D_) {
        DrawEdge(canvas, r, EDGE_SUNKEN, BF_RECT);
    } else {
        canvas.Brush()->SetColor(clWindowFrame);
        canvas.FrameRect(r);
    }
    uint32_t state = DFCS_SCROLLCOMBOBOX;
    if (buttonPressed_)
        state |= DFCS_PUSHED | DFCS_FLAT;
    if (!Enabled())
        state |= DFCS_INACTIVE;
    DrawFrameControl(canvas, ButtonRect(), DFC_SCROLL, state);
    // The list styles paint the selected item into the face as ODS_COMBOBOXEDIT. It is highlighted
    // only while focused with the list closed.
    if (!HasEdit()) {
        uint32_t itemState = ODS_COMBOBOXEDIT;
        if (HasFocus() && !DroppedDown())
            itemState |= ODS_SELECTED | ODS_FOCUS;
        if (!Enabled())
            itemState |= ODS_DISABLED;
        PaintItem(canvas, itemIndex_, Rect(3, 3, ButtonRect().Left - 1, height_ - 3), itemState);
    }
}

// In the owner-draw styles, a TDrawItemStruct carrying this canvas goes to the parent as
// WM_DRAWITEM, or is performed directly as CN_DRAWITEM without parent windows. Drawing is clipped
// to the row, and the DC is restored afterwards. Otherwise the row is drawn here, and index -1
// still gets its background and focus rectangle.
void TCustomComboBox::PaintItem(TCanvas& canvas, int32_t index, const TRect& rect, uint32_t itemState)
{
    if (IsOwnerDraw()) {
        TDrawItemStruct item;
        item.CtlType = ODT_COMBOBOX;
        item.itemID = index;
        item.itemState = itemState;
        item.hwndItem = handle_;
        item.hDC = &canvas;
        item.rcItem = rect;
        item.itemData = index >= 0 ? items_[static_cast<size_t>(index)].Data : 0;
        int saved = canvas.SaveDC();
        canvas.IntersectClipRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
        if (parent_ && parent_->HandleAllocated() && HandleAllocated())
            SendMessage(parent_->Handle(), WM_DRAWITEM, static_cast<WPARAM>(handle_), reinterpret_cast<LPARAM>(&item));
        else
            Perform(CN_DRAWITEM, static_cast<WPARAM>(handle_), reinterpret_cast<LPARAM>(&item));
        canvas.RestoreDC(saved);
        return;
    }
    bool selected = (itemState & ODS_SELECTED) != 0 && index >= 0;
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(selected ? clHighlight : color_);
    canvas.FillRect(rect);
    canvas.Font()->Assign(Font());
    if (itemState & ODS_DISABLED)
        canvas.Font()->SetColor(clGrayText);
    else if (selected)
        canvas.Font()->SetColor(clHighlightText);
    if (index >= 0) {
        int saved = canvas.SaveDC();
        canvas.IntersectClipRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
        canvas.Brush()->SetStyle(bsClear);
        // The glyphs' cell, with any fallback face's room, centred on the row.
        const std::string& text = items_[static_cast<size_t>(index)].Text;
        const TTextCell cell = canvas.TextCell(text);
        // For example, a row 17 tall with a cell 15 tall and ascent 12 puts the baseline at top +
        // 13. TextOut positions by the top, so the font's tmAscent (12) is subtracted, giving top
        // + 1.
        const int32_t baseline = rect.Top + (rect.Height() - cell.Height()) / 2 + cell.Ascent;
        canvas.TextOut(rect.Left + 2, baseline - canvas.GetTextMetrics().tmAscent, text);
        canvas.RestoreDC(saved);
    }
    if (itemState & ODS_FOCUS) {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.DrawFocusRect(rect);
    }
}
