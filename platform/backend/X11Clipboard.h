#pragma once
// Reading the text another X client holds on the desktop's clipboard (the CLIPBOARD selection).
// A client sends a text longer than the server takes in one request (about 1 MiB) in pieces, one
// after the other (an incremental transfer), which SDL's own reading does not take: it gives an
// empty text there.

#include <cstddef>
#include <optional>
#include <string>

// Whether any X client holds the clipboard.
bool X11ClipboardHeld(void* display);

// The clipboard's text as UTF-8, asked for through `display` (not the connection of the client
// that holds the clipboard: this waits for that client's answers); empty when no client holds
// the clipboard or its owner has no UTF-8 text. Nothing when the text is longer than `maxBytes`:
// the transfer stops there. Raises Exception, with the reason, when the owner ends before its
// text is whole or leaves an answer or a piece waiting for five seconds.
std::optional<std::string> ReadX11ClipboardText(void* display, size_t maxBytes);
