/*
 * Maps pen modes to binary raster codes, copies a pen's settings from another pen, and registers
 * TPen's colour, mode, style and width properties with their defaults and enum names. Assign
 * raises Changed only when at least one setting differs.
 */
#include "platform/gfx/Pen.h"

#include "platform/core/ClassRegistry.h"
#include "platform/gfx/Raster.h"

int PenModeToRop2(TPenMode mode)
{
    // The table is indexed by TPenMode value, in the same order as the PenModeInfo names. For
    // example, pmCopy at index 4 gives R2_COPYPEN and pmXor at index 14 gives R2_XORPEN.
    static const int Rop2Of[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                 R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                 R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                 R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    // The mode must be one of the 16 pen modes, because the index is not checked.
    return Rop2Of[mode];
}

void TPen::Assign(const TPersistent* persistent)
{
    // A source that is not a TPen is handed to the base class.
    const auto* other = dynamic_cast<const TPen*>(persistent);
    if (!other) {
        TPersistent::Assign(persistent);
        return;
    }
    const TPen& source = *other;
    if (&source == this)
        return;
    // The comparison happens before copying, so listeners are told only when something actually
    // changes.
    const bool changed =
        FColor != source.FColor || FWidth != source.FWidth || FStyle != source.FStyle || FMode != source.FMode;
    FColor = source.FColor;
    FWidth = source.FWidth;
    FStyle = source.FStyle;
    FMode = source.FMode;
    if (changed)
        Changed();
}

namespace {

// The names are listed in enum order, so each name's index is its value.
const TEnumInfo PenStyleInfo{"TPenStyle",
                             {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
const TEnumInfo PenModeInfo{"TPenMode",
                            {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
                             "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
                             "pmNotMask", "pmXor", "pmNotXor"}};

// Registration runs once during static initialisation. The bool exists only to trigger it.
const bool penClassRegistered = [] {
    RegisterClass<TPen, TPersistent>("TPen")
        .Property("Color", ColorGetter(&TPen::Color), ColorSetter(&TPen::SetColor))
        .Default(ColorProp(clBlack))
        .Idents(ColorIdents())
        .Enum("Mode", &TPen::Mode, &TPen::SetMode, PenModeInfo)
        .Default(pmCopy)
        .Enum("Style", &TPen::Style, &TPen::SetStyle, PenStyleInfo)
        .Default(psSolid)
        .Property("Width", &TPen::Width, &TPen::SetWidth)
        .Default(1);
    return true;
}();

} // namespace
