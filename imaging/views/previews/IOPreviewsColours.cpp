// The colour pickers: GIF colours come from the result's palette, PNG and
// Targa backgrounds from it when the result has one, else from the colour
// dialog. Picking recomputes the preview only when it is out of date, so
// that the palette offered is the one a save would use; a new transparent
// colour is a change like any other.

#include <algorithm>
#include <memory>

#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/dialogs/QkPaletteDialog.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/previews/IOPreviews.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/Panel.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Shows `count` colours of the palette (never more than it holds); the
// panel takes the colour picked.
void PickFromPalette(TComponent* owner, const TIOParamsVals& params, int64_t count, const std::string& cancelCaption,
                     TPanel& panel)
{
    auto dialog = std::make_unique<TBrelvixPaletteDialog>(owner);
    const auto shown = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(params.ColorMap.size())));
    dialog->SetPalette(params.ColorMap.data(), shown);
    dialog->CancelButton()->SetCaption(cancelCaption);
    if (dialog->Execute())
        panel.SetColor(dialog->ChosenColor());
}

} // namespace

bool TfIOPreviews::PickGifColor(TPanel& panel)
{
    if (!ControlsReady)
        return false;
    if (PreviewOutdated || Brelvix2->GetIO().Params().ColorMap.empty())
        UpdatePreview();
    PickFromPalette(this, Brelvix2->GetIO().Params(), int64_t{1} << std::clamp(Working.GifBits, 0, 8), CancelCaption,
                    panel);
    return true;
}

void TfIOPreviews::PickBackground(TPanel& panel)
{
    if (PreviewOutdated)
        UpdatePreview();
    const TIOParamsVals& res = Brelvix2->GetIO().Params();
    if (!res.ColorMap.empty()) {
        PickFromPalette(this, res, CalcColorCount(res.BitsPerSample, res.SamplesPerPixel), CancelCaption, panel);
        return;
    }
    ColorDialog1->SetColor(panel.Color());
    if (ColorDialog1->Execute())
        panel.SetColor(ColorDialog1->Color());
}

void TfIOPreviews::Panel3Click(TObject*)
{
    if (!PickGifColor(*Panel3))
        return;
    const TColor before = RGBPixelToColor(Working.GifTranspColor);
    Working.GifTranspColor = ColorToRGBPixel(Panel3->Color());
    // The result shows the transparent colour as the save makes it.
    if (Working.GifTransparent && RGBPixelToColor(Working.GifTranspColor) != before)
        Changed();
    EnableApply();
}

void TfIOPreviews::Panel4Click(TObject*)
{
    if (!PickGifColor(*Panel4))
        return;
    Working.GifBackground = ColorToRGBPixel(Panel4->Color());
    EnableApply();
}

void TfIOPreviews::Panel1Click(TObject*)
{
    if (!ControlsReady)
        return;
    PickBackground(*Panel1);
    Working.PngBackground = ColorToRGBPixel(Panel1->Color());
    EnableApply();
}

void TfIOPreviews::Panel5Click(TObject*)
{
    if (!ControlsReady)
        return;
    PickBackground(*Panel5);
    Working.TgaBackground = ColorToRGBPixel(Panel5->Color());
    EnableApply();
}
