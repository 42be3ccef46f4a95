/*
 * Holds the fixed table of the dialog's eleven pages and the lookups over it. Each row pairs a
 * page with its tab sheet, its format's page-set bit and its two size labels, all as pointers to
 * members of the form. PreviewPageInfo indexes the rows by the enum's value, which needs row i to
 * hold page i. Full and simplified mode each take eight rows, sharing the last five.
 * PageBitOfFileType maps file types onto the same bits.
 */
#include "imaging/views/previews/QkPreviewPages.h"

#include <array>

#include "imaging/formats/QkFileFormats.h"

namespace {

using TDialog = TfIOPreviews;

// The format bits start at 4 because the header uses 1 for AllPagesBit and 2 for CurrentTypeBit;
// the full and simple pages of a format share one bit.
constexpr uint16_t JpegBit = 4;
constexpr uint16_t TiffBit = 8;
constexpr uint16_t GifBit = 16;
constexpr uint16_t BmpBit = 32;
constexpr uint16_t PcxBit = 64;
constexpr uint16_t PngBit = 128;
constexpr uint16_t TargaBit = 256;
constexpr uint16_t Jpeg2000Bit = 512;

const std::array<TQkPreviewPageInfo, 11> Pages{{
    {TQkPreviewPage::JpegFull, &TDialog::TabSheetJPEG1, JpegBit, &TDialog::Label4, &TDialog::Label25},
    {TQkPreviewPage::JpegSimple, &TDialog::TabSheetJPEG2, JpegBit, &TDialog::Label74, &TDialog::Label76},
    {TQkPreviewPage::TiffFull, &TDialog::TabSheetTIFF1, TiffBit, &TDialog::Label11, &TDialog::Label18},
    {TQkPreviewPage::TiffSimple, &TDialog::TabSheetTIFF2, TiffBit, &TDialog::Label78, &TDialog::Label80},
    {TQkPreviewPage::GifFull, &TDialog::TabSheetGIF1, GifBit, &TDialog::Label28, &TDialog::Label30},
    {TQkPreviewPage::GifSimple, &TDialog::TabSheetGIF2, GifBit, &TDialog::Label84, &TDialog::Label86},
    {TQkPreviewPage::Bmp, &TDialog::TabSheetBMP1, BmpBit, &TDialog::Label40, &TDialog::Label42},
    {TQkPreviewPage::Pcx, &TDialog::TabSheetPCX1, PcxBit, &TDialog::Label46, &TDialog::Label48},
    {TQkPreviewPage::Png, &TDialog::TabSheetPNG1, PngBit, &TDialog::Label51, &TDialog::Label53},
    {TQkPreviewPage::Targa, &TDialog::TabSheetTGA1, TargaBit, &TDialog::Label59, &TDialog::Label61},
    {TQkPreviewPage::Jpeg2000, &TDialog::TabSheetJ20001, Jpeg2000Bit, &TDialog::Label68, &TDialog::Label70},
}};

// Full mode takes rows 0, 2 and 4 (full JPEG, TIFF, GIF), and simplified mode takes rows 1, 3 and
// 5.
const std::array<TQkPreviewPageInfo, 8> FullPages{Pages[0], Pages[2], Pages[4], Pages[6],
                                                  Pages[7], Pages[8], Pages[9], Pages[10]};
const std::array<TQkPreviewPageInfo, 8> SimplifiedPages{Pages[1], Pages[3], Pages[5], Pages[6],
                                                        Pages[7], Pages[8], Pages[9], Pages[10]};

// One row each for BMP, PCX, PNG, Targa and JPEG 2000; the value names match those rows' label
// members in Pages, such as Label40 and Label42 for BMP.
constexpr std::array<TQkSizeLabels, 5> MovedSizeLabels{{
    {"Label39", "Label40", "Label41", "Label42"},
    {"Label45", "Label46", "Label47", "Label48"},
    {"Label50", "Label51", "Label52", "Label53"},
    {"Label58", "Label59", "Label60", "Label61"},
    {"Label67", "Label68", "Label69", "Label70"},
}};

} // namespace

std::span<const TQkPreviewPageInfo> AllPreviewPages() { return Pages; }

std::span<const TQkPreviewPageInfo> PreviewPagesOfMode(bool simplified)
{
    if (simplified)
        return SimplifiedPages;
    return FullPages;
}

// at() throws std::out_of_range for a value past 10.
const TQkPreviewPageInfo& PreviewPageInfo(TQkPreviewPage page) { return Pages.at(static_cast<size_t>(page)); }

uint16_t PageBitOfFileType(int32_t fileType)
{
    switch (fileType) {
    case ioTIFF: return TiffBit;
    case ioGIF: return GifBit;
    case ioJPEG: return JpegBit;
    case ioPCX: return PcxBit;
    case ioBMP: return BmpBit;
    case ioPNG: return PngBit;
    case ioTGA: return TargaBit;
    // Both JPEG 2000 file types lead to the one JPEG 2000 page.
    case ioJP2:
    case ioJ2K: return Jpeg2000Bit;
    default: return 0;
    }
}

std::span<const TQkSizeLabels> SimplifiedSizeLabels() { return MovedSizeLabels; }
