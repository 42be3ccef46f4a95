/*
 * Lays out the controls docked in one window, each in a zone kept by zones_, with a grabber strip
 * beside or above it that carries a close button. The tree puts itself in front of the site's
 * window procedure. Splitter drags and grabber clicks are handled there before the site sees them,
 * and size changes lead to a new layout; the destructor puts the old procedure back. Each change
 * to the zones ends in ResetBounds, which places every visible client in its zone minus the
 * grabber. PaintSite then draws the grabbers into the strips the clients leave uncovered.
 */
#include "platform/ui/DockTree.h"

#include <algorithm>

#include "platform/gfx/Frames.h"
#include "platform/ui/Form.h"

TDockTree::TDockTree(TWinControl* dockSite) : dockSite_(dockSite)
{
    // The old procedure is saved before the lambda replaces it, because WindowProc hands it every
    // message it does not take. The site must outlive the tree, since the destructor writes to it.
    oldWndProc_ = dockSite_->WindowProc;
    dockSite_->WindowProc = [this](TMessage& message) { WindowProc(message); };
}

TDockTree::~TDockTree() { dockSite_->WindowProc = oldWndProc_; }

void TDockTree::InsertControl(TControl* control, TAlign insertAt, TControl* dropControl)
{
    // Any splitter drag in progress ends, because the zones it came from are about to change.
    splitterDrag_.reset();
    if (zones_.Contains(control)) {
        // Dropped on its own zone, or docked again without a place: it stays.
        if (!dropControl || dropControl == control)
            return;
        // Docked somewhere else: it is taken out and then inserted at the new place.
        zones_.Remove(control);
    }
    zones_.Insert(control, insertAt, dropControl, UsualArrangement());
    ResetBounds(true);
}

void TDockTree::RemoveControl(TControl* control)
{
    splitterDrag_.reset();
    if (!zones_.Remove(control))
        return;
    ResetBounds(true);
}

// A site aligned to top or bottom is a horizontal strip, so clients sit side by side with grabbers
// at their left; otherwise they are stacked with grabbers on top.
bool TDockTree::GrabbersAtLeft() const { return dockSite_->Align() == alTop || dockSite_->Align() == alBottom; }

TZoneArrangement TDockTree::UsualArrangement() const
{
    return GrabbersAtLeft() ? TZoneArrangement::SideBySide : TZoneArrangement::Stacked;
}

std::vector<TControl*> TDockTree::VisibleClients() const
{
    std::vector<TControl*> visible = zones_.Clients();
    std::erase_if(visible, [](const TControl* c) { return !c->Visible(); });
    return visible;
}

void TDockTree::ResetBounds(bool force)
{
    if (dockSite_->BeingDestroyed())
        return;
    const TSize size{dockSite_->ClientWidth(), dockSite_->ClientHeight()};
    // Calls that are not forced, which come from size messages, lay out only when the client size
    // differs from the last layout.
    if (!force && size.cx == laidOutSize_.cx && size.cy == laidOutSize_.cy)
        return;
    laidOutSize_ = size;
    // Layout is given the visibility test, so it can tell which clients count.
    zones_.Layout(dockSite_->AdjustedClientRect(), SplitterWidth, [](const TControl* c) { return c->Visible(); });
    for (TControl* client : VisibleClients()) {
        TRect rect = ZoneOf(client);
        AdjustDockRect(client, rect);
        // The alignment is cleared first, so it cannot move the client away from the bounds set
        // next.
        client->SetAlign(alNone);
        client->SetBoundsRect(rect);
    }
    dockSite_->Invalidate();
}

void TDockTree::AdjustDockRect(TControl*, TRect& rect)
{
    // The client gives up a grabber's width on the grabber side. ZoneOf still reports the full
    // zone, so the grabber is painted in the strip the client does not cover.
    if (GrabbersAtLeft())
        rect.Left += GrabberSize();
    else
        rect.Top += GrabberSize();
}

TRect TDockTree::GrabberRect(const TRect& zone) const
{
    if (GrabbersAtLeft())
        return Rect(zone.Left, zone.Top, zone.Left + GrabberSize(), zone.Bottom);
    return Rect(zone.Left, zone.Top, zone.Right, zone.Top + GrabberSize());
}

TRect TDockTree::CloseButtonRect(const TRect& zone) const
{
    // A square two pixels smaller than the grabber, inset by one pixel. It sits at the top of a
    // left grabber and at the right end of a top grabber. With a grabber size of 12 and a zone at
    // (0,0), a left grabber's button is (1,1)-(11,11).
    const int32_t size = GrabberSize() - 2;
    if (GrabbersAtLeft())
        return Bounds(zone.Left + 1, zone.Top + 1, size, size);
    return Bounds(zone.Right - size - 1, zone.Top + 1, size, size);
}

void TDockTree::PaintSite(TCanvas& canvas)
{
    for (TControl* client : VisibleClients())
        PaintDockFrame(canvas, client, ZoneOf(client));
}

// Two raised bars along the grabber and a cross for the close button.
void TDockTree::PaintDockFrame(TCanvas& canvas, TControl*, const TRect& rect)
{
    const TRect grabber = GrabberRect(rect);
    const TRect close = CloseButtonRect(rect);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(grabber);
    // Two bars 2 px wide, at 3 and 6 px in. They run from the close button to 2 px short of the
    // grabber's far end.
    for (int32_t bar = 0; bar < 2; ++bar) {
        TRect line = GrabbersAtLeft()
            ? Rect(grabber.Left + 3 + 3 * bar, close.Bottom + 2, grabber.Left + 5 + 3 * bar, grabber.Bottom - 2)
            : Rect(grabber.Left + 2, grabber.Top + 3 + 3 * bar, close.Left - 2, grabber.Top + 5 + 3 * bar);
        DrawEdge(canvas, line, BDR_RAISEDINNER, BF_RECT);
    }
    canvas.Pen()->SetColor(clBtnText);
    canvas.MoveTo(close.Left + 2, close.Top + 2);
    canvas.LineTo(close.Right - 2, close.Bottom - 2);
    canvas.MoveTo(close.Right - 3, close.Top + 2);
    canvas.LineTo(close.Left + 1, close.Bottom - 2);
}

void TDockTree::PositionDockRect(TControl* client, TControl* dropControl, TAlign dropAlign, TRect& dockRect)
{
    // Over its own zone, the client is shown where it already is. Otherwise zones_ reports where a
    // drop on that side of dropControl would land.
    const TRect zone = dropControl == client && zones_.Contains(client)
        ? ZoneOf(client)
        : zones_.InsertionRect(dockSite_->AdjustedClientRect(), SplitterWidth, dropAlign, dropControl,
                               UsualArrangement());
    // dockRect is in screen coordinates, so the zone's origin is converted from the site's client
    // space.
    const TPoint origin = dockSite_->ClientToScreen(zone.TopLeft());
    dockRect = Bounds(origin.X, origin.Y, zone.Width(), zone.Height());
}

TControl* TDockTree::DropPlaceAt(TPoint clientPos, TAlign& side) const
{
    TControl* client = ClientAt(clientPos);
    // Over no client there is no side, so alNone is returned.
    side = client ? NearestSide(ZoneOf(client), clientPos) : alNone;
    return client;
}

TControl* TDockTree::ClientAt(TPoint clientPos) const
{
    for (TControl* client : VisibleClients())
        if (PtInRect(ZoneOf(client), clientPos))
            return client;
    return nullptr;
}

// A press on a grabber drags its client out, a double click floats it, a
// click on the close button hides it.
bool TDockTree::GrabberMouse(TMessage& message)
{
    const TPoint pos = LParamToPoint(message.LParam);
    TControl* client = ClientAt(pos);
    if (!client || !PtInRect(GrabberRect(ZoneOf(client)), pos))
        return false;
    if (message.Msg == WM_LBUTTONDBLCLK) {
        // Docking to no site floats the client.
        client->ManualDock(nullptr);
        return true;
    }
    if (PtInRect(CloseButtonRect(ZoneOf(client)), pos)) {
        // A form is closed so its own closing steps run; other controls are just hidden. In both
        // cases the layout is then redone.
        if (auto* form = dynamic_cast<TCustomForm*>(client))
            form->Close();
        else
            client->Hide();
        ResetBounds(true);
        return true;
    }
    // Any other press on the grabber starts a drag of the client.
    client->BeginDrag(false);
    return true;
}

// A press on a splitter drags it, resizing the zones on either side as the
// mouse moves, until the button is released.
bool TDockTree::SplitterMouse(TMessage& message)
{
    const TPoint pos = LParamToPoint(message.LParam);
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        splitterDrag_ = zones_.SplitterAt(pos);
        // Capturing the mouse keeps moves and the release coming while the mouse is outside the
        // site.
        if (splitterDrag_)
            SetCaptureControl(dockSite_);
        return splitterDrag_.has_value();
    case WM_MOUSEMOVE:
        if (!splitterDrag_)
            return false;
        // Side-by-side zones follow x and stacked ones follow y. The last argument, two grabber
        // widths, is the smallest size the splitter move keeps.
        zones_.MoveSplitter(*splitterDrag_, splitterDrag_->Arrangement == TZoneArrangement::SideBySide ? pos.X : pos.Y,
                            2 * GrabberSize());
        ResetBounds(true);
        return true;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (!splitterDrag_)
            return false;
        splitterDrag_.reset();
        // The capture is released only if the site still holds it.
        if (GetCaptureControl() == dockSite_)
            SetCaptureControl(nullptr);
        return true;
    case WM_SETCURSOR: {
        // During a drag the dragged splitter sets the cursor. Otherwise the splitter under the
        // cursor does, after its screen position is turned into client coordinates.
        const auto splitter =
            splitterDrag_ ? splitterDrag_ : zones_.SplitterAt(dockSite_->ScreenToClient(GetCursorPos()));
        if (!splitter)
            return false;
        SetCursorShape(splitter->Arrangement == TZoneArrangement::SideBySide ? crHSplit : crVSplit);
        // A result of 1 tells the sender the cursor has been set.
        message.Result = 1;
        return true;
    }
    default: return false;
    }
}

void TDockTree::WindowProc(TMessage& message)
{
    // Splitters are checked before grabbers, and both before the site's own procedure, so a press
    // they handle never reaches the site.
    if (SplitterMouse(message))
        return;
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && GrabberMouse(message))
        return;
    oldWndProc_(message);
    // After the site has handled a resize, the layout follows, but only if the client size really
    // changed.
    if (message.Msg == WM_SIZE || message.Msg == WM_WINDOWPOSCHANGED)
        ResetBounds(false);
}
