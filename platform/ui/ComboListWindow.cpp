/*
 * Implements the popup list of a combo box. Open decides whether a scroll bar is needed, copies
 * the font, colour and row height from the combo, places and shows the window, and takes the mouse
 * capture; Close gives the capture back and hides the window. While the list is open, Dispatch
 * sends mouse messages to MouseButton, which moves the highlight, passes presses on the scroll-bar
 * strip to the non-client handler, closes the list on presses elsewhere, and chooses an item on
 * release. topIndex_ and hotIndex_ drive ItemRect, ItemAt and Paint, and the combo draws each row.
 */
#include "platform/ui/ComboListWindow.h"

#include <algorithm>

#include "platform/ui/ComboBox.h"
#include "platform/ui/ScrollBars.h"

// The window has no owner and starts hidden. combo_ is a reference, so the combo must outlive its
// list.
TComboListWindow::TComboListWindow(TCustomComboBox& combo) : TCustomControl(nullptr), combo_(combo)
{
    visible_ = false;
    // The list keeps the capture itself while it is open.
    controlStyle_ &= ~csCaptureMouse;
}

void TComboListWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // The base style is replaced, not extended. With WndParent 0 the list is a top-level popup.
    params.Style = WS_POPUP | WS_BORDER;
    // The scroll bar exists only in the window style, so a change to scrolling_ needs a new
    // window.
    if (scrolling_)
        params.Style |= WS_VSCROLL;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = 0;
}

int32_t TComboListWindow::VisibleRows() const
{
    // Gives at least one row even for an empty list or a DropDownCount of zero or less. For
    // example, Count 20 with DropDownCount 8 gives 8, Count 3 gives 3, and Count 0 gives 1.
    return std::clamp(combo_.Count(), 1, std::max(combo_.DropDownCount(), 1));
}

void TComboListWindow::Open(bool fromMouse)
{
    // The scroll style is fixed when the window is created, so the window is rebuilt only when the
    // need for a scroll bar changes.
    bool scrolling = combo_.Count() > VisibleRows();
    if (scrolling != scrolling_) {
        scrolling_ = scrolling;
        if (HandleAllocated())
            RecreateWnd();
    }
    SetFont(combo_.Font());
    SetColor(combo_.Color());
    // Place sizes the window from rowHeight_, so it must be read first.
    rowHeight_ = combo_.ListItemHeight();
    Place();
    open_ = true;
    tracking_ = fromMouse;
    enteredList_ = false;
    // Clamps the old top index against the current count and refreshes the scroll bar of a rebuilt
    // window.
    SetTopIndex(topIndex_);
    Show();
    // Holding the capture lets presses outside the window arrive here, where they close the list.
    SetCapture(Handle());
}

void TComboListWindow::Close()
{
    if (!open_)
        return;
    open_ = false;
    tracking_ = false;
    // Releases the capture only when this window holds it.
    if (HandleAllocated() && GetCapture() == handle_)
        ReleaseCapture();
    Hide();
}

// Below the combo, or above it when the work area has no room below.
void TComboListWindow::Place()
{
    // For example, 8 rows of 16 pixels give 128 + 2 = 130.
    int32_t height = VisibleRows() * rowHeight_ + 2;
    // The list is never narrower than the combo, and CB_GETDROPPEDWIDTH can widen it.
    int32_t width = std::max(static_cast<int32_t>(combo_.Perform(CB_GETDROPPEDWIDTH)), combo_.Width());
    TPoint below = combo_.ClientToScreen({0, combo_.Height()});
    TRect work = WindowSystem().Backend().WorkArea();
    int32_t top = below.Y;
    // Flips above the combo only when the list fits there. Example: work area bottom 768, below.Y
    // 700, combo height 22 and list height 130. Since 830 > 768 and 700 - 22 - 130 = 548 >= 0, the
    // list is placed at top 548 and ends at the combo's top edge.
    if (top + height > work.Bottom && below.Y - combo_.Height() - height >= work.Top)
        top = below.Y - combo_.Height() - height;
    SetBounds(below.X, top, width, height);
}

void TComboListWindow::UpdateScrollBar()
{
    if (!scrolling_ || !HandleAllocated())
        return;
    TScrollInfo info;
    info.Mask = SIF_ALL;
    info.Min = 0;
    // The range is 0..Count-1 with a page of VisibleRows, so the thumb covers the visible share of
    // the list.
    info.Max = combo_.Count() - 1;
    info.Page = static_cast<uint32_t>(VisibleRows());
    info.Pos = topIndex_;
    SetScrollInfo(*this, SB_VERT, info);
}

void TComboListWindow::SetHotIndex(int32_t index)
{
    // An out-of-range index clears the highlight (-1) but still repaints.
    hotIndex_ = index >= 0 && index < combo_.Count() ? index : -1;
    if (hotIndex_ >= 0)
        MakeVisible(hotIndex_);
    Invalidate();
}

void TComboListWindow::SetTopIndex(int32_t index)
{
    // Keeps the last page full. With 20 items and 8 rows the top index can be at most 12; an empty
    // list gives 0.
    topIndex_ = std::clamp(index, 0, std::max(0, combo_.Count() - VisibleRows()));
    UpdateScrollBar();
    Invalidate();
}

void TComboListWindow::MakeVisible(int32_t index)
{
    // Scrolls as little as possible. For example, index 15 with top 0 and 8 rows sets the top to
    // 8.
    if (index < topIndex_)
        SetTopIndex(index);
    else if (index >= topIndex_ + VisibleRows())
        SetTopIndex(index - VisibleRows() + 1);
}

TRect TComboListWindow::ItemRect(int32_t index) const
{
    // Rows above topIndex_ get negative tops; Paint only asks for visible rows.
    int32_t top = (index - topIndex_) * rowHeight_;
    return Rect(0, top, ClientWidth(), top + rowHeight_);
}

int32_t TComboListWindow::ItemAt(TPoint clientPoint) const
{
    if (!PtInRect(ClientRect(), clientPoint))
        return -1;
    // Example: y 35, rows of 16 pixels, top 4 gives 4 + 2 = 6. The max with 1 avoids a division by
    // zero.
    int32_t index = topIndex_ + clientPoint.Y / std::max(rowHeight_, 1);
    return index < combo_.Count() ? index : -1;
}

bool TComboListWindow::OverScrollBar(TPoint clientPoint) const
{
    if (!scrolling_)
        return false;
    TRect client = ClientRect();
    // The scroll-bar strip lies just right of the client rectangle and is ScrollBarSize wide.
    return clientPoint.X >= client.Right && clientPoint.X < client.Right + ScrollBarSize &&
        clientPoint.Y >= client.Top && clientPoint.Y < client.Bottom;
}

// Scroll-bar tracking takes the capture for its own press and lets it go at
// the release; the open list takes it back.
void TComboListWindow::WndProc(TMessage& message)
{
    TCustomControl::WndProc(message);
    // IsWindow covers a handle that was destroyed while the message was handled.
    if (open_ && HandleAllocated() && GetCapture() != handle_ && WindowSystem().IsWindow(handle_))
        SetCapture(handle_);
}

void TComboListWindow::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        // While the list is open, these messages skip the base Dispatch, so the TControl click and
        // mouse events never run.
        if (open_) {
            MouseButton(message.Msg, LParamToPoint(message.LParam));
            return;
        }
        break;
    case WM_VSCROLL: {
        int32_t rows = VisibleRows();
        switch (LoWord(message.WParam)) {
        case SB_LINEUP: SetTopIndex(topIndex_ - 1); break;
        case SB_LINEDOWN: SetTopIndex(topIndex_ + 1); break;
        case SB_PAGEUP: SetTopIndex(topIndex_ - rows); break;
        case SB_PAGEDOWN: SetTopIndex(topIndex_ + rows); break;
        case SB_THUMBTRACK:
        // The high word is read as signed 16 bits.
        case SB_THUMBPOSITION: SetTopIndex(static_cast<int16_t>(HiWord(message.WParam))); break;
        default: break;
        }
        return;
    }
    case WM_MOUSEWHEEL:
        // The open list holds the mouse; the wheel is its combo's to turn.
        message.Result = combo_.Perform(WM_MOUSEWHEEL, message.WParam, message.LParam);
        return;
    default: break;
    }
    TCustomControl::Dispatch(message);
}

void TComboListWindow::MouseButton(uint32_t msg, TPoint p)
{
    int32_t index = ItemAt(p);
    switch (msg) {
    case WM_MOUSEMOVE:
        if (index >= 0) {
            enteredList_ = true;
            if (index != hotIndex_)
                SetHotIndex(index);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (OverScrollBar(p)) {
            // Sends the press as a non-client press on the vertical bar, in screen coordinates, so
            // the standard scroll-bar tracking runs.
            Perform(WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTVSCROLL), PointToLParam(ClientToScreen(p)));
        } else if (PtInRect(ClientRect(), p)) {
            tracking_ = true;
            enteredList_ = true;
            if (index >= 0)
                SetHotIndex(index);
        } else {
            // A press outside both the rows and the bar closes the list through the combo.
            combo_.HideList(false);
        }
        break;
    case WM_LBUTTONUP:
        // The release of the press that opened the list keeps it open unless
        // the mouse was dragged onto an item.
        if (tracking_ && enteredList_ && index >= 0)
            combo_.ChooseFromList(index);
        // Any release ends the tracking of the opening press.
        tracking_ = false;
        break;
    default: break;
    }
}

void TComboListWindow::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect client = ClientRect();
    canvas.Brush()->SetColor(combo_.Color());
    canvas.FillRect(client);
    // Stops at Count, so a short list draws no empty rows past its end.
    int32_t last = std::min(combo_.Count(), topIndex_ + VisibleRows());
    for (int32_t i = topIndex_; i < last; ++i)
        combo_.PaintItem(canvas, i, ItemRect(i), i == hotIndex_ ? ODS_SELECTED | ODS_FOCUS : 0);
}
