/*
 * Out-of-line TPsdInput reads: a length becomes an end position, and byte blocks are checked
 * against the stream's remaining bytes.
 */
#include "imaging/formats/psd/QkPsdInput.h"

#include <algorithm>

int64_t TPsdInput::LengthEnd()
{
    const uint32_t length = U32();
    return Position() + length;
}

std::vector<uint8_t> TPsdInput::Bytes(int64_t count)
{
    // Checked before allocating, so a huge count from the file raises rather than reserving
    // memory.
    if (count < 0 || count > Left())
        throw EPsdTruncated();
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    fields_.Read(bytes.data(), count);
    return Checked(std::move(bytes));
}

std::vector<uint8_t> TPsdInput::BytesUpTo(int64_t count) { return Bytes(std::clamp<int64_t>(count, 0, Left())); }
