/*
 * Fills the bitmap from the stored pixels. A qk8p target first gets the palette. Run-length data
 * is read whole and passed to the RLE8 or RLE4 codec. Stored rows go one at a time through
 * TBmpRowReader, which places each row top-down or bottom-up, expands it by bit count and gathers
 * 32-bit alpha in TAlphaPlane.
 */
#include "imaging/formats/bmp/QkBmpRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/bmp/BmpRle.h"
#include "imaging/formats/bmp/QkBmpBytes.h"
#include "platform/core/ByteReader.h"

namespace {

// The alpha bytes of 32-bit pixels, and whether they say anything: all 0 or
// all 255 carry no transparency.
class TAlphaPlane {
public:
    // Holds a reference to the request's mask pointer so DropWhenEmpty can reset it; the fill of
    // 255 keeps rows never reached opaque.
    TAlphaPlane(std::unique_ptr<TQkMask>& mask, int32_t width, int32_t height, bool use) : mask_(mask), use_(use)
    {
        if (!use)
            return;
        if (!mask_)
            mask_ = std::make_unique<TQkMask>();
        mask_->AllocateBits(width, height, 8);
        mask_->Fill(255);
    }
    // A null row tells Expand32 to skip alpha.
    uint8_t* Row(int32_t y) { return use_ ? mask_->GetScanline(y) : nullptr; }
    void Note(uint8_t alpha)
    {
        anyNotZero_ |= alpha != 0;
        anyNotOpaque_ |= alpha != 255;
    }
    void DropWhenEmpty()
    {
        // When no alpha was noted at all, as when the run stopped before any row, the mask is also
        // dropped; bytes 0 and 255 mixed keep it.
        if (use_ && (!anyNotZero_ || !anyNotOpaque_))
            mask_.reset();
    }

private:
    std::unique_ptr<TQkMask>& mask_;
    bool use_;
    bool anyNotZero_ = false;
    bool anyNotOpaque_ = false;
};

class TBmpRowReader {
public:
    TBmpRowReader(TQkReadRequest& request, const TQkBmpHeader& header, TQkPixelFormat format)
        : request_(request), header_(header), bitmap_(request.Bitmap), palette_(request.Params.ColorMap),
          format_(format), width_(int32_t(header.Width)), height_(int32_t(header.Height)),
          alpha_(request.AlphaMask, width_, height_, header.BitCount == 32 && !request.IgnoreAlpha),
          row_(size_t(header.RowLength()))
    {}

    void Run()
    {
        TQkRowProgress progress(request_.Progress, height_);
        for (int32_t k = 0; k < height_; ++k) {
            progress.Report(k);
            if (IsAborting(request_.Progress))
                break;
            // Past the end of the data the rows stay blank without asking
            // the stream again.
            if (atEnd_)
                std::fill(row_.begin(), row_.end(), 0);
            else if (ReadZeroFilled(request_.Stream, row_.data(), int64_t(row_.size())) < int64_t(row_.size()))
                atEnd_ = true;
            const int32_t y = header_.TopDown ? k : height_ - 1 - k;
            ExpandRow(bitmap_.GetScanline(y), y);
        }
        alpha_.DropWhenEmpty();
    }

private:
    void ExpandRow(uint8_t* line, int32_t y)
    {
        if (format_ == qk1g) {
            // Stored 1-bit rows are copied as they are, cut to the bitmap's row length; inverting
            // a white-then-black palette happens after the run.
            std::memcpy(line, row_.data(), std::min<size_t>(row_.size(), size_t(bitmap_.GetRowLen())));
            return;
        }
        switch (header_.BitCount) {
        case 1:
        case 4:
        case 8: ExpandIndexRow(row_.data(), header_.BitCount, width_, palette_, format_ == qk8p, line); break;
        case 16: ExpandMasked16(line); break;
        // Stored 24-bit bytes are copied unchanged, leaving out the row padding.
        case 24: std::memcpy(line, row_.data(), size_t(width_) * 3); break;
        default: Expand32(line, alpha_.Row(y)); break;
        }
    }

    void StoreMasked(uint8_t* pixel, uint32_t value) const
    {
        // Channels are red, green, blue, written blue first to match the 24-bit order.
        pixel[0] = header_.Channels[2].Expand(value);
        pixel[1] = header_.Channels[1].Expand(value);
        pixel[2] = header_.Channels[0].Expand(value);
    }

    void ExpandMasked16(uint8_t* line)
    {
        for (int32_t x = 0; x < width_; ++x)
            StoreMasked(line + 3 * x, LoadLe16(row_.data() + 2 * x));
    }

    void Expand32(uint8_t* line, uint8_t* alphaRow)
    {
        // Uncompressed 32-bit pixels ignore the masks: three colour bytes, and the fourth as
        // alpha.
        const bool plain = header_.Compression == BmpRgb;
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t* source = row_.data() + 4 * x;
            const uint32_t value = LoadLe32(source);
            if (plain)
                std::memcpy(line + 3 * x, source, 3);
            else
                StoreMasked(line + 3 * x, value);
            if (alphaRow != nullptr) {
                alphaRow[x] = plain ? source[3] : header_.Channels[3].Expand(value);
                alpha_.Note(alphaRow[x]);
            }
        }
    }

    TQkReadRequest& request_;
    const TQkBmpHeader& header_;
    TQkBitmap& bitmap_;
    const std::vector<TRGBPixel>& palette_;
    TQkPixelFormat format_;
    int32_t width_;
    int32_t height_;
    TAlphaPlane alpha_;
    std::vector<uint8_t> row_;
    bool atEnd_ = false;
};

void CopyPaletteIntoBitmap(TQkBitmap& bitmap, const std::vector<TRGBPixel>& palette, int32_t used)
{
    // At most 256 colours are set, while the used count is 1 << BitCount, e.g. 16 for 4 bits
    // however short the file's palette.
    const size_t count = std::min<size_t>(palette.size(), 256);
    for (size_t i = 0; i < count; ++i)
        bitmap.SetPaletteColor(int32_t(i), palette[i]);
    bitmap.SetPaletteColors(used);
}

void DecodeRunLengths(TQkReadRequest& request, const TQkBmpHeader& header, TQkPixelFormat format,
                      int64_t compressedLength)
{
    // The whole coded block is read at once; whatever the stream lacks is 0.
    std::vector<uint8_t> data(static_cast<size_t>(compressedLength));
    ReadZeroFilled(request.Stream, data.data(), compressedLength);
    // Sets the step the codecs report rows with.
    const TQkRowProgress progress(request.Progress, int32_t(header.Height));
    const std::span<const TRGBPixel> palette(request.Params.ColorMap);
    if (header.Compression == BmpRle8)
        DecodeBmpRle8(request.Bitmap, format, data, header.TopDown, request.Progress, palette);
    else
        DecodeBmpRle4(request.Bitmap, format, data, header.TopDown, request.Progress, palette);
}

} // namespace

void ReadBmpPixels(TQkReadRequest& request, const TQkBmpHeader& header, TQkPixelFormat format, int64_t compressedLength)
{
    TQkBitmap& bitmap = request.Bitmap;
    if (format == qk8p)
        CopyPaletteIntoBitmap(bitmap, request.Params.ColorMap, 1 << header.BitCount);
    if (header.Compression == BmpRle8 || header.Compression == BmpRle4) {
        // Run-length images are 4 or 8 bits, so they never reach the inversion below.
        DecodeRunLengths(request, header, format, compressedLength);
        return;
    }
    TBmpRowReader(request, header, format).Run();
    // A set bit of a bilevel bitmap always means white.
    if (format == qk1g && BilevelPaletteOf(request.Params.ColorMap) == TBmpBilevelPalette::WhiteBlack)
        InvertBitmapBits(bitmap);
}
