/*
 * Shows a palette as a grid of 15-pixel cells on a 16-pixel pitch and lets the mouse pick one.
 * Mouse moves set FHighlighted and repaint. A click or Enter copies the highlighted colour to
 * FChosenColor and ends the modal loop with mrOk, while Cancel ends it with mrCancel, so Execute
 * tells whether a colour was chosen.
 */
#include "imaging/core/dialogs/QkPaletteDialog.h"

namespace {

constexpr int32_t CellPitch = 16;
constexpr int32_t CellSize = 15;
constexpr int32_t CellsPerRow = 32;

} // namespace

TBrelvixPaletteDialog::TBrelvixPaletteDialog(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    SetCaption("Palette");
    SetBounds(0, 0, 520, 199);
    SetPosition(poScreenCenter);
    FCancelButton = new TButton(this);
    // Sits below the grid: 256 colours take 8 rows, ending at y 128.
    FCancelButton->SetBounds(4, 136, 75, 25);
    FCancelButton->SetCaption("&Cancel");
    FCancelButton->SetModalResult(mrCancel);
    FCancelButton->SetCancel(true);
    FCancelButton->SetParent(this);
    OnPaint = [this](TObject* sender) { PaintPalette(sender); };
    OnMouseMove = [this](TObject* sender, TShiftState shift, int32_t x, int32_t y) {
        HighlightAt(sender, shift, x, y);
    };
    OnClick = [this](TObject* sender) { ChooseHighlighted(sender); };
    // The keyboard starts at the first control, as in any dialog.
    SetActiveControl(FCancelButton);
}

// Enter chooses the highlighted colour, as a click does; with none
// highlighted it goes to the focused button.
void TBrelvixPaletteDialog::Dispatch(TMessage& message)
{
    if (message.Msg == CM_DIALOGKEY && message.WParam == VK_RETURN && FHighlighted >= 0) {
        ChooseHighlighted(this);
        message.Result = 1;
        return;
    }
    TForm::Dispatch(message);
}

void TBrelvixPaletteDialog::SetPalette(const TRGBPixel* palette, int32_t count)
{
    FPalette.assign(palette, palette + std::max(count, 0));
    // A highlight from the old palette could point past the new one's end.
    FHighlighted = -1;
    Invalidate();
}

bool TBrelvixPaletteDialog::Execute() { return ShowModal() == mrOk; }

TRect TBrelvixPaletteDialog::CellRect(int32_t index)
{
    // Index 33 lies in column 1, row 1, giving a 15 by 15 cell at (17, 17) with a one-pixel gap to
    // its neighbours.
    return Bounds((index % CellsPerRow) * CellPitch + 1, (index / CellsPerRow) * CellPitch + 1, CellSize, CellSize);
}

void TBrelvixPaletteDialog::PaintPalette(TObject*)
{
    TCanvas& canvas = *Canvas();
    for (int32_t i = 0; i < static_cast<int32_t>(FPalette.size()); ++i) {
        canvas.Pen()->SetColor(i == FHighlighted ? clBlack : clWhite);
        canvas.Brush()->SetColor(RGBPixelToColor(FPalette[i]));
        canvas.Rectangle(CellRect(i));
    }
}

void TBrelvixPaletteDialog::HighlightAt(TObject*, TShiftState, int32_t x, int32_t y)
{
    // Only points over the grid of cells count: the 32nd column's right
    // edge must not reach into the next row.
    if (x < 1 || y < 1)
        return;
    // Gap pixels belong to the cell on their left or above: x from 1 to 16 is column 0.
    const int32_t column = (x - 1) / CellPitch, row = (y - 1) / CellPitch;
    if (column >= CellsPerRow)
        return;
    const int32_t index = row * CellsPerRow + column;
    // Moving off the colours keeps the last highlight, and a click anywhere on the form still
    // chooses it.
    if (index < static_cast<int32_t>(FPalette.size()) && index != FHighlighted) {
        FHighlighted = index;
        Invalidate();
    }
}

void TBrelvixPaletteDialog::ChooseHighlighted(TObject*)
{
    if (FHighlighted < 0)
        return;
    FChosenColor = RGBPixelToColor(FPalette[FHighlighted]);
    SetModalResult(mrOk);
}
