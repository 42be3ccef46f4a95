/*
 * Sets the base component's default timeouts and registers its class and properties during static
 * initialization.
 */
#include "engine/FFBaseComponent.h"

#include "engine/MyUtils.h"
#include "platform/core/ClassRegistry.h"

// Both timeouts are 0 under a debugger, else 30000; WriteTimeout copies the already-set
// ReadTimeout.
TFFBaseComponent::TFFBaseComponent(TComponent* owner)
    : TComponent(owner), ReadTimeout(DebuggerAttached() ? 0 : 30000), WriteTimeout(ReadTimeout)
{}

namespace {

const bool baseComponentClassRegistered = [] {
    RegisterClass<TFFBaseComponent, TComponent>("TFFBaseComponent")
        .Property("About", &TFFBaseComponent::About, &TFFBaseComponent::SetAbout)
        .Property("Version", &TFFBaseComponent::Version);
    return true;
}();

} // namespace
