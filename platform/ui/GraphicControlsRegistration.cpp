/*
 * Registers the label, image and manifest classes with the class registry, so that each published
 * property can be found by name with its getter, setter and default. RegisterGraphicControls runs
 * the registrations only once, through a function-local static that a lambda initializes; later
 * calls only test the guard. TCustomLabel is registered before TLabel, which names it as its base.
 */
#include "platform/ui/GraphicControlsRegistration.h"

#include "platform/core/ClassRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/XPManifest.h"

namespace {

void RegisterLabel()
{
    // Each Default call follows the Property whose default value it gives.
    RegisterClass<TCustomLabel, TGraphicControl>("TCustomLabel")
        .Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment, AlignmentInfo())
        .Default(taLeftJustify)
        .Property("AutoSize", &TControl::AutoSize, &TControl::SetAutoSize)
        .Default(true)
        .Property("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl)
        .Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Default(true)
        .Property("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar)
        .Default(true)
        .Property("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent)
        .Default(false);
    RegisterClass<TLabel, TCustomLabel>("TLabel");
}

void RegisterImage()
{
    RegisterClass<TImage, TGraphicControl>("TImage")
        .Property("Picture", &TImage::Picture)
        .Property("Center", &TImage::Center, &TImage::SetCenter)
        .Default(false)
        .Property("Stretch", &TImage::Stretch, &TImage::SetStretch)
        .Default(false)
        .Property("Transparent", &TImage::Transparent, &TImage::SetTransparent)
        .Default(false);
}

} // namespace

void RegisterGraphicControls()
{
    // The TCustomLabel constructor calls this function, so building any label makes the classes
    // available. C++ runs a static's initializer once, even when several threads reach it
    // together.
    static const bool registered = [] {
        RegisterLabel();
        RegisterImage();
        RegisterClass<TXPManifest, TComponent>("TXPManifest");
        return true;
    }();
    (void)registered;
}
