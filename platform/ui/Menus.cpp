/*
 * Implements popup menus: packing a key and its modifiers into a shortcut and turning it into
 * text, a tree of menu items, a popup menu that runs its own message loop, and the window that
 * lays out, paints and tracks the selection. Popup builds a TMenuWindow on the stack, places and
 * shows it, captures the mouse, and pumps messages until the window reports Finished; only then
 * does it release the capture, hide the window and click the chosen item. The window copies the
 * visible top-level items once, and Place must run before ItemRect, ItemAt or Paint because it
 * fills tops_ and shortCutColumn_. Selection indexes refer to visibleItems_, with -1 meaning none.
 */
#include "platform/ui/Menus.h"

#include <algorithm>

#include "platform/core/MainThread.h"
#include "platform/core/Strings.h"
#include "platform/gfx/DrawText.h"
#include "platform/gfx/Frames.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/Screen.h"

// ---- Shortcuts ----------------------------------------------------------------------

TShortCut ShortCut(uint16_t key, TShiftState shift)
{
    // Only the low byte of key is kept, and the modifier bits lie above it, so they never collide:
    // 'S' (0x53) with ssCtrl gives 0x4053.
    TShortCut result = key & 0xFF;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

namespace {

std::string KeyName(uint16_t key)
{
    // Only upper-case letters, digits, F1 to F12 and the listed keys have names; any other key
    // yields "", which ShortCutToText treats as no shortcut.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key < VK_F1 + 12)
        return "F" + std::to_string(key - VK_F1 + 1);
    switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    default: return "";
    }
}

} // namespace

std::string ShortCutToText(TShortCut shortCut)
{
    // An unnamed key empties the whole text even when modifiers are set, so 0 shows nothing.
    // Modifiers always appear in the order Shift, Ctrl, Alt: 0x4053 gives "Ctrl+S".
    std::string name = KeyName(shortCut & 0xFF);
    if (name.empty())
        return "";
    std::string text;
    if (shortCut & scShift)
        text += "Shift+";
    if (shortCut & scCtrl)
        text += "Ctrl+";
    if (shortCut & scAlt)
        text += "Alt+";
    return text + name;
}

// ---- TMenuItem --------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) { RegisterUiClasses(); }

// Unhooks this item from its parent so the parent's list keeps no dangling pointer, and orphans
// the children without deleting them.
TMenuItem::~TMenuItem()
{
    if (parent_)
        parent_->Remove(this);
    for (TMenuItem* item : items_)
        item->parent_ = nullptr;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int32_t index, TMenuItem* item)
{
    // Detaching first means that moving an item within the same parent works, and Count() then
    // excludes it; an out-of-range index inserts at the start or the end.
    if (item->parent_)
        item->parent_->Remove(item);
    index = std::clamp<int32_t>(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    // Removes every occurrence; parent_ is cleared only when this item really was the parent.
    std::erase(items_, item);
    if (item->parent_ == this)
        item->parent_ = nullptr;
}

int32_t TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

void TMenuItem::SetChecked(bool value)
{
    if (checked_ == value)
        return;
    checked_ = value;
    // Only checking a radio item affects its siblings; their checked_ is cleared directly rather
    // than through SetChecked, so nothing recurses. An item without a parent just sets its own
    // flag.
    if (value && radioItem_ && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
                sibling->checked_ = false;
}

void TMenuItem::Click()
{
    // Disabled items ignore clicks, and this holds for both shortcuts and menu choices, since both
    // end here.
    if (!enabled_)
        return;
    if (OnClick)
        OnClick(this);
}

// ---- TPopupMenu ---------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr))
{
    RegisterUiClasses();
}

TPopupMenu::~TPopupMenu()
{
    // Marks a window that is still open as cancelled.
    if (window_)
        window_->Cancel();
}

void TPopupMenu::SetImages(TCustomImageList* value) { images_.Set(value); }

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    images_.Forget(component, operation);
    // popupComponent_ is a plain pointer, so it is cleared when that component is removed.
    if (operation == opRemove && component == popupComponent_)
        popupComponent_ = nullptr;
}

bool TPopupMenu::IsShortCut(TShortCut shortCut)
{
    // 0 means no shortcut, so items without a shortcut never match. Only direct children are
    // searched; the first visible, enabled match in order wins.
    if (shortCut == 0)
        return false;
    for (int32_t i = 0; i < items_->Count(); ++i) {
        TMenuItem* item = items_->Items(i);
        if (item->ShortCut() == shortCut && item->Visible() && item->Enabled()) {
            item->Click();
            return true;
        }
    }
    return false;
}

namespace {

bool IsKeyboardMessage(uint32_t msg) { return msg >= WM_KEYDOWN && msg <= WM_SYSCHAR; }

// A quit, or the desktop asking the program to end (a termination signal).
bool EndsTheProgram(const TQueuedMessage& queued)
{
    // A message with no window is addressed to the thread rather than to any window.
    return queued.Window == 0 && (queued.Message.Msg == WM_QUIT || queued.Message.Msg == WM_ENDSESSION);
}

} // namespace

TMenuItem* TPopupMenu::Popup(int32_t x, int32_t y)
{
    // Runs before the window is built, so the handler can still change items or their visibility,
    // which the window copies in its constructor.
    if (OnPopup)
        OnPopup(this);
    TMenuWindow window(*this);
    window.Place({x, y}, alignment_);
    // window_ points at this stack object and is cleared again before the object goes out of
    // scope.
    window_ = &window;
    TWindowSystem& ws = WindowSystem();
    window.Show();
    // The capture brings clicks outside the menu to it, where a button press outside cancels the
    // menu.
    ws.SetCapture(window.Handle());
    // The menu's own loop: keys go to the menu, the mouse comes to it through
    // the capture; the rest of the process keeps running.
    while (!window.Finished()) {
        CheckSynchronize();
        TQueuedMessage queued;
        if (!ws.PeekMessage(queued)) {
            ws.UpdateAllWindows();
            // If waiting fails, the menu cancels so the loop cannot spin forever.
            if (!ws.WaitMessage())
                window.Cancel();
            continue;
        }
        if (EndsTheProgram(queued)) {
            // The program's own loop ends it, in order, once the menu is gone.
            ws.PostMessage(0, queued.Message.Msg, queued.Message.WParam, queued.Message.LParam);
            window.Cancel();
        } else if (IsKeyboardMessage(queued.Message.Msg)) {
            // The window is created without activation, so it never gets focus; keyboard messages
            // are handed to it directly whatever window they were addressed to.
            window.Perform(queued.Message.Msg, queued.Message.WParam, queued.Message.LParam);
        } else {
            ws.DispatchMessage(queued);
        }
    }
    // Cleared before the click, so OnClick handlers see no open window. The capture is released
    // only if the menu still holds it.
    window_ = nullptr;
    if (ws.GetCapture() == window.Handle())
        ws.ReleaseCapture();
    window.Hide();
    TMenuItem* chosen = window.Chosen();
    // The item is clicked after the window is hidden, and Click itself still skips disabled items.
    if (chosen)
        chosen->Click();
    return chosen;
}

// ---- TMenuWindow ------------------------------------------------------------------------------

namespace {
// Width of the glyph column at the left of each row.
constexpr int32_t GlyphColumn = 20; // check mark or image
constexpr int32_t SeparatorHeight = 8;
// Gap between the caption and shortcut columns, and after the shortcuts.
constexpr int32_t TextGap = 20;
// Inset on every side of the window.
constexpr int32_t Border = 3;
} // namespace

TMenuWindow::TMenuWindow(TPopupMenu& menu) : TCustomControl(nullptr), menu_(menu)
{
    visible_ = false;
    color_ = clMenu;
    parentColor_ = false;
    parentFont_ = false;
    font_->SetColor(clMenuText);
    // Only visible direct children are shown; later visibility changes are not seen while the
    // window lives.
    for (int32_t i = 0; i < menu.Items()->Count(); ++i)
        if (menu.Items()->Items(i)->Visible())
            visibleItems_.push_back(menu.Items()->Items(i));
}

void TMenuWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP;
    // The window is a topmost popup with no parent that does not activate, so focus stays where it
    // was.
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = 0;
}

int32_t TMenuWindow::ItemHeightFor(const TFont* font)
{
    TBitmap scratch(1, 1, pf32bit);
    TCanvas canvas(&scratch);
    canvas.Font()->Assign(font);
    // "Wg" covers both ascent and descent, plus 6 pixels of padding, with a minimum of 18: a text
    // height of 13 gives 19, and a height of 10 gives 18.
    return std::max(canvas.TextHeight("Wg") + 6, 18);
}

void TMenuWindow::Place(TPoint screenPos, TPopupAlignment alignment)
{
    TBitmap scratch(1, 1, pf32bit);
    TCanvas canvas(&scratch);
    canvas.Font()->Assign(Font());
    itemHeight_ = ItemHeightFor(Font());
    int32_t textWidth = 0;
    int32_t shortCutWidth = 0;
    int32_t y = Border;
    for (TMenuItem* item : visibleItems_) {
        // tops_ gets one entry per item plus a closing bottom, so item i spans tops_[i] to
        // tops_[i+1]. For an item, a separator and an item with rows 19 high, tops_ is 3, 22, 30,
        // 49 and the height is 52.
        tops_.push_back(y);
        if (item->IsLine()) {
            y += SeparatorHeight;
            continue;
        }
        TRect r = Rect(0, 0, 0, 0);
        DrawText(canvas, item->Caption(), r, DT_CALCRECT | DT_SINGLELINE);
        textWidth = std::max(textWidth, r.Width());
        shortCutWidth = std::max(shortCutWidth, canvas.TextWidth(ShortCutToText(item->ShortCut())));
        y += itemHeight_;
    }
    tops_.push_back(y);
    // With a widest caption of 80 the column starts at 3+20+80+20 = 123; shortcuts 40 wide give a
    // window width of 123+40+20+3 = 186, and with no shortcuts the trailing gap is dropped (126).
    shortCutColumn_ = Border + GlyphColumn + textWidth + TextGap;
    int32_t width = shortCutColumn_ + shortCutWidth + (shortCutWidth ? TextGap : 0) + Border;
    int32_t height = y + Border;
    int32_t left = alignment == TPopupAlignment::paRight ? screenPos.X - width
        : alignment == TPopupAlignment::paCenter         ? screenPos.X - width / 2
                                                         : screenPos.X;
    int32_t top = screenPos.Y;
    TRect area = Screen()->WorkAreaRect();
    // A menu overflowing the work area flips to the other side of the point, but never past the
    // area's left or top edge.
    if (left + width > area.Right)
        left = std::max(area.Left, left - width);
    if (top + height > area.Bottom)
        top = std::max(area.Top, top - height);
    // The final clamp also covers right- or centre-aligned menus that start left of the area.
    SetBounds(std::max(left, area.Left), top, width, height);
}

TRect TMenuWindow::ItemRect(int32_t index) const
{
    // tops_ must already be filled by Place, and index must lie within the visible items.
    return Rect(Border, tops_[static_cast<size_t>(index)], width_ - Border, tops_[static_cast<size_t>(index) + 1]);
}

int32_t TMenuWindow::ItemAt(TPoint p) const
{
    for (int32_t i = 0; i < static_cast<int32_t>(visibleItems_.size()); ++i)
        if (PtInRect(ItemRect(i), p) && !visibleItems_[static_cast<size_t>(i)]->IsLine())
            return i;
    return -1;
}

void TMenuWindow::SetSelected(int32_t index)
{
    if (selected_ == index)
        return;
    selected_ = index;
    // Repaints only when the selection actually changes.
    Invalidate();
}

void TMenuWindow::Cancel()
{
    finished_ = true;
    // Clearing chosen_ makes a cancelled menu return nullptr even after an earlier choice.
    chosen_ = nullptr;
}

void TMenuWindow::Choose(int32_t index)
{
    // -1 comes from Return with nothing selected or a button release over no item; nothing happens
    // then.
    if (index < 0)
        return;
    TMenuItem* item = visibleItems_[static_cast<size_t>(index)];
    // Disabled items and separators are refused, and the menu stays open.
    if (!item->Enabled() || item->IsLine())
        return;
    chosen_ = item;
    finished_ = true;
}

void TMenuWindow::MoveSelection(int32_t step)
{
    auto count = static_cast<int32_t>(visibleItems_.size());
    if (count == 0)
        return;
    int32_t index = selected_;
    for (int32_t tries = 0; tries < count; ++tries) {
        // The index wraps around: with 4 items, a step of 1 from 3 gives (3+1+4)%4 = 0, and a step
        // of -1 from 0 gives 3. With nothing selected, the search starts at the first or the last
        // item. Disabled items can be selected.
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        // Separators are skipped; bounding the tries by count leaves the selection unchanged when
        // every item is a separator.
        if (!visibleItems_[static_cast<size_t>(index)]->IsLine()) {
            SetSelected(index);
            return;
        }
    }
}

void TMenuWindow::HandleKey(uint16_t key)
{
    switch (key) {
    case VK_DOWN: MoveSelection(1); break;
    case VK_UP: MoveSelection(-1); break;
    case VK_HOME:
        // Resetting to -1 makes MoveSelection start from the first non-separator item.
        selected_ = -1;
        MoveSelection(1);
        break;
    case VK_END:
        // Likewise, starting from -1 with a negative step lands on the last non-separator item.
        selected_ = -1;
        MoveSelection(-1);
        break;
    case VK_RETURN: Choose(selected_); break;
    case VK_ESCAPE:
    // The Alt key closes the menu just as Escape does.
    case VK_MENU: Cancel(); break;
    default: break;
    }
}

// A character chooses the item whose accelerator it is.
void TMenuWindow::HandleChar(char32_t ch)
{
    // Uses the first visible item whose caption IsAccel matches; a disabled item is highlighted
    // but, since Choose refuses it, not chosen.
    for (int32_t i = 0; i < static_cast<int32_t>(visibleItems_.size()); ++i)
        if (IsAccel(ch, visibleItems_[static_cast<size_t>(i)]->Caption())) {
            SetSelected(i);
            Choose(i);
            return;
        }
}

void TMenuWindow::HandleMouse(TMessage& message)
{
    TPoint p = LParamToPoint(message.LParam);
    bool inside = PtInRect(ClientRect(), p);
    switch (message.Msg) {
    case WM_MOUSEMOVE:
        // Moving the mouse outside keeps the last selection.
        if (inside)
            SetSelected(ItemAt(p));
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // A press outside cancels; a release outside does nothing.
        if (!inside)
            Cancel();
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (inside)
            Choose(ItemAt(p));
        break;
    default: break;
    }
}

void TMenuWindow::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: HandleKey(static_cast<uint16_t>(message.WParam)); return;
    case WM_CHAR:
    case WM_SYSCHAR: HandleChar(static_cast<char32_t>(message.WParam)); return;
    case WM_KEYUP:
    // Key releases are swallowed so they do nothing further.
    case WM_SYSKEYUP: return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    // Double clicks are routed here, but HandleMouse takes no action on them.
    case WM_LBUTTONDBLCLK: HandleMouse(message); return;
    case WM_CAPTURECHANGED:
        // Losing the capture while the menu is open cancels it, because clicks outside could no
        // longer be seen; once finished, the loss is ignored so chosen_ is kept.
        if (!finished_)
            Cancel();
        return;
    default: TCustomControl::Dispatch(message); return;
    }
}

void TMenuWindow::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect frame = ClientRect();
    DrawEdge(canvas, frame, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    canvas.Font()->Assign(Font());
    for (int32_t i = 0; i < static_cast<int32_t>(visibleItems_.size()); ++i) {
        TMenuItem* item = visibleItems_[static_cast<size_t>(i)];
        TRect r = ItemRect(i);
        if (item->IsLine()) {
            // The separator is an etched line across the middle of its 8-pixel row.
            TRect line =
                Rect(r.Left + 1, r.Top + SeparatorHeight / 2 - 1, r.Right - 1, r.Top + SeparatorHeight / 2 + 1);
            DrawEdge(canvas, line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        bool selected = i == selected_;
        canvas.Brush()->SetColor(selected ? clHighlight : clMenu);
        canvas.FillRect(r);
        TColor text = !item->Enabled() ? clGrayText : selected ? clHighlightText : clMenuText;
        TRect glyph = Rect(r.Left, r.Top, r.Left + GlyphColumn, r.Bottom);
        // A valid image index takes precedence over the check mark.
        if (menu_.Images() && item->ImageIndex() >= 0 && item->ImageIndex() < menu_.Images()->Count()) {
            menu_.Images()->Draw(&canvas, glyph.Left + (GlyphColumn - menu_.Images()->Width()) / 2,
                                 glyph.Top + (glyph.Height() - menu_.Images()->Height()) / 2, item->ImageIndex(),
                                 item->Enabled());
        } else if (item->Checked()) {
            canvas.Pen()->SetColor(text);
            canvas.Brush()->SetColor(text);
            TPoint c{glyph.Left + GlyphColumn / 2, glyph.Top + glyph.Height() / 2};
            if (item->RadioItem())
                canvas.Ellipse(c.X - 3, c.Y - 3, c.X + 3, c.Y + 3);
            else
                for (int32_t d = 0; d < 3; ++d) {
                    canvas.MoveTo(c.X - 3, c.Y - 1 + d);
                    canvas.LineTo(c.X - 1, c.Y + 1 + d);
                    canvas.LineTo(c.X + 4, c.Y - 4 + d);
                }
        }
        // A clear brush keeps the text from painting over the highlight fill.
        canvas.Brush()->SetStyle(bsClear);
        canvas.Font()->SetColor(text);
        TRect caption = Rect(r.Left + GlyphColumn, r.Top, shortCutColumn_, r.Bottom);
        DrawText(canvas, item->Caption(), caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        TRect shortCut = Rect(shortCutColumn_, r.Top, r.Right - TextGap / 2, r.Bottom);
        DrawText(canvas, ShortCutToText(item->ShortCut()), shortCut, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // Restores a solid brush for the next row's FillRect.
        canvas.Brush()->SetStyle(bsSolid);
    }
}
