/*
 * Covers the main window's panels with a still picture while a batch runs and takes it away again.
 * LockMainWindow paints PanelFace into ImageLock's bitmap, lays the image over the face from its
 * corner and hides the panels under it. UnlockMainWindow reverses this. ImageLock being visible is
 * the only sign of the locked state, so ShowRowsInStillPicture checks it before painting the
 * source list's current rows over the matching part of the picture.
 */
#include "app/MainWindowLock.h"

#include "app/UnitQuorvid.h"
#include "controls/TarqListVw.h"
#include "controls/TarqPanel.h"
#include "controls/aa/AACtrls.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Image.h"

namespace {

TImage& ImageLock(TFrmQuorvid& window)
{
    // The image is found by name, and its absence throws, so every entry point fails loudly rather
    // than painting nowhere.
    auto* image = dynamic_cast<TImage*>(window.FindComponent("ImageLock"));
    if (!image)
        throw Exception("The main window has no ImageLock.");
    return *image;
}

void ShowPanels(TFrmQuorvid& window, bool show)
{
    window.PanelSource->SetVisible(show);
    window.PanelOutput->SetVisible(show);
    window.LabelLanguage->SetEnabled(show);
    window.ImageLanguage->SetEnabled(show);
}

} // namespace

void LockMainWindow(TFrmQuorvid& window)
{
    TImage& lock = ImageLock(window);
    TTarqPanel& face = *window.PanelFace;
    TBitmap* picture = lock.Picture()->Bitmap();
    picture->SetPixelFormat(pf24bit);
    // The bitmap is sized to the face's client area before painting, so the whole face fits and
    // nothing of an earlier, smaller capture remains.
    picture->SetSize(face.ClientWidth(), face.ClientHeight());
    face.PaintTo(*picture->Canvas(), 0, 0);
    lock.SetBounds(0, 0, face.ClientWidth(), face.ClientHeight());
    lock.SetVisible(true);
    ShowPanels(window, false);
}

void UnlockMainWindow(TFrmQuorvid& window)
{
    ImageLock(window).SetVisible(false);
    ShowPanels(window, true);
}

void ShowRowsInStillPicture(TFrmQuorvid& window)
{
    TImage& lock = ImageLock(window);
    // An invisible picture means the window is unlocked, and the live list already shows the
    // change.
    if (!lock.Visible())
        return;
    TTarqListView& list = *window.ListViewFiles;
    // The list's corner is moved into PanelFace coordinates, because the picture starts at the
    // face's corner (0, 0).
    const TPoint origin = list.Parent()->ClientToParent({list.Left(), list.Top()}, window.PanelFace);
    list.PaintTo(*lock.Picture()->Bitmap()->Canvas(), origin.X, origin.Y);
    // The picture lies over the face from its corner: only the list's part changed.
    lock.InvalidateRect(Bounds(origin.X, origin.Y, list.Width(), list.Height()), false);
}
