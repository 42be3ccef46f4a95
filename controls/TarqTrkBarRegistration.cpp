/*
 * Registers the track bar class with the class registry: its published properties with getters,
 * setters and stored defaults, its enumeration name tables, its events and its colour properties.
 * The registration runs on the first TTarqTrackBar construction through a function-local static,
 * after the UI classes and the library's common classes. Later constructions only read the static,
 * so the registry sees each entry once.
 */
#include "controls/TarqRegistration.h"
#include "controls/TarqTrkBar.h"
#include "controls/TarqTypes.h"
#include "platform/core/ClassRegistry.h"

// Only these three name tables are defined here; OrientationInfo, FrameStyleInfo and
// HotTrackColorTypeInfo come from the shared TarqTypes definitions.
TARQ_ENUM_INFO(ThumbStyleInfo, "TThumbStyle", "tsBox", "tsCustom", "tsMixer", "tsPointer", "tsFlat", "tsXPPointer",
               "tsXPBox")
TARQ_ENUM_INFO(PointerTypeInfo, "TPointerType", "ptStandard", "ptWin95")
TARQ_ENUM_INFO(TickStyleInfo, "TTickStyle", "tkStandard", "tkOwnerDraw")

namespace {

void RegisterTrackBar()
{
    using C = TTarqCustomTrackBar;
    using B = TTarqTrackBar;
    // TCustomControl is given as the base class. Every published name below is attached to this
    // one builder, so the chained calls and the ColorProperty calls after them add to the same
    // class entry.
    auto builder = RegisterClass<B, TCustomControl>("TTarqTrackBar");
    // Each Default applies to the Property or Enum just before it. CustomThumb gets none, and
    // TabStop is registered through TWinControl's own accessors with a default of true. Events are
    // bound to TTarqCustomTrackBar members while properties use TTarqTrackBar.
    builder.Property("Min", &B::Min, &B::SetMin)
        .Default(0)
        .Property("Max", &B::Max, &B::SetMax)
        .Default(10)
        .Property("Position", &B::Position, &B::SetPosition)
        .Default(0)
        .Property("PageSize", &B::PageSize, &B::SetPageSize)
        .Default(uint16_t{1})
        .Property("SelStart", &B::SelStart, &B::SetSelStart)
        .Default(0)
        .Property("SelEnd", &B::SelEnd, &B::SetSelEnd)
        .Default(0)
        .Enum("Orientation", &B::Orientation, &B::SetOrientation, OrientationInfo())
        .Default(orHorizontal)
        .Enum("ThumbStyle", &B::ThumbStyle, &B::SetThumbStyle, ThumbStyleInfo())
        .Default(tsPointer)
        .Enum("PointerType", &B::PointerType, &B::SetPointerType, PointerTypeInfo())
        .Default(ptStandard)
        .Property("CustomThumb", &B::CustomThumb, &B::SetCustomThumb)
        .Enum("HotTrackColorType", &B::HotTrackColorType, &B::SetHotTrackColorType, HotTrackColorTypeInfo())
        .Default(htctActual)
        .Property("TrackOffset", &B::TrackOffset, &B::SetTrackOffset)
        .Default(uint16_t{20})
        .Property("TrackWidth", &B::TrackWidth, &B::SetTrackWidth)
        .Default(uint16_t{8})
        .Enum("TrackFrame", &B::TrackFrame, &B::SetTrackFrame, FrameStyleInfo())
        .Default(fsStatus)
        .Property("ShowTicks", &B::ShowTicks, &B::SetShowTicks)
        .Default(true)
        .Property("TickStep", &B::TickStep, &B::SetTickStep)
        .Default(1)
        .Enum("TickStyle", &B::TickStyle, &B::SetTickStyle, TickStyleInfo())
        .Default(tkStandard)
        .Property("Transparent", &B::Transparent, &B::SetTransparent)
        .Default(false)
        .Property("ShowFocusRect", &B::ShowFocusRect, &B::SetShowFocusRect)
        .Default(true)
        .Property("TabOnEnter", &B::TabOnEnter, &B::SetTabOnEnter)
        .Default(false)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true)
        .Event("OnChange", &C::OnChange)
        .Event("OnChanging", &C::OnChanging)
        .Event("OnDrawTick", &C::OnDrawTick)
        .Event("OnMouseEnter", &C::OnMouseEnter)
        .Event("OnMouseLeave", &C::OnMouseLeave);
    // Colour properties go through a separate helper that takes the builder and a default colour,
    // either a system colour constant or a literal value.
    ColorProperty(builder, "TrackColor", &C::TrackColor, &C::SetTrackColor, cl3DLight);
    ColorProperty(builder, "TrackFrameColor", &C::TrackFrameColor, &C::SetTrackFrameColor, clBtnShadow);
    ColorProperty(builder, "SelColor", &C::SelColor, &C::SetSelColor, 0x008080);
    ColorProperty(builder, "TickColor", &C::TickColor, &C::SetTickColor, clBtnShadow);
    ColorProperty(builder, "HighlightColor", &C::HighlightColor, &C::SetHighlightColor, clHighlight);
    ColorProperty(builder, "HotTrackColor", &C::HotTrackColor, &C::SetHotTrackColor, 0x149BF0);
}

} // namespace

void RegisterTarqTrackBarClasses()
{
    // A function-local static is initialised once, and C++ makes that initialisation thread-safe.
    // Only the first caller runs the three registrations, in this order; every later call just
    // returns.
    static const bool registered = [] {
        RegisterUiClasses();
        RegisterTarqCommonClasses();
        RegisterTrackBar();
        return true;
    }();
    (void)registered;
}

// Each constructor triggers registration, so a track bar created in code is registered as well;
// after the first construction this costs only the static check.
TTarqTrackBar::TTarqTrackBar(TComponent* owner) : TTarqCustomTrackBar(owner) { RegisterTarqTrackBarClasses(); }
