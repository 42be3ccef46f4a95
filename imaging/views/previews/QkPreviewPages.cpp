#include "imaging/views/previews/QkPreviewPages.h"

#include <array>

#include "imaging/formats/QkFileFormats.h"

namespace {

using P = TfIOPreviews;

constexpr uint16_t JpegBit = 4;
constexpr uint16_t TiffBit = 8;
constexpr uint16_t GifBit = 16;
constexpr uint16_t BmpBit = 32;
constexpr uint16_t PcxBit = 64;
constexpr uint16_t PngBit = 128;
constexpr uint16_t TargaBit = 256;
constexpr uint16_t Jpeg2000Bit = 512;

const std::array<TQkPreviewPageInfo, 11> Pages{{
    {TQkPreviewPage::JpegFull, &P::TabSheetJPEG1, JpegBit, &P::Label4, &P::Label25},
    {TQkPreviewPage::JpegSimple, &P::TabSheetJPEG2, JpegBit, &P::Label74, &P::Label76},
    {TQkPreviewPage::TiffFull, &P::TabSheetTIFF1, TiffBit, &P::Label11, &P::Label18},
    {TQkPreviewPage::TiffSimple, &P::TabSheetTIFF2, TiffBit, &P::Label78, &P::Label80},
    {TQkPreviewPage::GifFull, &P::TabSheetGIF1, GifBit, &P::Label28, &P::Label30},
    {TQkPreviewPage::GifSimple, &P::TabSheetGIF2, GifBit, &P::Label84, &P::Label86},
    {TQkPreviewPage::Bmp, &P::TabSheetBMP1, BmpBit, &P::Label40, &P::Label42},
    {TQkPreviewPage::Pcx, &P::TabSheetPCX1, PcxBit, &P::Label46, &P::Label48},
    {TQkPreviewPage::Png, &P::TabSheetPNG1, PngBit, &P::Label51, &P::Label53},
    {TQkPreviewPage::Targa, &P::TabSheetTGA1, TargaBit, &P::Label59, &P::Label61},
    {TQkPreviewPage::Jpeg2000, &P::TabSheetJ20001, Jpeg2000Bit, &P::Label68, &P::Label70},
}};

const std::array<TQkPreviewPageInfo, 8> FullPages{Pages[0], Pages[2], Pages[4], Pages[6],
                                                  Pages[7], Pages[8], Pages[9], Pages[10]};
const std::array<TQkPreviewPageInfo, 8> SimplifiedPages{Pages[1], Pages[3], Pages[5], Pages[6],
                                                        Pages[7], Pages[8], Pages[9], Pages[10]};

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
    case ioJP2:
    case ioJ2K: return Jpeg2000Bit;
    default: return 0;
    }
}

std::span<const TQkSizeLabels> SimplifiedSizeLabels() { return MovedSizeLabels; }
