#pragma once
// The events Xlib holds for a connection that broke.

#include <X11/Xlib.h>

// Drops the events Xlib has queued for `display` and not yet handed out, as
// XSync(display, True) would, but without the request XSync sends: for use
// inside Xlib's handler of a broken connection, whose caller holds the
// display's lock.
void DropQueuedEvents(::Display* display);
