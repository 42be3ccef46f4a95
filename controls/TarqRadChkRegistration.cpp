/*
 * Registers TTarqCheckBox with the class registry: alignment, check state, custom glyphs,
 * read-only and frame-controller settings, colour, tab behaviour and mouse events, then caption
 * style, glyph colours and hot tracking. RegisterCheckBox builds the main chain and hands the same
 * builder to three helpers, each of which adds one group. RegisterTarqRadChkClasses runs the
 * shared registrations and then RegisterCheckBox once.
 */
#include "controls/TarqRadChk.h"
#include "controls/TarqRegistration.h"
#include "platform/core/ClassRegistry.h"

namespace {

// Appends the caption's text style, highlight and shadow colours and shadow depth (default 2) to
// the builder it receives.
void RegisterCaptionStyle(TClassBuilder<TTarqCheckBox>& builder)
{
    using C = TTarqCheckBox;
    builder.Property("LightTextStyle", &C::LightTextStyle, &C::SetLightTextStyle)
        .Default(false)
        .Enum("TextStyle", &C::TextStyle, &C::SetTextStyle, TextStyleInfo())
        .Default(tsNormal);
    ColorProperty(builder, "TextHighlightColor", &C::TextHighlightColor, &C::SetTextHighlightColor, clBtnHighlight);
    ColorProperty(builder, "TextShadowColor", &C::TextShadowColor, &C::SetTextShadowColor, clBtnShadow);
    builder.Property("TextShadowDepth", &C::TextShadowDepth, &C::SetTextShadowDepth).Default(2);
}

// The defaults here match the glyph button's member initialisers: for example, TransparentColor is
// clOlive and WinMaskColor is clLime, as in transparentColor_ and winMaskColor_. HighlightColor is
// registered alongside them.
void RegisterGlyphColours(TClassBuilder<TTarqCheckBox>& builder)
{
    using C = TTarqCheckBox;
    ColorProperty(builder, "TransparentColor", &C::TransparentColor, &C::SetTransparentColor, clOlive);
    ColorProperty(builder, "WinMaskColor", &C::WinMaskColor, &C::SetWinMaskColor, clLime);
    ColorProperty(builder, "FillColor", &C::FillColor, &C::SetFillColor, clWindow);
    ColorProperty(builder, "FocusColor", &C::FocusColor, &C::SetFocusColor, clWindow);
    ColorProperty(builder, "FrameColor", &C::FrameColor, &C::SetFrameColor, clBtnShadow);
    ColorProperty(builder, "DisabledColor", &C::DisabledColor, &C::SetDisabledColor, clBtnFace);
    ColorProperty(builder, "HighlightColor", &C::HighlightColor, &C::SetHighlightColor, clHighlight);
    ColorProperty(builder, "ReadOnlyColor", &C::ReadOnlyColor, &C::SetReadOnlyColor, clInfoBk);
}

void RegisterHotTracking(TClassBuilder<TTarqCheckBox>& builder)
{
    using C = TTarqCheckBox;
    // HotTrackStyle's default, htsInterior, matches hotTrackStyle_'s initialiser.
    builder.Property("HotTrack", &C::HotTrack, &C::SetHotTrack).Default(false);
    ColorProperty(builder, "HotTrackColor", &C::HotTrackColor, &C::SetHotTrackColor, 0x00149BF0);
    // Flat's getter returns false and the property is never stored, so writing never emits Flat.
    // Reading old data still routes it to SetHotTrack: a stored Flat = true calls
    // SetHotTrack(true).
    builder.Enum("HotTrackColorType", &C::HotTrackColorType, &C::SetHotTrackColorType, HotTrackColorTypeInfo())
        .Default(htctActual)
        .Enum("HotTrackStyle", &C::HotTrackStyle, &C::SetHotTrackStyle, ButtonHotTrackStyleInfo())
        .Default(htsInterior)
        // Older versions stored "Flat" for hot tracking: read, never written.
        .Property(
            "Flat", [](C&) { return false; }, &C::SetHotTrack)
        .Stored(false);
}

void RegisterCheckBox()
{
    using C = TTarqCheckBox;
    auto builder = RegisterClass<C, TCustomControl>("TTarqCheckBox");
    // Alignment uses LeftRightInfo rather than the panel's AlignmentInfo, since the glyph button
    // ignores taCenter. Checked and State are two views of state_: Checked reads State ==
    // cbChecked, and setting it picks cbChecked or cbUnchecked. A grayed box therefore reports
    // Checked false, and only State carries cbGrayed. CustomGlyphs has a getter only, which hands
    // out the bitmap the button owns.
    builder.Enum("Alignment", &C::Alignment, &C::SetAlignment, LeftRightInfo())
        .Default(taRightJustify)
        .Enum("AlignmentVertical", &C::AlignmentVertical, &C::SetAlignmentVertical, AlignmentVerticalInfo())
        .Default(avTop)
        .Property("AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed)
        .Default(false)
        .Property("Checked", &C::Checked, &C::SetChecked)
        .Default(false)
        .Stored([](const C& c) { return c.CheckedStored(); })
        .Enum("State", &C::State, &C::SetState, CheckBoxStateInfo())
        .Default(cbUnchecked)
        .Property("CustomGlyphs", &C::CustomGlyphs)
        .Property("UseCustomGlyphs", &C::UseCustomGlyphs, &C::SetUseCustomGlyphs)
        .Default(false)
        .Property("ReadOnly", &C::ReadOnly, &C::SetReadOnly)
        .Default(false)
        .Property("ReadOnlyColorOnFocus", &C::ReadOnlyColorOnFocus, &C::SetReadOnlyColorOnFocus)
        .Default(false)
        .Property("FrameController", &C::FrameController, &C::SetFrameController)
        .Set("FrameControllerNotifications", &C::FrameControllerNotifications, &C::SetFrameControllerNotifications,
             FrameControllerPropertyInfo())
        .Default(AllFrameControllerNotifications)
        .Property("TabOnEnter", &C::TabOnEnter, &C::SetTabOnEnter)
        .Default(false)
        .Property("Transparent", &C::Transparent, &C::SetTransparent)
        .Default(false)
        .Property("Color", ColorGetter(&TControl::Color), ColorSetter(&TControl::SetColor))
        .Default(ColorProp(clWindow))
        .Idents(ColorIdents())
        .Stored([](const C& c) { return !c.ParentColor(); })
        .Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Default(true)
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(true)
        .Event("OnMouseEnter", &C::OnMouseEnter)
        .Event("OnMouseLeave", &C::OnMouseLeave);
    RegisterCaptionStyle(builder);
    RegisterGlyphColours(builder);
    RegisterHotTracking(builder);
}

} // namespace

void RegisterTarqRadChkClasses()
{
    // As in the other entry points, the static local runs its initialiser once, so callers may
    // invoke RegisterTarqRadChkClasses any number of times. The shared UI and common registrations
    // come before the check box's own.
    static const bool registered = [] {
        RegisterUiClasses();
        RegisterTarqCommonClasses();
        RegisterCheckBox();
        return true;
    }();
    (void)registered;
}
