/*
 * A painted label control offering alignment, vertical layout, word wrap, accelerators, ellipsis,
 * a two-layer border, raised, recessed or shadowed text, blinking and a hover colour. Text can lie
 * flat, be turned with a rotated font, or run letter by letter round an arc. Auto-size measures
 * the caption with DoDrawText on a scratch canvas and grows the result with AdjustRectForBorder.
 * Paint draws the border, then the text clipped inside it, always in currentColor_, which blink
 * messages swap with blinkColor_.
 */
#include "controls/TarqLabel.h"

#include <cmath>
#include <numbers>

#include "controls/TarqBlinkList.h"
#include "controls/TarqColors.h"
#include "controls/TarqFonts.h"
#include "controls/TarqRegistration.h"
#include "platform/core/Strings.h"
#include "platform/core/Types.h"
#include "platform/gfx/DrawText.h"

namespace {

constexpr double Pi = std::numbers::pi;

double Radians(double degrees) { return degrees * Pi / 180; }

int32_t RoundInt(double value) { return static_cast<int32_t>(Round(value)); }

// How far a border style widens an auto-sized label on one side.
int32_t GrowthOf(TFrameStyleEx style, int32_t bevelWidth)
{
    switch (style) {
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    case fsFlatBold:
    case fsFlatRounded:
    case fsNone: return 0;
    default: return 2;
    }
}

} // namespace

const TEnumInfo& RotationInfo()
{
    static const TEnumInfo info{"TRotation", {"roNone", "roFlat", "roCurve"}};
    return info;
}

const TEnumInfo& CenterPointInfo()
{
    static const TEnumInfo info{"TCenterPoint",
                                {"cpUpperLeft", "cpUpperCenter", "cpUpperRight", "cpLeftCenter", "cpCenter",
                                 "cpRightCenter", "cpLowerLeft", "cpLowerCenter", "cpLowerRight"}};
    return info;
}

const TEnumInfo& CondenseCaptionInfo()
{
    static const TEnumInfo info{"TTarqCondenseCaption", {"ccNone", "ccAtEnd", "ccWithinPath"}};
    return info;
}

TTarqLabel::TTarqLabel(TComponent* owner) : TGraphicControl(owner)
{
    RegisterTarqLabelClasses();
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 65, 17);
    // All three colour fields start from the font colour, which is what switching blinking off and
    // leaving the hover state return to.
    fontColor_ = currentColor_ = origColor_ = Font()->Color();
    EnsureBlinkList().AddControl(this);
    // Dispatch swallows any CM_PARENTCOLORCHANGED that arrives while initColor_ is set, which
    // happens only during these two calls.
    initColor_ = true;
    SetColor(clBtnFace);
    SetParentColor(true);
    initColor_ = false;
    SetAutoSize(true);
}

TTarqLabel::~TTarqLabel()
{
    if (TTarqBlinkingControlsList* list = BlinkList())
        list->RemoveControl(this);
    ReleaseBlinkListIfEmpty();
}

// ---- The plain label's settings ----

void TTarqLabel::SetAlignment(TAlignment value) { Store(alignment_, value); }
void TTarqLabel::SetLayout(TTextLayout value) { Store(layout_, value); }

void TTarqLabel::SetWordWrap(bool value)
{
    if (wordWrap_ == value)
        return;
    wordWrap_ = value;
    // Wrapping changes the measured height, so an auto-sized label is re-measured before
    // repainting.
    AdjustBounds();
    Invalidate();
}

void TTarqLabel::SetShowAccelChar(bool value)
{
    if (showAccelChar_ == value)
        return;
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

void TTarqLabel::SetTransparent(bool value)
{
    if (transparent_ == value)
        return;
    transparent_ = value;
    // csOpaque is cleared while transparent, which matches Paint leaving the interior unfilled.
    SetControlStyle(value ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
    Invalidate();
}

void TTarqLabel::SetFocusControl(TWinControl* value) { focusControl_.Set(value); }

void TTarqLabel::SetAutoSize(bool value)
{
    TGraphicControl::SetAutoSize(value);
    // AdjustBounds does nothing once AutoSize is off, so turning auto-size off keeps the current
    // size.
    AdjustBounds();
}

// ---- Rotation ----

void TTarqLabel::SetAngle(int32_t value)
{
    // Any angle, however far below zero, lands in 0..359.
    const int32_t normalised = ((value % 360) + 360) % 360;
    // The normalised value is the one compared, so 360 counts as 0 and -450 as 270.
    if (angle_ == normalised)
        return;
    angle_ = normalised;
    // Skipped while loading; Loaded switches the font once the stream has been read.
    if (!IsLoading() && angle_ != 0)
        UseVerdanaUnlessTrueType();
    // A non-zero angle promotes roNone to roFlat. roCurve keeps the angle, which becomes its
    // starting point on the arc.
    if (angle_ != 0 && rotation_ == roNone)
        rotation_ = roFlat;
    AdjustBounds();
    Repaint();
}

void TTarqLabel::SetRotation(TRotation value)
{
    if (rotation_ == value)
        return;
    if (!IsLoading() && value != roNone)
        UseVerdanaUnlessTrueType();
    rotation_ = value;
    // roNone and roFlat both reset the angle, and roFlat also recentres; only roCurve keeps the
    // angle.
    if (value == roNone)
        angle_ = 0;
    if (value == roFlat) {
        angle_ = 0;
        centerPoint_ = cpCenter;
    }
    Invalidate();
}

void TTarqLabel::SetCenterPoint(TCenterPoint value) { Store(centerPoint_, value); }

void TTarqLabel::UseVerdanaUnlessTrueType()
{
    // Only non-TrueType fonts are replaced. FontChanged drops a non-zero angle back to 0 for such
    // fonts.
    if (!FontIsTrueType(*Font()))
        Font()->SetName("Verdana");
}

// ---- Text style ----

void TTarqLabel::SetTextStyle(TTextStyle value) { Store(textStyle_, value); }
void TTarqLabel::SetLightTextStyle(bool value) { Store(lightTextStyle_, value); }
void TTarqLabel::SetHighlightColor(TColor value) { Store(highlightColor_, value); }
void TTarqLabel::SetShadowColor(TColor value) { Store(shadowColor_, value); }
void TTarqLabel::SetShadowDepth(int32_t value) { Store(shadowDepth_, value); }
void TTarqLabel::SetTextMargin(int32_t value) { Store(textMargin_, value); }

void TTarqLabel::SetCondenseCaption(TTarqCondenseCaption value)
{
    if (condense_ == value)
        return;
    condense_ = value;
    // Auto-size measures the label to fit the whole caption, which would leave nothing for an
    // ellipsis to cut, so condensing turns auto-size off.
    if (value != ccNone)
        SetAutoSize(false);
    Invalidate();
}

// ---- Blinking and fly-by ----

void TTarqLabel::SetBlinking(bool value)
{
    if (blinking_ == value)
        return;
    blinking_ = value;
    // Switching off restores fontColor_ at once. Switching on waits for the blink list's
    // CM_BLINKSTATE messages.
    if (!value) {
        blinkState_ = false;
        currentColor_ = fontColor_;
        Repaint();
    }
}

void TTarqLabel::SetBlinkColor(TColor value) { Store(blinkColor_, value); }

// The intervals are held by the list that EnsureBlinkList returns, which every label registers
// with, not by this label.
uint16_t TTarqLabel::GetBlinkIntervalOn() const { return EnsureBlinkList().IntervalOn(); }
void TTarqLabel::SetBlinkIntervalOn(uint16_t value) { EnsureBlinkList().SetIntervalOn(value); }
uint16_t TTarqLabel::GetBlinkIntervalOff() const { return EnsureBlinkList().IntervalOff(); }
void TTarqLabel::SetBlinkIntervalOff(uint16_t value) { EnsureBlinkList().SetIntervalOff(value); }

void TTarqLabel::ApplyBlinkState(bool on)
{
    blinkState_ = on;
    currentColor_ = on ? blinkColor_ : fontColor_;
    Refresh();
}

void TTarqLabel::SetFlyByEnabled(bool value)
{
    if (flyByEnabled_ == value)
        return;
    flyByEnabled_ = value;
    // Turning fly-by off while the hover colour is showing puts the saved colour back.
    if (!value && flyByShowing_) {
        flyByShowing_ = false;
        Font()->SetColor(origColor_);
    }
}

void TTarqLabel::SetFlyByColor(TColor value) { flyByColor_ = value; }

// ---- Frame ----

void TTarqLabel::SetBorderOuter(TFrameStyleEx value) { Store(border_.outer, value); }
void TTarqLabel::SetBorderInner(TFrameStyleEx value) { Store(border_.inner, value); }
void TTarqLabel::SetBorderSides(TSides value) { Store(border_.sides, value); }
void TTarqLabel::SetBorderWidth(int32_t value) { Store(border_.width, value); }
void TTarqLabel::SetBevelWidth(int32_t value) { Store(border_.bevelWidth, value); }
void TTarqLabel::SetBorderColor(TColor value) { Store(border_.color, value); }
void TTarqLabel::SetBorderHighlight(TColor value) { Store(border_.highlight, value); }
void TTarqLabel::SetBorderShadow(TColor value) { Store(border_.shadow, value); }
void TTarqLabel::SetFlatColor(TColor value) { Store(border_.flatColor, value); }
void TTarqLabel::SetFlatColorAdjustment(int32_t value) { Store(border_.flatColorAdjustment, value); }

void TTarqLabel::ApplyFrameController()
{
    if (const TTarqFrameController* controller = frameLink_.VisibleController()) {
        border_.Apply(*controller, frameLink_.Notifications(), *this);
        Invalidate();
    }
}

// ---- Geometry ----

TRect TTarqLabel::ShrinkRectForFrame(const TRect& rect, bool withBorderWidth)
{
    const TRect r = withBorderWidth ? InflateRect(rect, -border_.width, -border_.width) : rect;
    return ShrinkRectForBorders(r, border_.outer, border_.inner, border_.sides, border_.bevelWidth);
}

void TTarqLabel::AdjustRectForBorder(TRect& rect)
{
    // Each edge in border_.sides adds one of each border thickness. With all four sides, outer
    // growth 2, width 1 and inner growth 0, Right and Bottom each gain 2 × 3 = 6.
    const int32_t across = border_.sides.Contains(sdLeft) + border_.sides.Contains(sdRight);
    const int32_t down = border_.sides.Contains(sdTop) + border_.sides.Contains(sdBottom);
    for (int32_t width :
         {GrowthOf(border_.outer, border_.bevelWidth), border_.width, GrowthOf(border_.inner, border_.bevelWidth)}) {
        rect.Right += across * width;
        rect.Bottom += down * width;
    }
    // Unrotated shadow text gets the full shadow depth. Flat-rotated text gets half of it below,
    // before the box is turned.
    if (rotation_ == roNone && textStyle_ == tsShadow) {
        rect.Right += shadowDepth_;
        rect.Bottom += shadowDepth_;
    }
    // Only flat text at angles other than 0 and 180 is turned; curved text keeps the frame-grown
    // size.
    if (rotation_ != roFlat || angle_ == 0 || angle_ == 180)
        return;
    if (textStyle_ == tsShadow) {
        rect.Right += shadowDepth_ / 2;
        rect.Bottom += shadowDepth_ / 2;
    }
    const double w = rect.Right, h = rect.Bottom;
    // The new size is the bounding box w cos t + h sin t by w sin t + h cos t, with t taken from
    // angle % 90. Angles 90 and 270 use 90, which swaps width and height. For w 100 and h 20 at 30
    // degrees, this gives 87 + 10 = 97 wide and 50 + 17 = 67 high.
    const double t = Radians(angle_ == 90 || angle_ == 270 ? 90 : angle_ % 90);
    rect.Right = RoundInt(w * std::cos(t) + h * std::sin(t));
    rect.Bottom = RoundInt(w * std::sin(t) + h * std::cos(t));
}

uint32_t TTarqLabel::CondenseFlag() const
{
    switch (condense_) {
    case ccAtEnd: return DT_END_ELLIPSIS;
    case ccWithinPath: return DT_PATH_ELLIPSIS;
    default: return 0;
    }
}

void TTarqLabel::AdjustBounds()
{
    if (IsLoading() || !AutoSize())
        return;
    TRect r = ShrinkRectForFrame(ClientRect(), true);
    // The rect is measured at the origin so that, after DT_CALCRECT rewrites it, Right and Bottom
    // are the text's width and height.
    r = OffsetRect(r, -r.Left, -r.Top);
    TBitmap screen(1, 1);
    screen.Canvas()->Font()->Assign(Font());
    DoDrawText(*screen.Canvas(), r, DT_CALCRECT | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) | CondenseFlag());
    AdjustRectForBorder(r);
    // Right-justified labels keep their right edge: Left 100, Width 65 and a new width of 80 put
    // Left at 85.
    const int32_t left = alignment_ == taRightJustify ? Left() + Width() - r.Right : Left();
    SetBounds(left, Top(), r.Right, r.Bottom);
}

int32_t TTarqLabel::DoDrawText(TCanvas& canvas, TRect& rect, uint32_t flags)
{
    // With accelerators shown, a lone & draws nothing, so it is measured like an empty caption.
    std::string text = GetLabelText();
    // A measured empty caption still takes one line.
    if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&")))
        text += ' ';
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    return DrawText(canvas, text, rect, flags);
}

// ---- Painting ----

void TTarqLabel::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
    TBorderPair border;
    border.Outer = border_.outer;
    border.Inner = border_.inner;
    border.BorderWidth = border_.width;
    border.Sides = border_.sides;
    border.BevelWidth = border_.bevelWidth;
    border.BorderColor = border_.color;
    border.BorderHighlight = border_.highlight;
    border.BorderShadow = border_.shadow;
    border.FlatColor = border_.flatColor;
    border.FlatColorAdjustment = border_.flatColorAdjustment;
    border.Color = Color();
    border.ParentColor = Parent() ? Parent()->Color() : Color();
    border.Transparent = transparent_;
    // DrawBorderPair returns the area inside the border. ParentColor falls back to the label's own
    // colour when there is no parent.
    const TRect interior = DrawBorderPair(canvas, Rect(0, 0, Width(), Height()), border);
    canvas.Brush()->SetColor(Color());
    if (!transparent_)
        canvas.FillRect(interior);
    // A clear brush keeps each text pass from painting a background box over earlier passes.
    canvas.Brush()->SetStyle(bsClear);
    // Passes drawn off the text's place (the disabled highlight, shadows)
    // stay inside the border.
    const int saved = canvas.SaveDC();
    canvas.IntersectClipRect(interior.Left, interior.Top, interior.Right, interior.Bottom);
    if (rotation_ == roCurve)
        DrawCurvedText(canvas);
    else
        DrawLabelText(canvas);
    canvas.RestoreDC(saved);
}

uint32_t TTarqLabel::TextFlags() const
{
    uint32_t flags = alignment_ == taLeftJustify ? DT_LEFT : alignment_ == taRightJustify ? DT_RIGHT : DT_CENTER;
    flags |= DT_EXPANDTABS;
    if (wordWrap_)
        flags |= DT_WORDBREAK;
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    return flags | CondenseFlag();
}

TRect TTarqLabel::TextArea() const
{
    // ShrinkRectForFrame is not const, hence the cast. The frame is removed first, then the text
    // margin.
    TRect r = const_cast<TTarqLabel*>(this)->ShrinkRectForFrame(ClientRect(), true);
    return InflateRect(r, -textMargin_, -textMargin_);
}

void TTarqLabel::OffsetForLayout(TCanvas& canvas, uint32_t flags, TRect& rect)
{
    // Top layout needs no measuring; otherwise a DT_CALCRECT pass on a copy gives the text's
    // height. An area height of 40 with text of 16 leaves 24 free, so bottom layout moves down 24
    // and centred layout moves down 12.
    if (layout_ != tlTop) {
        TRect measured = rect;
        const int32_t height = DoDrawText(canvas, measured, flags | DT_CALCRECT);
        const int32_t free = rect.Height() - height;
        rect = OffsetRect(rect, 0, layout_ == tlBottom ? free : free / 2);
    }
    // Shadow text is pulled left (when right-aligned) and up (with bottom layout) by the depth, so
    // the shadow drawn at +depth stays inside the area.
    if (textStyle_ != tsShadow)
        return;
    if (flags & DT_RIGHT)
        rect = OffsetRect(rect, -shadowDepth_, 0);
    if (layout_ == tlBottom)
        rect = OffsetRect(rect, 0, -shadowDepth_);
}

void TTarqLabel::DrawLabelText(TCanvas& canvas)
{
    canvas.Font()->Assign(Font());
    if (rotation_ == roFlat)
        DrawRotatedText(canvas, TextArea(), TextFlags());
    else
        DrawFlatText(canvas, TextArea(), TextFlags());
}

void TTarqLabel::DrawFlatText(TCanvas& canvas, const TRect& area, uint32_t flags)
{
    // Each pass re-runs the layout offset, so vertical layouts measure the text once per pass.
    auto pass = [&](TColor color, int32_t dx, int32_t dy) {
        TRect r = area;
        OffsetForLayout(canvas, flags, r);
        r = OffsetRect(r, dx, dy);
        canvas.Font()->SetColor(color);
        DoDrawText(canvas, r, flags);
    };
    // Disabled text is an etched pair, a highlight at +1,+1 under clBtnShadow, and ignores the
    // text style.
    if (!Enabled()) {
        pass(clBtnHighlight, 1, 1);
        pass(clBtnShadow, 0, 0);
        return;
    }
    // Style passes go first, and the current colour, which carries the blink state, goes last on
    // top.
    Draw3DPasses(pass);
    if (textStyle_ == tsShadow)
        pass(shadowColor_, shadowDepth_, shadowDepth_);
    pass(currentColor_, 0, 0);
}

void TTarqLabel::Draw3DPasses(const std::function<void(TColor, int32_t, int32_t)>& pass)
{
    // Raised text draws the shadow colour at +1,+1 and the highlight at -1,-1. Recessed text draws
    // the highlight at +1,+1 and the shadow colour at -1,-1. lightTextStyle_ drops the
    // shadow-colour pass in both cases.
    if (textStyle_ != tsRaised && textStyle_ != tsRecessed)
        return;
    const bool raised = textStyle_ == tsRaised;
    if (!raised || !lightTextStyle_)
        pass(raised ? shadowColor_ : highlightColor_, 1, 1);
    if (raised || !lightTextStyle_)
        pass(raised ? highlightColor_ : shadowColor_, -1, -1);
}

TTarqLabel::TTextAnchor TTarqLabel::RotatedAnchor(TCanvas& canvas, const TRect& area, uint32_t flags)
{
    // The anchor starts at the control's centre with baseline alignment. q is a quarter of the
    // text height. At angles that are not multiples of 90, the anchor moves q across the line of
    // text and the text is centred on it; height 16 gives a 4-pixel move.
    TTextAnchor anchor{{Width() / 2, Height() / 2}, TA_BASELINE};
    TPoint& p = anchor.Point;
    const double t = Radians(angle_ + 90);
    const int32_t h = canvas.TextHeight("Pp");
    const double q = h / 4.0;
    const int32_t w = canvas.TextWidth(GetLabelText());
    const int32_t e = textStyle_ == tsShadow ? shadowDepth_ / 2 : 0;
    const int32_t w2 = w + e, h2 = h + e;
    const bool centred = flags & DT_CENTER, right = flags & DT_RIGHT;
    switch (angle_) {
    case 0:
        // At 0 the baseline flag is replaced, so the point is the text's top, and Y is raised by
        // half the height to centre the line.
        anchor.Align = centred ? TA_CENTER : TA_LEFT;
        if (right)
            p.X = area.Right - w - 2 * e;
        else if (!centred)
            p.X = area.Left + e;
        p.Y -= h2 / 2;
        break;
    case 90:
        p.X -= RoundInt(std::cos(t) * q);
        // At 90 a left-justified caption starts at the bottom of the area, and a right-justified
        // one starts w2 + e below the top. 270 mirrors this from the top.
        p.Y = centred ? area.Bottom - (area.Bottom - w2) / 2 : right ? area.Top + w2 + e : area.Bottom - e;
        break;
    case 180:
        p.X = centred ? area.Right - (area.Right - w2) / 2 : right ? area.Left + w2 : area.Right - e;
        p.Y -= h2 / 4;
        break;
    case 270:
        p.X -= RoundInt(std::cos(t) * q);
        p.Y = centred ? (area.Bottom - w2) / 2 : right ? area.Bottom - w2 - e : area.Top + e;
        break;
    default:
        p.X -= RoundInt(std::cos(t) * q);
        p.Y += RoundInt(std::sin(t) * q);
        anchor.Align = TA_BASELINE | TA_CENTER;
        break;
    }
    return anchor;
}

void TTarqLabel::DrawRotatedText(TCanvas& canvas, const TRect& area, uint32_t flags)
{
    const std::string caption = GetLabelText();
    // The anchor is computed while the canvas still holds the unrotated font, so widths and
    // heights are those of horizontal text. Only then is the rotated font assigned.
    const TTextAnchor anchor = RotatedAnchor(canvas, area, flags);
    const TPoint p = anchor.Point;
    canvas.Font()->Assign(CreateRotatedFont(*Font(), angle_).get());
    const uint32_t oldAlign = canvas.TextAlign();
    canvas.SetTextAlign(anchor.Align);
    auto pass = [&](TColor color, int32_t dx, int32_t dy) {
        canvas.Font()->SetColor(color);
        canvas.TextRect(area, p.X + dx, p.Y + dy, caption);
    };
    const int32_t e = textStyle_ == tsShadow ? shadowDepth_ / 2 : 0;
    if (!Enabled()) {
        pass(clBtnHighlight, 1, 1);
        pass(clBtnShadow, 0, 0);
    } else if (textStyle_ == tsShadow) {
        // The two passes straddle the anchor: depth 4 puts the shadow at +2 and the text at -2.
        pass(shadowColor_, e, e);
        pass(currentColor_, -e, -e);
    } else {
        Draw3DPasses(pass);
        pass(currentColor_, 0, 0);
    }
    canvas.SetTextAlign(oldAlign);
}

TPoint TTarqLabel::ArcCenter() const
{
    // The arc's centre sits at one of nine points, each kept the border width in from the edges.
    const int32_t w = Width(), h = Height(), b = border_.width;
    switch (centerPoint_) {
    case cpUpperLeft: return {b, b};
    case cpUpperCenter: return {w / 2, b};
    case cpUpperRight: return {w - b, b};
    case cpLeftCenter: return {b, h / 2};
    case cpRightCenter: return {w - b, h / 2};
    case cpLowerLeft: return {b, h - b};
    case cpLowerCenter: return {w / 2, h - b};
    case cpLowerRight: return {w - b, h - b};
    default: return {w / 2, h / 2};
    }
}

TPoint TTarqLabel::ArcRadius() const
{
    // The radius spans the label less twice the border width, halved on the axes where the centre
    // is in the middle. Width 200, height 100, border 2 and cpLowerCenter give a radius of 96 by
    // 96 about (100, 98).
    const int32_t w = Width(), h = Height(), a = 2 * border_.width;
    switch (centerPoint_) {
    case cpUpperCenter:
    case cpLowerCenter: return {w / 2 - a, h - a};
    case cpLeftCenter:
    case cpRightCenter: return {w - a, h / 2 - a};
    case cpCenter: return {w / 2 - a, h / 2 - a};
    default: return {w - a, h - a};
    }
}

void TTarqLabel::DrawCurvedText(TCanvas& canvas)
{
    const std::string caption = GetLabelText();
    const TPoint c = ArcCenter(), radius = ArcRadius();
    // The text advances by its width over the radius: a label too small for
    // any arc has nowhere to put it.
    if (caption.empty() || radius.X <= 0)
        return;
    canvas.Font()->Assign(Font());
    const int32_t k = canvas.TextHeight("Yy");
    // Every character advances by the same amount, the width of "w" plus 2, whatever its own
    // width.
    const int32_t advance = canvas.TextWidth("w") + 2;
    const uint32_t oldAlign = canvas.TextAlign();
    canvas.SetTextAlign(TA_BASELINE | TA_CENTER);
    // r = 0 places a character straight above the centre. r falls as the text advances, so the
    // caption runs clockwise: an advance of 12 on radius 96 turns 0.125 radians, about 7.2
    // degrees, per character.
    double r = angle_ * Pi / 180;
    for (char32_t ch : Utf8ToUtf32(caption)) {
        const std::string glyph = Utf32ToUtf8(std::u32string(1, ch));
        const int32_t x = c.X - RoundInt(std::sin(r) * (radius.X - k));
        const int32_t y = c.Y - RoundInt(std::cos(r) * (radius.Y - k));
        TFont rotated;
        rotated.Assign(Font());
        // Orientation is given in tenths of a degree, so r radians becomes r × 1800 / π.
        rotated.SetOrientation(RoundInt(r * 1800 / Pi));
        canvas.Font()->Assign(&rotated);
        auto draw = [&](TColor color, int32_t dx, int32_t dy) {
            canvas.Font()->SetColor(color);
            canvas.TextOut(x + dx, y + dy, glyph);
        };
        if (textStyle_ == tsRaised) {
            if (!lightTextStyle_)
                draw(shadowColor_, 1, 1);
            draw(highlightColor_, -1, -1);
        } else if (textStyle_ == tsRecessed) {
            draw(highlightColor_, 1, 1);
            if (!lightTextStyle_)
                draw(shadowColor_, -1, -1);
        } else if (textStyle_ == tsShadow) {
            draw(shadowColor_, shadowDepth_, shadowDepth_);
        }
        TColor color = currentColor_;
        // A disabled label adds a highlight pass at +1,+1 and draws the glyph in clBtnShadow,
        // after any style passes.
        if (!Enabled()) {
            draw(clBtnHighlight, 1, 1);
            color = clBtnShadow;
        }
        draw(color, 0, 0);
        r -= static_cast<double>(advance) / radius.X;
    }
    canvas.SetTextAlign(oldAlign);
}

// ---- Messages ----

void TTarqLabel::Loaded()
{
    TGraphicControl::Loaded();
    // Applies what the setters defer while loading: the roFlat promotion, the TrueType font
    // switch, the colours from the streamed font and the auto-size measure.
    if (rotation_ == roNone && angle_ != 0)
        rotation_ = roFlat;
    if (rotation_ != roNone)
        UseVerdanaUnlessTrueType();
    fontColor_ = currentColor_ = Font()->Color();
    AdjustBounds();
}

void TTarqLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    frameLink_.Forget(component, operation);
    focusControl_.Forget(component, operation);
}

void TTarqLabel::FontChanged()
{
    if (IsLoading())
        return;
    // Painting reads currentColor_, so a font colour change, fly-by's included, shows only through
    // this copy. While blinking, nothing is copied, and the colour that blinking returns to stays
    // as it was.
    if (!blinking_)
        fontColor_ = currentColor_ = Font()->Color();
    // A non-TrueType font drops the angle to 0, though rotation_ is left unchanged.
    if (angle_ != 0 && !FontIsTrueType(*Font()))
        angle_ = 0;
    AdjustBounds();
}

void TTarqLabel::MouseEntered(TMessage& message)
{
    if (flyByEnabled_) {
        // The font colour is saved on each entry, so MouseLeft restores whatever it was just
        // before.
        origColor_ = Font()->Color();
        flyByShowing_ = true;
        Font()->SetColor(flyByColor_);
    }
    TGraphicControl::Dispatch(message);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TTarqLabel::MouseLeft(TMessage& message)
{
    if (flyByEnabled_ && flyByShowing_) {
        flyByShowing_ = false;
        Font()->SetColor(origColor_);
    }
    TGraphicControl::Dispatch(message);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TTarqLabel::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_BLINKQUERY:
        TGraphicControl::Dispatch(message);
        message.Result = blinking_ ? 1 : 0;
        return;
    case CM_BLINKSTATE:
        // The low byte of WParam carries on or off. The message goes no further and is ignored by
        // labels that do not blink.
        if (blinking_)
            ApplyBlinkState((message.WParam & 0xFF) != 0);
        return;
    case CM_FONTCHANGED:
        TGraphicControl::Dispatch(message);
        FontChanged();
        return;
    case CM_TEXTCHANGED:
        TGraphicControl::Dispatch(message);
        AdjustBounds();
        Repaint();
        return;
    case CM_PARENTCOLORCHANGED:
        if (!initColor_)
            TGraphicControl::Dispatch(message);
        return;
    case CM_MOUSEENTER: MouseEntered(message); return;
    case CM_MOUSELEAVE: MouseLeft(message); return;
    case CM_DIALOGCHAR:
        // A label that does not show offers no accelerator.
        if (focusControl_ && Enabled() && Showing() && showAccelChar_ &&
            IsAccel(static_cast<char32_t>(message.WParam), Caption()) && focusControl_->CanFocus()) {
            focusControl_->SetFocus();
            // Result 1 marks the accelerator as handled. If any check fails, the message goes to
            // the base handler.
            message.Result = 1;
            return;
        }
        TGraphicControl::Dispatch(message);
        return;
    default: TGraphicControl::Dispatch(message); return;
    }
}
