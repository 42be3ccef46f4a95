/*
 * Maps each built-in file type to the load and save steps it changes; any type not listed keeps
 * the defaults of TQkFormatSteps. Also decides which pixel formats the conversion before a save
 * changes, and collects the icon images to write.
 */
#include "imaging/formats/QkFormatSteps.h"

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFileFormats.h"

TQkFormatSteps FormatSteps(int32_t fileType)
{
    TQkFormatSteps steps;
    switch (fileType) {
    case ioTIFF: steps.StreamHeader = "TIFF"; break;
    case ioGIF: steps.ApplyDpiAfterFileLoad = steps.ApplyDpiAfterStreamLoad = false; break;
    case ioJPEG:
        steps.ConvertOnSave = true;
        steps.StreamHeader = "JFIF";
        break;
    case ioPCX:
        steps.ConvertOnSave = true;
        steps.StreamHeader = "PCX2";
        break;
    case ioTGA:
        steps.ConvertOnSave = true;
        steps.ApplyDpiAfterStreamLoad = false;
        break;
    case ioPXM:
        steps.ConvertOnSave = true;
        steps.KeepsSixteenBitSamples = true;
        steps.ApplyDpiAfterFileLoad = steps.ApplyDpiAfterStreamLoad = false;
        break;
    case ioWBMP:
        steps.ConvertOnSave = true;
        steps.AdjustDpi = false;
        steps.ApplyDpiAfterFileLoad = steps.ApplyDpiAfterStreamLoad = false;
        break;
    case ioICO:
    case ioJP2:
    case ioJ2K:
    case ioPS:
    case ioPDF: steps.ConvertOnSave = true; break;
    case ioRAWBMP:
    case ioDICOM:
        steps.FixDpi = steps.AdjustDpi = false;
        steps.ApplyDpiAfterFileLoad = steps.ApplyDpiAfterStreamLoad = false;
        break;
    default: break;
    }
    return steps;
}

bool SaveConvertsPixels(TQkPixelFormat format, bool keepsSixteenBitSamples)
{
    // For example, qk16g is kept when keepsSixteenBitSamples is true and converted when it is
    // false.
    const bool sixteenBits = format == qk16g || format == qkRGB48;
    return format != qk24RGB && format != qk1g && !(sixteenBits && keepsSixteenBitSamples);
}

TQkIconSaveList IconSaveList(const TIOParamsVals& params)
{
    TQkIconSaveList list;
    // Stops at the first slot whose width is not positive, so positive slots after a gap are
    // ignored, and no more than IcoImageSlots entries are taken. Sizes[i] is paired with
    // BitCounts[i].
    for (size_t i = 0; i < IcoImageSlots && params.IcoSizes[i].Width > 0; ++i) {
        list.Sizes.push_back(params.IcoSizes[i]);
        list.BitCounts.push_back(params.IcoBitCount[i]);
    }
    return list;
}
