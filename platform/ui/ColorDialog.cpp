/*
 * Colour-picking dialog. It has 48 basic colours: five rows of eight saturated hues at falling
 * luminance, plus a row of eight greys. A swatch grid picks them by mouse or arrow keys and
 * reports changes through SelectionChanged. The form holds one colour in six number fields, HLS
 * and RGB, and keeps the fields, the sample and the swatch selection in step. The showing_ flag
 * stops field updates from feeding back. TColorDialog runs the form modally and keeps the colour
 * only on OK.
 */
#include "platform/ui/ColorDialog.h"

#include <algorithm>

#include "platform/core/Strings.h"
#include "platform/gfx/Frames.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FormBuilding.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Pixels between a cell's edge and its swatch's sunken edge.
constexpr int32_t SwatchInset = 3;

std::array<TColor, 48> MakeBasicColors()
{
    constexpr int32_t hues[8] = {0, 20, 40, 60, 80, 120, 160, 200};
    constexpr int32_t lums[5] = {200, 160, 120, 80, 40};
    std::array<TColor, 48> colors{};
    // Hue comes from the column and luminance from the row, at full saturation; row 1, column 3 is
    // index 11: hue 60, lum 160.
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t column = 0; column < 8; ++column)
            colors[row * 8 + column] = HlsToColor({hues[column], lums[row], HlsMax});
    for (int32_t column = 0; column < 8; ++column) {
        // Greys spread evenly over 0..255: column 1 gives Round(36.43) = 36, and column 7 gives
        // 255.
        const auto grey = static_cast<uint8_t>(Round(column * 255.0L / 7));
        colors[40 + column] = RGB(grey, grey, grey);
    }
    return colors;
}

int32_t BasicColorIndex(TColor color)
{
    const auto& colors = BasicColors();
    // The colour is compared after ColorToPixelRGB; -1 means it is not a basic colour.
    const auto it = std::find(colors.begin(), colors.end(), ColorToPixelRGB(color));
    return it == colors.end() ? -1 : static_cast<int32_t>(it - colors.begin());
}

} // namespace

const std::array<TColor, 48>& BasicColors()
{
    static const std::array<TColor, 48> colors = MakeBasicColors();
    return colors;
}

// ---- TColorSwatches --------------------------------------------------------------------

TColorSwatches::TColorSwatches(TComponent* owner) : TCustomControl(owner)
{
    // The control is exactly the size of the grid of cells.
    SetBounds(0, 0, Columns * CellWidth, Rows * CellHeight);
    SetTabStop(true);
    controlStyle_ |= csOpaque;
}

TPoint TColorSwatches::CellCentre(int32_t index)
{
    // Column is index % Columns and row is index / Columns; the point is the cell's middle.
    return {(index % Columns) * CellWidth + CellWidth / 2, (index / Columns) * CellHeight + CellHeight / 2};
}

void TColorSwatches::SetSelected(int32_t index)
{
    // An out-of-range index becomes -1, meaning no selection; an unchanged selection skips the
    // repaint.
    index = index >= 0 && index < Columns * Rows ? index : -1;
    if (selected_ == index)
        return;
    selected_ = index;
    Invalidate();
}

void TColorSwatches::Choose(int32_t index)
{
    // SelectionChanged fires only here, not in SetSelected, so ShowColor's SetSelected never calls
    // back into the form.
    if (index == selected_)
        return;
    SetSelected(index);
    if (SelectionChanged)
        SelectionChanged();
}

void TColorSwatches::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    for (int32_t i = 0; i < Columns * Rows; ++i) {
        const TRect cell = Bounds((i % Columns) * CellWidth, (i / Columns) * CellHeight, CellWidth, CellHeight);
        if (i == selected_) {
            canvas.Brush()->SetColor(clWindowFrame);
            // The selected cell gets a frame one pixel inside it, plus a focus rectangle while the
            // control has focus.
            canvas.FrameRect(InflateRect(cell, -1, -1));
            if (Focused())
                canvas.DrawFocusRect(cell);
        }
        TRect swatch = InflateRect(cell, -SwatchInset, -SwatchInset);
        // BF_ADJUST shrinks the swatch to inside the edge, so the fill leaves the border visible.
        DrawEdge(canvas, swatch, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        canvas.Brush()->SetColor(BasicColors()[i]);
        canvas.FillRect(swatch);
    }
}

void TColorSwatches::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // Arrow keys reach KeyDown instead of moving focus to another control.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
    case CM_ENTER:
    // Focus changes repaint, to draw or remove the focus rectangle.
    case CM_EXIT: Invalidate(); break;
    default: break;
    }
    TCustomControl::Dispatch(message);
}

void TColorSwatches::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (button == mbLeft) {
        if (CanFocus())
            SetFocus();
        if (PtInRect(ClientRect(), {x, y}))
            Choose((y / CellHeight) * Columns + x / CellWidth);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TColorSwatches::KeyDown(uint16_t& key, TShiftState shift)
{
    // With nothing selected, arrows start from cell 0; moves stop at the edges rather than
    // wrapping.
    const int32_t from = std::max(selected_, 0);
    int32_t column = from % Columns, row = from / Columns;
    switch (key) {
    case VK_LEFT: column = std::max(column - 1, 0); break;
    case VK_RIGHT: column = std::min(column + 1, Columns - 1); break;
    case VK_UP: row = std::max(row - 1, 0); break;
    case VK_DOWN: row = std::min(row + 1, Rows - 1); break;
    default: TCustomControl::KeyDown(key, shift); return;
    }
    Choose(row * Columns + column);
    // The key is consumed so nothing else acts on it.
    key = 0;
}

// ---- TColorDialogForm ------------------------------------------------------------------

TColorDialogForm::TColorDialogForm(TComponent* owner, TColor initial) : TForm(owner), color_(ColorToPixelRGB(initial))
{
    SetCaption("Color");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(420, 242);
    swatches_ = MakeChildControl<TColorSwatches>(this, "Swatches",
                                                 Bounds(8, 24, TColorSwatches::Columns * TColorSwatches::CellWidth,
                                                        TColorSwatches::Rows * TColorSwatches::CellHeight));
    MakeChildLabel(this, "&Basic colors:", 8, 8, swatches_);
    // Picking a swatch sets the colour and rewrites all six fields.
    swatches_->SelectionChanged = [this] {
        color_ = BasicColors()[swatches_->Selected()];
        ShowColor(0, FieldCount);
    };
    static const char* const captions[FieldCount] = {"&Hue:", "&Lum:", "&Sat:", "&Red:", "&Green:", "Bl&ue:"};
    static const char* const names[FieldCount] = {"HueEdit", "LumEdit", "SatEdit", "RedEdit", "GreenEdit", "BlueEdit"};
    for (int32_t i = 0; i < FieldCount; ++i) {
        // Hue, lum and sat sit in a column at x 232, red, green and blue at 324, rows 30 apart
        // from y 100. Green (i = 4) is at (324, 130), with its edit 44 pixels right.
        const int32_t x = i < fdRed ? 232 : 324, y = 100 + (i % 3) * 30;
        fields_[i] = MakeChildControl<TEdit>(this, names[i], Bounds(x + 44, y, 40, 21));
        MakeChildLabel(this, captions[i], x, y + 3, fields_[i]);
        fields_[i]->SetMaxLength(3);
        // Each edit reports its own field index.
        fields_[i]->OnChange = [this, i](TObject*) { FieldChanged(static_cast<TField>(i)); };
    }
    ok_ = MakeOkCancelButtons(this, 208, 412).Ok;
    ShowColor(0, FieldCount);
    SetActiveControl(swatches_);
}

TRect TColorDialogForm::SampleRect() const { return Rect(232, 24, 412, 84); }

void TColorDialogForm::Paint()
{
    TForm::Paint();
    DrawSunkenSample(*Canvas(), SampleRect(), color_);
}

void TColorDialogForm::ShowColor(int32_t from, int32_t to)
{
    const THls hls = ColorToHls(color_);
    const int32_t values[FieldCount] = {hls.Hue,           hls.Lum,           hls.Sat,
                                        GetRValue(color_), GetGValue(color_), GetBValue(color_)};
    // While fields are written, FieldChanged ignores the OnChange that SetText raises.
    showing_ = true;
    for (int32_t i = from; i < to; ++i)
        fields_[i]->SetText(std::to_string(values[i]));
    showing_ = false;
    // The swatch selection follows the colour, and is cleared when it isn't a basic colour.
    swatches_->SetSelected(BasicColorIndex(color_));
    Invalidate();
}

// A field the user typed in sets the colour, held to the field's range;
// text that is no number leaves the colour as it is. Only the other group
// follows, so a typed hue is never rewritten by the rounding of a round trip.
void TColorDialogForm::FieldChanged(TField field)
{
    if (showing_)
        return;
    int32_t values[FieldCount];
    for (int32_t i = 0; i < FieldCount; ++i) {
        // An unparsable edited field aborts; any other unparsable field counts as 0.
        if (!TryStrToInt(Trim(fields_[i]->Text()), values[i])) {
            if (i == field)
                return;
            values[i] = 0;
        }
        // Each value is clamped to its range; a red of 300 becomes 255.
        values[i] = std::clamp(values[i], 0, i < fdRed ? HlsMax : 255);
    }
    const bool hlsGroup = field < fdRed;
    color_ = hlsGroup ? HlsToColor({values[fdHue], values[fdLum], values[fdSat]})
                      : RGB(static_cast<uint8_t>(values[fdRed]), static_cast<uint8_t>(values[fdGreen]),
                            static_cast<uint8_t>(values[fdBlue]));
    if (hlsGroup)
        ShowColor(fdRed, FieldCount);
    else
        ShowColor(fdHue, fdRed);
}

// ---- TColorDialog ----------------------------------------------------------------------

bool TColorDialog::Execute()
{
    // The form exists only for this call.
    TColorDialogForm form(nullptr, color_);
    const auto published = PublishForm(form_, &form);
    // The form's OnShow is passed on with the dialog as sender.
    form.OnShow = [this](TObject*) {
        if (OnShow)
            OnShow(this);
    };
    const bool chosen = form.ShowModal() == mrOk;
    // Only OK takes the new colour; cancelling keeps the previous one.
    if (chosen)
        color_ = form.Color();
    // OnClose fires whether or not a colour was chosen.
    if (OnClose)
        OnClose(this);
    return chosen;
}
