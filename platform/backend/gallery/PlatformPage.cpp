// The window system's own page: a form with windowed and window-less
// children and a caption drawn with the canvas.

#include "platform/backend/Gallery.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScrollBars.h"

namespace {

// A windowed child that shows only its color; the platform page uses it for the red, blue and
// white swatches.
class TSwatchWindow : public TCustomControl {
public:
    TSwatchWindow(TComponent* owner, TColor color) : TCustomControl(owner) { SetColor(color); }
};

// A window-less child that fills its client rect with its color and writes "Aa" on it in white.
class TSwatchGraphic : public TGraphicControl {
public:
    TSwatchGraphic(TComponent* owner, TColor fill) : TGraphicControl(owner), fill_(fill) {}

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(fill_);
        Canvas()->FillRect(ClientRect());
        // A clear brush writes the text with no box behind it, so the fill stays under the
        // letters.
        Canvas()->Brush()->SetStyle(bsClear);
        Canvas()->Font()->SetColor(clWhite);
        Canvas()->TextOut(4, 4, "Aa");
    }

private:
    TColor fill_;
};

std::unique_ptr<TCustomForm> CreatePlatformPage()
{
    auto form = NewGalleryForm(240, 160);
    // Places a control directly on the form, so its bounds are in the form's client coordinates.
    auto add = [&](TControl* control, TRect bounds) {
        control->SetBoundsRect(bounds);
        control->SetParent(form.get());
    };
    add(new TSwatchWindow(form.get(), clRed), Rect(10, 10, 60, 50));
    add(new TSwatchWindow(form.get(), clBlue), Rect(70, 10, 120, 50));
    add(new TSwatchGraphic(form.get(), clGreen), Rect(130, 10, 230, 50));
    auto* nested = new TSwatchWindow(form.get(), clWhite);
    add(nested, Rect(10, 60, 230, 150));
    // Parented to `nested`, so its bounds count from nested's corner at (10, 60): it covers (110,
    // 80) to (210, 140) of the form, where the point (200, 130) below falls.
    auto* inner = new TSwatchGraphic(form.get(), clNavy);
    inner->SetBoundsRect(Rect(100, 20, 200, 80));
    inner->SetParent(nested);
    return form;
}

// Each point lies inside the control of the listed color; (5, 5) lies in none of them, so it shows
// the form's face.
const bool platformPageRegistered = RegisterGalleryPage({
    "platform-windows",
    CreatePlatformPage,
    {{{5, 5}, clBtnFace},
     {{15, 15}, clRed},
     {{75, 45}, clBlue},
     {{228, 48}, clGreen},
     {{20, 70}, clWhite},
     {{200, 130}, clNavy}},
});

} // namespace

namespace {

const bool messageBoxRegistered = RegisterGalleryPage({
    "message-box",
    [] {
        return std::unique_ptr<TCustomForm>(
            CreateMessageDialog("Completed all the tasks. (0 Error)", "Information", mtInformation, {mbOK}, mbOK));
    },
    {{{4, 4}, clBtnFace}, {{32, 19}, RGB(40, 97, 209)}},
});

} // namespace

namespace {

class TScrolledView : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TCustomControl::CreateParams(params);
        params.Style |= WS_VSCROLL | WS_HSCROLL;
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }
};

std::unique_ptr<TCustomForm> CreateScrollBarsPage()
{
    auto form = NewGalleryForm(220, 140);
    auto* bar = new TScrollBar(form.get());
    bar->SetBounds(10, 10, 200, ScrollBarSize);
    bar->SetParent(form.get());
    bar->SetPageSize(25);
    bar->SetPosition(50);
    auto* view = new TScrolledView(form.get());
    view->SetColor(clWhite);
    view->SetBounds(10, 40, 120, 90);
    view->SetParent(form.get());
    // A range of 0 to 99 with a page of 50 makes each thumb half its track long; both bars get the
    // same values.
    TScrollInfo info;
    info.Max = 99;
    info.Page = 50;
    info.Pos = 0;
    SetScrollInfo(*view, SB_VERT, info);
    SetScrollInfo(*view, SB_HORZ, info);
    return form;
}

// (120, 70) is 10 pixels left of the view's right edge at 130, in the strip of the vertical bar
// that CreateParams adds, not the white client area.
const bool scrollBarsRegistered = RegisterGalleryPage({
    "scroll-bars",
    CreateScrollBarsPage,
    {{{20, 60}, clWhite}, {{10 + 120 - 2 - 8, 40 + 30}, clBtnFace}},
});

} // namespace
