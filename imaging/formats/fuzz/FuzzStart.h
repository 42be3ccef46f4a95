#pragma once
// The formats fuzz targets' start: the library with the formats' start-up,
// and a low decode limit so that large headers are refused quickly. With
// FUZZ_REAL_PIXEL_LIMIT set in the environment the library keeps its own
// limit instead, so that small files announcing huge images reach the
// readers' checks of size against data (scripts/fuzz-seeds/imaging-limits).

#include <cstdint>
#include <cstdlib>

#include "imaging/core/QkSettings.h"
#include "imaging/core/QkStartup.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "platform/gfx/FontLookup.h"

// fontconfig keeps allocations for the life of the process, some of them made
// while matching the family names an input asks for; scripts/fuzz
// suppresses them through scripts/lsan-suppressions.txt, as the sanitizer
// tests do. Loading the configuration before the first input keeps its cost
// out of the first run's timing.
inline void LoadFontsForFuzzing() { LoadFontConfiguration(); }

inline bool FuzzingAtRealPixelLimit() { return std::getenv("FUZZ_REAL_PIXEL_LIMIT") != nullptr; }

inline void StartFormatsForFuzzing(int64_t decodePixelLimit)
{
    LoadFontsForFuzzing();
    InstallBrelvixIOStartup();
    LibraryStaticInit();
    if (!FuzzingAtRealPixelLimit())
        DecodePixelLimit = decodePixelLimit;
}
