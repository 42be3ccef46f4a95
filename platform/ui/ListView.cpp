/*
 * Implements a self-drawn list view: items are rows, columns run left to right, and a child header
 * control shows the column captions in report view. The geometry helpers derive every rectangle
 * from topIndex_, scrollX_ and the column widths: RowHeight, RowTop, ColumnLeft and SubItemRect.
 * Painting, hit testing and the in-place editor all use these helpers. UpdateLayout settles the
 * auto-sized column widths, the scroll bars and the header. State changes go out through Notify
 * and come back as CN_NOTIFY, where they fire OnChanging, OnChange and OnSelectItem;
 * HandleListMessage answers the list messages.
 */
#include "platform/ui/ListView.h"

#include <algorithm>
#include <utility>

#include "platform/core/Strings.h"
#include "platform/gfx/DrawText.h"
#include "platform/gfx/Frames.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/Edit.h"
#include "platform/ui/HeaderControl.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/WindowSystem.h"

namespace {

// Function-key codes are consecutive, so this is the F2 key.
constexpr uint16_t KeyF2 = VK_F1 + 1;

constexpr int32_t CellMargin = 2;
constexpr int32_t CheckBoxSize = 13;

// Measures on a 1x1 scratch bitmap, so it works before the control has a window. "Wg" covers both
// an ascender and a descender.
int32_t FontHeight(const TFont* font)
{
    TBitmap scratch(1, 1, pf32bit);
    TCanvas canvas(&scratch);
    canvas.Font()->Assign(font);
    return canvas.TextHeight("Wg");
}

// Any alignment other than right or center maps to LVCFMT_LEFT. LVCFMT_IMAGE is added only for a
// column with an image index of 0 or more.
int32_t ColumnFormat(const TListColumn& column)
{
    int32_t fmt = column.Alignment() == taRightJustify ? LVCFMT_RIGHT
        : column.Alignment() == taCenter               ? LVCFMT_CENTER
                                                       : LVCFMT_LEFT;
    return column.ImageIndex() >= 0 ? fmt | LVCFMT_IMAGE : fmt;
}

uint32_t TextAlignment(TAlignment alignment)
{
    return alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
}

} // namespace

// The header is created hidden. SyncHeader shows it only in report view with column headers on.
TCustomListView::TCustomListView(TComponent* owner) : TWinControl(owner), columns_(*this), items_(*this)
{
    color_ = clWindow;
    parentColor_ = false;
    SetTabStop(true);
    SetBounds(0, 0, 250, 150);
    header_ = new THeaderControl(this);
    header_->SetParent(this);
    header_->SetVisible(false);
}

TCustomListView::~TCustomListView()
{
    // UpdateLayout returns at once when BeingDestroyed() is true. That way clearing items and
    // columns below triggers no layout on a half-torn-down control.
    MarkDestroying();
    // The in-place edit goes with the components; its exit ends nothing now.
    editor_ = nullptr;
    editedItem_ = nullptr;
    items_.items_.clear();
    columns_.Clear();
    // Nulling header_ after the delete makes UpdateLayout's header check stop any later layout
    // from touching it.
    delete header_;
    header_ = nullptr;
}

// ---- Properties ---------------------------------------------------------------------

void TCustomListView::SetViewStyle(TViewStyle value)
{
    if (viewStyle_ == value)
        return;
    viewStyle_ = value;
    UpdateLayout();
}

void TCustomListView::SetCheckboxes(bool value)
{
    if (checkboxes_ == value)
        return;
    checkboxes_ = value;
    // Turning check boxes on raises each item's state index to at least 1, which PaintCell needs
    // before it draws a box. An index already above 1 is kept. Turning them off sets every index
    // to 0.
    for (auto& item : items_.items_)
        item->stateIndex_ = value ? std::max(item->stateIndex_, 1) : 0;
    Invalidate();
}

void TCustomListView::SetRowSelect(bool value)
{
    if (rowSelect_ == value)
        return;
    rowSelect_ = value;
    Invalidate();
}

void TCustomListView::SetHideSelection(bool value)
{
    if (hideSelection_ == value)
        return;
    hideSelection_ = value;
    Invalidate();
}

void TCustomListView::SetShowColumnHeaders(bool value)
{
    if (showColumnHeaders_ == value)
        return;
    showColumnHeaders_ = value;
    UpdateLayout();
}

void TCustomListView::SetColumnClick(bool value)
{
    // There is no equality check: the value is always pushed to the header's buttons.
    columnClick_ = value;
    header_->SetButtons(value);
}

void TCustomListView::SetBorderStyle(TBorderStyle value)
{
    if (borderStyle_ == value)
        return;
    borderStyle_ = value;
    RecreateWnd();
}

void TCustomListView::SetSmallImages(TCustomImageList* value)
{
    // The header and layout are updated only when Set reports a change.
    if (!smallImages_.Set(value))
        return;
    header_->SetImages(value);
    UpdateLayout();
}

void TCustomListView::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    // Layout is redone only when Forget reports that it dropped the image list, since RowHeight
    // and SmallImageWidth depend on it.
    if (smallImages_.Forget(component, operation))
        UpdateLayout();
}

TListItem* TCustomListView::Selected() const
{
    // A linear scan in list order: with several items selected, only the first is returned.
    for (const auto& item : items_.items_)
        if (item->Selected())
            return item.get();
    return nullptr;
}

void TCustomListView::SetSelected(TListItem* item)
{
    // A non-null item is selected without touching the others. A null argument clears only the
    // first selected item.
    if (item) {
        item->SetSelected(true);
        return;
    }
    if (TListItem* current = Selected())
        current->SetSelected(false);
}

TListItem* TCustomListView::ItemFocused() const
{
    for (const auto& item : items_.items_)
        if (item->Focused())
            return item.get();
    return nullptr;
}

void TCustomListView::SetItemFocused(TListItem* item)
{
    if (item)
        item->SetFocused(true);
    else if (TListItem* current = ItemFocused())
        current->SetFocused(false);
}

// Returns null whenever topIndex_ is not below the item count, for example with no items.
TListItem* TCustomListView::TopItem() const { return topIndex_ < items_.Count() ? items_.Item(topIndex_) : nullptr; }

// ---- Geometry -------------------------------------------------------------------------

int32_t TCustomListView::HeaderHeight() const
{
    // The header is one text line plus 6 pixels tall, but only in report view with headers shown.
    // Otherwise it is 0, so rows start at the top.
    return viewStyle_ == vsReport && showColumnHeaders_ ? FontHeight(Font()) + 6 : 0;
}

int32_t TCustomListView::SmallImageWidth() const { return smallImages_ ? smallImages_->Width() : 0; }

int32_t TCustomListView::RowHeight() const
{
    // A row is the font's line plus 4, raised to fit the small images (height + 1) and a 13-pixel
    // check box plus 4. Example: a 13-pixel font with 16-pixel images and check boxes gives
    // max(17, 17, 17) = 17.
    int32_t height = FontHeight(Font()) + 4;
    if (smallImages_)
        height = std::max(height, smallImages_->Height() + 1);
    if (checkboxes_)
        height = std::max(height, CheckBoxSize + 4);
    return height;
}

int32_t TCustomListView::VisibleRowCount() const
{
    // The 1-pixel floor on RowHeight guards the division. Only whole rows are counted, and
    // negative space gives 0.
    return std::max((ClientHeight() - HeaderHeight()) / std::max(RowHeight(), 1), 0);
}

int32_t TCustomListView::TotalColumnWidth() const
{
    int32_t total = 0;
    for (int32_t i = 0; i < columns_.Count(); ++i)
        total += columns_.Items(i)->width_;
    return total;
}

int32_t TCustomListView::ColumnLeft(int32_t column) const
{
    // Column 0 starts at -scrollX_, so a horizontal scroll of 30 puts it at x = -30. An index past
    // the last column gives the right edge of all the columns.
    int32_t left = -scrollX_;
    for (int32_t i = 0; i < column && i < columns_.Count(); ++i)
        left += columns_.Items(i)->width_;
    return left;
}

// Rows above topIndex_ get negative tops; rows below the client area get tops past its height.
int32_t TCustomListView::RowTop(int32_t index) const { return HeaderHeight() + (index - topIndex_) * RowHeight(); }

TRect TCustomListView::SubItemRect(const TListItem* item, int32_t subItem, TDisplayCode code) const
{
    // With no columns, sub-item 0 is still allowed but gets zero width. An item not in the list,
    // or an out-of-range sub-item, gives an empty rect.
    int32_t index = items_.IndexOf(item);
    if (index < 0 || subItem < 0 || subItem >= std::max(columns_.Count(), 1))
        return TRect();
    int32_t top = RowTop(index);
    int32_t left = ColumnLeft(subItem);
    int32_t width = subItem < columns_.Count() ? columns_.Items(subItem)->width_ : 0;
    TRect cell = Rect(left, top, left + width, top + RowHeight());
    // drBounds requests and every sub-item past 0 get the whole cell. The exception is drIcon,
    // which gets a zero-width rect at the cell's left edge.
    if (code == drBounds || subItem > 0)
        return code == drIcon ? Rect(cell.Left, cell.Top, cell.Left, cell.Bottom) : cell;
    // Column 0 is split into the margin and state-image strip, then an icon as wide as the small
    // images, then the label up to the cell's right edge. Each edge is clamped to the cell.
    // Example: with a cell from 0 to 100, StateImageWidth 16 and 16-pixel images, the icon spans
    // 18 to 34 and the label 34 to 100.
    int32_t iconLeft = std::min(cell.Left + CellMargin + StateImageWidth(), cell.Right);
    TRect icon = Rect(iconLeft, cell.Top, std::min(iconLeft + SmallImageWidth(), cell.Right), cell.Bottom);
    TRect label = Rect(icon.Right, cell.Top, std::max(icon.Right, cell.Right), cell.Bottom);
    switch (code) {
    case drIcon: return icon;
    case drLabel: return label;
    // Any other code, such as drSelectBounds, spans icon and label but leaves out the state strip.
    default: return Rect(icon.Left, cell.Top, label.Right, cell.Bottom);
    }
}

TRect TCustomListView::ItemDisplayRect(const TListItem* item, TDisplayCode code) const
{
    TRect row = SubItemRect(item, 0, drBounds);
    // Whole bounds, and select bounds in row-select mode, span all the columns from column 0's
    // left edge.
    if (code == drBounds || (code == drSelectBounds && rowSelect_)) {
        row.Right = row.Left + TotalColumnWidth();
        return row;
    }
    return SubItemRect(item, 0, code);
}

THitTests TCustomListView::GetHitTestInfoAt(int32_t x, int32_t y) const
{
    // Points above the header line or below the client area are classified before any row is
    // computed. The row index is then checked against the item count.
    if (y < HeaderHeight())
        return htAbove;
    if (y >= ClientHeight())
        return htBelow;
    int32_t index = topIndex_ + (y - HeaderHeight()) / std::max(RowHeight(), 1);
    if (index >= items_.Count())
        return htNowhere;
    if (x < ColumnLeft(0))
        return htToLeft;
    if (x >= ColumnLeft(0) + TotalColumnWidth())
        return htToRight;
    const TListItem* item = items_.Item(index);
    TRect icon = SubItemRect(item, 0, drIcon);
    TRect label = SubItemRect(item, 0, drLabel);
    TPoint p{x, y};
    // The state icon zone is the strip StateImageWidth wide just left of the icon, and only when
    // check boxes are on.
    if (checkboxes_ && x >= icon.Left - StateImageWidth() && x < icon.Left)
        return htOnItem | htOnStateIcon;
    if (PtInRect(icon, p))
        return htOnItem | htOnIcon;
    // With row select, any x inside the columns counts as the label. This lets clicks on sub-item
    // cells hit the item.
    if (PtInRect(label, p) || rowSelect_)
        return htOnItem | htOnLabel;
    return htNowhere;
}

TListItem* TCustomListView::GetItemAt(int32_t x, int32_t y) const
{
    if (!(GetHitTestInfoAt(x, y) & htOnItem))
        return nullptr;
    // This recomputes the same row index that GetHitTestInfoAt used, which is known to be in range
    // once htOnItem is set.
    return items_.Item(topIndex_ + (y - HeaderHeight()) / std::max(RowHeight(), 1));
}

// ---- Layout and scrolling ---------------------------------------------------------------

void TCustomListView::ItemsChanged()
{
    // While updates are batched (updateCount_ above 0), layout and repainting are skipped.
    if (updateCount_ > 0)
        return;
    UpdateLayout();
    Invalidate();
}

void TCustomListView::ColumnsChanged()
{
    UpdateLayout();
    Invalidate();
}

void TCustomListView::BoundsChanged() { UpdateLayout(); }

// Auto-sized columns share what the others leave of the client width; the
// scroll bars that come or go change that width, so both are settled twice.
void TCustomListView::UpdateLayout()
{
    // CreateWnd and BoundsChanged both call UpdateLayout, and the passes below recreate the window
    // and change its size. layingOut_ makes those nested calls return at once.
    if (layingOut_ || !header_ || BeingDestroyed())
        return;
    layingOut_ = true;
    for (int pass = 0; pass < 2; ++pass) {
        AutoSizeColumns();
        UpdateScrollBars();
    }
    SyncHeader();
    layingOut_ = false;
}

void TCustomListView::AutoSizeColumns()
{
    int32_t fixed = 0;
    int32_t autoCount = 0;
    // The ternary counts the auto-sized columns and sums the widths of the fixed ones.
    for (int32_t i = 0; i < columns_.Count(); ++i)
        columns_.Items(i)->autoSize_ ? ++autoCount : fixed += columns_.Items(i)->width_;
    if (autoCount == 0)
        return;
    // The space left after the fixed columns, never negative, is split evenly. The last auto
    // column takes the remainder, so the widths add up exactly. Example: 101 pixels over 3 columns
    // gives 33, 33, 35.
    int32_t rest = std::max(ClientWidth() - fixed, 0);
    int32_t share = rest / autoCount;
    int32_t given = 0;
    for (int32_t i = 0; i < columns_.Count(); ++i)
        if (TListColumn* column = columns_.Items(i); column->autoSize_) {
            // The pre-decrement reaches 0 on the last auto-sized column.
            column->width_ = --autoCount == 0 ? rest - given : share;
            given += column->width_;
        }
}

void TCustomListView::SyncHeader()
{
    header_->SetVisible(HeaderHeight() > 0);
    header_->SetBounds(0, 0, ClientWidth(), HeaderHeight());
    header_->SetOffsetX(scrollX_);
    // The header is rebuilt only when its section count differs from the column count. Otherwise
    // each section is updated in place, keeping its format bits other than justification and
    // image.
    bool rebuild = header_->SectionCount() != columns_.Count();
    if (rebuild)
        while (header_->SectionCount() > 0)
            header_->DeleteSection(header_->SectionCount() - 1);
    for (int32_t i = 0; i < columns_.Count(); ++i) {
        const TListColumn& column = *columns_.Items(i);
        THDItem item;
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_IMAGE;
        item.text = column.caption_;
        item.cxy = column.width_;
        item.iImage = column.imageIndex_;
        int32_t kept = rebuild ? HDF_STRING : header_->Section(i).fmt & ~(HDF_JUSTIFYMASK | HDF_IMAGE);
        item.fmt = kept | (ColumnFormat(column) & HDF_JUSTIFYMASK) | (column.imageIndex_ >= 0 ? HDF_IMAGE : 0);
        if (rebuild)
            header_->InsertSection(i, item);
        else
            header_->Perform(HDM_SETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

// The bars come and go with the need for them, which changes the window's
// style; the client size that results can change the need once more.
void TCustomListView::UpdateScrollBars()
{
    // Without a handle there is no created style to compare. CreateWnd runs the layout once the
    // window exists.
    if (!HandleAllocated())
        return;
    // Each recreation changes the client size, which can flip the need for the other bar. For
    // example, a new vertical bar narrows the client so the columns overflow, and the horizontal
    // bar that follows then cuts the visible rows. Three passes bound this loop.
    for (int pass = 0; pass < 3; ++pass) {
        bool needV = items_.Count() > VisibleRowCount();
        bool needH = TotalColumnWidth() > ClientWidth();
        bool hasV = (CreatedStyle() & WS_VSCROLL) != 0;
        bool hasH = (CreatedStyle() & WS_HSCROLL) != 0;
        if (needV == hasV && needH == hasH)
            break;
        wantVScroll_ = needV;
        wantHScroll_ = needH;
        RecreateWnd();
    }
    // Once the bars settle, both positions are clamped to their valid ranges. Example: 50 items
    // with 20 visible rows allow a topIndex_ of 0 to 30.
    topIndex_ = std::clamp(topIndex_, 0, std::max(0, items_.Count() - VisibleRowCount()));
    scrollX_ = std::clamp(scrollX_, 0, std::max(0, TotalColumnWidth() - ClientWidth()));
    if (CreatedStyle() & WS_VSCROLL) {
        TScrollInfo info;
        // The range is the item indices and the page is the visible row count, so the thumb's
        // highest position is the count minus the page.
        info.Max = std::max(items_.Count() - 1, 0);
        info.Page = static_cast<uint32_t>(VisibleRowCount());
        info.Pos = topIndex_;
        SetScrollInfo(*this, SB_VERT, info);
    }
    if (CreatedStyle() & WS_HSCROLL) {
        TScrollInfo info;
        info.Max = std::max(TotalColumnWidth() - 1, 0);
        info.Page = static_cast<uint32_t>(ClientWidth());
        info.Pos = scrollX_;
        SetScrollInfo(*this, SB_HORZ, info);
    }
}

void TCustomListView::SetTopIndex(int32_t index)
{
    // Clamping to the last full page means that scrolling past the end stops with the final row at
    // the bottom.
    index = std::clamp(index, 0, std::max(0, items_.Count() - VisibleRowCount()));
    if (index == topIndex_)
        return;
    topIndex_ = index;
    UpdateScrollBars();
    Invalidate();
}

void TCustomListView::EnsureVisible(int32_t index)
{
    if (index < 0 || index >= items_.Count())
        return;
    // The view scrolls as little as it can: an item above the view becomes the top row, and one
    // below becomes the last visible row. Example: with top 10, 20 rows visible and index 35, the
    // top becomes 16.
    if (index < topIndex_)
        SetTopIndex(index);
    else if (index >= topIndex_ + std::max(VisibleRowCount(), 1))
        SetTopIndex(index - std::max(VisibleRowCount(), 1) + 1);
}

void TCustomListView::Scroll(int32_t dx, int32_t dy)
{
    if (dy != 0) {
        // dy is in pixels and is turned into whole rows, but any nonzero amount moves at least one
        // row. Example: with RowHeight 17, dy 10 moves 1 row and dy -40 moves -2.
        int32_t rows = dy / std::max(RowHeight(), 1);
        if (rows == 0)
            rows = dy > 0 ? 1 : -1;
        SetTopIndex(topIndex_ + rows);
    }
    if (dx != 0) {
        // Horizontal scrolling stays in pixels, clamped so the columns' right edge never leaves
        // the client's right edge.
        scrollX_ = std::clamp(scrollX_ + dx, 0, std::max(0, TotalColumnWidth() - ClientWidth()));
        UpdateScrollBars();
        header_->SetOffsetX(scrollX_);
        Invalidate();
    }
}

// ---- Sorting ----------------------------------------------------------------------------

bool TCustomListView::CustomSort(const TLVCompare& compare, intptr_t data)
{
    if (!compare)
        return false;
    // stable_sort keeps equal items in their current order; compare returns a negative value when
    // a goes first. Item indices change in place.
    std::stable_sort(items_.items_.begin(), items_.items_.end(),
                     [&](const std::unique_ptr<TListItem>& a, const std::unique_ptr<TListItem>& b) {
                         return compare(a.get(), b.get(), data) < 0;
                     });
    Invalidate();
    return true;
}

bool TCustomListView::AlphaSort()
{
    return CustomSort(
        [this](TListItem* a, TListItem* b, intptr_t data) {
            // A case-insensitive caption comparison, which OnCompare may overwrite. The data
            // argument is always 0 here.
            int32_t result = AnsiCompareText(a->Caption(), b->Caption());
            if (OnCompare)
                OnCompare(this, a, b, data, result);
            return result;
        },
        0);
}

// ---- State changes and notifications -------------------------------------------------------

bool TCustomListView::ChangeState(TListItem* item, uint32_t newState, uint32_t mask)
{
    int32_t index = items_.IndexOf(item);
    if (index < 0)
        return false;
    // The state image index is folded into the state bits, at bit 12 and up, so that one mask
    // covers both.
    uint32_t current = item->state_ | IndexToStateImageMask(static_cast<uint32_t>(item->stateIndex_));
    uint32_t oldBits = current & mask;
    uint32_t newBits = newState & mask;
    if (oldBits == newBits)
        return true;
    // A request that changes nothing succeeds without notifying anyone. A nonzero answer to
    // LVN_ITEMCHANGING vetoes the change and returns false.
    if (Notify(LVN_ITEMCHANGING, index, newBits, oldBits, LVIF_STATE) != 0)
        return false;
    // Only the masked bits outside the state-image field are replaced in state_. The state image
    // is kept separately in stateIndex_.
    item->state_ = (item->state_ & ~(mask & ~LVIS_STATEIMAGEMASK)) | (newBits & ~LVIS_STATEIMAGEMASK);
    if (mask & LVIS_STATEIMAGEMASK)
        item->stateIndex_ = static_cast<int32_t>((newBits & LVIS_STATEIMAGEMASK) >> 12);
    Invalidate();
    Notify(LVN_ITEMCHANGED, index, newBits, oldBits, LVIF_STATE);
    return true;
}

LRESULT TCustomListView::Notify(int32_t code, int32_t item, uint32_t newState, uint32_t oldState, uint32_t changed,
                                TPoint at, int32_t subItem)
{
    TNMListView notice;
    notice.hdr.hwndFrom = handle_;
    notice.hdr.code = code;
    notice.iItem = item;
    notice.iSubItem = subItem;
    notice.uNewState = newState;
    notice.uOldState = oldState;
    notice.uChanged = changed;
    notice.ptAction = at;
    // When both handles exist, the notice goes to the parent window as WM_NOTIFY. Otherwise
    // Perform delivers it to this control as CN_NOTIFY, so the events still fire without windows.
    if (parent_ && parent_->HandleAllocated() && HandleAllocated())
        return SendMessage(parent_->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    return Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

bool TCustomListView::CanChange(TListItem* item, TItemChange change)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, item, change, allow);
    return allow;
}

void TCustomListView::Change(TListItem* item, TItemChange change)
{
    if (OnChange)
        OnChange(this, item, change);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected)
{
    if (OnSelectItem)
        OnSelectItem(this, item, selected);
}

void TCustomListView::ColClick(TListColumn* column)
{
    if (OnColumnClick)
        OnColumnClick(this, column);
}

bool TCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage)
{
    // Only the item pre-paint stage is custom drawn, and only when OnCustomDrawItem is set.
    return target == dtItem && stage == cdPrePaint && static_cast<bool>(OnCustomDrawItem);
}

bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage)
{
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawItem)
        OnCustomDrawItem(this, item, state, defaultDraw);
    return defaultDraw;
}

// ---- Messages ------------------------------------------------------------------------------

void TCustomListView::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // The control asks for arrow keys and characters, and returns without reaching the base class.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETFOCUS:
        focused_ = true;
        Invalidate();
        break;
    case WM_KILLFOCUS:
        focused_ = false;
        Invalidate();
        break;
    case CM_COLORCHANGED:
        // A colour change goes to both the background and the text background through the LVM
        // handlers below.
        Perform(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color_));
        Perform(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(color_));
        break;
    case CM_FONTCHANGED:
        header_->SetFont(Font());
        UpdateLayout();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: MouseDownAt(LParamToPoint(message.LParam), mbLeft, message.Msg == WM_LBUTTONDBLCLK); break;
    case WM_RBUTTONDOWN: MouseDownAt(LParamToPoint(message.LParam), mbRight, false); break;
    case CM_RELEASE:
        // Editors retired by EndLabelEdit are deleted when the posted CM_RELEASE arrives, after
        // the editor's own call has returned. std::exchange empties the list before the loop.
        for (TEdit* editor : std::exchange(retiredEditors_, {}))
            delete editor;
        return;
    case CN_NOTIFY: {
        auto& notice = *reinterpret_cast<TNMListView*>(message.LParam);
        TListItem* item = notice.iItem >= 0 && notice.iItem < items_.Count() ? items_.Item(notice.iItem) : nullptr;
        // A state change counts before a text change; anything else counts as an image change.
        TItemChange change = (notice.uChanged & LVIF_STATE) ? ctState
            : (notice.uChanged & LVIF_TEXT)                 ? ctText
                                                            : ctImage;
        switch (notice.hdr.code) {
        // A Result of 1 vetoes the change. Changes to unknown items are allowed.
        case LVN_ITEMCHANGING: message.Result = item && !CanChange(item, change) ? 1 : 0; return;
        // Editing is vetoed when the item is unknown or CanEdit refuses it.
        case LVN_BEGINLABELEDIT: message.Result = item && CanEdit(item) ? 0 : 1; return;
        case LVN_ITEMCHANGED:
            if (!item)
                return;
            Change(item, change);
            // OnSelectItem fires only when the selected bit actually changed.
            if ((notice.uChanged & LVIF_STATE) && ((notice.uNewState ^ notice.uOldState) & LVIS_SELECTED))
                DoSelectItem(item, (notice.uNewState & LVIS_SELECTED) != 0);
            return;
        case LVN_COLUMNCLICK:
            if (notice.iSubItem >= 0 && notice.iSubItem < columns_.Count())
                ColClick(columns_.Items(notice.iSubItem));
            return;
        default: return;
        }
    }
    default: break;
    }
    TWinControl::Dispatch(message);
}

void TCustomListView::DefaultHandler(TMessage& message)
{
    // List messages are answered first. Others fall through to the header check, keys, scrolling,
    // and then the base class.
    if (HandleListMessage(message))
        return;
    switch (message.Msg) {
    case WM_NOTIFY:
        // Only WM_NOTIFY from the header's own window is handled here; other notices go on to the
        // base class.
        if (header_->HandleAllocated() &&
            reinterpret_cast<const TNMHdr*>(message.LParam)->hwndFrom == header_->Handle()) {
            HeaderNotify(message);
            return;
        }
        break;
    case WM_KEYDOWN: HandleKeyDown(static_cast<uint16_t>(message.WParam)); return;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        bool vertical = message.Msg == WM_VSCROLL;
        // Vertical scrolling moves by rows and horizontal by pixels. A line is 1 row or 16 pixels.
        // A page is the visible rows less one, or the client width.
        int32_t line = vertical ? 1 : 16;
        int32_t page = vertical ? std::max(VisibleRowCount() - 1, 1) : std::max(ClientWidth(), 1);
        int32_t position = vertical ? topIndex_ : scrollX_;
        switch (LoWord(message.WParam)) {
        case SB_LINEUP: position -= line; break;
        case SB_LINEDOWN: position += line; break;
        case SB_PAGEUP: position -= page; break;
        case SB_PAGEDOWN: position += page; break;
        case SB_THUMBTRACK:
        // The thumb position is read from the high word as a signed 16-bit value. Other codes,
        // such as SB_ENDSCROLL, change nothing.
        case SB_THUMBPOSITION: position = static_cast<int16_t>(HiWord(message.WParam)); break;
        default: return;
        }
        if (vertical)
            SetTopIndex(position);
        else
            Scroll(position - scrollX_, 0);
        return;
    }
    default: break;
    }
    TWinControl::DefaultHandler(message);
}

bool TCustomListView::HandleListMessage(TMessage& message)
{
    // Most list messages carry an item or column index in WParam.
    auto index = static_cast<int32_t>(static_cast<intptr_t>(message.WParam));
    switch (message.Msg) {
    case LVM_GETBKCOLOR: message.Result = static_cast<LRESULT>(bkColor_); return true;
    case LVM_SETBKCOLOR:
        bkColor_ = static_cast<TColor>(message.LParam);
        Invalidate();
        message.Result = 1;
        return true;
    case LVM_SETTEXTBKCOLOR:
        textBkColor_ = static_cast<TColor>(message.LParam);
        Invalidate();
        message.Result = 1;
        return true;
    case LVM_GETHEADER: message.Result = header_->HandleAllocated() ? header_->Handle() : 0; return true;
    case LVM_GETTOPINDEX: message.Result = topIndex_; return true;
    case LVM_GETCOUNTPERPAGE: message.Result = VisibleRowCount(); return true;
    case LVM_ENSUREVISIBLE:
        EnsureVisible(index);
        message.Result = 1;
        return true;
    case LVM_SCROLL:
        Scroll(index, static_cast<int32_t>(message.LParam));
        message.Result = 1;
        return true;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto& rect = *reinterpret_cast<TRect*>(message.LParam);
        if (index < 0 || index >= items_.Count())
            return true;
        // On input, rect.Left holds the display code, clamped to 0 to 3, and rect.Top holds the
        // sub-item index. The result then overwrites the rect. An index out of range leaves both
        // the rect and Result untouched.
        auto code = static_cast<TDisplayCode>(std::clamp(rect.Left, 0, 3));
        rect = message.Msg == LVM_GETITEMRECT ? ItemDisplayRect(items_.Item(index), code)
                                              : SubItemRect(items_.Item(index), rect.Top, code);
        message.Result = 1;
        return true;
    }
    case LVM_HITTEST: {
        auto& info = *reinterpret_cast<TLVHitTestInfo*>(message.LParam);
        THitTests hits = GetHitTestInfoAt(info.pt.X, info.pt.Y);
        TListItem* item = GetItemAt(info.pt.X, info.pt.Y);
        // A single LVHT flag is chosen by priority: state icon, icon, label, then the outside
        // zones.
        info.flags = (hits & htOnStateIcon) ? LVHT_ONITEMSTATEICON
            : (hits & htOnIcon)             ? LVHT_ONITEMICON
            : (hits & htOnLabel)            ? LVHT_ONITEMLABEL
            : (hits & htAbove)              ? LVHT_ABOVE
            : (hits & htBelow)              ? LVHT_BELOW
            : (hits & htToLeft)             ? LVHT_TOLEFT
            : (hits & htToRight)            ? LVHT_TORIGHT
                                            : LVHT_NOWHERE;
        info.iItem = item ? item->Index() : -1;
        // Result is the item index, or -1 when no item was hit.
        message.Result = info.iItem;
        return true;
    }
    case LVM_GETCOLUMN: {
        // An unknown column leaves the structure and Result untouched.
        if (index < 0 || index >= columns_.Count())
            return true;
        auto& out = *reinterpret_cast<TLVColumn*>(message.LParam);
        const TListColumn& column = *columns_.Items(index);
        if (out.mask & LVCF_FMT)
            out.fmt = ColumnFormat(column);
        if (out.mask & LVCF_WIDTH)
            out.cx = column.width_;
        if (out.mask & LVCF_TEXT)
            out.text = column.caption_;
        if (out.mask & LVCF_SUBITEM)
            out.iSubItem = index;
        if (out.mask & LVCF_IMAGE)
            out.iImage = column.imageIndex_;
        message.Result = 1;
        return true;
    }
    default: return false;
    }
}

// The header reports clicks and width changes; the columns follow it.
void TCustomListView::HeaderNotify(TMessage& message)
{
    auto& notice = *reinterpret_cast<TNMHeader*>(message.LParam);
    int32_t index = notice.iItem;
    switch (notice.hdr.code) {
    case HDN_ITEMCHANGED:
        // Dragging a header divider sets that column's width, then the scroll bars are redone.
        // Auto-sizing is not rerun here.
        if (index >= 0 && index < columns_.Count() && notice.pitem && (notice.pitem->mask & HDI_WIDTH)) {
            columns_.Items(index)->width_ = notice.pitem->cxy;
            UpdateScrollBars();
            Invalidate();
        }
        break;
    case HDN_ITEMCLICK:
        // A header click turns into LVN_COLUMNCLICK carrying the column index. It comes back
        // through CN_NOTIFY to ColClick.
        if (columnClick_)
            Notify(LVN_COLUMNCLICK, -1, 0, 0, 0, {}, index);
        break;
    default: break;
    }
    message.Result = 0;
}

// ---- Keys and mouse ----------------------------------------------------------------------

void TCustomListView::HandleKeyDown(uint16_t key)
{
    if (items_.Count() == 0)
        return;
    TListItem* focused = ItemFocused();
    // With no focused item, current is -1: Down moves to item 0, and Up clamps to 0.
    int32_t current = focused ? focused->Index() : -1;
    // A page is one row short of the visible count, so one row stays in view. Example: 20 rows
    // give a page of 19.
    int32_t page = std::max(VisibleRowCount() - 1, 1);
    switch (key) {
    case VK_UP: FocusAndSelect(std::max(current - 1, 0)); break;
    case VK_DOWN: FocusAndSelect(current + 1); break;
    case VK_PRIOR: FocusAndSelect(std::max(current - page, 0)); break;
    case VK_NEXT: FocusAndSelect(current + page); break;
    case VK_HOME: FocusAndSelect(0); break;
    case VK_END: FocusAndSelect(items_.Count() - 1); break;
    case VK_LEFT: Scroll(-16, 0); break;
    case VK_RIGHT: Scroll(16, 0); break;
    case VK_SPACE:
        if (checkboxes_ && focused)
            focused->SetChecked(!focused->Checked());
        break;
    case KeyF2:
        if (focused)
            BeginLabelEdit(focused, ScreenToClient(GetCursorPos()));
        break;
    default: break;
    }
}

void TCustomListView::FocusAndSelect(int32_t index)
{
    // Callers never pass an empty list: HandleKeyDown returns on no items, and MouseDownAt passes
    // a found item's index.
    index = std::clamp(index, 0, items_.Count() - 1);
    TListItem* item = items_.Item(index);
    item->SetSelected(true);
    item->SetFocused(true);
    EnsureVisible(index);
}

void TCustomListView::MouseDownAt(TPoint p, TMouseButton button, bool dbl)
{
    // The control takes focus before hit testing and selection.
    if (CanFocus() && !Focused())
        SetFocus();
    THitTests hits = GetHitTestInfoAt(p.X, p.Y);
    TListItem* item = GetItemAt(p.X, p.Y);
    int32_t index = item ? item->Index() : -1;
    // A second click on the selected item edits its caption: on the label, or
    // anywhere on a selected row.
    const bool editClick = button == mbLeft && !dbl && item && item->Selected() &&
        (hits & (rowSelect_ ? htOnItem : htOnLabel)) != 0 && !(hits & htOnStateIcon);
    // editClick was fixed before this line changes the selection, so only a second click on an
    // already selected item edits it. A click on the check box toggles it instead of selecting.
    if (button == mbLeft && (hits & htOnStateIcon) && checkboxes_ && !dbl)
        item->SetChecked(!item->Checked());
    else if (item)
        FocusAndSelect(index);
    else if (button == mbLeft)
        SetSelected(nullptr);
    // The right button sends NM_RCLICK whether single or double; the left button sends NM_DBLCLK
    // or NM_CLICK.
    int32_t code = button == mbRight ? NM_RCLICK : dbl ? NM_DBLCLK : NM_CLICK;
    Notify(code, index, 0, 0, 0, p);
    // Handlers of the click may remove the item, so IndexOf confirms it is still listed before
    // editing starts.
    if (editClick && items_.IndexOf(item) >= 0)
        BeginLabelEdit(item, p);
}

// ---- Label editing --------------------------------------------------------------------------

namespace {

// Enter and Esc end the edit rather than pressing the form's buttons.
class TLabelEditor : public TEdit {
public:
    using TEdit::TEdit;

protected:
    void Dispatch(TMessage& message) override
    {
        // Asking for all keys lets Enter and Esc reach OnKeyDown instead of the dialog.
        if (message.Msg == WM_GETDLGCODE)
            message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
        else
            TEdit::Dispatch(message);
    }
};

} // namespace

// Editing starts at the mouse cursor's position in the list's client coordinates.
bool TListItem::EditCaption() { return owner_.BeginLabelEdit(this, owner_.ScreenToClient(GetCursorPos())); }

bool TCustomListView::CanEdit(TListItem* item)
{
    // readOnly_ refuses an edit before OnEditing is asked.
    bool allow = !readOnly_;
    if (allow && OnEditing)
        OnEditing(this, item, allow);
    return allow;
}

void TCustomListView::Edited(TListItem* item, std::string& text)
{
    if (OnEdited)
        OnEdited(this, item, text);
}

bool TCustomListView::BeginLabelEdit(TListItem* item, TPoint at)
{
    // Only one edit runs at a time, and it needs a handle. The LVN_BEGINLABELEDIT round trip lets
    // CanEdit veto it in Dispatch.
    if (editor_ || !item || !HandleAllocated() || Notify(LVN_BEGINLABELEDIT, item->Index(), 0, 0, 0, at) != 0)
        return false;
    EnsureVisible(item->Index());
    editedItem_ = item;
    editor_ = new TLabelEditor(this);
    const TRect label = SubItemRect(item, 0, drLabel);
    // The editor covers the caption's label area and is at least 40 pixels wide.
    editor_->SetBounds(label.Left, label.Top, std::max(label.Width(), 40), label.Height());
    editor_->SetParent(this);
    editor_->SetText(item->Caption());
    editor_->SelectAll();
    editor_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
        if (key == VK_RETURN || key == VK_ESCAPE) {
            const bool keep = key == VK_RETURN;
            // Zeroing the key stops the edit from processing Enter or Esc any further.
            key = 0;
            EndLabelEdit(keep);
        }
    };
    // Losing focus commits the text.
    editor_->OnExit = [this](TObject*) { EndLabelEdit(true); };
    if (editor_->CanFocus())
        editor_->SetFocus();
    return true;
}

// The edit may be the one calling: it is hidden now and freed later.
void TCustomListView::EndLabelEdit(bool keepText)
{
    // Clearing editor_ first makes a nested call, such as OnExit when focus moves back, find no
    // editor and return.
    TEdit* editor = std::exchange(editor_, nullptr);
    TListItem* item = std::exchange(editedItem_, nullptr);
    if (!editor)
        return;
    std::string text = editor->Text();
    const bool hadFocus = editor->Focused();
    editor->SetVisible(false);
    retiredEditors_.push_back(editor);
    // The editor may be the caller, so it is only hidden and queued here. The posted CM_RELEASE
    // deletes it later.
    PostMessage(Handle(), CM_RELEASE);
    if (hadFocus && CanFocus())
        SetFocus();
    // Esc, or an item removed while editing, discards the text.
    if (!keepText || items_.IndexOf(item) < 0)
        return;
    // OnEdited receives the text by reference and may change it before it becomes the caption.
    Edited(item, text);
    item->SetCaption(text);
}

// ---- Window and painting ---------------------------------------------------------------------

void TCustomListView::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
    // The scroll-bar styles come from the wants that UpdateScrollBars sets before recreating the
    // window.
    if (wantVScroll_)
        params.Style |= WS_VSCROLL;
    if (wantHScroll_)
        params.Style |= WS_HSCROLL;
    if (borderStyle_ == bsSingle)
        params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListView::CreateWnd()
{
    TWinControl::CreateWnd();
    // Layout runs after the handle exists, because UpdateScrollBars does nothing without one.
    UpdateLayout();
}

void TCustomListView::PaintWindow(TCanvas& canvas)
{
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(bkColor_);
    canvas.FillRect(ClientRect());
    // One extra row is painted so that a partly visible last row is drawn.
    int32_t last = std::min(items_.Count(), topIndex_ + VisibleRowCount() + 1);
    for (int32_t i = topIndex_; i < last; ++i)
        PaintItem(canvas, i);
}

void TCustomListView::PaintItem(TCanvas& canvas, int32_t index)
{
    TListItem* item = items_.Item(index);
    // A selection shows while focused, or always when hideSelection_ is off. Without focus it is
    // painted in the button-face colour.
    bool highlighted = item->Selected() && (focused_ || !hideSelection_);
    TCustomDrawState state = 0;
    if (item->Selected())
        state |= cdsSelected;
    if (item->Focused() && focused_)
        state |= cdsFocused;
    if (!Enabled())
        state |= cdsDisabled;
    int saved = canvas.SaveDC();
    canvas.Font()->Assign(Font());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(textBkColor_);
    // drawCanvas_ points at the canvas only during the handler's call. A handler that clears
    // defaultDraw skips default drawing, and the DC is restored.
    if (IsCustomDrawn(dtItem, cdPrePaint)) {
        drawCanvas_ = &canvas;
        bool defaultDraw = CustomDrawItem(item, state, cdPrePaint);
        drawCanvas_ = nullptr;
        if (!defaultDraw) {
            canvas.RestoreDC(saved);
            return;
        }
    }
    TRect row = ItemDisplayRect(item, drBounds);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(row);
    if (highlighted) {
        canvas.Brush()->SetColor(focused_ ? clHighlight : clBtnFace);
        // Without row select, only column 0's label area is highlighted.
        canvas.FillRect(rowSelect_ ? row : SubItemRect(item, 0, drLabel));
    }
    for (int32_t column = 0; column < columns_.Count(); ++column)
        PaintCell(canvas, item, column, highlighted && (rowSelect_ || column == 0));
    if (item->Focused() && focused_) {
        canvas.Brush()->SetColor(clWindow);
        canvas.DrawFocusRect(rowSelect_ ? row : SubItemRect(item, 0, drLabel));
    }
    canvas.RestoreDC(saved);
}

void TCustomListView::PaintCell(TCanvas& canvas, TListItem* item, int32_t column, bool highlighted)
{
    TRect cell = SubItemRect(item, column, drBounds);
    int saved = canvas.SaveDC();
    canvas.IntersectClipRect(cell.Left, cell.Top, cell.Right, cell.Bottom);
    if (column == 0) {
        TRect icon = SubItemRect(item, 0, drIcon);
        // The box sits in the state strip left of the icon, centred vertically. It is drawn only
        // for items with a state index above 0.
        if (checkboxes_ && item->stateIndex_ > 0) {
            int32_t top = cell.Top + (cell.Height() - CheckBoxSize) / 2;
            TRect box = Bounds(icon.Left - StateImageWidth() + 1, top, CheckBoxSize, CheckBoxSize);
            DrawFrameControl(canvas, box, DFC_BUTTON,
                             DFCS_BUTTONCHECK | DFCS_FLAT | (item->Checked() ? DFCS_CHECKED : 0));
        }
        if (smallImages_ && item->imageIndex_ >= 0)
            smallImages_->Draw(&canvas, icon.Left, cell.Top + (cell.Height() - smallImages_->Height()) / 2,
                               item->imageIndex_, Enabled());
    }
    // Column 0 shows the caption and column n shows sub-item n-1. A missing sub-item shows blank.
    std::string text = column == 0              ? item->caption_
        : column - 1 < item->subItems_->Count() ? item->subItems_->Strings(column - 1)
                                                : std::string();
    // The text is inset by CellMargin on both sides of the label area.
    TRect textRect = InflateRect(SubItemRect(item, column, drLabel), -CellMargin, 0);
    canvas.Brush()->SetStyle(bsClear);
    // Grey text for a disabled control comes before the highlight colours. Otherwise the font's
    // own colour stays.
    if (!Enabled())
        canvas.Font()->SetColor(clGrayText);
    else if (highlighted)
        canvas.Font()->SetColor(focused_ ? clHighlightText : clBtnText);
    // Cells hold data, such as file names, not captions: an "&" is shown,
    // not taken as an accelerator mark.
    DrawText(canvas, text, textRect,
             TextAlignment(columns_.Items(column)->alignment_) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS |
                 DT_NOPREFIX);
    canvas.RestoreDC(saved);
}
