/*
 * Extends the common list view with three colours (normal, focus and disabled) that follow enabled
 * and focus state, a painted non-client frame with hot tracking and a frame controller link, and
 * stretching of the last report column to fill the client width. It also adds sorting by clicked
 * column text, veto and change events for check boxes, and a limit on label editing in row-select
 * mode. Dispatch routes every message: DispatchHotMessage sees it first, and most other cases run
 * the inherited handler before this class's own step, so those steps can read or override
 * message.Result. Header sort formats are reapplied at window creation, again through a posted
 * message, before painting when they are stale, and after header tracking notifications.
 */
#include "controls/TarqListVw.h"

#include "controls/TarqFrames.h"
#include "controls/TarqGrafx.h"
#include "controls/TarqScheme.h"
#include "controls/TarqShellUtils.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Strings.h"
#include "platform/ui/HeaderControl.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/Themes.h"
#include "platform/ui/WindowSystem.h"

namespace {

// Check-box state images as LVN_ITEMCHANGING reports them.
constexpr uint32_t UncheckedState = 0x1000;
constexpr uint32_t CheckedState = 0x2000;
// Asks for one more header-format pass once the header window exists.
constexpr uint32_t WM_UPDATEHEADERFORMATS = WM_USER + 100;

// Column 0 is the caption and column n is sub-item n-1. With two sub-items, column 3 checks 2 < 2,
// finds it false and returns an empty string instead of indexing past the end.
std::string ColumnText(const TListItem& item, int32_t column)
{
    if (column == 0)
        return item.Caption();
    const TStrings* subItems = item.SubItems();
    return column - 1 < subItems->Count() ? subItems->Strings(column - 1) : std::string();
}

} // namespace

// Each construction calls the registration, which the function-local static makes a no-op after
// the first time.
TTarqCustomListView::TTarqCustomListView(TComponent* owner) : TCustomListView(owner) { RegisterTarqListViewClasses(); }

TTarqCustomListView::~TTarqCustomListView() { MarkDestroying(); }

// A packed file version keeps the major version in the high word and the minor version in the low
// word, so 0x00060000 means 6.0. Version 5.82 gives 0x00050052 and fails the test.
bool TTarqCustomListView::HasComCtl6() const { return FileVersionMS(CommonControlsVersion()) >= 0x00060000; }

uint64_t TTarqCustomListView::CommonControlsVersion() const { return ComCtlVersion; }

// ---- Colours --------------------------------------------------------------------

void TTarqCustomListView::UpdateColors()
{
    // While the component loads, nothing is applied, because Loaded calls UpdateColors once
    // loading ends.
    if (IsLoading())
        return;
    // Disabled takes priority over focused, so a focused but disabled list still shows the
    // disabled colour.
    colors_.Show(*this, !Enabled() ? colors_.disabled : hot_.focused ? colors_.focus : colors_.normal);
}

void TTarqCustomListView::ColorChanged()
{
    colors_.Adopt(Color());
    // With themes the frame is not repainted here.
    if (frame_.visible && !UsesThemes())
        InvalidateFrame();
    // Both the background and the text background are sent to the list, so item text cells match
    // the empty area. ColorToRGB resolves colour constants to a plain RGB value before the message
    // sends it.
    Perform(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
    Perform(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

void TTarqCustomListView::SetDisabledColor(TColor value)
{
    colors_.disabled = value;
    // The visible colours are reapplied only when the current state uses this colour. The frame is
    // invalidated in either case.
    if (!Enabled())
        UpdateColors();
    InvalidateFrame();
}

void TTarqCustomListView::SetFocusColor(TColor value)
{
    colors_.focus = value;
    // As with the disabled colour, the colours are reapplied only when the list is focused.
    if (hot_.focused)
        UpdateColors();
    InvalidateFrame();
}

// Disabled, every item is custom drawn so that it lies on DisabledColor.
bool TTarqCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage)
{
    // Returning true for every target and stage makes CustomDrawItem run for all items while
    // disabled.
    if (!Enabled())
        return true;
    return TCustomListView::IsCustomDrawn(target, stage);
}

bool TTarqCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage)
{
    // The inherited result is kept as the return value. The brush is changed after the inherited
    // call so that the disabled colour is the one in effect.
    bool defaultDraw = TCustomListView::CustomDrawItem(item, state, stage);
    if (!Enabled() && Canvas()) {
        // Through clNone, so that the brush changes even when it already had
        // the colour.
        Canvas()->Brush()->SetColor(clNone);
        Canvas()->Brush()->SetColor(colors_.disabled);
    }
    return defaultDraw;
}

// ---- Hot state and frame ------------------------------------------------------

void TTarqCustomListView::SetMouseState(TTarqMouseStateKind kind, bool value)
{
    hot_.Set(kind, value);
    // Only a hot-tracking frame looks different when the hot state changes, so other frames are
    // not redrawn.
    if (frame_.hotTrack)
        InvalidateFrame();
    UpdateColors();
}

void TTarqCustomListView::InvalidateFrame()
{
    // Skipped while loading or before a window exists, because there is no frame to redraw then.
    if (!IsLoading() && HandleAllocated())
        RedrawNonClientFrame(*this, Rect(0, 0, Width(), Height()));
}

void TTarqCustomListView::PaintNonClient(TCanvas& windowCanvas)
{
    // The inherited non-client area is painted first, and frame_ then draws over it using the
    // current hot state.
    TCustomListView::PaintNonClient(windowCanvas);
    frame_.DrawNonClient(windowCanvas, Width(), Height(), Color(), IsHot());
}

void TTarqCustomListView::SetFrameColor(TColor value) { ChangeFrame(frame_.color, value); }
void TTarqCustomListView::SetFrameHotColor(TColor value) { ChangeFrame(frame_.hotColor, value); }
void TTarqCustomListView::SetFrameHotStyle(TFrameStyle value) { ChangeFrame(frame_.hotStyle, value); }
void TTarqCustomListView::SetFrameSides(TSides value) { ChangeFrame(frame_.sides, value); }
void TTarqCustomListView::SetFrameStyle(TFrameStyle value) { ChangeFrame(frame_.style, value); }
void TTarqCustomListView::SetFramingPreference(TFramingPreference value)
{
    ChangeFrame(frame_.framingPreference, value);
}

void TTarqCustomListView::SetFrameHotTrack(bool value)
{
    // Returns early when TakeHotTrack reports false. Turning hot tracking on also makes the frame
    // visible.
    if (!frame_.TakeHotTrack(value, IsLoading()))
        return;
    if (value)
        SetFrameVisible(true);
    InvalidateFrame();
}

void TTarqCustomListView::SetFrameVisible(bool value)
{
    if (frame_.visible == value)
        return;
    frame_.visible = value;
    // The frame lives in the non-client area, so a change of visibility recreates the window. This
    // is skipped while a frame controller is being linked, and also when there is no window yet.
    if (!linking_ && HandleAllocated())
        RecreateWnd();
}

void TTarqCustomListView::SetFrameController(TTarqFrameController* value)
{
    // The scope guard clears linking_ even if frameLink_.Set throws, so later SetFrameVisible
    // calls can recreate the window again.
    linking_ = true;
    const TScopeExit endLinking([this] { linking_ = false; });
    frameLink_.Set(value);
}

void TTarqCustomListView::Notification(TComponent* component, TOperation operation)
{
    TCustomListView::Notification(component, operation);
    // frameLink_ sees every notification after the inherited handler.
    frameLink_.Forget(component, operation);
}

// ---- Last column ------------------------------------------------------------------

void TTarqCustomListView::SetFillLastColumn(bool value)
{
    if (fillLastColumn_ == value)
        return;
    fillLastColumn_ = value;
    FillLastColumnWidth();
}

void TTarqCustomListView::FillLastColumnWidth() { FillLastColumnWidth(false); }

// Without items the vertical bar may still come, and while loading the items
// are not there yet: leave room for it.
void TTarqCustomListView::FillLastColumnWidth(bool fromLoaded)
{
    const int32_t count = Columns()->Count();
    // Applies only to report view with stretching on and at least one column, and never while the
    // control is being destroyed.
    if (!fillLastColumn_ || ViewStyle() != vsReport || HasState(csDestroying) || count == 0)
        return;
    Items()->BeginUpdate();
    int32_t others = 0;
    // Sums every column except the last.
    for (int32_t i = 0; i < count - 1; ++i)
        others += Column(i)->Width();
    int32_t width = ClientWidth();
    // Example with items present and a 400-pixel client: columns of 100 and 150 leave 150, so the
    // last column becomes 150 wide. If the others sum to 398, the gap of 2 is not above 4, so the
    // width is set to 5 instead. If the others fill the width or more, the last column is left
    // alone.
    if (Items()->Count() == 0 || fromLoaded)
        width -= ScrollBarSize;
    if (others < width)
        Column(count - 1)->SetWidth(width - others > 4 ? width - others : 5);
    Items()->EndUpdate();
}

void TTarqCustomListView::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // The change test runs before the inherited call, because that call updates Left, Top, Width
    // and Height.
    const bool changed = left != Left() || top != Top() || width != Width() || height != Height();
    TCustomListView::SetBounds(left, top, width, height);
    if (changed && HandleAllocated())
        FillLastColumnWidth();
}

// ---- Sorting ------------------------------------------------------------------------

int32_t TTarqCustomListView::CompareAscending(const TListItem* item1, const TListItem* item2, int32_t column)
{
    // A missing item or a negative column compares as equal.
    if (!item1 || !item2 || column < 0)
        return 0;
    const std::string text1 = ColumnText(*item1, column);
    const std::string text2 = ColumnText(*item2, column);
    const int32_t result = CompareText(text1, text2);
    // Empty text sorts after any text in ascending order. "abc" against "" gives a positive
    // CompareText result, but -1 is returned, so "abc" comes first. Two empty strings stay equal.
    if (result > 0 && text2.empty())
        return -1;
    if (result < 0 && text1.empty())
        return 1;
    return result;
}

void TTarqCustomListView::ColClick(TListColumn* column)
{
    if (alphaSortAll_ && column) {
        const int32_t index = column->Index();
        // Clicking the same column twice sorts descending and resets lastSortedColumn_ to -1, so a
        // third click sorts ascending again. For column 2 the sequence is: ascending and last
        // becomes 2, then descending and last becomes -1, then ascending.
        const bool descending = index == lastSortedColumn_;
        SortBy(index, descending);
        lastSortedColumn_ = descending ? -1 : index;
    }
    // The inherited ColClick, and any handler behind it, runs after the sort.
    TCustomListView::ColClick(column);
}

void TTarqCustomListView::SortBy(int32_t column, bool descending)
{
    SetSortColumn(column);
    SetSortDescending(descending);
    // The column index is passed through as the callback's data. Descending order negates the
    // ascending result, so the empty-last rule is reversed as well.
    CustomSort(
        [descending](TListItem* a, TListItem* b, intptr_t data) {
            const int32_t result = CompareAscending(a, b, static_cast<int32_t>(data));
            return descending ? -result : result;
        },
        column);
}

void TTarqCustomListView::SetSortColumn(int32_t value)
{
    if (sortColumn_ == value)
        return;
    // Both the old and the new header item are invalidated, so the sort mark disappears from one
    // and appears on the other.
    InvalidateHeaderItem(sortColumn_);
    sortColumn_ = value;
    InvalidateHeaderItem(sortColumn_);
    // Header sort formats are applied only with common controls 6 and an existing header window.
    if (HasComCtl6() && Header()->HandleAllocated())
        UpdateHeaderFormats();
}

void TTarqCustomListView::SetSortDescending(bool value)
{
    if (sortDescending_ == value)
        return;
    sortDescending_ = value;
    InvalidateHeaderItem(sortColumn_);
    if (HasComCtl6()) {
        UpdateHeaderFormats();
        Header()->Update();
    }
}

// ---- Check boxes ----------------------------------------------------------------------

void TTarqCustomListView::DoCheckStateChanging(TListItem* item, bool toBeChecked, bool& allowChange)
{
    // Both events are optional.
    if (OnCheckStateChanging)
        OnCheckStateChanging(this, item, toBeChecked, allowChange);
}

void TTarqCustomListView::DoCheckStateChange(TListItem* item)
{
    if (OnCheckStateChange)
        OnCheckStateChange(this, item);
}

void TTarqCustomListView::CheckBoxNotify(TMessage& message)
{
    const auto& notice = *reinterpret_cast<const TNMListView*>(message.LParam);
    // Only a new state exactly equal to one of the two check images counts, so changes that also
    // carry other state bits are ignored. Out-of-range item indexes are ignored too.
    const bool checkState = notice.uNewState == CheckedState || notice.uNewState == UncheckedState;
    if (!Checkboxes() || !checkState || notice.iItem < 0 || notice.iItem >= Items()->Count())
        return;
    TListItem* item = Items()->Item(notice.iItem);
    // Runs only if nothing has vetoed the change yet. Setting Result to 1 cancels the check
    // change.
    if (notice.hdr.code == LVN_ITEMCHANGING && message.Result == 0) {
        bool allow = true;
        DoCheckStateChanging(item, notice.uNewState == CheckedState, allow);
        if (!allow)
            message.Result = 1;
    } else if (notice.hdr.code == LVN_ITEMCHANGED) {
        DoCheckStateChange(item);
    }
}

// ---- Window and messages ------------------------------------------------------------

void TTarqCustomListView::Loaded()
{
    TCustomListView::Loaded();
    // The colours skipped by UpdateColors during loading are applied now, the focus state starts
    // cleared, and the last column is filled with room left for the vertical bar.
    UpdateColors();
    SetMouseState(msFocus, false);
    FillLastColumnWidth(true);
}

void TTarqCustomListView::CreateWnd()
{
    TCustomListView::CreateWnd();
    // A new window has none of the earlier settings, so the colours are sent again.
    Perform(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
    Perform(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
    // Formats are applied now and again through the posted message, which reaches Dispatch after
    // the header window exists.
    UpdateHeaderFormats();
    PostMessage(Handle(), WM_UPDATEHEADERFORMATS, 0, 0);
}

void TTarqCustomListView::SetViewStyle(TViewStyle value)
{
    TCustomListView::SetViewStyle(value);
    if (value == vsReport)
        UpdateHeaderFormats();
}

// The header's sections are rebuilt with plain formats whenever the columns
// change; the formats are put right before the header paints.
void TTarqCustomListView::PaintWindow(TCanvas& canvas)
{
    // Formats are brought up to date before any painting, because column changes rebuild the
    // header sections with plain formats.
    if (!HeaderFormatsCurrent())
        UpdateHeaderFormats();
    TCustomListView::PaintWindow(canvas);
}

// OnMouseWheel still has the first say; the list then scrolls by itself.
bool TTarqCustomListView::DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    if (handled)
        return true;
    // Example: with WheelScrollLines at 3 in report view the distance is 48 pixels. A negative
    // delta scrolls down by 48 and a positive one scrolls up. The call reports the wheel as
    // handled in every case.
    const int32_t step = ViewStyle() == vsIcon ? 32 : 16;
    const int32_t distance = WheelScrollLines * step;
    Scroll(0, wheelDelta < 0 ? distance : -distance);
    return true;
}

void TTarqCustomListView::LabelEditNotify(TMessage& message)
{
    const auto& notice = *reinterpret_cast<const TNMListView*>(message.LParam);
    // The limit applies only in report view with RowSelect on and EditOnRowClick off, and only
    // when no earlier handler has already cancelled the edit.
    if (notice.hdr.code != LVN_BEGINLABELEDIT || message.Result != 0 || ViewStyle() != vsReport || !RowSelect() ||
        editOnRowClick_)
        return;
    const bool known = notice.iItem >= 0 && notice.iItem < Items()->Count();
    // Editing starts only when the click point lies inside the item's label rectangle. Otherwise
    // Result 1 cancels the edit, as it does for an unknown item.
    if (!known || !PtInRect(Items()->Item(notice.iItem)->DisplayRect(drLabel), notice.ptAction))
        message.Result = 1;
}

void TTarqCustomListView::Dispatch(TMessage& message)
{
    const auto inherited = [this](TMessage& routed) { TCustomListView::Dispatch(routed); };
    const auto setMouseState = [this](TTarqMouseStateKind kind, bool value) { SetMouseState(kind, value); };
    // Messages that DispatchHotMessage consumes go no further.
    if (DispatchHotMessage(*this, message, inherited, setMouseState))
        return;
    switch (message.Msg) {
    case CN_NOTIFY:
        // The right-click handler runs before the inherited notification handling.
        if (reinterpret_cast<const TNMHdr*>(message.LParam)->code == NM_RCLICK)
            RightClickNotify(*reinterpret_cast<const TNMListView*>(message.LParam));
        // The inherited handler runs first, so the check-box and label-edit steps see and can
        // change its Result.
        TCustomListView::Dispatch(message);
        CheckBoxNotify(message);
        LabelEditNotify(message);
        break;
    case WM_CONTEXTMENU: ContextMenuRequest(message); break;
    case WM_RBUTTONUP: RightButtonUp(message); break;
    case WM_NOTIFY:
        TCustomListView::Dispatch(message);
        // Only notifications that come from the header window reach HeaderNotify.
        if (Header()->HandleAllocated() &&
            reinterpret_cast<const TNMHdr*>(message.LParam)->hwndFrom == Header()->Handle())
            HeaderNotify(message);
        break;
    case WM_DRAWITEM: {
        auto& draw = *reinterpret_cast<TDrawItemStruct*>(message.LParam);
        // Only header items are drawn here. All other owner-drawn items go to the inherited
        // handler.
        if (draw.CtlType != ODT_HEADER) {
            TCustomListView::Dispatch(message);
            break;
        }
        DrawHeaderItem(draw);
        // Result 1 reports the header item as drawn.
        message.Result = 1;
        break;
    }
    case WM_UPDATEHEADERFORMATS: UpdateHeaderFormats(); break;
    case CM_ENABLEDCHANGED:
        TCustomListView::Dispatch(message);
        UpdateColors();
        break;
    case CM_COLORCHANGED:
        TCustomListView::Dispatch(message);
        ColorChanged();
        break;
    case CM_SYSCOLORCHANGE:
        TCustomListView::Dispatch(message);
        // Only a colour with the sign bit set is reapplied after a system colour change, by
        // sending CM_COLORCHANGED, which goes through ColorChanged.
        if (static_cast<int32_t>(Color()) < 0)
            Perform(CM_COLORCHANGED);
        break;
    case CM_PARENTCOLORCHANGED:
        TCustomListView::Dispatch(message);
        if (frame_.visible)
            InvalidateFrame();
        break;
    case WM_SIZE:
        TCustomListView::Dispatch(message);
        if (frame_.visible && !UsesThemes())
            InvalidateFrame();
        break;
    default: TCustomListView::Dispatch(message); break;
    }
}

void TTarqCustomListView::HeaderNotify(TMessage& message)
{
    // HDN_ENDTRACK appears in both switches, so it stretches the last column and also reapplies
    // the formats.
    switch (reinterpret_cast<const TNMHdr*>(message.LParam)->code) {
    case HDN_ENDTRACK:
    case HDN_DIVIDERDBLCLICK: FillLastColumnWidth(); break;
    default: break;
    }
    switch (reinterpret_cast<const TNMHdr*>(message.LParam)->code) {
    case HDN_BEGINTRACK:
    case HDN_ENDTRACK:
    case HDN_ITEMCHANGED:
        // Tracking rebuilds the header's formats, so they are applied again, and a visible frame
        // makes the whole control repaint.
        UpdateHeaderFormats();
        if (frame_.visible)
            Invalidate();
        break;
    case HDN_ITEMCLICK: Header()->Invalidate(); break;
    default: break;
    }
}

TTarqListView::TTarqListView(TComponent* owner) : TTarqCustomListView(owner) {}
