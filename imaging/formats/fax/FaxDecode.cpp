#include <algorithm>
#include <optional>
#include <vector>

#include "imaging/formats/fax/FaxCodeTables.h"
#include "imaging/formats/fax/FaxCodec.h"
#include "platform/core/BitReader.h"

namespace {

// Fill order 2 stores the first bit of each byte in its lowest bit.
TBitOrder FaxBitOrder(int32_t fillOrder) { return fillOrder == 2 ? TBitOrder::LsbFirst : TBitOrder::MsbFirst; }

// The row being decoded as its changing elements: the pixels at which
// each run after the first begins, white first, zero-length runs kept. Its
// pixels are painted from them once the row is done, and they become the
// reference of the row below.
class TFaxCodingLine {
public:
    TFaxCodingLine(std::vector<int32_t>& changes, int32_t width) : changes_(changes), width_(width)
    {
        changes_.clear();
    }

    bool Black() const { return changes_.size() % 2 == 1; }
    // The colour changes at x.
    void Change(int64_t x) { changes_.push_back(int32_t(std::clamp<int64_t>(x, 0, width_))); }
    // From x on the colour is `black`: pixel by pixel, so no zero-length run
    // is made.
    void ColourFrom(int64_t x, bool black)
    {
        if (Black() == black)
            return;
        if (!changes_.empty() && changes_.back() == x)
            changes_.pop_back();
        else
            Change(x);
    }
    // Fills the row: 1 for white, black runs cleared.
    void Paint(std::span<uint8_t> row) const
    {
        std::fill(row.begin(), row.begin() + (width_ + 7) / 8, uint8_t{0xFF});
        for (size_t i = 0; i < changes_.size(); i += 2) {
            const int32_t end = i + 1 < changes_.size() ? changes_[i + 1] : width_;
            for (int32_t x = changes_[i]; x < end; ++x)
                row[size_t(x >> 3)] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        }
    }

private:
    std::vector<int32_t>& changes_;
    int32_t width_;
};

// b1 and b2 of T.4 on the reference row: a0 only moves right along a row,
// so the search goes on from where the last one stopped.
class TFaxReferenceCursor {
public:
    TFaxReferenceCursor(const std::vector<int32_t>& changes, int32_t width) : changes_(changes), width_(width) {}

    // b1 is the first changing element right of a0 that turns to the colour
    // other than `black` (elements at even indexes turn black), b2 the next.
    void ChangesAfter(int64_t a0, bool black, int32_t& b1, int32_t& b2)
    {
        while (next_ < changes_.size() && changes_[next_] <= a0)
            ++next_;
        size_t index = next_;
        if (index % 2 != (black ? 1u : 0u))
            ++index;
        b1 = At(index);
        b2 = At(index + 1);
    }

private:
    int32_t At(size_t index) const { return index < changes_.size() ? std::min(changes_[index], width_) : width_; }

    const std::vector<int32_t>& changes_;
    int32_t width_;
    size_t next_ = 0;
};

int32_t DecodeRunEntry(const TBitReader& reader, bool black) { return FaxCodeTree(black).Decode(reader.Peek(32)); }

// An end of line inside the row ends it, its last run going on to the
// row's end.
int64_t DecodeRow1D(TFaxCodingLine& line, TBitReader& reader, int32_t width)
{
    int64_t x = 0;
    int64_t rowStart = reader.Position();
    bool makeUp = false;
    while ((x < width || makeUp) && !reader.AtEnd()) {
        const int32_t entry = DecodeRunEntry(reader, line.Black());
        if (entry < 0) {
            if (reader.Position() == rowStart)
                ++rowStart;
            reader.Skip(1);
            continue;
        }
        const TFaxCode& code = FaxRunCodes(line.Black())[entry];
        const bool atRowStart = reader.Position() == rowStart;
        reader.Skip(code.Length);
        if (code.Run == FaxRunEndOfLine) {
            if (atRowStart) {
                rowStart = reader.Position();
                continue;
            }
            break;
        }
        if (code.Run == FaxRunIgnored)
            continue;
        x = std::min<int64_t>(x + code.Run, width);
        makeUp = entry >= 64;
        if (!makeUp)
            line.Change(x);
    }
    return reader.Position();
}

// One colour's run in horizontal mode: make-up codes ended by a terminating
// code. An end of line or an unknown code abandons the mode, the end of line
// left unread.
std::optional<int64_t> DecodeRun(TBitReader& reader, bool black, int32_t width)
{
    int64_t run = 0;
    while (!reader.AtEnd()) {
        const int32_t entry = DecodeRunEntry(reader, black);
        if (entry < 0)
            return std::nullopt;
        const TFaxCode& code = FaxRunCodes(black)[entry];
        if (code.Run == FaxRunEndOfLine)
            return std::nullopt;
        reader.Skip(code.Length);
        if (code.Run == FaxRunIgnored)
            continue;
        run = std::min<int64_t>(run + code.Run, width);
        if (entry < 64)
            return run;
    }
    return std::nullopt;
}

TFaxMode DecodeMode(const TBitReader& reader)
{
    const uint32_t window = reader.Peek(32);
    const auto& modes = FaxModeCodes();
    for (int32_t mode = 0; mode < FaxModeCount; ++mode) {
        if (window >> (32 - modes[mode].Length) == modes[mode].Value)
            return static_cast<TFaxMode>(mode);
    }
    return fmUnknown;
}

class TFaxRow2DDecoder {
public:
    TFaxRow2DDecoder(TFaxCodingLine& line, TBitReader& reader, const std::vector<int32_t>& reference, int32_t width,
                     bool eolFill)
        : line_(line), reader_(reader), reference_(reference, width), width_(width), eolFill_(eolFill)
    {}

    // False when the row turned out to be one-dimensional (the reader then
    // stands after its tag bit).
    bool Run()
    {
        bool firstCode = true;
        while (a0_ < width_ && !reader_.AtEnd()) {
            const TFaxMode mode = DecodeMode(reader_);
            if (mode == fmEndOfLine || (mode == fmUnknown && eolFill_)) {
                // Later in the row an end of line ends it, left for the next
                // row; the run it cuts goes on to the row's end.
                if (!firstCode)
                    return true;
                SkipEndOfLine(mode);
                const uint32_t tag = reader_.Peek(1);
                reader_.Skip(1);
                if (tag == 1)
                    return false;
            } else {
                reader_.Skip(FaxModeCodes()[mode].Length);
                Apply(mode);
            }
            firstCode = false;
        }
        return true;
    }

private:
    void Apply(TFaxMode mode)
    {
        int32_t b1 = 0;
        int32_t b2 = 0;
        switch (mode) {
        case fmPass:
            reference_.ChangesAfter(a0_, line_.Black(), b1, b2);
            a0_ = b2;
            break;
        case fmHorizontal: Horizontal(); break;
        case fmVL3:
        case fmVL2:
        case fmVL1:
        case fmV0:
        case fmVR1:
        case fmVR2:
        case fmVR3:
            reference_.ChangesAfter(a0_, line_.Black(), b1, b2);
            Vertical(b1 + (mode - fmV0));
            break;
        case fmExtension2D:
        case fmExtension1D: Uncompressed(); break;
        default: break;
        }
    }

    void Vertical(int64_t a1)
    {
        a0_ = std::clamp<int64_t>(a1, std::max<int64_t>(a0_, 0), width_);
        line_.Change(a0_);
    }

    // An a0 before the row counts as 0. The runs may be 0 long: their
    // changing elements still count on the row below.
    void Horizontal()
    {
        const int64_t start = std::max<int64_t>(a0_, 0);
        const std::optional<int64_t> first = DecodeRun(reader_, line_.Black(), width_);
        if (!first)
            return;
        const std::optional<int64_t> second = DecodeRun(reader_, !line_.Black(), width_);
        if (!second)
            return;
        const int64_t a1 = std::min<int64_t>(start + *first, width_);
        a0_ = std::min<int64_t>(a1 + *second, width_);
        line_.Change(a1);
        line_.Change(a0_);
    }

    // Uncompressed mode: k zeros and a 1 are k white pixels and a black one
    // (k < 5), or five white pixels (k = 5); k = 6 to 10 exits after k - 6
    // white pixels, the next bit giving the colour that follows.
    void Uncompressed()
    {
        int64_t x = std::max<int64_t>(a0_, 0);
        line_.ColourFrom(x, false);
        while (x < width_ && !reader_.AtEnd()) {
            int32_t zeros = 0;
            while (zeros <= 10 && reader_.Peek(1) == 0 && !reader_.AtEnd()) {
                ++zeros;
                reader_.Skip(1);
            }
            if (zeros > 10 || reader_.AtEnd())
                break;
            reader_.Skip(1);
            if (zeros <= 5) {
                x = std::min<int64_t>(x + zeros, width_);
                if (zeros < 5 && x < width_) {
                    line_.ColourFrom(x, true);
                    line_.ColourFrom(++x, false);
                }
                continue;
            }
            x = std::min<int64_t>(x + zeros - 6, width_);
            line_.ColourFrom(x, reader_.Peek(1) == 1);
            reader_.Skip(1);
            break;
        }
        a0_ = x;
    }

    // With fill, an end of line is any run of zeros and the 1 after it.
    void SkipEndOfLine(TFaxMode mode)
    {
        if (mode == fmEndOfLine) {
            reader_.Skip(FaxModeCodes()[fmEndOfLine].Length);
            return;
        }
        while (!reader_.AtEnd() && reader_.Peek(1) == 0)
            reader_.Skip(1);
        reader_.Skip(1);
    }

    TFaxCodingLine& line_;
    TBitReader& reader_;
    TFaxReferenceCursor reference_;
    int32_t width_;
    bool eolFill_;
    int64_t a0_ = -1;
};

bool RowFits(std::span<const uint8_t> row, int32_t width)
{
    return width >= 0 && row.size() >= static_cast<size_t>((static_cast<int64_t>(width) + 7) / 8);
}

} // namespace

int64_t FaxDecodeRow1D(std::span<uint8_t> row, std::span<const uint8_t> input, int32_t fillOrder, int64_t bitPosition,
                       int32_t width)
{
    if (!RowFits(row, width))
        return bitPosition;
    std::vector<int32_t> changes;
    TFaxCodingLine line(changes, width);
    TBitReader reader(input, FaxBitOrder(fillOrder), bitPosition);
    const int64_t end = DecodeRow1D(line, reader, width);
    line.Paint(row);
    return std::min(end, reader.End());
}

int64_t FaxDecodeRowMH(std::span<uint8_t> row, std::span<const uint8_t> input, int32_t fillOrder, int32_t width)
{
    return (FaxDecodeRow1D(row, input, fillOrder, 0, width) + 7) / 8;
}

int64_t FaxDecodeRow2D(std::span<uint8_t> row, std::span<const uint8_t> input, bool eolFill, int32_t fillOrder,
                       int64_t bitPosition, TFaxReferenceRow& reference, int32_t width)
{
    if (!RowFits(row, width))
        return bitPosition;
    std::vector<int32_t> changes;
    TFaxCodingLine line(changes, width);
    TBitReader reader(input, FaxBitOrder(fillOrder), bitPosition);
    if (!TFaxRow2DDecoder(line, reader, reference.Changes, width, eolFill).Run())
        DecodeRow1D(line, reader, width);
    line.Paint(row);
    reference.Changes = std::move(changes);
    return std::min(reader.Position(), reader.End());
}
