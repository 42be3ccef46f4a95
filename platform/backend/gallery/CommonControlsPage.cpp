// The common controls: a hot-tracking page control holding a group box with
// an edit and its up-down and a track bar, a progress bar, and panels with
// their bevels.

#include "platform/backend/Gallery.h"
#include "platform/ui/Edit.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/UpDown.h"

namespace {

template <class T>
T* PlaceInParent(TComponent& owner, TWinControl* parent, const TRect& bounds)
{
    auto* control = new T(&owner);
    control->SetParent(parent);
    control->SetBoundsRect(bounds);
    return control;
}

TTabSheet* FillPages(TForm& form, TPageControl& pages)
{
    TTabSheet* shown = nullptr;
    for (const char* caption : {"JPEG", "TIFF", "GIF"}) {
        auto* sheet = new TTabSheet(&form);
        sheet->SetPageControl(&pages);
        sheet->SetCaption(caption);
        if (std::string(caption) == "TIFF")
            shown = sheet;
    }
    auto* box = PlaceInParent<TGroupBox>(form, shown, Bounds(8, 4, 220, 56));
    box->SetCaption(" Scanned document info ");
    auto* edit = PlaceInParent<TEdit>(form, box, Bounds(12, 22, 60, 21));
    auto* updown = PlaceInParent<TUpDown>(form, box, Bounds(0, 0, 16, 21));
    updown->SetMax(1000);
    updown->SetThousands(false);
    updown->SetAssociate(edit);
    updown->SetPosition(1000);
    auto* bar = PlaceInParent<TTrackBar>(form, shown, Bounds(8, 68, 220, 40));
    bar->SetMax(100);
    bar->SetFrequency(5);
    bar->SetThumbLength(10);
    bar->SetPosition(75);
    return shown;
}

TPanel* AddPanel(TForm& form, const TRect& bounds, TBevelCut outer, TBevelCut inner, const char* caption)
{
    auto* panel = PlaceInParent<TPanel>(form, &form, bounds);
    panel->SetBevelOuter(outer);
    panel->SetBevelInner(inner);
    panel->SetCaption(caption);
    panel->SetParentBackground(false);
    return panel;
}

std::unique_ptr<TCustomForm> CreateCommonControlsPage()
{
    auto form = NewGalleryForm(370, 215);
    auto* pages = PlaceInParent<TPageControl>(*form, form.get(), Bounds(10, 10, 260, 170));
    pages->SetName("Pages");
    pages->SetHotTrack(true);
    pages->SetActivePage(FillPages(*form, *pages));

    auto* progress = PlaceInParent<TProgressBar>(*form, form.get(), Bounds(10, 190, 260, 12));
    progress->SetPosition(60);

    AddPanel(*form, Bounds(285, 10, 70, 30), bvLowered, bvNone, "")->SetColor(clRed);
    AddPanel(*form, Bounds(285, 50, 70, 30), bvRaised, bvNone, "Raised");
    AddPanel(*form, Bounds(285, 90, 70, 30), bvRaised, bvLowered, "Both");
    return form;
}

// The mouse over the first tab shows hot tracking.
void PoseHotTab(TCustomForm& form)
{
    auto* pages = static_cast<TPageControl*>(form.FindComponent("Pages"));
    const TRect tab = pages->TabRect(0);
    InjectMouse(TInputKind::MouseMove, pages->ClientToScreen({(tab.Left + tab.Right) / 2, tab.Bottom - 3}));
}

// The page area's raised frame, the progress bar's first block, the sunken
// red panel's shadow corner and colour, the raised panel's light corner.
const bool commonControlsPageRegistered = RegisterGalleryPage({
    "platform-widgets",
    CreateCommonControlsPage,
    {{{5, 5}, clBtnFace},
     {{10, 120}, cl3DLight},
     {{11, 120}, clBtnHighlight},
     {{12, 196}, clHighlight},
     {{285, 10}, clBtnShadow},
     {{320, 25}, clRed},
     {{285, 50}, clBtnHighlight},
     {{354, 79}, clBtnShadow}},
    PoseHotTab,
});

} // namespace
