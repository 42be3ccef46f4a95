/*
 * Publishes TTarqButtonBitmaps and TTarqBmpButton to the class registry, with the enum name
 * tables, each property's getter, setter and default, and the mouse events.
 * RegisterTarqBmpBtnClasses is called by every button constructor. It does the work once,
 * registering the platform's UI classes before these two.
 */
#include "controls/TarqBmpBtn.h"
#include "controls/TarqTypes.h"
#include "platform/core/ClassRegistry.h"

// The name tables handed to the Enum properties below, one for each enum property type.
TARQ_ENUM_INFO(ButtonLayoutInfo, "TButtonLayout", "blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom")
TARQ_ENUM_INFO(ButtonBorderInfo, "TButtonBorder", "bbNone", "bbSingle", "bbButton")
TARQ_ENUM_INFO(BtnSizeInfo, "TBtnSize", "bszNeither", "bszButtonToBitmap", "bszStretchToButton", "bszTileToButton")
TARQ_ENUM_INFO(ButtonStyleInfo, "TButtonStyle", "bsAutoDetect", "bsWin31", "bsNew")

namespace {

// The six state bitmaps have a getter and no setter, so they are reached only through the holder's
// own bitmap objects.
void RegisterButtonBitmaps()
{
    using B = TTarqButtonBitmaps;
    RegisterClass<B, TPersistent>("TTarqButtonBitmaps")
        .Property("Up", &B::Up)
        .Property("UpAndFocused", &B::UpAndFocused)
        .Property("Disabled", &B::Disabled)
        .Property("Down", &B::Down)
        .Property("StayDown", &B::StayDown)
        .Property("Hot", &B::Hot)
        .Property("TransparentColor", ColorGetter(&B::TransparentColor), ColorSetter(&B::SetTransparentColor))
        .Default(ColorProp(clOlive))
        .Idents(ColorIdents())
        .Event("OnChange", &B::OnChange);
}

void RegisterBmpButton()
{
    using B = TTarqBmpButton;
    // The defaults Width 80, Height 30, Color clBtnFace and TabStop true match what the
    // constructor sets. Margin's -1 is the lowest value SetMargin accepts.
    RegisterClass<B, TCustomControl>("TTarqBmpButton")
        .Property("AllowAllUp", &B::AllowAllUp, &B::SetAllowAllUp)
        .Default(false)
        .Property("Bitmaps", &B::Bitmaps)
        .Enum("ButtonBorder", &B::ButtonBorder, &B::SetButtonBorder, ButtonBorderInfo())
        .Default(bbNone)
        .Enum("ButtonSize", &B::ButtonSize, &B::SetButtonSize, BtnSizeInfo())
        .Default(bszButtonToBitmap)
        .Enum("ButtonStyle", &B::ButtonStyle, &B::SetButtonStyle, ButtonStyleInfo())
        .Default(bsAutoDetect)
        .Property("CaptionDownOffset", &B::CaptionDownOffset, &B::SetCaptionDownOffset)
        .Default(1)
        .Property("Color", ColorGetter(&TControl::Color), ColorSetter(&TControl::SetColor))
        .Default(ColorProp(clBtnFace))
        .Idents(ColorIdents())
        .Property("GroupIndex", &B::GroupIndex, &B::SetGroupIndex)
        .Default(0)
        .Property("Down", &B::Down, &B::SetDown)
        .Default(false)
        .Enum("Layout", &B::Layout, &B::SetLayout, ButtonLayoutInfo())
        .Default(blGlyphLeft)
        .Property("Margin", &B::Margin, &B::SetMargin)
        .Default(-1)
        .Property("ModalResult", &B::ModalResult, &B::SetModalResult)
        .Default(0)
        .Property("ShowDownPattern", &B::ShowDownPattern, &B::SetShowDownPattern)
        .Default(true)
        .Property("ShowFocus", &B::ShowFocus, &B::SetShowFocus)
        .Default(true)
        .Property("Spacing", &B::Spacing, &B::SetSpacing)
        .Default(4)
        .Property("Width", &TControl::Width, &TControl::SetWidth)
        .Default(80)
        .Property("Height", &TControl::Height, &TControl::SetHeight)
        .Default(30)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true)
        .Event("OnMouseEnter", &B::OnMouseEnter)
        .Event("OnMouseLeave", &B::OnMouseLeave);
}

} // namespace

void RegisterTarqBmpBtnClasses()
{
    // The lambda runs only on the first call, since a function-local static is initialized once,
    // even across threads. RegisterUiClasses runs before the two classes derived from TPersistent
    // and TCustomControl.
    static const bool registered = [] {
        RegisterUiClasses();
        RegisterButtonBitmaps();
        RegisterBmpButton();
        return true;
    }();
    (void)registered;
}
