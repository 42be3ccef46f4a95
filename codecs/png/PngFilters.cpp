/*
 * Implements the byte-level PNG helpers: a table-driven CRC-32, layout checks and row sizes, Adam7
 * pass widths, the decoder's in-place unfiltering and the encoder's per-row filter choice.
 * Unfiltering and the chooser use the same neighbour rule through PaethPredict, and bytes before
 * the first pixel read as zero. The chooser keeps its own copy of the previous raw row. Restart
 * must therefore run before each image or pass, and Choose must run once per row, in order.
 */
#include "codecs/png/PngFilters.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Each entry is its index shifted right eight times, with the reflected CRC-32 polynomial XORed in
// whenever the bit shifted out is 1.
std::array<uint32_t, 256> BuildCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

const std::array<uint32_t, 256>& CrcTable()
{
    // A function-local static, so the table is built on the first call, and C++11 makes that
    // initialisation thread-safe.
    static const std::array<uint32_t, 256> table = BuildCrcTable();
    return table;
}

} // namespace

uint32_t UpdateChunkCrc(uint32_t crc, const uint8_t* bytes, size_t length)
{
    const auto& table = CrcTable();
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t ChunkCrc(const uint8_t name[4], const uint8_t* data, size_t length)
{
    // Starts from all ones, runs over the name and then the data, and complements the result. The
    // reader builds the same running value in FCrc and finishes it with ~.
    return ~UpdateChunkCrc(UpdateChunkCrc(0xFFFFFFFFu, name, 4), data, length);
}

bool IsValidPngLayout(uint8_t colorType, uint8_t bitDepth)
{
    switch (colorType) {
    case COLOR_GRAYSCALE: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case COLOR_PALETTE: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case COLOR_RGB:
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA: return bitDepth == 8 || bitDepth == 16;
    default: return false;
    }
}

uint64_t RowBytesFor(uint8_t colorType, uint8_t bitDepth, uint64_t width)
{
    switch (colorType) {
    case COLOR_GRAYSCALE:
    // Sub-byte depths pack several pixels into a byte, so the bit count is rounded up: width 5 at
    // depth 2 gives (10+7)/8 = 2 bytes.
    case COLOR_PALETTE: return (width * bitDepth + 7) / 8;
    // Depth is 8 or 16 here, so the division is exact: width 3 at depth 16 gives 3*16*3/8 = 18
    // bytes.
    case COLOR_RGB: return width * bitDepth * 3 / 8;
    case COLOR_GRAYSCALEALPHA: return width * bitDepth * 2 / 8;
    case COLOR_RGBALPHA: return width * bitDepth * 4 / 8;
    default: return 0;
    }
}

// Below 8 bits the distance is one byte, because filters work on whole bytes. Otherwise it is the
// pixel size: RGBA at 16 bits gives 16/2 = 8, and grey-alpha at 8 bits gives 8/4 = 2.
uint32_t FilterDistanceFor(uint8_t colorType, uint8_t bitDepth)
{
    switch (colorType) {
    case COLOR_GRAYSCALE: return bitDepth == 16 ? 2 : 1;
    case COLOR_PALETTE: return 1;
    case COLOR_RGB: return bitDepth * 3u / 8;
    case COLOR_GRAYSCALEALPHA: return bitDepth / 4u;
    case COLOR_RGBALPHA: return bitDepth / 2u;
    default: return 0;
    }
}

// Each entry is the row start, column start, row step and column step of one pass, listed in pass
// order.
const TAdam7Pass Adam7Passes[7] = {
    {0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4}, {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1},
};

uint32_t Adam7PassColumns(const TAdam7Pass& pass, uint32_t width)
{
    // Ceiling count of the columns start, start+step, and so on below width. The 64-bit sum cannot
    // wrap near UINT32_MAX. Width 10 in the first pass gives (10+7)/8 = 2, and width 4 in the
    // second pass (start 4) gives 7/8 = 0.
    return static_cast<uint32_t>((uint64_t{width} + pass.ColumnStep - pass.ColumnStart - 1) / pass.ColumnStep);
}

uint8_t PaethPredict(uint8_t left, uint8_t above, uint8_t upperLeft)
{
    // p is left + above - upperLeft, computed in int. The neighbour nearest to p wins, and ties go
    // to left, then above. With 10, 20 and 15, p is 15 and the distances are 5, 5 and 0, so
    // upperLeft is returned.
    const int p = int{left} + above - upperLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - above);
    const int pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc)
        return left;
    if (pb <= pc)
        return above;
    return upperLeft;
}

void UnfilterRow(uint8_t filterType, uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t distance)
{
    auto left = [&](size_t i) -> uint8_t { return i >= distance ? row[i - distance] : 0; };
    auto upperLeft = [&](size_t i) -> uint8_t { return i >= distance ? previous[i - distance] : 0; };
    switch (filterType) {
    case FILTER_SUB:
        // The loop runs left to right, so row[i - distance] is already unfiltered when it is
        // added. The first pixel's bytes need no change.
        for (size_t i = distance; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - distance]);
        break;
    case FILTER_UP:
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + previous[i]);
        break;
    case FILTER_AVERAGE:
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + (left(i) + previous[i]) / 2);
        break;
    case FILTER_PAETH:
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + PaethPredict(left(i), previous[i], upperLeft(i)));
        break;
    default: break;
    }
}

TRowFilterChooser::TRowFilterChooser(TFilters filters, size_t distance) : Filters(filters), Distance(distance) {}

void TRowFilterChooser::Restart(size_t rowBytes)
{
    RowBytes = rowBytes;
    // All zero, because the first row of an image or pass has no row above it.
    Previous.assign(rowBytes, 0);
    for (auto& output : Output)
        output.resize(rowBytes);
}

void TRowFilterChooser::ApplyFilter(uint8_t filterType, const uint8_t* raw)
{
    uint8_t* out = Output[filterType].data();
    const uint8_t* above = Previous.data();
    for (size_t i = 0; i < RowBytes; ++i) {
        const uint8_t left = i >= Distance ? raw[i - Distance] : 0;
        const uint8_t upperLeft = i >= Distance ? above[i - Distance] : 0;
        uint8_t prediction = 0;
        switch (filterType) {
        case FILTER_SUB: prediction = left; break;
        case FILTER_UP: prediction = above[i]; break;
        case FILTER_AVERAGE: prediction = static_cast<uint8_t>((left + above[i]) / 2); break;
        case FILTER_PAETH: prediction = PaethPredict(left, above[i], upperLeft); break;
        default: break;
        }
        // Subtraction wraps modulo 256, which reverses UnfilterRow's addition. The left byte comes
        // from the raw row, matching what the decoder has after unfiltering.
        out[i] = static_cast<uint8_t>(raw[i] - prediction);
    }
}

// Rewards runs: how many bytes repeat one of the two bytes before them.
size_t TRowFilterChooser::Score(const std::vector<uint8_t>& row)
{
    size_t score = 0;
    // Rows shorter than three bytes score 0.
    for (size_t j = 2; j < row.size(); ++j)
        if (row[j] == row[j - 1] || row[j] == row[j - 2])
            ++score;
    return score;
}

uint8_t TRowFilterChooser::Choose(const uint8_t* raw, const uint8_t*& filtered)
{
    // The None output is always a copy of the raw row, and it later becomes Previous.
    std::copy(raw, raw + RowBytes, Output[FILTER_NONE].begin());
    uint8_t chosen = FILTER_NONE;
    // Keeps only the Sub to Paeth bits: None and any bit above 4 are dropped.
    const TFilters predicting = Filters & static_cast<TFilters>(~pfNone & 0x1F);
    if (predicting != 0) {
        for (uint8_t type = FILTER_SUB; type <= FILTER_PAETH; ++type)
            if (Filters & (1 << type))
                ApplyFilter(type, raw);
        // Exactly one predicting filter and no None bit: x & (x-1) is zero only for a single set
        // bit, and that filter is used without scoring.
        const bool single = (Filters & 0x1F) == predicting && (predicting & (predicting - 1)) == 0;
        if (single) {
            for (uint8_t type = FILTER_SUB; type <= FILTER_PAETH; ++type)
                if (Filters & (1 << type))
                    chosen = type;
        } else {
            // Only a strictly higher score replaces the current choice. Ties therefore go to the
            // lower type, and if no output scores above 0 the result stays None, even when None is
            // not in the set.
            size_t best = 0;
            for (uint8_t type = FILTER_NONE; type <= FILTER_PAETH; ++type) {
                if (!(Filters & (1 << type)))
                    continue;
                const size_t score = Score(Output[type]);
                if (score > best) {
                    best = score;
                    chosen = type;
                }
            }
        }
    }
    filtered = Output[chosen].data();
    // Previous gets the raw row, not the filtered one, because the predictions use unfiltered
    // neighbours.
    std::copy(Output[FILTER_NONE].begin(), Output[FILTER_NONE].end(), Previous.begin());
    return chosen;
}
