// The anti-aliased label's page: an opaque shadowed caption, a transparent
// one over the form's colour, and a gradient caption centred vertically.

#include "controls/aa/AACtrls.h"

#include "platform/backend/Gallery.h"

namespace {

TAALabel* AddLabel(TCustomForm& form, const std::string& caption, TRect bounds, int32_t height, TColor textColor)
{
    auto* label = new TAALabel(&form);
    // With csLoading set, Busy() holds, so the settings below request no rebuilds; the page calls
    // Loaded on each label once all are set.
    label->SetStateFlag(csLoading, true);
    label->SetBoundsRect(bounds);
    label->SetParent(&form);
    label->SetCaption(caption);
    label->Font()->SetName("DejaVu Sans");
    label->Font()->SetHeight(height);
    label->Font()->SetStyle(TFontStyles{fsBold});
    label->Font()->SetColor(textColor);
    label->Effect()->SetQuality(aqHigh);
    label->Effect()->FontEffect()->Shadow()->SetEnabled(true);
    return label;
}

std::unique_ptr<TCustomForm> CreateAALabelPage()
{
    RegisterAAControls();
    auto form = NewGalleryForm(320, 150, clNavy);

    TAALabel* opaque = AddLabel(*form, "Anti-aliased", Rect(10, 10, 310, 54), -28, clBlack);
    // AutoSize off keeps the 300 by 44 box that the white fill covers.
    opaque->SetAutoSize(false);
    opaque->SetColor(clWhite);

    TAALabel* transparent = AddLabel(*form, "Change Language", Rect(10, 64, 56, 76), -18, clWhite);
    // Transparent, so the navy form shows around the text.
    transparent->Effect()->SetTransparent(true);

    TAALabel* gradient = AddLabel(*form, "Source", Rect(10, 100, 310, 140), -22, clBlack);
    gradient->SetAutoSize(false);
    gradient->SetColor(clSilver);
    gradient->Effect()->SetLayout(tlCenter);
    TAAGradual& gradual = *gradient->Effect()->FontEffect()->Gradual();
    gradual.SetEnabled(true);
    gradual.SetStyle(gsBottomToTop);
    gradual.SetStartColor(0x00F1AB47);
    gradual.SetEndColor(clBlack);

    // Loaded marks each label loaded and rebuilds its display with the final settings.
    for (TAALabel* label : {opaque, transparent, gradient})
        label->Loaded();
    return form;
}

// The checks sample the form: (5, 5) lies outside every label, (306, 50) inside the opaque label's
// 10..310 by 10..54 box, (300, 70) beside the small transparent label, and (306, 104) inside the
// gradient label.
const bool aaLabelPageRegistered = RegisterGalleryPage({
    "aa-label",
    CreateAALabelPage,
    {{{5, 5}, clNavy}, {{306, 50}, clWhite}, {{300, 70}, clNavy}, {{306, 104}, clSilver}},
});

} // namespace
