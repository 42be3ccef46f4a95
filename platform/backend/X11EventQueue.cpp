// Xlib's internal header defines min and max as macros, so this file stays
// out of the unity batches.
#include "platform/backend/X11EventQueue.h"

#include <X11/Xlibint.h>

void DropQueuedEvents(::Display* display)
{
    if (!display->head)
        return;
    for (_XQEvent* event = display->head; event; event = event->next)
        event->qserial_num = 0;
    display->tail->next = display->qfree;
    display->qfree = display->head;
    display->head = nullptr;
    display->tail = nullptr;
    display->qlen = 0;
}
