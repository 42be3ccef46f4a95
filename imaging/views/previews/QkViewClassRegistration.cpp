/*
 * Registers TQkView and TBrelvixView with the class registry, including TQkView's Background
 * colour property and TBrelvixView's MouseInteract set and two events, so that form resources can
 * name them. The work sits in a function-local static initialised by a lambda, so it happens on
 * the first call and later calls do nothing. The base class is registered before the class that
 * names it as parent.
 */
#include "imaging/views/previews/QkViewClassRegistration.h"

#include "imaging/views/BrelvixView.h"
#include "platform/core/ClassRegistry.h"
#include "platform/gfx/Colors.h"

namespace {

// The item names MouseInteract's set property reads and writes, passed to the Set registration
// below.
const TEnumInfo MouseInteractInfo{"TQkMouseInteractItem",
                                  {"miZoom", "miScroll", "miSelect", "miSelectPolygon", "miSelectCircle",
                                   "miSelectZoom", "miSelectMagicWand", "miSelectLasso", "miMoveLayers",
                                   "miResizeLayers", "miRotateLayers", "miMovingScroll"}};

} // namespace

void RegisterBrelvixViewClass()
{
    // Initialising a function-local static runs once, even when first calls race, so the classes
    // are never registered twice; the bool only exists to carry that guarantee.
    static const bool registered = [] {
        RegisterClass<TQkView, TCustomControl>("TQkView")
            .Property("Background", ColorGetter(&TQkView::Background), ColorSetter(&TQkView::SetBackground))
            .Default(ColorProp(clBtnFace))
            .Idents(ColorIdents());
        RegisterClass<TBrelvixView, TQkView>("TBrelvixView")
            .Set("MouseInteract", &TBrelvixView::MouseInteract, &TBrelvixView::SetMouseInteract, MouseInteractInfo)
            .Event("OnViewChange", &TBrelvixView::OnViewChange)
            // A view reads its own components' progress handler when it makes
            // them, after its resource has been read.
            .Event("OnProgress", &TBrelvixView::OnProgress);
        return true;
    }();
    (void)registered;
}
