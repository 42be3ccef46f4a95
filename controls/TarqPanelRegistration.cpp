/*
 * Registers TTarqPanel with the class registry under its name, listing each published property
 * with its getter, setter, default and storage rule, plus its events. RegisterPanel builds all of
 * this on one builder obtained from RegisterClass. RegisterTarqPanelClasses is the public entry:
 * it runs the shared UI and common registrations and then RegisterPanel, once per process.
 */
#include "controls/TarqPanel.h"
#include "controls/TarqRegistration.h"
#include "platform/core/ClassRegistry.h"

namespace {

// Each .Default, .Idents or .Stored call qualifies the property registered just before it in the
// chain. ColorProperty takes the builder itself, so the chain stops around those calls and resumes
// from builder.
void RegisterPanel()
{
    using P = TTarqPanel;
    auto builder = RegisterClass<P, TCustomControl>("TTarqPanel");
    // Color is bound through the TControl getter and setter wrappers and is stored only while
    // ParentColor is false. A panel that follows its parent's colour therefore writes no Color,
    // whatever its value; the default otherwise is clBtnFace.
    builder.Enum("Alignment", &P::Alignment, &P::SetAlignment, AlignmentInfo())
        .Default(taCenter)
        .Property("BevelWidth", &P::BevelWidth, &P::SetBevelWidth)
        .Default(1)
        .Property("FullRepaint", &P::FullRepaint, &P::SetFullRepaint)
        .Default(true)
        .Property("Locked", &P::Locked, &P::SetLocked)
        .Default(false)
        .Property("Color", ColorGetter(&TControl::Color), ColorSetter(&TControl::SetColor))
        .Default(ColorProp(clBtnFace))
        .Idents(ColorIdents())
        .Stored([](const P& p) { return !p.ParentColor(); })
        .Enum("BorderOuter", &P::BorderOuter, &P::SetBorderOuter, FrameStyleExInfo())
        .Default(fsRaised)
        .Enum("BorderInner", &P::BorderInner, &P::SetBorderInner, FrameStyleExInfo())
        .Default(fsNone)
        .Set("BorderSides", &P::BorderSides, &P::SetBorderSides, SideInfo())
        .Default(AllSides);
    ColorProperty(builder, "BorderColor", &P::BorderColor, &P::SetBorderColor, clBtnFace);
    ColorProperty(builder, "BorderHighlight", &P::BorderHighlight, &P::SetBorderHighlight, clBtnHighlight);
    ColorProperty(builder, "BorderShadow", &P::BorderShadow, &P::SetBorderShadow, clBtnShadow);
    ColorProperty(builder, "FlatColor", &P::FlatColor, &P::SetFlatColor, clBtnShadow);
    // The three events are bound through TTarqCustomPanel member pointers. UseGradients, at the
    // end of the chain, has a getter that returns false and is never stored: writing never emits
    // it, while a value read from old data still reaches ReadUseGradients.
    builder.Property("FlatColorAdjustment", &P::FlatColorAdjustment, &P::SetFlatColorAdjustment)
        .Default(30)
        .Enum("AlignmentVertical", &P::AlignmentVertical, &P::SetAlignmentVertical, AlignmentVerticalInfo())
        .Default(avCenter)
        .Property("TextMargin", &P::TextMargin, &P::SetTextMargin)
        .Default(0)
        .Property("WordWrap", &P::WordWrap, &P::SetWordWrap)
        .Default(true)
        .Enum("VisualStyle", &P::VisualStyle, &P::SetVisualStyle, VisualStyleInfo())
        .Default(vsWinXP)
        .Enum("GradientColorStyle", &P::GradientColorStyle, &P::SetGradientColorStyle, GradientColorStyleInfo())
        .Default(gcsSystem);
    // GradientColorStart takes a raw colour value as its default rather than a named system
    // colour, unlike GradientColorStop.
    ColorProperty(builder, "GradientColorStart", &P::GradientColorStart, &P::SetGradientColorStart, 0xFFFFFF);
    ColorProperty(builder, "GradientColorStop", &P::GradientColorStop, &P::SetGradientColorStop, clBtnFace);
    builder.Enum("GradientDirection", &P::GradientDirection, &P::SetGradientDirection, GradientDirectionInfo())
        .Default(gdHorizontalEnd)
        .Property("ShowGrid", &P::ShowGrid, &P::SetShowGrid)
        .Default(false);
    ColorProperty(builder, "GridColor", &P::GridColor, &P::SetGridColor, clBtnShadow);
    builder.Enum("GridStyle", &P::GridStyle, &P::SetGridStyle, GridStyleInfo())
        .Default(gsDots)
        .Property("GridXSize", &P::GridXSize, &P::SetGridXSize)
        .Default(8)
        .Property("GridYSize", &P::GridYSize, &P::SetGridYSize)
        .Default(8)
        .Property("Transparent", &P::Transparent, &P::SetTransparent)
        .Default(false)
        .Property("FrameController", &P::FrameController, &P::SetFrameController)
        .Set("FrameControllerNotifications", &P::FrameControllerNotifications, &P::SetFrameControllerNotifications,
             FrameControllerPropertyInfo())
        .Default(AllFrameControllerNotifications)
        .Property("ShowDockClientCaptions", &P::ShowDockClientCaptions, &P::SetShowDockClientCaptions)
        .Default(true)
        .Property("UseDockManager", &P::UseDockManager, &P::SetUseDockManager)
        .Default(true)
        .Event("OnPaint", &TTarqCustomPanel::OnPaint)
        .Event("OnMouseEnter", &TTarqCustomPanel::OnMouseEnter)
        .Event("OnMouseLeave", &TTarqCustomPanel::OnMouseLeave)
        // Settings of older versions: read, never written.
        .Retired("FrameSides")
        .Retired("ThemeAware")
        .Property(
            "UseGradients", [](P&) { return false; }, &P::ReadUseGradients)
        .Stored(false);
}

} // namespace

void RegisterTarqPanelClasses()
{
    // A function-local static is initialised once, even when first calls run concurrently, so
    // repeated calls never register the panel twice. The shared UI and common registrations run
    // before RegisterPanel.
    static const bool registered = [] {
        RegisterUiClasses();
        RegisterTarqCommonClasses();
        RegisterPanel();
        return true;
    }();
    (void)registered;
}
