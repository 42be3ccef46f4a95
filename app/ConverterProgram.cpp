#include "app/ConverterProgram.h"

#include <cstdio>
#include <exception>

#include "app/UnitQuorvid.h"
#include "imaging/core/QkStartup.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/Application.h"
#include "platform/ui/WindowSystem.h"

namespace {

void RunMainWindow(IWindowBackend& backend)
{
    InstallWindowSystem(backend);
    const TScopeExit uninstall([] { UninstallWindowSystem(); });
    // The imaging library serves the rotated preview for the program's whole run.
    LibraryStaticInit();
    const TScopeExit finish([] { LibraryStaticFinal(); });
    // Closing windows still talk to the desktop and free imaging bitmaps.
    const TScopeExit closeWindows([] { Application()->DestroyComponents(); });
    TFrmQuorvid* mainForm = nullptr;
    Application()->CreateForm(mainForm);
    mainForm->Show();
    Application()->Run();
}

} // namespace

int RunConverter(IWindowBackend& backend)
{
    try {
        RunMainWindow(backend);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "converter: %s\n", error.what());
        return 1;
    }
}
