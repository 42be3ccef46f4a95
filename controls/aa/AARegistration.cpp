// Published properties of the anti-aliased label and its settings objects.

#include "controls/aa/AACtrls.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

namespace {

// Each table names an enum type and the identifiers published for its values.
const TEnumInfo TextLayoutInfo{"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};
const TEnumInfo QualityInfo{"TAAQuality", {"aqHigh", "aqNormal", "aqLow", "aqNone"}};
const TEnumInfo BackGroundModeInfo{"TBackGroundMode", {"bmTiled", "bmStretched", "bmCenter", "bmNormal"}};
const TEnumInfo GradualStyleInfo{
    "TGradualStyle",
    {"gsLeftToRight", "gsRightToLeft", "gsTopToBottom", "gsBottomToTop", "gsCenterToLR", "gsCenterToTB"}};
const TEnumInfo TextureModeInfo{"TTextureMode", {"tmTiled", "tmStretched", "tmCenter", "tmNormal"}};

// Each class is registered after the class it names as its parent.
void RegisterEffectClasses()
{
    RegisterClass<TNotifyClass, TPersistent>("TNotifyClass");
    // Enabled is registered once on TEnabledClass, so TAAShadow, TAAGradual and TAATexture all
    // inherit it.
    RegisterClass<TEnabledClass, TNotifyClass>("TEnabledClass")
        .Property("Enabled", &TEnabledClass::Enabled, &TEnabledClass::SetEnabled)
        .Default(false);
    // Colour properties are wrapped by ColorGetter and ColorSetter, their defaults by ColorProp,
    // and each gets the shared ColorIdents.
    RegisterClass<TAAShadow, TEnabledClass>("TAAShadow")
        .Property("Blur", &TAAShadow::Blur, &TAAShadow::SetBlur)
        .Default(80)
        .Property("Alpha", &TAAShadow::Alpha, &TAAShadow::SetAlpha)
        .Default(70)
        .Property("Color", ColorGetter(&TAAShadow::Color), ColorSetter(&TAAShadow::SetColor))
        .Default(ColorProp(0x00444444))
        .Idents(ColorIdents())
        .Property("OffsetX", &TAAShadow::OffsetX, &TAAShadow::SetOffsetX)
        .Default(2)
        .Property("OffsetY", &TAAShadow::OffsetY, &TAAShadow::SetOffsetY)
        .Default(2);
    RegisterClass<TAAGradual, TEnabledClass>("TAAGradual")
        .Enum("Style", &TAAGradual::Style, &TAAGradual::SetStyle, GradualStyleInfo)
        .Default(gsLeftToRight)
        .Property("StartColor", ColorGetter(&TAAGradual::StartColor), ColorSetter(&TAAGradual::SetStartColor))
        .Default(ColorProp(0x00FFFFFF))
        .Idents(ColorIdents())
        .Property("EndColor", ColorGetter(&TAAGradual::EndColor), ColorSetter(&TAAGradual::SetEndColor))
        .Default(ColorProp(0))
        .Idents(ColorIdents());
    // Picture is registered with a getter only, as are Shadow, Gradual and Texture below; those
    // are sub-objects whose own properties are registered in this function.
    RegisterClass<TAATexture, TEnabledClass>("TAATexture")
        .Property("Picture", &TAATexture::Picture)
        .Enum("Mode", &TAATexture::Mode, &TAATexture::SetMode, TextureModeInfo)
        .Default(tmTiled);
    // TAAEffect derives from TNotifyClass directly, so it gets no Enabled property from
    // TEnabledClass.
    RegisterClass<TAAEffect, TNotifyClass>("TAAEffect")
        .Property("Alpha", &TAAEffect::Alpha, &TAAEffect::SetAlpha)
        .Default(100)
        .Property("Blur", &TAAEffect::Blur, &TAAEffect::SetBlur)
        .Default(0)
        .Property("Noise", &TAAEffect::Noise, &TAAEffect::SetNoise)
        .Default(0)
        .Property("Spray", &TAAEffect::Spray, &TAAEffect::SetSpray)
        .Default(0)
        .Property("Angle", &TAAEffect::Angle, &TAAEffect::SetAngle)
        .Default(0)
        .Property("Outline", &TAAEffect::Outline, &TAAEffect::SetOutline)
        .Default(false)
        .Property("HorzMirror", &TAAEffect::HorzMirror, &TAAEffect::SetHorzMirror)
        .Default(false)
        .Property("VertMirror", &TAAEffect::VertMirror, &TAAEffect::SetVertMirror)
        .Default(false)
        .Property("Shadow", &TAAEffect::Shadow)
        .Property("Gradual", &TAAEffect::Gradual)
        .Property("Texture", &TAAEffect::Texture);
}

void RegisterLabelClasses()
{
    // BackGroundMode defaults to bmCenter, the placement DrawBackground computes as the midpoint
    // of the rect.
    RegisterClass<TCustomParam, TNotifyClass>("TCustomParam")
        .Enum("Alignment", &TCustomParam::Alignment, &TCustomParam::SetAlignment, AlignmentInfo())
        .Default(taLeftJustify)
        .Enum("Layout", &TCustomParam::Layout, &TCustomParam::SetLayout, TextLayoutInfo)
        .Default(tlTop)
        .Property("Transparent", &TCustomParam::Transparent, &TCustomParam::SetTransparent)
        .Default(false)
        .Property("BackGround", &TCustomParam::BackGround)
        .Enum("BackGroundMode", &TCustomParam::BackGroundMode, &TCustomParam::SetBackGroundMode, BackGroundModeInfo)
        .Default(bmCenter);
    // BackColor has no default; it is stored only while the label's ParentColor is off, so a
    // colour taken from the parent is never written. Together with TAALabel's unstored Color
    // below, the label's colour is written at most once.
    RegisterClass<TAAFontEffect, TCustomParam>("TAAFontEffect")
        .Enum("Quality", &TAAFontEffect::Quality, &TAAFontEffect::SetQuality, QualityInfo)
        .Default(aqNormal)
        .Property("FontEffect", &TAAFontEffect::FontEffect)
        .Property("BackColor", ColorGetter(&TAAFontEffect::BackColor), ColorSetter(&TAAFontEffect::SetBackColor))
        .Idents(ColorIdents())
        .Stored([](const TAAFontEffect& effect) { return !effect.Label()->ParentColor(); });
    // ParentColor's default of true matches the TAAGraphicControl constructor, which sets
    // parentColor_.
    RegisterClass<TParentEffect, TPersistent>("TParentEffect")
        .Property("ParentColor", &TParentEffect::ParentColor, &TParentEffect::SetParentColor)
        .Default(true)
        .Property("ParentFont", &TParentEffect::ParentFont, &TParentEffect::SetParentFont)
        .Default(true)
        .Property("ParentShowHint", &TParentEffect::ParentShowHint, &TParentEffect::SetParentShowHint)
        .Default(true);
    // AutoSize reads through TControl but writes through TAAGraphicControl::SetAutoSize, so
    // setting it through the registry also calls RequestRebuild; the default true matches the
    // constructor's autoSize_.
    RegisterClass<TAAGraphicControl, TGraphicControl>("TAAGraphicControl")
        .Property("AutoSize", &TControl::AutoSize, &TAAGraphicControl::SetAutoSize)
        .Default(true)
        .Property("ParentEffect", &TAAGraphicControl::ParentEffect)
        .Event("OnMouseEnter", &TAAGraphicControl::OnMouseEnter)
        .Event("OnMouseLeave", &TAAGraphicControl::OnMouseLeave);
    // Border is published only on TAALabel, though its accessors live on TAAGraphicControl.
    RegisterClass<TAALabel, TAAGraphicControl>("TAALabel")
        // The label's colour is written once, as Effect.BackColor.
        .Property("Color", ColorGetter(&TControl::Color), ColorSetter(&TControl::SetColor))
        .Stored(false)
        .Property("Border", &TAAGraphicControl::Border, &TAAGraphicControl::SetBorder)
        .Default(0)
        .Property("Effect", &TAALabel::Effect);
}

} // namespace

void RegisterAAControls()
{
    // Callers such as the gallery page call this before use; std::call_once runs the body once,
    // makes concurrent callers wait for it, and lets a later call retry if the body throws.
    static std::once_flag once;
    std::call_once(once, [] {
        // TCustomParam's parent TNotifyClass comes from the effect step, so that step runs before
        // the label step.
        RegisterUiClasses();
        RegisterEffectClasses();
        RegisterLabelClasses();
    });
}
