/*
 * Holds a brush's colour and style with change notification and registers TBrush for streaming,
 * with a Color property that defaults to white and a Style enum that defaults to bsSolid.
 */
#include "platform/gfx/Brush.h"

#include "platform/core/ClassRegistry.h"

void TBrush::SetColor(TColor value)
{
    // Setting any colour on a clear brush makes it solid and notifies, even when the colour is
    // unchanged.
    if (FColor == value && !(FStyle == bsClear))
        return;
    FColor = value;
    if (FStyle == bsClear)
        FStyle = bsSolid;
    Changed();
}

void TBrush::Assign(const TPersistent* persistent)
{
    const auto* other = dynamic_cast<const TBrush*>(persistent);
    if (!other) {
        TPersistent::Assign(persistent);
        return;
    }
    const TBrush& source = *other;
    if (&source == this)
        return;
    // All four fields are copied, but Changed() fires only if one of them differed.
    const bool changed = FColor != source.FColor || FStyle != source.FStyle || FBitmap != source.FBitmap ||
        FWholeBitmap != source.FWholeBitmap;
    FColor = source.FColor;
    FStyle = source.FStyle;
    FBitmap = source.FBitmap;
    FWholeBitmap = source.FWholeBitmap;
    if (changed)
        Changed();
}

namespace {

const TEnumInfo BrushStyleInfo{
    "TBrushStyle",
    {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};

// Registration runs once, during static initialisation, through this lambda's result.
const bool brushClassRegistered = [] {
    RegisterClass<TBrush, TPersistent>("TBrush")
        .Property("Color", ColorGetter(&TBrush::Color), ColorSetter(&TBrush::SetColor))
        .Default(ColorProp(clWhite))
        .Idents(ColorIdents())
        .Enum("Style", &TBrush::Style, &TBrush::SetStyle, BrushStyleInfo)
        .Default(bsSolid);
    return true;
}();

} // namespace
