#pragma once
// The heap one byte of input may stand for in each image reader, the share
// a byte its fuzz target gives the heap cap (platform/core/fuzz/
// FuzzHeapCap.h). A reader takes an image's memory only when its data could
// fill a fair share of the image (DataCanFill): one byte may stand for its
// coding's greatest expansion in bytes of image as the reader counts them
// (coded rows, samples, blocks or pixels), CutFileShare times over for a
// file cut short. The reader then holds a number of heap bytes for each
// byte it counted: its bitmap and alpha plane, and any whole-image buffer
// of its codec.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "imaging/core/QkSettings.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatRows.h"
#include "imaging/formats/gif/GifLzw.h"
#include "imaging/formats/j2k/QkJpeg2000.h"
#include "imaging/formats/pcx/QkPcxCodec.h"

constexpr int64_t ImageHeapShare(int64_t expansion, int64_t heapPerCountedByte)
{
    return expansion * CutFileShare * heapPerCountedByte;
}

// Run-length BMP rows (two bytes give up to 255 pixels), a byte of 4-bit
// rows being two pixels of the 24-bit bitmap.
constexpr int64_t BmpHeapShare = ImageHeapShare(128, 6);
// A byte of 1-bit palette rows is eight pixels of the 24-bit bitmap and,
// with a tRNS chunk, of the alpha mask read and the alpha channel it is
// copied to.
constexpr int64_t PngHeapShare = ImageHeapShare(DeflateExpansion, 8 * (3 + 1 + 1));
// Progressive Huffman data spends a bit at least on a block: the whole
// image's coefficients (128 bytes a block) and a gray block's 64 pixels of
// the 24-bit bitmap.
constexpr int64_t JpegHeapShare = ImageHeapShare(8, 128 + 192);
// Pixels counted as the LZW data gives them: the indexes, the frame's
// 24-bit pixels and mask, and the composed screen with its alpha and the
// rectangle a restoring frame keeps.
constexpr int64_t GifHeapShare = ImageHeapShare(GifLzwGreatestExpansion, 1 + 4 + 4 + 4);
// A run of 128 one-byte pixels in two bytes, each pixel taking the 24-bit
// bitmap's three bytes and the alpha plane's one (a 32-bit colour map).
constexpr int64_t TargaHeapShare = ImageHeapShare(64, 4);
// A byte of 2-bit rows is four pixels of the 24-bit bitmap.
constexpr int64_t PcxHeapShare = ImageHeapShare(PcxRunExpansion, 12);
// LZW's greatest expansion (the TIFF reader's), a byte of 1-bit rows of two
// samples (gray or an index, and alpha) being four pixels of the 24-bit
// bitmap and of its alpha. Fax pages, of a bit a pixel, expand further: a
// black-and-white one ends in a 1-bit bitmap, 32 MiB at the pixel limit,
// which the allowance holds; one of two other colours in a byte a pixel, of
// which a byte of its data may stand for 8,192, below this share.
constexpr int64_t TiffHeapShare = ImageHeapShare(1363, 16);
// Deflated layer channels, a gray document's sample taking three bytes of
// its layer's 24-bit bitmap; alpha and masks are counted as the planes of a
// byte a pixel they become, a bitmap-mode document's too.
constexpr int64_t PsdHeapShare = ImageHeapShare(DeflateExpansion, 3);
// OpenJPEG's 32-bit sample, and a gray sample's pixel of the 24-bit bitmap
// and of the alpha channel that a subsampled opacity component fills.
constexpr int64_t Jpeg2000HeapShare = ImageHeapShare(J2kCodedExpansion, 4 + 3 + 1);
// A bit at least for a macroblock of 256 pixels, each decoded at up to 6
// bytes into a bitmap of as many.
constexpr int64_t HdPhotoHeapShare = ImageHeapShare(8, 256 * 12);
// A bit at least for a pixel of the sensor and of the image it gives: the
// four 16-bit channels the camera code works in, the 48-bit output and room
// for a copy of either. The thumbnail of a TIFF-structured file is a page of
// 400 pixels a side at most, which the allowance holds.
constexpr int64_t CameraRawHeapShare = ImageHeapShare(8, 32);
// Rows stored as they are: a gray byte is a pixel of the 24-bit bitmap.
constexpr int64_t PortableMapHeapShare = ImageHeapShare(1, 3);
constexpr int64_t WirelessBitmapHeapShare = ImageHeapShare(1, 1);

// The share of the reader of a file type; metafiles, drawn at their own
// extent whatever their size, have none. DICOM frames hold JPEG, JPEG 2000
// or rows; icons hold rows or PNG images; AVI frames and camera files may
// be JPEG.
constexpr int64_t ReaderHeapShare(int32_t fileType)
{
    switch (fileType) {
    case ioBMP: return BmpHeapShare;
    case ioICO:
    case ioCUR: return PngHeapShare;
    case ioPNG: return PngHeapShare;
    case ioJPEG:
    case ioAVI: return JpegHeapShare;
    case ioGIF: return GifHeapShare;
    case ioTGA: return TargaHeapShare;
    case ioPCX:
    case ioDCX: return PcxHeapShare;
    case ioTIFF: return TiffHeapShare;
    case ioPSD: return PsdHeapShare;
    case ioJP2:
    case ioJ2K:
    case ioDICOM: return Jpeg2000HeapShare;
    case ioHDP: return HdPhotoHeapShare;
    case ioRAW: return std::max(CameraRawHeapShare, JpegHeapShare);
    case ioPXM: return PortableMapHeapShare;
    case ioWBMP: return WirelessBitmapHeapShare;
    default: return 0;
    }
}

// What a read through every reader may take: the largest share.
constexpr int64_t LargestReaderHeapShare = std::max(
    {BmpHeapShare, PngHeapShare, JpegHeapShare, GifHeapShare, TargaHeapShare, PcxHeapShare, TiffHeapShare, PsdHeapShare,
     Jpeg2000HeapShare, HdPhotoHeapShare, CameraRawHeapShare, PortableMapHeapShare, WirelessBitmapHeapShare});
