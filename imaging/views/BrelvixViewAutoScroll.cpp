// Scrolling while a drag leaves the shown image: a synchronous loop that
// pumps messages between steps, so that the release, a lost capture or the
// view's destruction by a handler ends it.

#include "imaging/views/BrelvixView.h"
#include "platform/ui/Application.h"
#include "platform/ui/WindowSystem.h"

namespace {

// The pause between two steps (the controllable clock's in tests).
constexpr int64_t AutoScrollStepMs = 20;

// How far `value` lies beyond [low, high): negative before, positive after.
int32_t Beyond(int32_t value, int32_t low, int32_t high)
{
    if (value < low)
        return value - low;
    if (value >= high)
        return value - high + 1;
    return 0;
}

} // namespace

bool TBrelvixView::AutoScrollToCursor()
{
    // The view's own handlers, and whatever the pumped messages run, may
    // destroy it at each step.
    const std::weak_ptr<bool> alive = alive_;
    bool scrolled = false;
    drag_.AutoScrolling = true;
    while (MouseCapture()) {
        const TPoint p = ScreenToClient(GetCursorPos());
        const int32_t left = geometry_.OffsetX();
        const int32_t top = geometry_.OffsetY();
        const int32_t dx = Beyond(p.X, left, left + geometry_.ExtentX());
        const int32_t dy = Beyond(p.Y, top, top + geometry_.ExtentY());
        if (dx == 0 && dy == 0)
            break;
        const int32_t oldX = ViewX();
        const int32_t oldY = ViewY();
        SetViewXY(oldX + dx, oldY + dy);
        if (alive.expired())
            return true;
        const int32_t movedX = ViewX() - oldX;
        const int32_t movedY = ViewY() - oldY;
        if (movedX == 0 && movedY == 0)
            break;
        scrolled = true;
        drag_.PressClamped = {drag_.PressClamped.X - movedX, drag_.PressClamped.Y - movedY};
        drag_.PressInImage = {drag_.PressInImage.X - movedX, drag_.PressInImage.Y - movedY};
        ShiftInteractionPoints(movedX, movedY);
        if (PaintLock() == 0)
            Repaint();
        if (alive.expired())
            return true;
        WindowSystem().Backend().Wait(AutoScrollStepMs);
        Application()->ProcessMessages();
        if (alive.expired())
            return true;
    }
    drag_.AutoScrolling = false;
    return scrolled;
}

void TBrelvixView::ShiftInteractionPoints(int32_t dx, int32_t dy)
{
    drag_.RubberEnd = {drag_.RubberEnd.X - dx, drag_.RubberEnd.Y - dy};
    drag_.PreviousClamped = {drag_.PreviousClamped.X - dx, drag_.PreviousClamped.Y - dy};
    drag_.PreviousRaw = {drag_.PreviousRaw.X - dx, drag_.PreviousRaw.Y - dy};
    layerDrag_.ScrollBy(dx, dy);
}

// A handler run by the loop may have ended the drag or destroyed the view.
bool TBrelvixView::DragSurvivesAutoScroll()
{
    const std::weak_ptr<bool> alive = alive_;
    const bool captured = MouseCapture();
    AutoScrollToCursor();
    return !alive.expired() && (!captured || MouseCapture());
}
