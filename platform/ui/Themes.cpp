/*
 * Keeps the process-wide theme services: an installed object once one is set, otherwise a classic
 * implementation created on first use and never freed. Installing calls Changed on whichever
 * services are then current. Changed sends WM_THEMECHANGED to every form and all its descendants,
 * then invalidates each form's tree. The recording implementation logs each DrawElement,
 * DrawParentBackground and ContentRect call and fills elements with a colour derived from their
 * details.
 */
#include "platform/ui/Themes.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Screen.h"

namespace {

// Null until SetThemeServices installs something; null means the classic services answer.
TThemeServices*& Installed()
{
    static TThemeServices* services = nullptr;
    return services;
}

// Never destroyed: controls that a static owner frees as the process ends still ask it.
TClassicThemeServices& Classic()
{
    static auto& classic = *new TClassicThemeServices;
    return classic;
}

void NotifyTree(TControl* control)
{
    control->Perform(WM_THEMECHANGED);
    if (auto* window = dynamic_cast<TWinControl*>(control))
        for (int32_t i = 0; i < window->ControlCount(); ++i)
            NotifyTree(window->Controls(i));
}

} // namespace

TThemeServices* ThemeServices() { return Installed() ? Installed() : &Classic(); }

// Passing nullptr falls back to the classic services, and Changed still runs on them.
void SetThemeServices(TThemeServices* services)
{
    Installed() = services;
    ThemeServices()->Changed();
}

void TThemeServices::Changed()
{
    for (int32_t i = 0; i < Screen()->FormCount(); ++i) {
        TCustomForm* form = Screen()->Forms(i);
        NotifyTree(form);
        form->InvalidateTree();
    }
}

void TClassicThemeServices::DrawParentBackground(TControl& control, TCanvas& canvas, const TRect* bounds)
{
    // Saving the DC lets RestoreDC undo the narrowed clip, so the canvas leaves with the clip it
    // came with.
    int saved = canvas.SaveDC();
    if (bounds)
        canvas.IntersectClipRect(bounds->Left, bounds->Top, bounds->Right, bounds->Bottom);
    control.PaintParentBackground(canvas);
    canvas.RestoreDC(saved);
}

TColor TRecordingThemeServices::ElementColor(const TThemedElementDetails& details)
{
    // Example: element 1, part 2, state 3 gives RGB(60, 20, 90); the uint8_t casts wrap larger
    // values modulo 256.
    return RGB(static_cast<uint8_t>(40 + 20 * static_cast<int>(details.Element)),
               static_cast<uint8_t>(10 * details.Part), static_cast<uint8_t>(30 * details.State));
}

void TRecordingThemeServices::DrawElement(TCanvas& canvas, const TThemedElementDetails& details, const TRect& rect,
                                          const TRect* clip)
{
    Calls.push_back({"DrawElement", details, rect});
    int saved = canvas.SaveDC();
    if (clip)
        canvas.IntersectClipRect(clip->Left, clip->Top, clip->Right, clip->Bottom);
    canvas.Brush()->SetColor(ElementColor(details));
    canvas.FillRect(rect);
    canvas.RestoreDC(saved);
}

void TRecordingThemeServices::DrawParentBackground(TControl& control, TCanvas& canvas, const TRect* bounds)
{
    // Logs the bounds when given, else the client rectangle, with empty details.
    Calls.push_back({"DrawParentBackground", {}, bounds ? *bounds : control.ClientRect()});
    int saved = canvas.SaveDC();
    if (bounds)
        canvas.IntersectClipRect(bounds->Left, bounds->Top, bounds->Right, bounds->Bottom);
    control.PaintParentBackground(canvas);
    canvas.RestoreDC(saved);
}

TRect TRecordingThemeServices::ContentRect(TCanvas&, const TThemedElementDetails& details, const TRect& bounds)
{
    Calls.push_back({"ContentRect", details, bounds});
    // Shrinks each side by ContentMargin; a margin of 2 turns (0,0,20,10) into (2,2,18,8).
    return InflateRect(bounds, -ContentMargin, -ContentMargin);
}
