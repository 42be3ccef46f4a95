/*
 * Decodes and encodes PackBits rows, where each chunk starts with a signed header byte. A header
 * of 0 to 127 means header plus one literal bytes follow, and -1 to -127 means the next byte
 * repeats 1 minus header times. The encoder looks for runs at each position and gathers the bytes
 * between runs into literal chunks written by FlushLiteral.
 */
#include "imaging/formats/QkPackBits.h"

#include <algorithm>

namespace {

constexpr size_t MaxRun = 128;
constexpr size_t MinRun = 4;

void FlushLiteral(std::span<const uint8_t> literal, std::vector<uint8_t>& packed)
{
    if (literal.empty())
        return;
    // The header holds the count minus one, so a full 128-byte literal writes 127.
    packed.push_back(static_cast<uint8_t>(literal.size() - 1));
    packed.insert(packed.end(), literal.begin(), literal.end());
}

} // namespace

size_t UnpackBitsRow(std::span<const uint8_t> packed, std::span<uint8_t> row)
{
    size_t in = 0;
    size_t out = 0;
    while (in < packed.size() && out < row.size()) {
        const int32_t header = static_cast<int8_t>(packed[in++]);
        if (header >= 0) {
            // A literal clipped by short data or a full row still advances `in` by its whole
            // count, which ends the loop once it passes the data.
            const size_t count = std::min({size_t(header) + 1, packed.size() - in, row.size() - out});
            std::copy_n(packed.begin() + std::ptrdiff_t(in), count, row.begin() + std::ptrdiff_t(out));
            in += size_t(header) + 1;
            out += count;
        } else if (header != -128 && in < packed.size()) {
            // For example, header -3 (0xFD) repeats the next byte four times, cut short at the
            // row's end.
            const size_t count = std::min(size_t(1 - header), row.size() - out);
            std::fill_n(row.begin() + std::ptrdiff_t(out), count, packed[in++]);
            out += count;
        }
    }
    return out;
}

void PackBitsRow(std::span<const uint8_t> row, std::vector<uint8_t>& packed)
{
    size_t literalStart = 0;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < MaxRun && row[i + run] == row[i])
            ++run;
        if (run >= MinRun) {
            FlushLiteral(row.subspan(literalStart, i - literalStart), packed);
            // A run of 4 gives 1 - 4 = -3 (0xFD), and one of 128 gives -127.
            packed.push_back(static_cast<uint8_t>(1 - int32_t(run)));
            packed.push_back(row[i]);
            i += run;
            literalStart = i;
            continue;
        }
        i += run;
        // Pending literal bytes are split into 128-byte chunks: 130 pending bytes flush 128 and
        // keep 2.
        while (i - literalStart >= MaxRun) {
            FlushLiteral(row.subspan(literalStart, MaxRun), packed);
            literalStart += MaxRun;
        }
    }
    FlushLiteral(row.subspan(literalStart, row.size() - literalStart), packed);
}
