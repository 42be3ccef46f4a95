/*
 * Holds the tab control's construction, published setters and message handling. Each setter stores
 * its value through StoreChanged and, only on a real change, either calls RequestLayout for
 * settings that affect tab geometry or InvalidateTabs for colour-only settings. RequestLayout just
 * marks the layout as pending and repaints. Events are raised through virtual Do* hooks, each of
 * which calls its handler only when one is assigned. Caption sizes come from a replaceable text
 * measurer, and the child buttons take their frame colour from LineColor.
 */
#include "controls/TarqTabControl.h"

#include "controls/TarqColors.h"
#include "controls/TarqFonts.h"
#include "controls/TarqStoreChanged.h"
#include "controls/TarqTabButtons.h"
#include "platform/ui/ExtCtrls.h"

namespace {

// Caption sizes from the font engine, through a one-pixel canvas.
class TCanvasTextMeasurer : public ITarqTextMeasurer {
public:
    // Extents along the baseline, whatever the font's escapement.
    TSize LineExtent(const TFont& font, const std::string& line) override
    {
        // The one bitmap's font is overwritten on each call, so no font setting carries over
        // between measurements.
        TFont* measured = bitmap_.Canvas()->Font();
        measured->Assign(&font);
        measured->SetOrientation(0);
        return bitmap_.Canvas()->TextExtent(line);
    }

private:
    TBitmap bitmap_{1, 1};
};

} // namespace

// The work bitmap and the default bounds are both 300×100. csAcceptsControls lets other controls
// be placed on the tab control. Image-list changes only repaint, and the layout starts out
// pending.
TTarqCustomTabControl::TTarqCustomTabControl(TComponent* owner)
    : TCustomControl(owner), workBitmap_(std::make_unique<TBitmap>(300, 100)),
      measurer_(std::make_shared<TCanvasTextMeasurer>())
{
    SetBounds(Left(), Top(), 300, 100);
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks);
    SetColor(clBtnFace);
    SetTabStop(true);
    tabFont_.Assign(Font());
    imagesLink_.OnChange = [this](TObject*) { InvalidateTabs(); };
    SetLayoutFlag(true);
}

TTarqCustomTabControl::~TTarqCustomTabControl()
{
    // Stops the hot timer and unregisters from the image list before the owned components are
    // destroyed, so no change notice reaches a half-destroyed control.
    MarkDestroying();
    StopHotTimer();
    if (images_)
        images_->UnRegisterChanges(&imagesLink_);
    DestroyComponents();
}

void TTarqCustomTabControl::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Dropping the redraw-on-resize class styles stops a full repaint on every resize. WM_SIZE in
    // Dispatch requests a layout instead.
    params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTarqCustomTabControl::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    // When the image list is freed elsewhere, the control drops its reference and unregisters
    // through SetImages.
    if (operation == opRemove && component == images_)
        SetImages(nullptr);
}

void TTarqCustomTabControl::Loaded()
{
    TCustomControl::Loaded();
    savedHint_ = Hint();
    SetLayoutFlag(true);
    // SetTextOrientation skips the font swap while loading, so a vertical-text control with a
    // non-TrueType font gets Verdana here.
    if (VerticalText() && !FontIsTrueType(*Font()))
        Font()->SetName("Verdana");
    // A stored TabIndex is kept: the setter only checks it against the tabs.
    const int32_t stored = tabIndex_;
    // Running the stored index back through the setter checks it against the tabs that have now
    // been loaded.
    SetTabIndex(stored);
}

void TTarqCustomTabControl::SetTextMeasurer(std::shared_ptr<ITarqTextMeasurer> measurer)
{
    // Passing null restores the default bitmap measurer. Layout is requested because caption
    // widths may change.
    measurer_ = measurer ? std::move(measurer) : std::make_shared<TCanvasTextMeasurer>();
    RequestLayout();
}

// ---- Virtual hooks ------------------------------------------------------------------------

void TTarqCustomTabControl::DoChanging(int32_t newIndex, bool& allow)
{
    if (OnChanging)
        OnChanging(this, newIndex, allow);
}

void TTarqCustomTabControl::DoGetTextColor(int32_t tabIndex, TTarqTextStyle style, bool& handled, TColor& color)
{
    if (OnGetTextColor)
        OnGetTextColor(this, tabIndex, style, color, handled);
}

void TTarqCustomTabControl::RequestLayout() { SetLayoutFlag(true); }

void TTarqCustomTabControl::DoTabClick()
{
    if (OnTabClick)
        OnTabClick(this);
}

void TTarqCustomTabControl::InvalidateTabs()
{
    // Clears hotRepaint_ and repaints the whole control.
    hotRepaint_ = false;
    Invalidate();
}

void TTarqCustomTabControl::DoPaintBackground(TCanvas* canvas, const TRect& rect, bool& handled)
{
    if (OnPaintBackground)
        OnPaintBackground(this, canvas, rect, handled);
}

void TTarqCustomTabControl::DoPaintCardBackground(TCanvas* canvas, int32_t row, const TRect& rect, bool& handled)
{
    if (OnPaintCardBackground)
        OnPaintCardBackground(this, canvas, row, rect, handled);
}

void TTarqCustomTabControl::DoPaintTabBackground(TCanvas* canvas, int32_t tabIndex, const TRect& rect, bool& handled)
{
    if (OnPaintTabBackground)
        OnPaintTabBackground(this, canvas, tabIndex, rect, handled);
}

void TTarqCustomTabControl::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TTarqCustomTabControl::DoPageChange()
{
    if (OnPageChange)
        OnPageChange(this);
}

void TTarqCustomTabControl::DoTabOrderChange(int32_t oldIndex, int32_t newIndex)
{
    if (OnTabOrderChange)
        OnTabOrderChange(this, oldIndex, newIndex);
}

void TTarqCustomTabControl::SetLayoutFlag(bool value)
{
    // Setting false clears the pending mark without repainting.
    layoutPending_ = value;
    if (value)
        InvalidateTabs();
}

void TTarqCustomTabControl::SetFrameFlag(bool value)
{
    if (StoreChanged(cardShown_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetRowCount(int32_t value) { rowCount_ = value; }

// ---- Setters ------------------------------------------------------------------------------

void TTarqCustomTabControl::SetAlignTabs(bool value)
{
    // Alignment affects layout only in multi-line mode; otherwise the value is stored silently.
    if (StoreChanged(alignTabs_, value) && multiLine_)
        RequestLayout();
}

void TTarqCustomTabControl::SetBackgroundColor(TColor value)
{
    // An explicit colour always turns off parent colouring, even when the colour is unchanged.
    parentBackgroundColor_ = false;
    if (StoreChanged(backgroundColor_, value))
        InvalidateTabs();
}

void TTarqCustomTabControl::SetBoldCurrentTab(bool value)
{
    if (StoreChanged(boldCurrentTab_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetCutCornerSize(int32_t value)
{
    // Negative sizes are ignored. A layout is requested only when the cut-corner style is active.
    if (value >= 0 && StoreChanged(cutCornerSize_, value) && tabStyle_ == tsCutCorner)
        RequestLayout();
}

// The line colour is the flat colour shifted by the adjustment. Both setters below push it to
// whichever child buttons exist.
TColor TTarqCustomTabControl::LineColor() const { return ShiftLuminance(flatColor_, flatColorAdjustment_); }

void TTarqCustomTabControl::ApplyButtonFrameColors()
{
    const TColor color = LineColor();
    if (scroller_)
        scroller_->SetFrameColor(color);
    if (closeButton_)
        closeButton_->SetFrameColor(color);
    if (menuButton_)
        menuButton_->SetFrameColor(color);
}

void TTarqCustomTabControl::SetFlatColor(TColor value)
{
    if (!StoreChanged(flatColor_, value))
        return;
    ApplyButtonFrameColors();
    InvalidateTabs();
}

void TTarqCustomTabControl::SetFlatColorAdjustment(int32_t value)
{
    if (!StoreChanged(flatColorAdjustment_, value))
        return;
    ApplyButtonFrameColors();
    InvalidateTabs();
}

void TTarqCustomTabControl::SetHotTrack(bool value)
{
    // The hot timer stops only when hot tracking and tab hints are both off; SetTabHints applies
    // the same rule.
    if (StoreChanged(hotTrack_, value) && !value && !tabHints_)
        StopHotTimer();
}

void TTarqCustomTabControl::SetHotTrackColor(TColor value)
{
    if (StoreChanged(hotTrackColor_, value))
        InvalidateTabs();
}

void TTarqCustomTabControl::SetHotTrackColorType(TTarqHotTrackColorType value)
{
    if (StoreChanged(hotTrackColorType_, value))
        InvalidateTabs();
}

void TTarqCustomTabControl::SetHotTrackStyle(TTarqTabHotTrackStyle value)
{
    if (StoreChanged(hotTrackStyle_, value))
        InvalidateTabs();
}

void TTarqCustomTabControl::SetImageAlignment(TTarqHorizontalAlignment value)
{
    if (StoreChanged(imageAlignment_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetImageAlignmentVertical(TTarqVerticalAlignment value)
{
    if (StoreChanged(imageAlignmentVertical_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetImageMargin(int32_t value)
{
    if (value >= 0 && StoreChanged(imageMargin_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetImagePosition(TTarqImagePosition value)
{
    if (StoreChanged(imagePosition_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetImages(TCustomImageList* value)
{
    if (images_ == value)
        return;
    if (images_)
        images_->UnRegisterChanges(&imagesLink_);
    images_.Set(value);
    if (images_)
        images_->RegisterChanges(&imagesLink_);
    RequestLayout();
}

void TTarqCustomTabControl::SetMargin(int32_t value)
{
    if (value >= 0 && StoreChanged(margin_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetMultiLine(bool value)
{
    if (StoreChanged(multiLine_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetParentBackgroundColor(bool value)
{
    if (!StoreChanged(parentBackgroundColor_, value))
        return;
    // Turning parent colouring on takes the parent's colour immediately instead of waiting for the
    // next change.
    if (value && Parent())
        Perform(CM_PARENTCOLORCHANGED);
}

void TTarqCustomTabControl::SetRowIndent(int32_t value)
{
    if (value >= 0 && StoreChanged(rowIndent_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetRowOverlap(int32_t value)
{
    if (value >= 0 && StoreChanged(rowOverlap_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetShowCardFrame(bool value)
{
    if (StoreChanged(showCardFrame_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetShowCloseButton(bool value)
{
    if (!StoreChanged(showCloseButton_, value))
        return;
    // The close button is created on first enable and then only hidden or shown; the menu button
    // below works the same way.
    if (value && !closeButton_)
        CreateCloseButton();
    if (closeButton_)
        closeButton_->SetVisible(value);
    RequestLayout();
    InvalidateTabs();
}

void TTarqCustomTabControl::SetShowFocusRect(bool value)
{
    if (StoreChanged(showFocusRect_, value))
        Invalidate();
}

void TTarqCustomTabControl::SetShowFullFrame(bool value)
{
    if (!StoreChanged(showFullFrame_, value))
        return;
    // A shadow requires the full frame. Turning the frame off also clears the shadow, and
    // SetShowShadow(true) turns the frame on. The mutual calls end because StoreChanged returns
    // false once a value is already set.
    if (!value)
        SetShowShadow(false);
    RequestLayout();
}

void TTarqCustomTabControl::SetShowMenuButton(bool value)
{
    if (!StoreChanged(showMenuButton_, value))
        return;
    if (value && !menuButton_)
        CreateMenuButton();
    if (menuButton_)
        menuButton_->SetVisible(value);
    RequestLayout();
    InvalidateTabs();
}

void TTarqCustomTabControl::SetShowShadow(bool value)
{
    if (!StoreChanged(showShadow_, value))
        return;
    if (value)
        SetShowFullFrame(true);
    RequestLayout();
    InvalidateTabs();
}

void TTarqCustomTabControl::SetSoftCorners(bool value)
{
    if (StoreChanged(softCorners_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetTabHeight(int32_t value)
{
    if (value >= 0 && StoreChanged(tabHeight_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetTabHints(bool value)
{
    if (StoreChanged(tabHints_, value) && !value && !hotTrack_)
        StopHotTimer();
}

void TTarqCustomTabControl::SetTabOrientation(TTarqTabOrientation value)
{
    // Orientation changes during loading or reading skip the layout request; Loaded requests one
    // afterwards.
    if (StoreChanged(tabOrientation_, value) && !IsLoadingOrReading())
        RequestLayout();
}

void TTarqCustomTabControl::SetTabOverlap(int32_t value)
{
    if (StoreChanged(tabOverlap_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetTabSequence(TTarqTabSequence value)
{
    if (StoreChanged(tabSequence_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetTabStyle(TTarqTabStyle value)
{
    if (StoreChanged(tabStyle_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetTabWidth(int32_t value)
{
    if (value >= 0 && StoreChanged(tabWidth_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetTextAlignment(TTarqHorizontalAlignment value)
{
    if (StoreChanged(textAlignment_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetTextAlignmentVertical(TTarqVerticalAlignment value)
{
    if (StoreChanged(textAlignmentVertical_, value))
        RequestLayout();
}

void TTarqCustomTabControl::SetTextOrientation(TOrientation value)
{
    if (!StoreChanged(textOrientation_, value))
        return;
    // Vertical text switches a non-TrueType font to Verdana, except while loading, where Loaded
    // does it.
    if (value == orVertical && !IsLoadingOrReading() && !FontIsTrueType(*Font()))
        Font()->SetName("Verdana");
    RequestLayout();
}

void TTarqCustomTabControl::SetTransparent(bool value)
{
    if (StoreChanged(transparent_, value))
        InvalidateTabs();
}

void TTarqCustomTabControl::SetUseColoredTabs(bool value)
{
    if (StoreChanged(useColoredTabs_, value))
        InvalidateTabs();
}

void TTarqCustomTabControl::SetUseGradients(bool value)
{
    if (StoreChanged(useGradients_, value))
        InvalidateTabs();
}

// ---- Messages -----------------------------------------------------------------------------

void TTarqCustomTabControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_SIZE:
        // A resize lets the base class handle the message first and then marks the layout pending.
        TCustomControl::Dispatch(message);
        RequestLayout();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateTabs();
        TCustomControl::Dispatch(message);
        break;
    // Background erasing is swallowed. Arrow keys are claimed so they reach the control instead of
    // dialog navigation.
    case WM_ERASEBKGND: message.Result = 1; break;
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; break;
    case WM_TIMER: WMTimer(message); break;
    case CM_DIALOGCHAR: CMDialogChar(message); break;
    case CM_DESIGNHITTEST: {
        const TPoint p = LParamToPoint(message.LParam);
        const int32_t tab = TabAtPos(p.X, p.Y);
        // At design time, the control takes clicks only on a tab other than the selected one, so
        // the designer can switch tabs. Clicks elsewhere go to the designer.
        message.Result = tab >= 0 && tab != tabIndex_ ? 1 : 0;
        break;
    }
    case CM_FONTCHANGED: CMFontChanged(message); break;
    case CM_COLORCHANGED: CMColorChanged(message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(message); break;
    default: TCustomControl::Dispatch(message); break;
    }
}

// The window system does not announce the new parent's colour on insertion.
void TTarqCustomTabControl::SetParent(TWinControl* parent)
{
    TCustomControl::SetParent(parent);
    // Re-reads the new parent's colour right after insertion when parent colouring is on.
    if (parentBackgroundColor_ && parent)
        Perform(CM_PARENTCOLORCHANGED);
}

void TTarqCustomTabControl::CMFontChanged(TMessage& message)
{
    // tabFont_ is refreshed from Font before the layout request, so the layout uses the new font.
    tabFont_.Assign(Font());
    RequestLayout();
    TCustomControl::Dispatch(message);
}

void TTarqCustomTabControl::CMParentColorChanged(TMessage& message)
{
    TCustomControl::Dispatch(message);
    if (parentBackgroundColor_ && Parent()) {
        // SetBackgroundColor clears parentBackgroundColor_, so it is set back to true afterwards.
        SetBackgroundColor(Parent()->Color());
        parentBackgroundColor_ = true;
    }
}

void TTarqCustomTabControl::CMColorChanged(TMessage& message)
{
    // With coloured tabs, a colour change is passed to the children as a parent-colour change. The
    // base class does not see it, and the tabs are not repainted here.
    if (useColoredTabs_) {
        NotifyChildren(CM_PARENTCOLORCHANGED);
        return;
    }
    TCustomControl::Dispatch(message);
    InvalidateTabs();
}
