#pragma once
// The Xlib display behind the untyped handle that the X11 helpers' headers
// pass around, so that their users need not include Xlib.

#include <X11/Xlib.h>

inline ::Display* Dpy(void* display) { return static_cast<::Display*>(display); }
