/*
 * Registers TTarqProgressBar, a TGraphicControl descendant, with the class registry: its progress
 * values, bar look, colours, borders, frame-controller link and OnChange event, each with its
 * default. RegisterProgressBar builds the entries on one builder. RegisterTarqProgressBarClasses
 * runs the shared UI and common registrations and then RegisterProgressBar a single time.
 */
#include "controls/TarqProgressBar.h"
#include "controls/TarqRegistration.h"
#include "platform/core/ClassRegistry.h"

namespace {

void RegisterProgressBar()
{
    using B = TTarqProgressBar;
    auto builder = RegisterClass<B, TGraphicControl>("TTarqProgressBar");
    // Percent, PartsComplete and InteriorOffset take typed literal defaults (uint16_t, unsigned,
    // uint8_t), so each default is passed with that integer type instead of plain int. ThemeAware
    // is a live, stored property here, whereas the panel's registration keeps that name only as a
    // retired setting.
    builder.Property("Percent", &B::Percent, &B::SetPercent)
        .Default(uint16_t{0})
        .Property("PartsComplete", &B::PartsComplete, &B::SetPartsComplete)
        .Default(0u)
        .Property("TotalParts", &B::TotalParts, &B::SetTotalParts)
        .Default(0u)
        .Enum("BarStyle", &B::BarStyle, &B::SetBarStyle, BarStyleInfo())
        .Default(bsTraditional)
        .Enum("Orientation", &B::Orientation, &B::SetOrientation, OrientationInfo())
        .Default(orHorizontal)
        .Property("ShowPercent", &B::ShowPercent, &B::SetShowPercent)
        .Default(true)
        .Property("NumSegments", &B::NumSegments, &B::SetNumSegments)
        .Default(20)
        .Property("InteriorOffset", &B::InteriorOffset, &B::SetInteriorOffset)
        .Default(uint8_t{0})
        .Property("ThemeAware", &B::ThemeAware, &B::SetThemeAware)
        .Default(true);
    // BackColor, BarColor, BorderColor and FlatColor are bound through TTarqCustomProgressBar
    // member pointers, while BackColorStop and BarColorStop use TTarqProgressBar's own members.
    ColorProperty(builder, "BackColor", &TTarqCustomProgressBar::BackColor, &TTarqCustomProgressBar::SetBackColor,
                  0xFFFFFF);
    ColorProperty(builder, "BackColorStop", &B::BackColorStop, &B::SetBackColorStop, clBtnFace);
    ColorProperty(builder, "BarColor", &TTarqCustomProgressBar::BarColor, &TTarqCustomProgressBar::SetBarColor,
                  clHighlight);
    ColorProperty(builder, "BarColorStop", &B::BarColorStop, &B::SetBarColorStop, clHotLight);
    builder.Enum("GradientDirection", &B::GradientDirection, &B::SetGradientDirection, GradientDirectionInfo())
        .Default(gdHorizontalCenter)
        .Enum("BorderOuter", &B::BorderOuter, &B::SetBorderOuter, FrameStyleExInfo())
        .Default(fsLowered)
        .Enum("BorderInner", &B::BorderInner, &B::SetBorderInner, FrameStyleExInfo())
        .Default(fsNone)
        .Property("BorderWidth", &B::BorderWidth, &B::SetBorderWidth)
        .Default(0)
        .Property("BevelWidth", &B::BevelWidth, &B::SetBevelWidth)
        .Default(1);
    ColorProperty(builder, "BorderColor", &TTarqCustomProgressBar::BorderColor, &TTarqCustomProgressBar::SetBorderColor,
                  clBtnFace);
    ColorProperty(builder, "FlatColor", &TTarqCustomProgressBar::FlatColor, &TTarqCustomProgressBar::SetFlatColor,
                  clBtnShadow);
    builder.Property("FlatColorAdjustment", &B::FlatColorAdjustment, &B::SetFlatColorAdjustment)
        .Default(30)
        .Property("FrameController", &B::FrameController, &B::SetFrameController)
        .Set("FrameControllerNotifications", &B::FrameControllerNotifications, &B::SetFrameControllerNotifications,
             FrameControllerPropertyInfo())
        .Default(AllFrameControllerNotifications)
        .Event("OnChange", &TTarqCustomProgressBar::OnChange);
}

} // namespace

void RegisterTarqProgressBarClasses()
{
    // The static's one-time initialisation keeps repeated calls from registering TTarqProgressBar
    // twice, and the shared registrations always run before RegisterProgressBar.
    static const bool registered = [] {
        RegisterUiClasses();
        RegisterTarqCommonClasses();
        RegisterProgressBar();
        return true;
    }();
    (void)registered;
}
