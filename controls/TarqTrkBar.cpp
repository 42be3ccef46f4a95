/*
 * Implements a track bar whose thumb images come either from bitmap resources recoloured to the
 * current colours, or from a user bitmap cut into three parts. Setters store a value and then call
 * Rebuild, which flags the background and invalidates, or ReloadAndRebuild, which first reloads
 * the thumb images because their colours are baked in. LoadThumbBitmaps also derives the thumb
 * dimensions, which TrackRect, TravelSpan and ThumbRect use to place the track and the thumb.
 * CanChange can veto a position change, except when a range change forces the position back
 * inside.
 */
#include "controls/TarqTrkBar.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "controls/TarqColors.h"
#include "controls/TarqRegistration.h"
#include "controls/TarqStoreChanged.h"
#include "platform/gfx/Resources.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Themes.h"

TTarqCustomTrackBar::TTarqCustomTrackBar(TComponent* owner)
    : TCustomControl(owner), customThumb_(std::make_unique<TBitmap>()), thumbNormal_(std::make_unique<TBitmap>()),
      thumbHot_(std::make_unique<TBitmap>()), thumbDisabled_(std::make_unique<TBitmap>()),
      thumbMask_(std::make_unique<TBitmap>()), background_(std::make_unique<TBitmap>())
{
    // Resources are registered before LoadThumbBitmaps and the cursor loads below, which look them
    // up by name.
    RegisterTarqTrackBarResources();
    SetTabStop(true);
    SetBounds(left_, top_, 200, 35);
    // The page timer is owned by the control, starts disabled, and fires every 200 ms once
    // enabled.
    pageTimer_ = new TTimer(this);
    pageTimer_->SetEnabled(false);
    pageTimer_->SetInterval(200);
    pageTimer_->OnTimer = [this](TObject* sender) { PageTimerTick(sender); };
    // Any change to the custom bitmap, including an Assign through SetCustomThumb, switches the
    // style to custom.
    customThumb_->OnChange = [this](TObject* sender) { CustomThumbChanged(sender); };
    // This call needs the bitmap members above and the default style. It also sets the thumb sizes
    // that the geometry methods use.
    LoadThumbBitmaps();
    horizontalCursor_ = LoadCursorResource("TARQTRKBAR_H_CURSOR");
    verticalCursor_ = LoadCursorResource("TARQTRKBAR_V_CURSOR");
}

TTarqCustomTrackBar::~TTarqCustomTrackBar() = default;

// ---- Range and position ----------------------------------------------------

// The range never empties: min_ < max_ always, so max_ - 1 and min_ + 1
// cannot overflow. A position outside the new range is pulled in without
// asking OnChanging, which could otherwise leave it outside for good.
void TTarqCustomTrackBar::SetMin(int32_t value)
{
    if (value == min_)
        return;
    // Example: with max_ 10, SetMin(15) sets min_ to 9. The selection ends are then raised to the
    // new minimum before the position is checked.
    min_ = value >= max_ ? max_ - 1 : value;
    selStart_ = std::max(selStart_, min_);
    selEnd_ = std::max(selEnd_, min_);
    if (position_ < min_)
        ForcePosition(min_);
    Rebuild();
}

void TTarqCustomTrackBar::SetMax(int32_t value)
{
    if (value == max_)
        return;
    // Example: with min_ 0, SetMax(-3) sets max_ to 1. The selection ends are then lowered to the
    // new maximum.
    max_ = value <= min_ ? min_ + 1 : value;
    selEnd_ = std::min(selEnd_, max_);
    selStart_ = std::min(selStart_, max_);
    if (position_ > max_)
        ForcePosition(max_);
    Rebuild();
}

void TTarqCustomTrackBar::ForcePosition(int32_t value)
{
    // Skips both the equality test and CanChange, but still redraws and fires Change.
    position_ = value;
    RedrawThumb();
    Change();
}

void TTarqCustomTrackBar::SetPosition(int32_t value)
{
    // The first test catches an unchanged request before clamping. The second catches a request
    // that clamps to the current position, so CanChange is asked only about real moves. Example:
    // with range 0 to 10 at position 10, SetPosition(20) clamps to 10 and returns silently.
    if (value == position_)
        return;
    value = std::clamp(value, min_, max_);
    if (value == position_ || !CanChange(value))
        return;
    position_ = value;
    RedrawThumb();
    Change();
}

void TTarqCustomTrackBar::SetSelStart(int32_t value)
{
    if (value == selStart_)
        return;
    value = std::clamp(value, min_, max_);
    // A positive end below the new start pulls the start down to it; an end of zero or less is not
    // checked. Example: with selEnd_ 4, SetSelStart(7) stores 4.
    if (selEnd_ > 0 && selEnd_ < value)
        value = selEnd_;
    selStart_ = value;
    Rebuild();
}

void TTarqCustomTrackBar::SetSelEnd(int32_t value)
{
    if (value == selEnd_)
        return;
    value = std::clamp(value, min_, max_);
    // Mirror of SetSelStart: a positive start above the new end lifts the end up to it.
    if (selStart_ > 0 && value < selStart_)
        value = selStart_;
    selEnd_ = value;
    Rebuild();
}

// ---- Appearance --------------------------------------------------------------

void TTarqCustomTrackBar::SetOrientation(TOrientation value)
{
    if (StoreChanged(orientation_, value))
        ReloadAndRebuild();
}

void TTarqCustomTrackBar::SetThumbStyle(TThumbStyle value)
{
    if (!StoreChanged(thumbStyle_, value))
        return;
    // Outside loading, a new style also resets the track width to 6 for mixer and flat, or 8
    // otherwise. During loading, the width read from the stream is left as it is.
    if (!IsLoading())
        trackWidth_ = value == tsMixer || value == tsFlat ? 6 : 8;
    ReloadAndRebuild();
}

void TTarqCustomTrackBar::SetPointerType(TPointerType value)
{
    if (StoreChanged(pointerType_, value))
        ReloadAndRebuild();
}

void TTarqCustomTrackBar::SetCustomThumb(TBitmap* value) { customThumb_->Assign(value); }

void TTarqCustomTrackBar::CustomThumbChanged(TObject*)
{
    // Set directly rather than through SetThumbStyle, so the track width is not reset.
    thumbStyle_ = tsCustom;
    ReloadAndRebuild();
}

void TTarqCustomTrackBar::SetHighlightColor(TColor value)
{
    // The colour map bakes the highlight and hot-track colours into the thumb bitmaps, so these
    // setters reload them. Track, frame, selection and tick colours only need Rebuild.
    if (StoreChanged(highlightColor_, value))
        ReloadAndRebuild();
}

void TTarqCustomTrackBar::SetHotTrackColor(TColor value)
{
    if (StoreChanged(hotTrackColor_, value))
        ReloadAndRebuild();
}

void TTarqCustomTrackBar::SetHotTrackColorType(TTarqHotTrackColorType value)
{
    if (StoreChanged(hotTrackColorType_, value))
        ReloadAndRebuild();
}

void TTarqCustomTrackBar::SetTrackColor(TColor value)
{
    if (StoreChanged(trackColor_, value))
        Rebuild();
}

void TTarqCustomTrackBar::SetTrackFrameColor(TColor value)
{
    if (StoreChanged(trackFrameColor_, value))
        Rebuild();
}

void TTarqCustomTrackBar::SetSelColor(TColor value)
{
    if (StoreChanged(selColor_, value))
        Rebuild();
}

void TTarqCustomTrackBar::SetTickColor(TColor value)
{
    if (StoreChanged(tickColor_, value))
        Rebuild();
}

void TTarqCustomTrackBar::SetTrackOffset(uint16_t value)
{
    if (StoreChanged(trackOffset_, value))
        Rebuild();
}

void TTarqCustomTrackBar::SetTrackWidth(uint16_t value)
{
    // Widths below 4 are raised to 4 before the comparison, so SetTrackWidth(2) on a width of 4
    // changes nothing.
    if (StoreChanged(trackWidth_, std::max<uint16_t>(value, 4)))
        Rebuild();
}

void TTarqCustomTrackBar::SetTrackFrame(TFrameStyle value)
{
    if (StoreChanged(trackFrame_, value))
        Rebuild();
}

void TTarqCustomTrackBar::SetShowTicks(bool value)
{
    if (StoreChanged(showTicks_, value))
        Rebuild();
}

void TTarqCustomTrackBar::SetTickStep(int32_t value)
{
    // Steps below 1 become 1.
    if (StoreChanged(tickStep_, std::max(value, 1)))
        Rebuild();
}

void TTarqCustomTrackBar::SetTickStyle(TTickStyle value)
{
    if (StoreChanged(tickStyle_, value))
        Rebuild();
}

void TTarqCustomTrackBar::SetTransparent(bool value)
{
    if (StoreChanged(transparent_, value))
        Rebuild();
}

void TTarqCustomTrackBar::Rebuild()
{
    // Only sets the flag and invalidates; nothing is drawn here.
    rebuildBackground_ = true;
    Invalidate();
}

void TTarqCustomTrackBar::ReloadAndRebuild()
{
    LoadThumbBitmaps();
    Rebuild();
}

const TCursorImage& TTarqCustomTrackBar::ThumbCursor() const
{
    return Horizontal() ? horizontalCursor_ : verticalCursor_;
}

// ---- Thumb bitmaps -------------------------------------------------------------

namespace {

const char* ResourceBase(TThumbStyle style, TPointerType pointer, bool horizontal)
{
    // Each named style has a horizontal and a vertical resource base. The default branch serves
    // tsPointer and any other style, and the Win95 pointer exists only in the horizontal form.
    switch (style) {
    case tsBox: return horizontal ? "TARQTRKBAR_H_BOX" : "TARQTRKBAR_V_BOX";
    case tsMixer: return horizontal ? "TARQTRKBAR_H_MIXER" : "TARQTRKBAR_V_MIXER";
    case tsFlat: return horizontal ? "TARQTRKBAR_H_FLAT" : "TARQTRKBAR_V_FLAT";
    case tsXPPointer: return horizontal ? "TARQTRKBAR_H_XPPTR" : "TARQTRKBAR_V_XPPTR";
    case tsXPBox: return horizontal ? "TARQTRKBAR_H_XPBOX" : "TARQTRKBAR_V_XPBOX";
    default:
        if (!horizontal)
            return "TARQTRKBAR_V_PTR";
        return pointer == ptWin95 ? "TARQTRKBAR_WIN95" : "TARQTRKBAR_H_PTR";
    }
}

std::vector<std::pair<TColor, TColor>> ThumbColorMap(TColor highlight, TColor hot, TTarqHotTrackColorType hotType)
{
    // With the actual hot type, all three hot shades come from the hot colour itself. With the
    // complement type, they come from its opposite hue, the first two darkened by 15 and 30.
    TColor h1 = hot, h2 = hot, h3 = MixColors(0xFFFFFF, hot, 190);
    if (hotType == htctComplement) {
        const TColor opposite = OppositeHueColor(hot, 140);
        h1 = DarkenColor(opposite, 15);
        h2 = DarkenColor(opposite, 30);
        h3 = opposite;
    }
    // The highlight one step of red away, so that it stays apart from the
    // key colour it replaces. The step never carries into green: a full red
    // steps down instead.
    const TColor highlightRGB = ColorToPixelRGB(highlight);
    // Example: a low byte of 0x40 becomes 0x41, while 0xFF becomes 0xFE, so the other bytes are
    // never touched.
    const TColor highlightNudged = (highlightRGB & 0xFF) == 0xFF ? highlightRGB - 1 : highlightRGB + 1;
    // Each pair maps a key colour in the resource bitmaps to the colour drawn in its place. The
    // map is rebuilt at each load, so current system and highlight shades apply.
    return {
        {0xC0C0C0, clBtnFace},
        {0x808080, clBtnShadow},
        {0x008080, cl3DDkShadow},
        {0x00FFFF, cl3DLight},
        {0x008000, LightenColor(clBtnShadow, 30)},
        {0xFF0000, highlightNudged},
        {0x800000, DarkenColor(highlight, 30)},
        {0xFFFF00, LightenColor(highlight, 30)},
        {0x0000FF, h1},
        {0x000080, h2},
        {0xFF00FF, h3},
        {0x808000, clBtnShadow},
        {0x800080, DarkenColor(clBtnShadow, 30)},
        {0x00FF00, LightenColor(clBtnShadow, 30)},
    };
}

std::unique_ptr<TBitmap> CutPart(TBitmap& source, int32_t index, int32_t width)
{
    // Copies one column of the strip at full height. Example: index 2 with width 10 copies x 20 to
    // 30.
    auto part = std::make_unique<TBitmap>(width, source.Height());
    part->Canvas()->CopyRect(Rect(0, 0, width, source.Height()), source.Canvas(),
                             Rect(index * width, 0, (index + 1) * width, source.Height()));
    return part;
}

} // namespace

void TTarqCustomTrackBar::LoadThumbBitmaps()
{
    TThumbStyle style = thumbStyle_;
    // With themes on, the box and pointer styles use their XP counterparts for loading only;
    // thumbStyle_ itself is unchanged.
    if (ThemeServices()->ThemesEnabled() && style == tsBox)
        style = tsXPBox;
    if (ThemeServices()->ThemesEnabled() && style == tsPointer)
        style = tsXPPointer;
    if (style == tsCustom)
        CutCustomThumb();
    else
        LoadResourceThumb(style);
    // thumbAcross_ is the thumb's size across the track and thumbAlong_ its size in the direction
    // of travel. thumbHalf_ rounds down, so an 11-pixel thumb gives 5.
    thumbAcross_ = Horizontal() ? thumbNormal_->Height() : thumbNormal_->Width();
    thumbAlong_ = Horizontal() ? thumbNormal_->Width() : thumbNormal_->Height();
    thumbHalf_ = thumbAlong_ / 2;
}

void TTarqCustomTrackBar::LoadResourceThumb(TThumbStyle style)
{
    const std::string base = ResourceBase(style, pointerType_, Horizontal());
    // XP images are loaded as they are; the others go through the colour map. The mask is never
    // mapped.
    const bool mapped = style != tsXPPointer && style != tsXPBox;
    auto load = [&](const std::string& name) {
        return mapped
            ? CreateMappedBitmapResource(name, ThumbColorMap(highlightColor_, hotTrackColor_, hotTrackColorType_))
            : LoadBitmapResource(name);
    };
    thumbNormal_ = load(base);
    thumbHot_ = load(base + "_HOT");
    thumbDisabled_ = load(base + "_DISABLED");
    thumbMask_ = LoadBitmapResource(base + "_MASK");
}

void TTarqCustomTrackBar::CutCustomThumb()
{
    // The custom bitmap is a strip of three equal parts. Example: 30 by 12 gives parts 10 wide. A
    // strip under 3 pixels wide, or with no height, leaves all four images empty.
    const int32_t width = customThumb_->Width() / 3;
    if (width == 0 || customThumb_->Height() == 0) {
        for (auto* image : {&thumbNormal_, &thumbHot_, &thumbDisabled_, &thumbMask_})
            *image = std::make_unique<TBitmap>();
        return;
    }
    // Normal and hot both use the first part; the second becomes the mask and the third the
    // disabled image.
    thumbNormal_ = CutPart(*customThumb_, 0, width);
    thumbHot_ = CutPart(*customThumb_, 0, width);
    thumbMask_ = CutPart(*customThumb_, 1, width);
    thumbDisabled_ = CutPart(*customThumb_, 2, width);
}

// ---- Geometry ------------------------------------------------------------------

TRect TTarqCustomTrackBar::TrackRect() const
{
    // The track is inset at each end by the margin plus half the thumb. Example: width 200, Margin
    // 4 and thumbHalf_ 5 give a track from x 9 to 191.
    const int32_t end = Margin + thumbHalf_;
    if (Horizontal())
        return Rect(end, trackOffset_, Width() - end, trackOffset_ + trackWidth_);
    return Rect(trackOffset_, end, trackOffset_ + trackWidth_, Height() - end);
}

int32_t TTarqCustomTrackBar::TravelSpan() const
{
    const int32_t length = Horizontal() ? Width() : Height();
    // This is the distance the thumb's leading edge can move, and it is never negative. Example:
    // length 200, thumb 11 and Margin 4 give 181.
    return std::max(length - thumbAlong_ - 2 * Margin, 0);
}

TRect TTarqCustomTrackBar::ThumbRect() const
{
    // Pointer thumbs are shifted 2 pixels towards the low side across the track, except the
    // horizontal Win95 pointer.
    const int32_t k = IsPointerThumb() && !(Horizontal() && pointerType_ == ptWin95) ? 2 : 0;
    // Centres the thumb across the track. Example: track 8, thumb 20 and offset 10 give (8 - 20) /
    // 2 + 10 = 4.
    const int32_t across = (trackWidth_ - thumbAcross_) / 2 + trackOffset_ - k;
    // The product is taken in 64 bits, so a long span times a wide range cannot overflow. Example:
    // span 181, range 0 to 10 and position 5 give 90.
    const auto travelled = static_cast<int32_t>(TravelSpan() * (int64_t{position_} - min_) / Range());
    if (Horizontal())
        return Rect(travelled + Margin, across, travelled + Margin + thumbAlong_, across + thumbAcross_);
    // Vertical travel runs upward, so position min_ puts the thumb at the bottom margin.
    const int32_t bottom = Height() - (travelled + Margin);
    return Rect(across, bottom - thumbAlong_, across + thumbAcross_, bottom);
}
