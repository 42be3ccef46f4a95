/*
 * Decodes a lossless JPEG code stream (frame marker C3) into one or three components of 16-bit
 * samples. TLosslessDecoder walks the markers from SOI, keeping the frame header, Huffman tables,
 * restart interval and scan header, and stops right after the first scan header. CheckScan then
 * validates these values against fixed limits and the data size. DecodeScan reads the
 * entropy-coded data through TEntropyBits, which removes stuffed bytes one marker-free segment at
 * a time and steps over restart markers. Each sample is a prediction from already-decoded
 * neighbours plus a Huffman-coded difference; the result is shifted by the point transform into
 * the caller's frame.
 */
#include <array>
#include <vector>

#include "imaging/core/QkSettings.h"
#include "imaging/formats/dicom/QkDicom.h"
#include "platform/core/BitReader.h"
#include "platform/core/ByteReader.h"

namespace {

// Table ids are the low nibble of a table's first byte and must be below this; a scan names at
// most this many components.
constexpr int32_t MaxComponents = 4;
constexpr int32_t MaxCodeLength = 16;
// Lossless differences have the categories 0 to 16.
constexpr int32_t MaxSymbols = 17;

// Canonical Huffman table of difference categories: a code of length L is valid when it is at most
// MaxCode[L], and its symbol is Symbols[code + Offset[L]].
struct THuffmanTable {
    bool Defined = false;
    // For each code length: the largest code (-1: none) and where its
    // symbols begin among Symbols, less the smallest code.
    std::array<int32_t, MaxCodeLength + 1> MaxCode{};
    std::array<int32_t, MaxCodeLength + 1> Offset{};
    std::vector<uint8_t> Symbols;
};

// Bits of the entropy-coded data, one segment between markers at a time,
// without the stuffed zero bytes; a marker or the end of the data reads as
// zero bits and marks the reader overrun.
class TEntropyBits {
public:
    // `at` is the first byte after the scan header, where the first segment begins.
    TEntropyBits(const uint8_t* data, int64_t length, int64_t at) : data_(data), length_(length) { LoadSegment(at); }

    int32_t Bit() { return static_cast<int32_t>(bits_.Bit()); }
    int32_t Bits(int32_t count) { return static_cast<int32_t>(bits_.Read(count)); }

    // Drops the bits left of the byte and steps over a restart marker, which
    // must follow the segment's last byte.
    bool Restart()
    {
        // The padding bits of the last byte are dropped, and the whole segment must have been
        // read; data left before the marker fails the restart.
        bits_.AlignToByte();
        // The old segment's overrun is kept here because LoadSegment replaces the bit reader that
        // records it.
        overrun_ = Overrun();
        if (bits_.Position() < bits_.End())
            return false;
        int64_t at = segmentEnd_;
        // FF fill bytes in front of the marker are skipped.
        while (at + 1 < length_ && data_[at] == 0xFF && data_[at + 1] == 0xFF)
            ++at;
        // The mask accepts only FF D0 to FF D7; which restart number comes is not checked.
        if (at + 1 >= length_ || data_[at] != 0xFF || (data_[at + 1] & 0xF8) != 0xD0)
            return false;
        LoadSegment(at + 2);
        return true;
    }

    bool Overrun() const { return overrun_ || bits_.Failed(); }

private:
    void LoadSegment(int64_t at)
    {
        segment_.clear();
        // A segment ends at an FF not followed by 00, and FF 00 stands for one data byte FF.
        // Example: FF 00 12 FF D0 yields segment bytes FF 12, with segmentEnd_ at the FF of FF D0.
        // A lone FF at the very end is not taken.
        while (at < length_ && (data_[at] != 0xFF || (at + 1 < length_ && data_[at + 1] == 0))) {
            segment_.push_back(data_[at]);
            at += data_[at] == 0xFF ? 2 : 1;
        }
        segmentEnd_ = at;
        bits_ = TBitReader(segment_);
    }

    const uint8_t* data_;
    int64_t length_;
    std::vector<uint8_t> segment_;
    int64_t segmentEnd_ = 0;
    TBitReader bits_{std::span<const uint8_t>{}};
    bool overrun_ = false;
};

class TLosslessDecoder {
public:
    TLosslessDecoder(const uint8_t* data, int64_t length, TLosslessJpegFrame& frame)
        : data_(data), length_(length), frame_(frame)
    {}

    // Each stage runs only if the one before succeeded; CheckScan needs the header values and
    // scanStart_ that ReadHeaders set.
    bool Run() { return ReadHeaders() && CheckScan() && DecodeScan(); }

private:
    int32_t Word(int64_t at) const { return LoadBe16(data_ + at); }

    bool ReadHeaders()
    {
        // The data must open with SOI, FF D8.
        if (length_ < 4 || data_[0] != 0xFF || data_[1] != 0xD8)
            return false;
        int64_t at = 2;
        while (at + 1 < length_) {
            if (data_[at] != 0xFF)
                return false;
            const uint8_t code = data_[at + 1];
            at += 2;
            // Codes 00, 01, D0 to D8 and FF carry no length word and are skipped; for FF the
            // position steps back one so that byte is read as the next marker's prefix.
            if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8) || code == 0xFF) {
                at -= code == 0xFF ? 1 : 0;
                continue;
            }
            // EOI before any scan header, or no room for a length word, fails the read.
            if (code == 0xD9 || at + 2 > length_)
                return false;
            const int32_t segmentLength = Word(at);
            // The length word counts its own two bytes, so the body is the next length minus 2
            // bytes.
            if (segmentLength < 2 || at + segmentLength > length_)
                return false;
            if (!ReadSegment(code, at + 2, segmentLength - 2))
                return false;
            at += segmentLength;
            // Only the first scan is decoded; its entropy-coded data starts right after this
            // header.
            if (code == 0xDA) {
                scanStart_ = at;
                return true;
            }
        }
        return false;
    }

    bool ReadSegment(uint8_t code, int64_t at, int32_t length)
    {
        // Every frame type other than C3 is refused; markers not listed here, such as application
        // segments, are skipped.
        switch (code) {
        case 0xC3: return ReadFrameHeader(at, length);
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF: return false;
        case 0xC4: return ReadHuffmanTables(at, length);
        case 0xDA: return ReadScanHeader(at, length);
        case 0xDD:
            if (length < 2)
                return false;
            // The interval is counted in pixels, as DecodeScan uses it; 0 means no restarts.
            restartInterval_ = Word(at);
            return true;
        default: return true;
        }
    }

    bool ReadFrameHeader(int64_t at, int32_t length)
    {
        if (length < 6)
            return false;
        frame_.Precision = data_[at];
        frame_.Height = Word(at + 1);
        frame_.Width = Word(at + 3);
        frame_.Components = data_[at + 5];
        // Each component takes three bytes in the header; their ids and sampling factors are not
        // read.
        return length >= 6 + 3 * frame_.Components;
    }

    bool ReadHuffmanTables(int64_t at, int32_t length)
    {
        const int64_t end = at + length;
        while (at < end) {
            // A table needs its id byte and 16 code-length counts before its symbols; the table
            // class in the id byte's high nibble is not checked.
            if (end - at < 17)
                return false;
            const int32_t id = data_[at] & 0x0F;
            if (id >= MaxComponents)
                return false;
            std::array<int32_t, MaxCodeLength + 1> counts{};
            int32_t total = 0;
            for (int32_t bits = 1; bits <= MaxCodeLength; ++bits)
                total += counts[bits] = data_[at + bits];
            at += 17;
            // Categories run 0 to 16, so a table holds at most 17 symbols, and they must fit in
            // the segment.
            if (total > MaxSymbols || end - at < total)
                return false;
            THuffmanTable& table = tables_[id];
            table.Symbols.assign(data_ + at, data_ + at + total);
            for (uint8_t symbol : table.Symbols) {
                if (symbol > 16)
                    return false;
            }
            BuildCodes(counts, table);
            at += total;
        }
        return true;
    }

    // Codes of one length are consecutive, and each new length doubles the next code. Example: one
    // code of length 1 and two of length 2 give code 0 (MaxCode[1] 0, Offset[1] 0), then codes 2
    // and 3 (MaxCode[2] 3, Offset[2] 1 - 2 = -1), so code 2 maps to Symbols[1].
    static void BuildCodes(const std::array<int32_t, MaxCodeLength + 1>& counts, THuffmanTable& table)
    {
        int32_t code = 0;
        int32_t index = 0;
        for (int32_t bits = 1; bits <= MaxCodeLength; ++bits) {
            table.Offset[bits] = index - code;
            code += counts[bits];
            index += counts[bits];
            table.MaxCode[bits] = counts[bits] > 0 ? code - 1 : -1;
            code <<= 1;
        }
        table.Defined = true;
    }

    bool ReadScanHeader(int64_t at, int32_t length)
    {
        if (length < 1)
            return false;
        const int32_t count = data_[at];
        // The header holds the count, two bytes per component, then three bytes of selection and
        // approximation.
        if (count < 1 || count > MaxComponents || length < 1 + 2 * count + 3)
            return false;
        scanComponents_ = count;
        for (int32_t i = 0; i < count; ++i)
            tableOf_[size_t(i)] = data_[at + 2 + 2 * i] >> 4;
        const int64_t tail = at + 1 + 2 * count;
        // In a lossless scan the start-of-selection byte carries the predictor, and the low nibble
        // of the last byte carries the point transform.
        predictor_ = data_[tail];
        pointTransform_ = data_[tail + 2] & 0x0F;
        return true;
    }

    bool CheckScan()
    {
        if (frame_.Precision < 2 || frame_.Precision > 16 || frame_.Width < 1 || frame_.Height < 1 ||
            (frame_.Components != 1 && frame_.Components != 3) || scanComponents_ != frame_.Components ||
            predictor_ < 1 || predictor_ > 7 || pointTransform_ >= frame_.Precision ||
            !WithinDecodeLimit(frame_.Width, frame_.Height) || !DataCanHoldSamples())
            return false;
        // A component whose table is missing uses the first one.
        for (int32_t i = 0; i < frame_.Components; ++i) {
            int32_t& table = tableOf_[size_t(i)];
            // A selector of 4 or more, or one naming an undefined table, falls back to table 0; if
            // that table is missing too, the scan fails.
            if (table >= MaxComponents || !tables_[size_t(table)].Defined)
                table = 0;
            if (!tables_[size_t(table)].Defined)
                return false;
        }
        return true;
    }

    // Every sample's difference takes a code of at least one bit, so data of
    // fewer bits than the frame has samples cannot hold it.
    bool DataCanHoldSamples() const
    {
        const int64_t samples = int64_t(frame_.Width) * frame_.Height * frame_.Components;
        // Example: a 512 x 512 grey frame needs at least 262144 bits, 32768 bytes, after the scan
        // header.
        return samples <= 8 * (length_ - scanStart_);
    }

    // The difference's category, or -1 for a code no table holds.
    static int32_t DecodeSymbol(TEntropyBits& bits, const THuffmanTable& table)
    {
        int32_t code = 0;
        for (int32_t length = 1; length <= MaxCodeLength; ++length) {
            // A length with no codes has MaxCode -1, which no code can match, so the search moves
            // on to the next length.
            code = code << 1 | bits.Bit();
            if (code <= table.MaxCode[size_t(length)])
                return table.Symbols[size_t(code + table.Offset[size_t(length)])];
        }
        return -1;
    }

    static int32_t DecodeDifference(TEntropyBits& bits, int32_t category)
    {
        if (category == 0)
            return 0;
        // Category 16 takes no extra bits and always means 32768.
        if (category == 16)
            return 32768;
        const int32_t value = bits.Bits(category);
        // Extra bits with a leading 0 give a negative difference. Example: category 3 with bits
        // 010 (2) is below 4, giving 2 - 8 + 1 = -5, while bits 110 give +6.
        return value < 1 << (category - 1) ? value - (1 << category) + 1 : value;
    }

    int32_t Predict(int64_t index, int32_t x, bool firstLine) const
    {
        const int32_t stride = frame_.Components;
        const int64_t rowStride = int64_t(frame_.Width) * stride;
        // The first sample of the image, or of a restart interval, is predicted as half the range
        // after the point transform, e.g. 2048 for 12-bit data with no transform.
        if (firstLine && x == 0)
            return 1 << (frame_.Precision - pointTransform_ - 1);
        // Stepping by the component count reaches the same component of the neighbouring pixel;
        // the first line uses the sample to the left and the first column the one above.
        if (firstLine)
            return values_[size_t(index - stride)];
        if (x == 0)
            return values_[size_t(index - rowStride)];
        const int32_t left = values_[size_t(index - stride)];
        const int32_t above = values_[size_t(index - rowStride)];
        const int32_t corner = values_[size_t(index - rowStride - stride)];
        switch (predictor_) {
        case 1: return left;
        case 2: return above;
        case 3: return corner;
        case 4: return left + above - corner;
        case 5: return left + ((above - corner) >> 1);
        case 6: return above + ((left - corner) >> 1);
        // Predictor 7 is the truncated average of left and above.
        default: return (left + above) / 2;
        }
    }

    // A restart interval starts over as the first line does.
    bool DecodeScan()
    {
        const int64_t pixels = int64_t(frame_.Width) * frame_.Height;
        // Components are interleaved per pixel, so index = pixel * Components + c.
        values_.assign(size_t(pixels * frame_.Components), 0);
        TEntropyBits bits(data_, length_, scanStart_);
        int64_t firstLineEnd = frame_.Width;
        for (int64_t pixel = 0; pixel < pixels; ++pixel) {
            if (restartInterval_ > 0 && pixel > 0 && pixel % restartInterval_ == 0) {
                if (!bits.Restart())
                    return false;
                // The row holding the restart pixel again predicts as a first line, up to the end
                // of that row.
                firstLineEnd = pixel - pixel % frame_.Width + frame_.Width;
                // The restart must fall at the start of a row, so a restart interval that is not a
                // whole number of rows fails on its first mid-row restart.
                if (pixel % frame_.Width != 0)
                    return false;
            }
            const int32_t x = int32_t(pixel % frame_.Width);
            for (int32_t c = 0; c < frame_.Components; ++c) {
                const int64_t index = pixel * frame_.Components + c;
                const int32_t category = DecodeSymbol(bits, tables_[size_t(tableOf_[size_t(c)])]);
                if (category < 0)
                    return false;
                const int32_t difference = DecodeDifference(bits, category);
                // Sums wrap to 16 bits, so a prediction plus a difference of 32768 stays in range.
                values_[size_t(index)] = (Predict(index, x, pixel < firstLineEnd) + difference) & 0xFFFF;
            }
            // Missing data reads as zero bits, so the overrun check stops a frame that ran out
            // instead of letting it fill with made-up samples.
            if (bits.Overrun())
                return false;
        }
        frame_.Samples.resize(values_.size());
        for (size_t i = 0; i < values_.size(); ++i)
            frame_.Samples[i] = uint16_t(values_[i] << pointTransform_);
        return true;
    }

    const uint8_t* data_;
    int64_t length_;
    TLosslessJpegFrame& frame_;
    std::array<THuffmanTable, MaxComponents> tables_;
    std::array<int32_t, MaxComponents> tableOf_{};
    int32_t scanComponents_ = 0;
    int32_t predictor_ = 0;
    int32_t pointTransform_ = 0;
    int32_t restartInterval_ = 0;
    int64_t scanStart_ = 0;
    std::vector<int32_t> values_;
};

} // namespace

bool DecodeLosslessJpeg(const uint8_t* data, int64_t length, TLosslessJpegFrame& frame)
{
    // The frame is reset first, so a failed decode leaves none of an earlier call's values.
    frame = TLosslessJpegFrame();
    return TLosslessDecoder(data, length, frame).Run();
}
