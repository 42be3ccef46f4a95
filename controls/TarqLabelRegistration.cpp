/*
 * Registers TTarqLabel with the class registry under TGraphicControl and lists its stored
 * properties, each with a getter, a setter and usually a default value. Enum and set properties
 * also pass a type-info object, and events and one retired name are added on the same builder.
 * RegisterTarqLabelClasses wraps this in a one-time guard and registers the UI and common Tarq
 * classes before the label itself.
 */
#include "controls/TarqLabel.h"
#include "controls/TarqRegistration.h"
#include "platform/core/ClassRegistry.h"

namespace {

void RegisterLabel()
{
    using L = TTarqLabel;
    // Every later call adds to this one builder, and each Default call comes right after the
    // property it is written for.
    auto builder = RegisterClass<L, TGraphicControl>("TTarqLabel");
    // The enum defaults, such as roNone and cpCenter, are values of the types described by the
    // info objects passed beside them.
    builder.Property("Angle", &L::Angle, &L::SetAngle)
        .Default(0)
        .Enum("Rotation", &L::Rotation, &L::SetRotation, RotationInfo())
        .Default(roNone)
        .Enum("CenterPoint", &L::CenterPoint, &L::SetCenterPoint, CenterPointInfo())
        .Default(cpCenter)
        .Enum("TextStyle", &L::TextStyle, &L::SetTextStyle, TextStyleInfo())
        .Default(tsNormal)
        .Property("LightTextStyle", &L::LightTextStyle, &L::SetLightTextStyle)
        .Default(false);
    // ColorProperty takes the builder as an argument instead of chaining onto it, so the fluent
    // chain stops before each colour and starts again from builder afterwards.
    ColorProperty(builder, "HighlightColor", &L::HighlightColor, &L::SetHighlightColor, clBtnHighlight);
    ColorProperty(builder, "ShadowColor", &L::ShadowColor, &L::SetShadowColor, clBtnShadow);
    builder.Property("ShadowDepth", &L::ShadowDepth, &L::SetShadowDepth)
        .Default(2)
        .Property("TextMargin", &L::TextMargin, &L::SetTextMargin)
        .Default(0)
        .Enum("CondenseCaption", &L::CondenseCaption, &L::SetCondenseCaption, CondenseCaptionInfo())
        .Default(ccNone)
        .Property("Blinking", &L::Blinking, &L::SetBlinking)
        .Default(false);
    ColorProperty(builder, "BlinkColor", &L::BlinkColor, &L::SetBlinkColor, clHighlight);
    // These two getters carry a Get prefix, unlike the others. Their defaults are written as
    // uint16_t values, not plain int literals like the other numeric defaults.
    builder.Property("BlinkIntervalOn", &L::GetBlinkIntervalOn, &L::SetBlinkIntervalOn)
        .Default(uint16_t{500})
        .Property("BlinkIntervalOff", &L::GetBlinkIntervalOff, &L::SetBlinkIntervalOff)
        .Default(uint16_t{500})
        .Property("FlyByEnabled", &L::FlyByEnabled, &L::SetFlyByEnabled)
        .Default(false);
    ColorProperty(builder, "FlyByColor", &L::FlyByColor, &L::SetFlyByColor, clHighlight);
    // BorderOuter and BorderInner share one FrameStyleExInfo. BorderSides is a set property whose
    // default is AllSides.
    builder.Enum("BorderOuter", &L::BorderOuter, &L::SetBorderOuter, FrameStyleExInfo())
        .Default(fsNone)
        .Enum("BorderInner", &L::BorderInner, &L::SetBorderInner, FrameStyleExInfo())
        .Default(fsNone)
        .Set("BorderSides", &L::BorderSides, &L::SetBorderSides, SideInfo())
        .Default(AllSides)
        .Property("BorderWidth", &L::BorderWidth, &L::SetBorderWidth)
        .Default(0)
        .Property("BevelWidth", &L::BevelWidth, &L::SetBevelWidth)
        .Default(1);
    ColorProperty(builder, "BorderColor", &L::BorderColor, &L::SetBorderColor, clBtnFace);
    ColorProperty(builder, "BorderHighlight", &L::BorderHighlight, &L::SetBorderHighlight, clBtnHighlight);
    ColorProperty(builder, "BorderShadow", &L::BorderShadow, &L::SetBorderShadow, clBtnShadow);
    ColorProperty(builder, "FlatColor", &L::FlatColor, &L::SetFlatColor, clBtnShadow);
    // FrameController has no Default call. AutoSize reads through TControl but writes through the
    // label's own setter. Color is stored only when ParentColor is false, so a colour taken from
    // the parent is not written out.
    builder.Property("FlatColorAdjustment", &L::FlatColorAdjustment, &L::SetFlatColorAdjustment)
        .Default(30)
        .Property("FrameController", &L::FrameController, &L::SetFrameController)
        .Set("FrameControllerNotifications", &L::FrameControllerNotifications, &L::SetFrameControllerNotifications,
             FrameControllerPropertyInfo())
        .Default(AllFrameControllerNotifications)
        .Enum("Layout", &L::Layout, &L::SetLayout, TextLayoutInfo())
        .Default(tlTop)
        .Enum("Alignment", &L::Alignment, &L::SetAlignment, AlignmentInfo())
        .Default(taLeftJustify)
        .Property("AutoSize", &TControl::AutoSize, &L::SetAutoSize)
        .Default(true)
        .Property("ShowAccelChar", &L::ShowAccelChar, &L::SetShowAccelChar)
        .Default(true)
        .Property("Transparent", &L::Transparent, &L::SetTransparent)
        .Default(false)
        .Property("WordWrap", &L::WordWrap, &L::SetWordWrap)
        .Default(false)
        .Property("FocusControl", &L::FocusControl, &L::SetFocusControl)
        .Property("Color", ColorGetter(&TControl::Color), ColorSetter(&TControl::SetColor))
        .Default(ColorProp(clBtnFace))
        .Idents(ColorIdents())
        .Stored([](const L& l) { return !l.ParentColor(); })
        .Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Default(true)
        .Event("OnMouseEnter", &L::OnMouseEnter)
        .Event("OnMouseLeave", &L::OnMouseLeave)
        // A setting of older versions: read, never written.
        .Retired("FrameSides");
}

} // namespace

// Repeated calls are harmless. The UI and common Tarq classes are registered first because
// RegisterLabel names TGraphicControl as its base and uses shared enum information.
void RegisterTarqLabelClasses()
{
    // A function-local static is initialised only once, by the first call, and C++ makes that
    // first run thread-safe. The bool exists only to carry that guarantee.
    static const bool registered = [] {
        RegisterUiClasses();
        RegisterTarqCommonClasses();
        RegisterLabel();
        return true;
    }();
    (void)registered;
}
