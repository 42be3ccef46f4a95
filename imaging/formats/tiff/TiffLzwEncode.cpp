/*
 * Compresses bytes with TIFF's LZW over any number of calls, keeping the encoder's state in a heap
 * object between them. The first call to TiffLzwEncode creates that state and emits a Clear code.
 * Each call with a row sends its bytes through Encode and Extend, so a string can run on from one
 * row into the next. A call with a null row writes the pending prefix, the End code and the last
 * partial byte, then frees the state. Emit packs codes most significant bit first into a 32-bit
 * accumulator, and PutByte gathers the bytes into one block that is written when full or at the
 * end.
 */
#include <array>

#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/LzwHashTable.h"
#include "imaging/formats/tiff/TiffLzw.h"

namespace {

// The table restarts here, leaving the decoder (one entry behind) room for
// the entry it adds on reading the last code before the Clear.
constexpr int32_t LastFreeCode = 4093;
// Codes are collected into blocks this large before they go to the stream,
// which may be an unbuffered file.
constexpr size_t BlockSize = 65536;

} // namespace

struct TTiffLzwEncodeState {
    TTiffLzwEncodeState(TStream& stream, std::atomic<bool>& aborting) : Stream(stream), Aborting(aborting) {}

    void Encode(const uint8_t* row, int64_t count)
    {
        int64_t i = 0;
        // A Prefix of -1 means no string has been started yet, so only the first byte of the whole
        // stream seeds it.
        if (Prefix < 0 && count > 0)
            Prefix = row[i++];
        for (; i < count; ++i)
            Extend(row[i]);
    }

    void Finish()
    {
        if (Prefix >= 0)
            Emit(Prefix);
        Emit(TiffLzwEndCode);
        // Fewer than 8 bits can remain at the top of Bits. They go out as one byte padded with
        // zero bits.
        if (BitCount > 0)
            PutByte(static_cast<uint8_t>(Bits >> 24));
        FlushBlock();
    }

    void Extend(uint8_t byte)
    {
        // Find gives the code for the prefix followed by this byte when that string is already in
        // the table; otherwise it gives the slot where the string would be stored.
        const TLzwHashTable::TSlot slot = Hash.Find(byte, Prefix);
        if (slot.Code >= 0) {
            Prefix = slot.Code;
            return;
        }
        Emit(Prefix);
        // Once Free passes 4093, the table restarts instead of storing an entry. The Clear code
        // still goes out at the current width, and ClearPending puts the width back to 9 only
        // after it.
        if (Free > LastFreeCode) {
            Hash.Clear();
            Free = TiffLzwFirstFreeCode;
            ClearPending = true;
            Emit(TiffLzwClearCode);
        } else {
            Hash.Store(slot, byte, Prefix, Free++);
        }
        Prefix = byte;
    }

    // Codes go in below the pending bits, most significant bit first.
    void Emit(int32_t code)
    {
        // For example, with 3 bits pending and a width of 9, the code is shifted left by 20 and
        // fills bits 28 to 20, just below the pending bits 31 to 29.
        Bits |= static_cast<uint32_t>(code) << (32 - BitCount - Width);
        BitCount += Width;
        while (BitCount >= 8) {
            PutByte(static_cast<uint8_t>(Bits >> 24));
            Bits <<= 8;
            BitCount -= 8;
        }
        if (ClearPending) {
            Width = 9;
            LargestCode = 511;
            ClearPending = false;
        } else if (Free > LargestCode - 1 && Width < 12) {
            ++Width;
            LargestCode = Width == 12 ? 4095 : (1 << Width) - 1;
        }
    }

    void PutByte(uint8_t value)
    {
        Block[BlockLength++] = value;
        if (BlockLength == BlockSize)
            FlushBlock();
    }

    void FlushBlock()
    {
        if (BlockLength > 0)
            SafeStreamWrite(Stream, Aborting, Block.data(), static_cast<int64_t>(BlockLength));
        // The block restarts even when the stream write fails.
        BlockLength = 0;
    }

    TStream& Stream;
    std::atomic<bool>& Aborting;
    TLzwHashTable Hash;
    uint32_t Bits = 0;
    int32_t BitCount = 0;
    int32_t Width = 9;
    int32_t LargestCode = 511;
    int32_t Free = TiffLzwFirstFreeCode;
    int32_t Prefix = -1;
    bool ClearPending = false;
    std::array<uint8_t, BlockSize> Block{};
    size_t BlockLength = 0;
};

void TTiffLzwEncodeStateDeleter::operator()(TTiffLzwEncodeState* state) const { delete state; }

void TiffLzwEncode(const uint8_t* row, int64_t byteCount, TStream& stream, TTiffLzwEncodeStatePtr& state,
                   std::atomic<bool>& aborting)
{
    if (!state) {
        state.reset(new TTiffLzwEncodeState(stream, aborting));
        // Every stream starts with a Clear code, written at 9 bits.
        state->Emit(TiffLzwClearCode);
    }
    if (row) {
        state->Encode(row, byteCount);
        return;
    }
    // After Finish the state is released, so the next call starts a new stream with a fresh table.
    state->Finish();
    state.reset();
}
