/*
 * Writes the pixel data of one TIFF page and the tags that locate it. WriteTiffStrips takes each
 * bitmap row through TRowPreparer, which gives the bytes of one file row, and hands it to
 * TStripEncoder, which compresses the rows of one strip between Begin and End. Each strip starts
 * at an offset the entry writer aligns, and the offsets and byte counts are gathered into the
 * strip tags once no abort has happened. The JPEG compressions skip the rows: the whole bitmap
 * becomes one JPEG stream, written straight into the file as one strip, or first into memory so
 * that the interchange tags can point at the whole stream and the strip at its scan.
 */
#include "imaging/formats/tiff/TiffStripWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkPackBits.h"
#include "imaging/formats/fax/FaxCodec.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/tiff/TiffEntryWriter.h"
#include "imaging/formats/tiff/TiffPage.h"
#include "imaging/formats/tiff/TiffRowConvert.h"
#include "imaging/formats/zstreams/QkZStreams.h"

namespace {

// Uncompressed bytes aimed at for one strip; TiffRowsPerStrip divides a page's row bytes by it.
constexpr int64_t StripBytes = 524288;
constexpr uint16_t RowsPerStripTag = 278;
constexpr uint16_t StripOffsetsTag = 273;
constexpr uint16_t StripByteCountsTag = 279;
constexpr uint16_t JpegProcTag = 512;
constexpr uint16_t JpegInterchangeFormatTag = 513;
constexpr uint16_t JpegInterchangeFormatLengthTag = 514;
constexpr uint16_t YCbCrSubSamplingTag = 530;

// Rounds up to whole bytes: 10 samples of 4 bits take (40 + 7) / 8 = 5 bytes, and 10 samples of 1
// bit take 2.
int64_t PackedRowLength(int32_t width, int32_t bits) { return (int64_t(width) * bits + 7) / 8; }

// Packs the samples most significant bit first, with sample x starting at bit x * bits. The row is
// zeroed first because only set bits are ORed in. For example, 4-bit values {3, 10} give the byte
// 0x30 | 0x0A = 0x3A.
void PackSamples(std::span<const uint32_t> values, int32_t bits, std::vector<uint8_t>& row)
{
    std::fill(row.begin(), row.end(), 0);
    for (size_t x = 0; x < values.size(); ++x) {
        const int64_t bit = int64_t(x) * bits;
        // Samples of 1, 2 and 4 bits never straddle a byte; others may.
        for (int32_t b = 0; b < bits; ++b)
            if (values[x] >> (bits - 1 - b) & 1)
                row[size_t((bit + b) / 8)] |= uint8_t(0x80 >> ((bit + b) % 8));
    }
}

// Turns bitmap rows into the bytes of one file row.
class TRowPreparer {
public:
    // The row buffer is sized once, because the format and options it depends on stay fixed for
    // the page.
    TRowPreparer(TQkBitmap& bitmap, const TTiffWriteOptions& options, TIOParamsVals& params)
        : bitmap_(bitmap), options_(options), params_(params), width_(bitmap.GetWidth())
    {
        row_.resize(size_t(FileRowLength()));
    }

    // With alpha, each pixel holds its colour samples plus one, each of Bits / 8 bytes: 8-bit RGB
    // takes width * 4 bytes and 16-bit gray takes width * 4. Otherwise the bitmap's format
    // decides, and 24-bit and other bitmaps go by the photometric.
    int64_t FileRowLength() const
    {
        if (options_.Alpha)
            return int64_t(width_) * (TiffColourSamples(options_.Photometric) + 1) * (options_.Bits / 8);
        switch (bitmap_.GetPixelFormat()) {
        case qk1g: return PackedRowLength(width_, 1);
        case qk8p:
        case qk8g: return width_;
        case qk16g: return int64_t(width_) * 2;
        case qkCMYK: return int64_t(width_) * 4;
        case qkRGB48: return int64_t(width_) * 6;
        default: return ColourRowLength();
        }
    }

    // The span stays valid only until the next call. Formats whose scanline already has the file's
    // layout are returned as the bitmap's own memory with no copy, and every other format is built
    // into row_.
    std::span<const uint8_t> Prepare(int32_t y)
    {
        const uint8_t* source = bitmap_.GetScanline(y);
        if (options_.Alpha) {
            WithAlpha(source, y);
            return row_;
        }
        switch (bitmap_.GetPixelFormat()) {
        case qk1g:
        case qk8p:
        case qk8g:
        case qk16g:
        case qkRGB48: return {source, row_.size()};
        // CMYK bytes go out as their complements, 255 - v.
        case qkCMYK: Inverted(source, row_.size()); break;
        default: Colour(source); break;
        }
        return row_;
    }

private:
    // For a 24-bit bitmap, gray and palette layouts pack quantizer indices at Bits, CMYK takes 4
    // bytes a pixel, and RGB and CIELab take 3.
    int64_t ColourRowLength() const
    {
        switch (options_.Photometric) {
        case tpBlackIsZero:
        case tpPalette: return PackedRowLength(width_, options_.Bits);
        case tpSeparated: return int64_t(width_) * 4;
        default: return int64_t(width_) * 3;
        }
    }

    void Inverted(const uint8_t* source, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            row_[i] = uint8_t(~source[i]);
    }

    // Rows converted to CMYK are complemented afterwards, just as qkCMYK bitmap rows are, so both
    // reach the file the same way.
    void Colour(const uint8_t* source)
    {
        auto* pixels = reinterpret_cast<const TRGBPixel*>(source);
        switch (options_.Photometric) {
        case tpSeparated:
            ConvertColor(const_cast<uint8_t*>(source), ckBGR, row_.data(), ckCMYK, width_, &params_);
            Inverted(row_.data(), row_.size());
            break;
        case tpCieLab:
            ConvertColor(const_cast<uint8_t*>(source), ckBGR, row_.data(), ckCIELab, width_, &params_);
            break;
        case tpBlackIsZero:
        case tpPalette: Indices(pixels); break;
        default: Rgb(pixels); break;
        }
    }

    // Needs options_.Quantizer for these photometrics. 8-bit indices are copied as bytes, 16-bit
    // ones are scaled by 257 so that 255 becomes 65535, and smaller sizes are bit-packed.
    void Indices(const TRGBPixel* pixels)
    {
        indices_.resize(size_t(width_));
        for (int32_t x = 0; x < width_; ++x)
            indices_[size_t(x)] = uint32_t(options_.Quantizer->GetValidPaletteIndex(pixels[x]));
        if (options_.Bits == 8) {
            std::copy(indices_.begin(), indices_.end(), row_.begin());
        } else if (options_.Bits == 16) {
            for (int32_t x = 0; x < width_; ++x)
                PutWord(&row_[size_t(x) * 2], uint16_t(indices_[size_t(x)] * 257));
        } else {
            PackSamples(indices_, options_.Bits, row_);
        }
    }

    // Reorders the bitmap's pixels to R, G, B. Predictor 2 differences each byte against the same
    // channel of the pixel before, running from the end backwards so that every subtraction still
    // sees an original value. For example, red values 100 and 103 become 100 and 3, and the first
    // pixel stays as it is.
    void Rgb(const TRGBPixel* pixels)
    {
        for (int32_t x = 0; x < width_; ++x) {
            uint8_t* out = &row_[size_t(x) * 3];
            out[0] = pixels[x].r;
            out[1] = pixels[x].g;
            out[2] = pixels[x].b;
        }
        if (options_.Predictor == 2)
            for (size_t i = row_.size(); i-- > 3;)
                row_[i] = uint8_t(row_[i] - row_[i - 3]);
    }

    // R, G, B or the gray of a gray image, then the alpha.
    void WithAlpha(const uint8_t* source, int32_t y)
    {
        // Needs an alpha channel on the bitmap whenever Alpha is set, and reads it at the same
        // row.
        const uint8_t* alpha = bitmap_.GetAlphaChannel()->GetScanline(y);
        if (options_.Bits == 16) {
            WideWithAlpha(source, alpha);
            return;
        }
        auto* pixels = reinterpret_cast<const TRGBPixel*>(source);
        uint8_t* out = row_.data();
        // Gray pages take the pixel's r as the gray, which gives 2 bytes a pixel. RGB gives 4.
        for (int32_t x = 0; x < width_; ++x) {
            *out++ = pixels[x].r;
            if (options_.Photometric == tpRgb) {
                *out++ = pixels[x].g;
                *out++ = pixels[x].b;
            }
            *out++ = alpha[x];
        }
    }

    // The little-endian words of qk16g or qkRGB48 as they are, then the
    // alpha's byte twice: x 257 makes 255 the opaque 65535.
    void WideWithAlpha(const uint8_t* source, const uint8_t* alpha)
    {
        // 2 colour bytes for gray or 6 for RGB48; each output pixel then takes 2 more for the
        // alpha, so gray takes 4 bytes a pixel and RGB48 takes 8.
        const size_t colourBytes = size_t(TiffColourSamples(options_.Photometric)) * 2;
        for (int32_t x = 0; x < width_; ++x) {
            uint8_t* out = &row_[size_t(x) * (colourBytes + 2)];
            std::memcpy(out, source + size_t(x) * colourBytes, colourBytes);
            out[colourBytes] = out[colourBytes + 1] = alpha[x];
        }
    }

    TQkBitmap& bitmap_;
    const TTiffWriteOptions& options_;
    TIOParamsVals& params_;
    int32_t width_;
    std::vector<uint8_t> row_;
    std::vector<uint32_t> indices_;
};

// The codec of one strip at a time.
class TStripEncoder {
public:
    // Keeps references to the stream, options and abort flag, so all of them must outlive the
    // encoder.
    TStripEncoder(TStream& stream, const TTiffWriteOptions& options, int32_t width, std::atomic<bool>& aborting)
        : stream_(stream), options_(options), width_(width), aborting_(aborting)
    {}

    // Called at the start of each strip. The fax state is reset so that every strip decodes on its
    // own, and Deflate gets a fresh compression stream over the file stream.
    void Begin()
    {
        fax_ = TFaxEncoderState();
        if (options_.Compression == tcDeflate)
            deflate_ = std::make_unique<TZCompressionStream>(stream_, DeflateLevelIndex());
    }

    // LZW and fax state carry from row to row within a strip, while PackBits compresses each row
    // alone. Uncompressed rows are written as they are.
    void Encode(std::span<const uint8_t> row)
    {
        switch (options_.Compression) {
        case tcModifiedHuffman: FaxEncodeRowMH(row.data(), width_, stream_, options_.FillOrder, aborting_); break;
        case tcFaxT4: EncodeT4(row.data()); break;
        case tcFaxT6: FaxEncodeRowG4(row.data(), width_, stream_, options_.FillOrder, aborting_, fax_); break;
        case tcLzw: options_.Lzw(row.data(), int64_t(row.size()), stream_, lzw_, aborting_); break;
        case tcPackBits:
            packed_.clear();
            PackBitsRow(row, packed_);
            SafeStreamWrite(stream_, aborting_, packed_.data(), int64_t(packed_.size()));
            break;
        case tcDeflate: SafeStreamWrite(*deflate_, aborting_, row.data(), int64_t(row.size())); break;
        default: SafeStreamWrite(stream_, aborting_, row.data(), int64_t(row.size())); break;
        }
    }

    // Must follow a Begin. Fax and LZW get a null row or a zero count to close the strip, and the
    // Deflate stream is finished and released, so its output is complete before the strip's byte
    // count is taken.
    void End()
    {
        switch (options_.Compression) {
        case tcFaxT4: EncodeT4(nullptr); break;
        case tcFaxT6: FaxEncodeRowG4(nullptr, width_, stream_, options_.FillOrder, aborting_, fax_); break;
        case tcLzw: options_.Lzw(nullptr, 0, stream_, lzw_, aborting_); break;
        case tcDeflate:
            deflate_->Finish();
            deflate_.reset();
            break;
        default: break;
        }
    }

private:
    // For example, level 1 maps to index 2, while -1 or 5 also give 2.
    int DeflateLevelIndex() const
    {
        // Fastest, zlib's default, best; other settings take the default.
        return options_.DeflateLevel >= 0 && options_.DeflateLevel <= 2 ? options_.DeflateLevel + 1 : 2;
    }

    // Fax state is shared with the 2-D coder, so the choice has to stay the same throughout a
    // strip.
    void EncodeT4(const uint8_t* row)
    {
        if (options_.TwoDimensional)
            FaxEncodeRowG3(row, width_, stream_, options_.FillOrder, aborting_, fax_);
        else
            FaxEncodeRow1D(row, width_, stream_, options_.FillOrder, aborting_, fax_);
    }

    TStream& stream_;
    const TTiffWriteOptions& options_;
    int32_t width_;
    std::atomic<bool>& aborting_;
    TFaxEncoderState fax_;
    TTiffLzwEncodeStatePtr lzw_;
    std::unique_ptr<TZCompressionStream> deflate_;
    std::vector<uint8_t> packed_;
};

// These compressions put the whole page into one strip, so rows per strip equals the height.
bool SingleStrip(uint32_t compression) { return compression == tcAdobeDeflate || compression == tcDeflate; }

void AddStripTags(TTiffEntryWriter& entries, uint32_t rowsPerStrip, const std::vector<uint32_t>& offsets,
                  const std::vector<uint32_t>& counts)
{
    entries.AddLong(RowsPerStripTag, rowsPerStrip);
    entries.AddLongs(StripOffsetsTag, offsets);
    entries.AddLongs(StripByteCountsTag, counts);
}

// Percent from the row index: row 50 of 200 reports 25. The 64-bit product keeps y * 100 from
// overflowing on tall images.
void ReportRow(TQkFilterProgress& progress, int32_t y, int32_t height)
{
    if (progress.OnProgress)
        progress.OnProgress(progress.Sender, int32_t(int64_t(y) * 100 / height));
}

// A bitmap of the JPEG writer's liking: colour, gray or CMYK stay, the
// other formats go through a 24-bit copy; nullptr when that finds no room.
TQkBitmap* JpegSource(TQkBitmap& bitmap, std::unique_ptr<TQkBitmap>& copy)
{
    // The copy is owned by the caller's pointer, so the returned bitmap lives as long as that
    // pointer does.
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if (format == qk24RGB || format == qk8g || format == qkCMYK)
        return &bitmap;
    copy = std::make_unique<TQkBitmap>();
    if (!copy->Allocate(bitmap.GetWidth(), bitmap.GetHeight(), qk24RGB) || !copy->CopyAndConvertFormat(bitmap))
        return nullptr;
    return copy.get();
}

// JPEG settings go into their own parameter set, apart from the page's. A JPEG exception is turned
// into an abort, so the result is false after an abort or when no room was found for a copy.
bool WriteJpegStream(TStream& stream, TQkBitmap& bitmap, const TTiffWriteOptions& options, TQkFilterProgress& progress)
{
    TIOParamsVals jpegParams(nullptr);
    jpegParams.JpegQuality = options.JpegQuality;
    jpegParams.JpegColorSpace = options.JpegColorSpace;
    // libtiff assumes 2 x 2 chroma unless told otherwise.
    jpegParams.JpegChromaSubsampling = 1;
    // TIFF's CMYK is ink amounts whatever codes it; old-style pages keep
    // the stream a JPEG file would be.
    TQkJpegWriteOptions jpegOptions;
    jpegOptions.InkCmyk = options.Compression == tcJpeg;
    std::unique_ptr<TQkBitmap> copy;
    TQkBitmap* source = JpegSource(bitmap, copy);
    if (!source) {
        Refuse(progress, NoMemoryToSaveReason);
        return false;
    }
    try {
        WriteJpegImage(stream, *source, jpegParams, progress, jpegOptions);
    } catch (const EQkJpegException&) {
        SetAborting(progress);
    }
    return !IsAborting(progress);
}

// Where a JPEG stream went, and where in it the scan starts.
struct TJpegInterchange {
    uint32_t Start;
    uint32_t Size;
    uint32_t Scan;
};

// The bitmap as one JPEG stream with its interchange-format tags; none when
// aborted.
std::optional<TJpegInterchange> AddJpegInterchange(TTiffEntryWriter& entries, TQkBitmap& bitmap,
                                                   const TTiffWriteOptions& options, TQkFilterProgress& progress)
{
    // The stream is built in memory first, so that its scan can be found before any of it goes
    // into the file.
    TMemoryStream jpeg;
    if (!WriteJpegStream(jpeg, bitmap, options, progress))
        return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(jpeg.Memory());
    const auto size = uint32_t(jpeg.Size());
    // scan ends at the first FF DA pair, the start-of-scan marker; with no such pair it stops at
    // size - 1.
    uint32_t scan = 0;
    while (scan + 1 < size && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA))
        ++scan;
    // The interchange tags cover the whole stream, tables included, from an aligned start.
    const uint32_t start = entries.Align();
    SafeStreamWrite(entries.Stream(), *progress.Aborting, bytes, size);
    entries.AddLong(JpegInterchangeFormatTag, start);
    entries.AddLong(JpegInterchangeFormatLengthTag, size);
    return TJpegInterchange{start, size, scan};
}

void WriteJpegStrip(TTiffEntryWriter& entries, TQkBitmap& bitmap, const TTiffWriteOptions& options,
                    TQkFilterProgress& progress)
{
    // The stream goes straight into the file, and its byte count is the stream's end, relative to
    // the entry writer's base, minus the aligned start.
    const uint32_t start = entries.Align();
    if (!WriteJpegStream(entries.Stream(), bitmap, options, progress))
        return;
    const auto end = uint32_t(entries.Stream().Position() - entries.Base());
    AddStripTags(entries, uint32_t(bitmap.GetHeight()), {start}, {end - start});
}

} // namespace

// strips = height * rowLength / 512 KB, at least 1, and rows = height / strips, at least 1. For
// example, 1000 rows of 3000 bytes give 5 strips of 200 rows, while 100 rows of 100 bytes give 1
// strip of 100 rows.
int32_t TiffRowsPerStrip(int32_t height, int64_t rowLength)
{
    const int64_t strips = std::max<int64_t>(int64_t(height) * rowLength / StripBytes, 1);
    return int32_t(std::max<int64_t>(height / strips, 1));
}

void WriteTiffStrips(TTiffEntryWriter& entries, TQkBitmap& bitmap, TTiffWriteOptions& options, TIOParamsVals& params,
                     TQkFilterProgress& progress)
{
    if (options.Compression == tcJpeg) {
        WriteJpegStrip(entries, bitmap, options, progress);
        return;
    }
    TRowPreparer rows(bitmap, options, params);
    const int32_t height = bitmap.GetHeight();
    const int32_t rowsPerStrip =
        SingleStrip(options.Compression) ? height : TiffRowsPerStrip(height, rows.FileRowLength());
    TStripEncoder encoder(entries.Stream(), options, bitmap.GetWidth(), *progress.Aborting);
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> counts;
    // The last strip may hold fewer rows, because end is capped at the height. An abort stops the
    // loop after the current row, and that strip is still closed by End.
    for (int32_t y = 0; y < height && !IsAborting(progress); y += rowsPerStrip) {
        const uint32_t start = entries.Align();
        encoder.Begin();
        const int32_t end = std::min(height, y + rowsPerStrip);
        for (int32_t row = y; row < end && !IsAborting(progress); ++row) {
            ReportRow(progress, row, height);
            encoder.Encode(rows.Prepare(row));
        }
        encoder.End();
        offsets.push_back(start);
        // Offsets and counts are relative to the entry writer's base, like every offset in the
        // directory.
        counts.push_back(uint32_t(entries.Stream().Position() - entries.Base()) - start);
    }
    // An aborted page gets no strip tags.
    if (!IsAborting(progress))
        AddStripTags(entries, uint32_t(rowsPerStrip), offsets, counts);
}

void WriteOldStyleJpeg(TTiffEntryWriter& entries, TQkBitmap& bitmap, const TTiffWriteOptions& options,
                       TQkFilterProgress& progress)
{
    const std::optional<TJpegInterchange> jpeg = AddJpegInterchange(entries, bitmap, options, progress);
    if (!jpeg)
        return;
    // The one strip starts at the scan marker and runs to the stream's end, while the interchange
    // tags keep the whole stream. JPEGProc 1 is baseline.
    AddStripTags(entries, uint32_t(bitmap.GetHeight()), {jpeg->Start + jpeg->Scan}, {jpeg->Size - jpeg->Scan});
    entries.AddShort(JpegProcTag, 1);
    const uint16_t subsampling[] = {2, 2};
    entries.AddShorts(YCbCrSubSamplingTag, subsampling);
}

// Adds only the interchange tags; nothing about strips is written, and the result is not used.
void WriteJpegInterchange(TTiffEntryWriter& entries, TQkBitmap& bitmap, const TTiffWriteOptions& options,
                          TQkFilterProgress& progress)
{
    AddJpegInterchange(entries, bitmap, options, progress);
}
