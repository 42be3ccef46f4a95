/*
 * Turns the coded bytes of one strip or tile into rows, one row per call, for stored, PackBits,
 * deflate, LZW and fax data. OpenTiffBlockRows picks a subclass of TTiffBlockRows, and each
 * subclass keeps its own place in the data between calls. The base class's Next runs the
 * subclass's Decode, then Finish, which swaps the 16-bit words of big-endian files and undoes the
 * horizontal predictor. Bit order is reversed before any codec but the fax ones sees the bytes.
 */
#include "imaging/formats/tiff/TiffBlockDecode.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>

#include "imaging/core/bitmap/QkBits.h"
#include "imaging/formats/fax/FaxCodec.h"
#include "imaging/formats/tiff/TiffDirectory.h"
#include "imaging/formats/tiff/TiffPage.h"
#include "imaging/formats/zstreams/QkZStreams.h"

namespace {

// The Predictor tag's value for horizontal differencing; any other value leaves rows as decoded.
constexpr int32_t HorizontalPredictor = 2;

void SwapWords(uint8_t* row, size_t length)
{
    for (size_t i = 0; i + 1 < length; i += 2)
        std::swap(row[i], row[i + 1]);
}

// Each sample adds the same sample of the pixel before it, the first pixel standing as stored, and
// T wraps the sum. With 3 samples, 10 20 30 1 2 3 becomes 10 20 30 11 22 33.
template <typename T>
void UndoPredictorRow(T* row, int64_t pixels, int32_t samples)
{
    for (int64_t i = samples; i < pixels * samples; ++i)
        row[i] = T(row[i] + row[i - samples]);
}

// Stored rows are read from the stream as they are asked for; what the
// stream does not reach is 0.
class TStoredRows : public TTiffBlockRows {
public:
    // available_ starts at the bytes from the offset to the stream's end: the block's byte count
    // plays no part, so rows go on being read until the stream ends.
    TStoredRows(const TTiffDirectory& directory, const TTiffPage& page, uint64_t offset, const TTiffBlockShape& shape)
        : TTiffBlockRows(page, shape, false), directory_(directory), offset_(offset),
          available_(directory.BytesFrom(offset)), reversed_(page.FillOrder == 2)
    {}

private:
    bool Decode(uint8_t* row) override
    {
        const int64_t wanted = std::min(available_, int64_t(RowLength()));
        const size_t read = wanted > 0 && directory_.ReadAt(offset_, row, uint64_t(wanted)) ? size_t(wanted) : 0;
        offset_ += read;
        // A failed read drops available_ to 0, so this row and every later one are zeros rather
        // than a failure.
        available_ = read > 0 ? available_ - wanted : 0;
        std::memset(row + read, 0, RowLength() - read);
        if (reversed_)
            std::for_each(row, row + read, ReverseByteBits);
        return true;
    }

    const TTiffDirectory& directory_;
    uint64_t offset_;
    int64_t available_;
    bool reversed_;
};

// A header n of 0-127 copies n + 1 bytes, -1 to -127 repeats the next byte
// 1 - n times, -128 is skipped; runs go on across the ends of rows.
class TPackBitsRows : public TTiffBlockRows {
public:
    TPackBitsRows(std::vector<uint8_t> data, const TTiffPage& page, const TTiffBlockShape& shape)
        : TTiffBlockRows(page, shape, false), data_(std::move(data))
    {}

private:
    // A run may fill part of one row and finish in the next call; runLeft_, repeats_ and value_
    // carry it between rows.
    bool Decode(uint8_t* row) override
    {
        for (size_t filled = 0; filled < RowLength();) {
            if (runLeft_ == 0 && !StartRun()) {
                std::memset(row + filled, 0, RowLength() - filled);
                break;
            }
            const size_t count = std::min(runLeft_, RowLength() - filled);
            if (repeats_) {
                std::memset(row + filled, value_, count);
            } else {
                std::memcpy(row + filled, data_.data() + in_, count);
                in_ += count;
            }
            filled += count;
            runLeft_ -= count;
        }
        return true;
    }

    // Reads headers until one gives a run of at least one byte. A literal run is cut to the bytes
    // left, so a literal header at the very end gives an empty run and is passed over. A repeat
    // header with no byte after it ends the data. For example, 0xFE (-2) followed by 7 gives three
    // 7s.
    bool StartRun()
    {
        while (in_ < data_.size()) {
            const auto header = int8_t(data_[in_++]);
            if (header >= 0) {
                repeats_ = false;
                runLeft_ = std::min(size_t(header) + 1, data_.size() - in_);
            } else if (header != -128 && in_ < data_.size()) {
                repeats_ = true;
                value_ = data_[in_++];
                runLeft_ = size_t(1 - header);
            }
            if (runLeft_ > 0)
                return true;
        }
        return false;
    }

    std::vector<uint8_t> data_;
    size_t in_ = 0;
    size_t runLeft_ = 0;
    bool repeats_ = false;
    uint8_t value_ = 0;
};

// Inflates as far as the rows asked for: whatever the stream holds after
// them (a last strip coded whole, as some writers leave it) is never read.
class TDeflateRows : public TTiffBlockRows {
public:
    TDeflateRows(const std::vector<uint8_t>& data, const TTiffPage& page, const TTiffBlockShape& shape)
        : TTiffBlockRows(page, shape, true)
    {
        coded_.Write(data.data(), int64_t(data.size()));
        coded_.SetPosition(0);
        inflater_ = std::make_unique<TZDecompressionStream>(coded_);
    }

private:
    bool Decode(uint8_t* row) override
    {
        try {
            // A short read means the data ended inside this row and an EZLibError means corrupt
            // data; either makes the row fail.
            return inflater_->Read(row, int64_t(RowLength())) == int64_t(RowLength());
        } catch (const EZLibError&) {
            return false;
        }
    }

    TMemoryStream coded_;
    std::unique_ptr<TZDecompressionStream> inflater_;
};

class TLzwRows : public TTiffBlockRows {
public:
    TLzwRows(std::vector<uint8_t> data, const TTiffPage& page, const TTiffBlockShape& shape, const TTiffLzwDecoder& lzw)
        : TTiffBlockRows(page, shape, true), data_(std::move(data)), lzw_(lzw)
    {}
    ~TLzwRows() override
    {
        std::atomic<bool> unused = false;
        lzw_(nullptr, 0, 0, state_, 1, unused);
    }
    TLzwRows(const TLzwRows&) = delete;
    TLzwRows& operator=(const TLzwRows&) = delete;

private:
    // The codec flags a row the data ends inside.
    bool Decode(uint8_t* row) override
    {
        // The hook takes the row length as int32_t, so a longer row is refused rather than cut.
        if (RowLength() > INT32_MAX)
            return false;
        std::atomic<bool> ended = false;
        // Each call gives the next row of the same data, with state_ carrying the place reached
        // between calls; the bytes returned are copied into row at once.
        const uint8_t* decoded = lzw_(data_.data(), int64_t(data_.size()), int32_t(RowLength()), state_, 1, ended);
        if (!decoded || ended)
            return false;
        std::memcpy(row, decoded, RowLength());
        return true;
    }

    std::vector<uint8_t> data_;
    TTiffLzwDecoder lzw_;
    TTiffLzwDecodeStatePtr state_;
};

// The fax decoders give 1 for a white run; the bilevel conversion turns
// that into the photometric's sense. They read either bit order themselves.
class TFaxRows : public TTiffBlockRows {
public:
    // end_ and position_ share a unit: the modified Huffman decoder reports the bytes it used, the
    // others a bit position in the whole data. For 100 bytes of data end_ is 100 or 800.
    TFaxRows(std::vector<uint8_t> data, const TTiffPage& page, const TTiffBlockShape& shape)
        : TTiffBlockRows(page, shape, false), data_(std::move(data)),
          pixels_(int32_t(std::min<int64_t>(shape.PixelsPerRow, INT32_MAX))),
          // bytes for modified Huffman, bits otherwise
          end_(page.Compression == tcModifiedHuffman ? int64_t(data_.size()) : int64_t(data_.size()) * 8)
    {}

private:
    bool Decode(uint8_t* row) override
    {
        if (position_ >= end_) {
            std::memset(row, 0, RowLength());
            return true;
        }
        const std::span<uint8_t> out(row, RowLength());
        const std::span<const uint8_t> data(data_);
        const TTiffPage& page = Page();
        switch (page.Compression) {
        case tcModifiedHuffman:
            // Modified Huffman rows each start on a byte of their own, so the decoder gets the
            // data from position_ on.
            position_ += FaxDecodeRowMH(out, data.subspan(size_t(position_)), page.FillOrder, pixels_);
            break;
        case tcFaxT4:
            // Bit 0 of T4Options marks two-dimensional coding; reference_ keeps the previous row
            // between calls for it.
            position_ = page.T4Options & 1
                ? FaxDecodeRow2D(out, data, true, page.FillOrder, position_, reference_, pixels_)
                : FaxDecodeRow1D(out, data, page.FillOrder, position_, pixels_);
            break;
        default:
            // Only T6 data reaches this branch, and it is always decoded against reference_.
            position_ =
                FaxDecodeRow2D(out, data, (page.T4Options & 4) != 0, page.FillOrder, position_, reference_, pixels_);
            break;
        }
        return true;
    }

    std::vector<uint8_t> data_;
    int32_t pixels_;
    int64_t end_;
    int64_t position_ = 0;
    TFaxReferenceRow reference_;
};

// Deflate takes a copy of the data and the other codecs take it over. LZW without a hook, and any
// other compression, give null.
std::unique_ptr<TTiffBlockRows> OpenCodedRows(std::vector<uint8_t> data, const TTiffPage& page,
                                              const TTiffBlockShape& shape, const TTiffLzwDecoder& lzw)
{
    // Every codec but the fax ones works on bytes in the usual bit order.
    if (page.FillOrder == 2 && !page.Fax())
        std::for_each(data.begin(), data.end(), ReverseByteBits);
    switch (page.Compression) {
    case tcPackBits: return std::make_unique<TPackBitsRows>(std::move(data), page, shape);
    case tcAdobeDeflate:
    case tcDeflate: return std::make_unique<TDeflateRows>(data, page, shape);
    case tcLzw: return lzw ? std::make_unique<TLzwRows>(std::move(data), page, shape, lzw) : nullptr;
    case tcModifiedHuffman:
    case tcFaxT4:
    case tcFaxT6: return std::make_unique<TFaxRows>(std::move(data), page, shape);
    default: return nullptr;
    }
}

} // namespace

// Bits round up to whole bytes: 10 one-bit pixels take 2 bytes, and 3 pixels of 3 16-bit samples
// take 18.
int64_t TiffRowLength(int64_t pixels, int32_t samples, int32_t bits) { return (pixels * samples * bits + 7) / 8; }

bool ReadTiffBlockBytes(const TTiffDirectory& directory, uint64_t offset, int64_t byteCount,
                        std::vector<uint8_t>& bytes)
{
    const int64_t available = directory.BytesFrom(offset);
    // A byte count of 5,000 with 3,000 bytes left reads 3,000. An offset at or past the end gives
    // a count of 0, and the read then only tells whether the offset could be reached.
    const int64_t count = byteCount == 0 || byteCount > available ? available : byteCount;
    bytes.resize(size_t(count));
    return directory.ReadAt(offset, bytes.data(), uint64_t(count));
}

// swapped_ is set only for 16-bit samples of big-endian files. predictor_ is set only when the
// codec asks for it (deflate and LZW here), the page uses predictor 2, and samples are 8 or 16
// bits; other depths are left as decoded.
TTiffBlockRows::TTiffBlockRows(const TTiffPage& page, const TTiffBlockShape& shape, bool predicted)
    : page_(page), shape_(shape), length_(size_t(TiffRowLength(shape.PixelsPerRow, shape.Samples, page.Bits))),
      swapped_(page.Bits == 16 && !page.Intel),
      predictor_(predicted && page.Predictor == HorizontalPredictor && (page.Bits == 8 || page.Bits == 16))
{}

bool TTiffBlockRows::Next(uint8_t* row)
{
    if (!Decode(row))
        return false;
    Finish(row);
    return true;
}

// Words of "MM" files turn to host order, and the predictor is undone on
// them (it adds words, not bytes).
void TTiffBlockRows::Finish(uint8_t* row) const
{
    if (swapped_)
        SwapWords(row, length_);
    // 16-bit rows are summed as words, after the swap has put them in host order.
    if (predictor_ && page_.Bits == 8)
        UndoPredictorRow(row, shape_.PixelsPerRow, shape_.Samples);
    else if (predictor_)
        UndoPredictorRow(reinterpret_cast<uint16_t*>(row), shape_.PixelsPerRow, shape_.Samples);
}

std::unique_ptr<TTiffBlockRows> OpenTiffBlockRows(const TTiffDirectory& directory, const TTiffPage& page,
                                                  uint64_t offset, int64_t byteCount, const TTiffBlockShape& shape,
                                                  const TTiffLzwDecoder& lzw)
{
    // An empty read tells whether the offset lies inside the stream.
    if (page.Compression == tcNone)
        return directory.ReadAt(offset, nullptr, 0) ? std::make_unique<TStoredRows>(directory, page, offset, shape)
                                                    : nullptr;
    // Every other compression has its whole block read, clipped to the stream, before a decoder is
    // chosen.
    std::vector<uint8_t> data;
    if (!ReadTiffBlockBytes(directory, offset, byteCount, data))
        return nullptr;
    return OpenCodedRows(std::move(data), page, shape, lzw);
}
