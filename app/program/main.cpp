// The converter program: the main window on the desktop's own windows.

#include <cstdio>
#include <cstdlib>

#include "app/ConverterProgram.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "platform/backend/SdlBackend.h"
#include "platform/core/Exceptions.h"

int main(int argc, char**)
{
    if (argc > 1)
        std::fprintf(stderr, "converter: arguments are ignored; add files with the Add button.\n");
    // The windows live on X11. Without it SDL would fall back to a driver
    // that shows nothing, and the program would wait for a window nobody sees.
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "converter: no display to show the window on (DISPLAY is not set).\n");
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "x11", 0);
    // The program reads and writes images through the imaging library's formats.
    InstallBrelvixIOStartup();
    try {
        // SIGINT, SIGTERM and SIGHUP (the terminal it was started from closed) come
        // as the desktop's request to end: a running batch stops as Cancel stops it
        // and the main window closes as its close button closes it; a second signal
        // ends the program at once.
        TSdlBackend backend;
        return RunConverter(backend);
    } catch (const EInvalidOperation& error) {
        std::fprintf(stderr, "converter: no display to show the window on (%s)\n", error.what());
        return 1;
    }
}
