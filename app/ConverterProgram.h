#pragma once
// The converter's program body, on whichever desktop the program was given.

class IWindowBackend;

// Runs the main window on `backend` until it closes and answers the program's exit status. However
// the run ends, the windows go first, then the imaging library, then the window system, all while
// the backend still stands. An error that ends the run is printed on the standard error, after
// that teardown, and answers 1.
int RunConverter(IWindowBackend& backend);
