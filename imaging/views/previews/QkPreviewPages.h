#pragma once
// The preview dialog's pages: which tab sheet edits which format, the bit
// of the page set that offers it, and the labels that show its sizes.

#include <cstdint>
#include <span>

#include "imaging/views/previews/IOPreviews.h"

constexpr uint16_t AllPagesBit = 1;
constexpr uint16_t CurrentTypeBit = 2;

struct TQkPreviewPageInfo {
    TQkPreviewPage Page;
    TTabSheet* TfIOPreviews::*Sheet;
    uint16_t Bit;
    // Size labels: captions and values, uncompressed first.
    TLabel* TfIOPreviews::*OriginalValue;
    TLabel* TfIOPreviews::*CompressedValue;
};

// All eleven pages in the form's order.
std::span<const TQkPreviewPageInfo> AllPreviewPages();
// The eight pages of the full or the simplified mode, in the tabs' order.
std::span<const TQkPreviewPageInfo> PreviewPagesOfMode(bool simplified);
const TQkPreviewPageInfo& PreviewPageInfo(TQkPreviewPage page);
// The bit of a file type's page; 0 for a type without one.
uint16_t PageBitOfFileType(int32_t fileType);

// The labels the simplified form moves up, by component name.
struct TQkSizeLabels {
    const char* OriginalCaption;
    const char* OriginalValue;
    const char* CompressedCaption;
    const char* CompressedValue;
};
std::span<const TQkSizeLabels> SimplifiedSizeLabels();
