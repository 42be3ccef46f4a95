/*
 * Decodes TIFF LZW strips one row at a time, keeping everything between calls in
 * TTiffLzwDecodeState. That state holds a bit reader over the strip, the string table, and an
 * output buffer for bytes decoded past the row already handed out. TiffLzwDecode creates the state
 * on the first call. For each row, TakeRow drops the previous row and runs FillRow, which sends
 * codes to AfterClear or Decode. Those grow the table through Add and write strings through
 * Append.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/formats/tiff/TiffLzw.h"
#include "platform/core/BitReader.h"
#include "platform/core/ByteReader.h"

namespace {

constexpr int32_t TableSize = 4096;

} // namespace

struct TTiffLzwDecodeState {
    // A string as its prefix code (-1 for a literal) and its last byte. First and Length let Add
    // and Append work without walking the chain.
    struct TEntry {
        int32_t Prefix;
        uint8_t Suffix;
        uint8_t First;
        int32_t Length;
    };

    TTiffLzwDecodeState(const uint8_t* input, int64_t inputSize, int32_t rowLength, int32_t fillOrder)
        : Input(input, static_cast<size_t>(std::max<int64_t>(inputSize, 0))), RowLength(rowLength), FillOrder(fillOrder)
    {
        for (int32_t code = 0; code < 256; ++code)
            Table[code] = {-1, static_cast<uint8_t>(code), static_cast<uint8_t>(code), 1};
        // A row may end inside a string, which is at most a table long.
        Output.resize(static_cast<size_t>(rowLength) + TableSize);
    }

    // Fills the output up to a row; false for corrupt data.
    bool FillRow()
    {
        // A string may run past the row's end; its surplus stays in Output for the next row.
        while (!Ended && Filled < static_cast<size_t>(RowLength)) {
            int32_t code = 0;
            if (!ReadCode(code))
                Ended = true;
            else if (code == TiffLzwClearCode)
                Failed = !AfterClear();
            else if (code == TiffLzwEndCode)
                Ended = true;
            else
                Failed = !Decode(code);
            if (Failed)
                return false;
        }
        return true;
    }

    bool AfterClear()
    {
        int32_t code = TiffLzwClearCode;
        while (code == TiffLzwClearCode) {
            Next = TiffLzwFirstFreeCode;
            Width = 9;
            Previous = -1;
            if (!ReadCode(code)) {
                Ended = true;
                return true;
            }
        }
        if (code == TiffLzwEndCode) {
            Ended = true;
            return true;
        }
        // Right after a Clear only literals exist, so 258 or above is corrupt.
        if (code >= Next)
            return false;
        Append(code);
        Previous = code;
        return true;
    }

    bool Decode(int32_t code)
    {
        // A code beyond the next free one ends the strip, and TakeRow zero-fills whatever the row
        // still lacks.
        if (code > Next) {
            Ended = true;
            return true;
        }
        if (Previous < 0) {
            // Without a Clear the first code can only be a literal.
            if (code >= 256)
                return false;
            Append(code);
        } else if (code == Next) {
            // The code being defined right now: its string is the previous one plus that string's
            // first byte. After 65, code 258 decodes as "AA". Add must come first so Append finds
            // the entry.
            if (!Add(Table[Previous].First))
                return false;
            Append(code);
        } else {
            Append(code);
            if (!Add(Table[code].First))
                return false;
        }
        Previous = code;
        return true;
    }

    bool Add(uint8_t suffix)
    {
        if (Next >= TableSize)
            return false;
        const TEntry& prefix = Table[Previous];
        Table[Next] = {Previous, suffix, prefix.First, prefix.Length + 1};
        ++Next;
        // Widths grow one code early: once entry 510 is added, codes are read with 10 bits.
        if (Next == 511 || Next == 1023 || Next == 2047)
            ++Width;
        return true;
    }

    void Append(int32_t code)
    {
        // Writes from the string's end backwards along the prefix chain.
        Filled += static_cast<size_t>(Table[code].Length);
        uint8_t* at = Output.data() + Filled;
        for (int32_t entry = code; entry >= 0; entry = Table[entry].Prefix)
            *--at = Table[entry].Suffix;
    }

    bool ReadCode(int32_t& code)
    {
        if (Bits.Position() + Width > Bits.End())
            return false;
        const int64_t byte = Bits.Position() / 8;
        // Three bytes hold a code of up to 12 bits from any bit offset. At position 13 with width
        // 9, this reads byte 1 at offset 5 and shifts by 24 - 5 - 9 = 10.
        if (FillOrder == 1 && byte + 3 <= static_cast<int64_t>(Input.size())) {
            // Most strips take this path, where a code costs one load.
            const uint32_t bits = uint32_t(LoadBe16(&Input[size_t(byte)])) << 8 | Input[size_t(byte) + 2];
            code = static_cast<int32_t>((bits >> (24 - Bits.Position() % 8 - Width)) & ((1u << Width) - 1));
            Bits.Skip(Width);
        } else {
            code = static_cast<int32_t>(Bits.Read(Width));
        }
        return true;
    }

    // Hands out the front row; what lies beyond it waits for the next call.
    const uint8_t* TakeRow(std::atomic<bool>& aborting)
    {
        // Keeps the bytes decoded past the last row, which overwrites the row handed out before.
        if (Taken > 0) {
            std::memmove(Output.data(), Output.data() + Taken, Filled - Taken);
            Filled -= Taken;
            Taken = 0;
        }
        if (!FillRow())
            return nullptr;
        if (Filled < static_cast<size_t>(RowLength)) {
            std::fill(Output.begin() + static_cast<std::ptrdiff_t>(Filled), Output.begin() + RowLength, uint8_t{0});
            Filled = static_cast<size_t>(RowLength);
            aborting = true;
        }
        Taken = static_cast<size_t>(RowLength);
        return Output.data();
    }

    std::span<const uint8_t> Input;
    int32_t RowLength;
    int32_t FillOrder;
    // Declared after Input and FillOrder, because members are initialised in that order.
    TBitReader Bits{Input, FillOrder == 2 ? TBitOrder::LsbFirst : TBitOrder::MsbFirst};
    std::vector<uint8_t> Output;
    // Bytes of Output decoded so far.
    size_t Filled = 0;
    size_t Taken = 0;
    int32_t Previous = -1;
    int32_t Next = TiffLzwFirstFreeCode;
    int32_t Width = 9;
    bool Ended = false;
    bool Failed = false;
    std::array<TEntry, TableSize> Table{};
};

void TTiffLzwDecodeStateDeleter::operator()(TTiffLzwDecodeState* state) const { delete state; }

bool IsOldStyleTiffLzw(const uint8_t* input, int64_t inputSize)
{
    // Catches a Clear written least significant bit first: 256 gives a zero first byte and sets
    // the lowest bit of the second. The MSB-first form starts with 0x80.
    return input && inputSize >= 2 && input[0] == 0 && (input[1] & 1) != 0;
}

const uint8_t* TiffLzwDecode(const uint8_t* input, int64_t inputSize, int32_t rowLength, TTiffLzwDecodeStatePtr& state,
                             int32_t fillOrder, std::atomic<bool>& aborting)
{
    if (!input) {
        state.reset();
        return nullptr;
    }
    if (!state) {
        // Checked only on the first call; later inputs matter only by being non-null.
        if (rowLength < 0 || IsOldStyleTiffLzw(input, inputSize))
            return nullptr;
        state.reset(new TTiffLzwDecodeState(input, inputSize, rowLength, fillOrder));
    }
    // A failed state keeps returning null until a null input frees it.
    if (state->Failed)
        return nullptr;
    return state->TakeRow(aborting);
}
