/*
 * Writes a bitmap file. WriteBmpImage turns formats other than qk1g, qk8p and qk24RGB into
 * qk24RGB. TBmpWriter then takes a bit count from the parameters, writes headers with zero sizes,
 * and prepares the pixels and palette. It writes the palette and the rows bottom-up, then seeks
 * back to rewrite the headers with the real file size, pixel offset and image size. A failed write
 * or refused copy sets the shared aborting flag and stops the run.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/bmp/BmpRle.h"
#include "imaging/formats/bmp/QkBmp.h"
#include "imaging/formats/bmp/QkBmpBytes.h"
#include "imaging/formats/bmp/QkBmpHeader.h"
#include "imaging/formats/bmp/QkBmpIndexes.h"

namespace {

constexpr int32_t CoreSideLimit = 65535;

// BitsPerSample 1 or 4 is taken as it is. One sample of any other depth gives 8; any other sample
// count gives 32 with an alpha channel, else 24.
int32_t BitCountToWrite(const TIOParamsVals& params, const TQkBitmap& bitmap)
{
    if (params.BitsPerSample == 1 || params.BitsPerSample == 4)
        return params.BitsPerSample;
    if (params.SamplesPerPixel == 1)
        return 8;
    return bitmap.HasAlphaChannel() ? 32 : 24;
}

// Version 2 is the 12-byte core header and 3 the 64-byte one; any other version writes 40 bytes.
int32_t InfoSizeOfVersion(uint8_t version)
{
    switch (version) {
    case 2: return 12;
    case 3: return 64;
    default: return 40;
    }
}

class TBmpWriter {
public:
    TBmpWriter(TQkWriteRequest& request, TQkBitmap& bitmap, std::atomic<bool>& aborting)
        : request_(request), params_(request.Params), aborting_(aborting), bitmap_(&bitmap),
          bitCount_(BitCountToWrite(params_, bitmap)), width_(bitmap.GetWidth()), height_(bitmap.GetHeight()),
          infoSize_(InfoSizeOfVersion(params_.BmpVersion)), rowLength_((int64_t(width_) * bitCount_ + 31) / 32 * 4)
    {
        const bool indexed = bitCount_ == 4 || bitCount_ == 8;
        // Run-length coding needs an indexed depth and a header with a compression field, which
        // the core header lacks.
        if (indexed && params_.BmpCompression == 1 && params_.BmpVersion != 2)
            compression_ = bitCount_ == 4 ? BmpRle4 : BmpRle8;
    }

    void Run()
    {
        // The core header stores each side in 16 bits.
        if (infoSize_ == 12 &&
            RefuseLargerThan(request_.Progress, "A BMP file of version 2", width_, height_, CoreSideLimit,
                             CoreSideLimit))
            return;
        TStream& stream = request_.Stream;
        const int64_t start = stream.Position();
        // Headers with zero sizes hold the room, so the palette and rows land at their final
        // offsets.
        WriteHeaders(0, 0, 0);
        PreparePixels();
        if (!PixelsReadable()) {
            aborting_ = true;
            return;
        }
        WritePalette();
        const int64_t pixelStart = stream.Position();
        WriteRows();
        // An aborted write leaves the headers with their zero sizes.
        if (aborting_)
            return;
        const int64_t end = stream.Position();
        stream.SetPosition(start);
        WriteHeaders(end - start, pixelStart - start, end - pixelStart);
        stream.SetPosition(end);
    }

private:
    void Write(const void* bytes, int64_t count) { SafeStreamWrite(request_.Stream, aborting_, bytes, count); }

    void WriteHeaders(int64_t fileSize, int64_t pixelOffset, int64_t imageSize)
    {
        std::vector<uint8_t> out{'B', 'M'};
        PutLe32(out, uint32_t(fileSize));
        PutLe32(out, 0);
        PutLe32(out, uint32_t(pixelOffset));
        PutLe32(out, uint32_t(infoSize_));
        if (infoSize_ == 12) {
            PutLe16(out, uint32_t(width_));
            PutLe16(out, uint32_t(height_));
            PutLe16(out, 1);
            PutLe16(out, uint32_t(bitCount_));
        } else {
            PutLe32(out, uint32_t(width_));
            PutLe32(out, uint32_t(height_));
            PutLe16(out, 1);
            PutLe16(out, uint32_t(bitCount_));
            PutLe32(out, compression_);
            PutLe32(out, uint32_t(imageSize));
            PutLe32(out, uint32_t(PixelsPerMetreOfDpi(params_.DpiX)));
            PutLe32(out, uint32_t(PixelsPerMetreOfDpi(params_.DpiY)));
            PutLe32(out, bitCount_ <= 8 ? 1u << bitCount_ : 0u);
            PutLe32(out, 1u << (bitCount_ % 32));
            // Pads to the header size: the 40-byte header already fills 54 bytes, while the
            // 64-byte one gains 10 zero bytes.
            out.resize(size_t(BmpFileHeaderSize + infoSize_), 0);
        }
        Write(out.data(), int64_t(out.size()));
    }

    // The bitmap the rows come from, in the form the depth needs, and the
    // palette of the indexed depths.
    void PreparePixels()
    {
        if (bitCount_ == 1) {
            PrepareBilevel();
        } else if (bitCount_ == 4 || bitCount_ == 8) {
            // ColorMap is sized to 16 or 256 entries and lent to TQkBmpIndexRows, which fills it;
            // palette_ copies the result for WritePalette.
            params_.FreeColorMap();
            params_.ColorMapCount = 1 << bitCount_;
            params_.ColorMap.resize(size_t(params_.ColorMapCount));
            indexes_ = std::make_unique<TQkBmpIndexRows>(*bitmap_, params_.ColorMap);
            palette_ = params_.ColorMap;
        } else if (bitmap_->GetPixelFormat() != qk24RGB) {
            copy_ = ConvertedCopy(*bitmap_, qk24RGB);
            bitmap_ = copy_.get();
        }
    }

    // A copy that memory refused has no rows to write from.
    bool PixelsReadable() const
    {
        if (indexes_)
            return true;
        // Rows are read straight from bitmap_, so its sides must match and its first scanline must
        // exist.
        return bitmap_->GetWidth() == width_ && bitmap_->GetHeight() == height_ &&
            (height_ == 0 || bitmap_->GetScanline(0) != nullptr);
    }

    void PrepareBilevel()
    {
        const TQkBilevelImage bilevel = BilevelImage(*bitmap_, copy_);
        palette_.assign(bilevel.Colours.begin(), bilevel.Colours.end());
        bitmap_ = bilevel.Bits;
    }

    void WritePalette()
    {
        // Core headers take 3-byte entries and the others 4, the fourth byte 0. Only 1-, 4- and
        // 8-bit images have a palette here.
        const int32_t entrySize = infoSize_ == 12 ? 3 : 4;
        std::vector<uint8_t> out(palette_.size() * size_t(entrySize), 0);
        for (size_t i = 0; i < palette_.size(); ++i)
            std::memcpy(out.data() + i * size_t(entrySize), &palette_[i], 3);
        Write(out.data(), int64_t(out.size()));
    }

    void WriteRows()
    {
        TQkRowProgress progress(request_.Progress, height_);
        std::vector<uint8_t> row(static_cast<size_t>(rowLength_));
        std::vector<uint8_t> codes;
        // Progress may set the flag, so it is checked again after each report.
        for (int32_t k = 0; k < height_ && !aborting_; ++k) {
            progress.Report(k);
            if (aborting_)
                break;
            const int32_t y = height_ - 1 - k;
            // Coded rows are written at their own length; the end-of-bitmap code 0, 1 follows the
            // last row.
            if (compression_ != BmpRgb) {
                codes.clear();
                const std::span<const uint8_t> indexes = indexes_->Row(y);
                if (compression_ == BmpRle8)
                    EncodeBmpRle8Row(indexes, codes);
                else
                    EncodeBmpRle4Row(indexes, codes);
                Write(codes.data(), int64_t(codes.size()));
                continue;
            }
            FillRow(row.data(), y);
            Write(row.data(), rowLength_);
        }
        if (compression_ != BmpRgb && !aborting_) {
            const uint8_t endOfBitmap[2] = {0, 1};
            Write(endOfBitmap, 2);
        }
    }

    void FillRow(uint8_t* row, int32_t y)
    {
        // Zeroing first keeps the padding and any unused bits 0, and lets PackNibbles OR into
        // zeroed bytes.
        std::memset(row, 0, size_t(rowLength_));
        switch (bitCount_) {
        case 1: CopyBilevelRow(row, y); break;
        case 4: PackNibbles(row, indexes_->Row(y)); break;
        case 8: std::ranges::copy(indexes_->Row(y), row); break;
        case 24: std::memcpy(row, bitmap_->GetScanline(y), size_t(width_) * 3); break;
        default: Fill32(row, y); break;
        }
    }

    void CopyBilevelRow(uint8_t* row, int32_t y)
    {
        const int32_t bytes = (width_ + 7) / 8;
        std::memcpy(row, bitmap_->GetScanline(y), size_t(bytes));
        // Bits past the width are cleared: width 10 keeps the top 2 bits of the second byte, mask
        // 0xC0.
        if (width_ % 8 != 0)
            row[bytes - 1] &= uint8_t(0xFF << (8 - width_ % 8));
    }

    void PackNibbles(uint8_t* row, std::span<const uint8_t> indexes)
    {
        // Even pixels take the high nibble: indexes 3 and 10 make 0x3A.
        for (size_t x = 0; x < indexes.size(); ++x)
            row[x / 2] |= uint8_t((indexes[x] & 0xF) << (x % 2 ? 0 : 4));
    }

    void Fill32(uint8_t* row, int32_t y)
    {
        const uint8_t* source = bitmap_->GetScanline(y);
        for (int32_t x = 0; x < width_; ++x) {
            std::memcpy(row + 4 * x, source + 3 * x, 3);
            // Alpha comes from the bitmap only when BmpAlpha is set; otherwise every pixel is
            // opaque.
            row[4 * x + 3] = params_.BmpAlpha ? bitmap_->GetAlpha(x, y) : 255;
        }
    }

    TQkWriteRequest& request_;
    TIOParamsVals& params_;
    std::atomic<bool>& aborting_;
    TQkBitmap* bitmap_;
    std::unique_ptr<TQkBitmap> copy_;
    std::unique_ptr<TQkBmpIndexRows> indexes_;
    std::vector<TRGBPixel> palette_;
    int32_t bitCount_;
    int32_t width_;
    int32_t height_;
    int32_t infoSize_;
    int64_t rowLength_;
    uint32_t compression_ = BmpRgb;
};

} // namespace

void WriteBmpImage(TQkWriteRequest& request)
{
    std::atomic<bool> localAborting = false;
    std::atomic<bool>& aborting = AbortingFlag(request.Progress, localAborting);
    TQkBitmap& bitmap = request.Bitmap;
    std::unique_ptr<TQkBitmap> converted;
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if (format != qk1g && format != qk8p && format != qk24RGB) {
        converted = ConvertedCopy(bitmap, qk24RGB);
        // A conversion that returned other sides means it failed, and nothing is written.
        if (converted->GetWidth() != bitmap.GetWidth() || converted->GetHeight() != bitmap.GetHeight()) {
            aborting = true;
            return;
        }
    }
    TBmpWriter(request, converted ? *converted : bitmap, aborting).Run();
}
