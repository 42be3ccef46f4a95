/*
 * Builds the bit-expansion table and convolution presets and registers the raw clipboard format;
 * the final call frees the presets.
 */
#include "imaging/core/BrelvixProcHooks.h"

#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/effects/QkConvolution.h"

TClipFormat RawClipboardFormat = 0;

void BrelvixProcStaticInit()
{
    BuildBitExpansionTable();
    CreateConvolutionPresets();
    RawClipboardFormat = RegisterClipboardFormat("BRELVIX RAW FORMAT");
}

void BrelvixProcStaticFinal() { FreeConvolutionPresets(); }
