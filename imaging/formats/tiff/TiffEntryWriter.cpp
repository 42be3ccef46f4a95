/*
 * Builds a classic TIFF directory in memory while its out-of-line values go straight to the
 * stream. Each Add method turns its values into little-endian bytes and passes them to AddCounted,
 * which keeps up to 4 bytes in the entry's value field and otherwise pads the stream to an even
 * position, writes the bytes there and stores that offset. WriteDirectory comes after every Add,
 * because it sorts the kept entries by tag and writes the count, the 12-byte entries and the
 * next-directory offset at the stream's current position. Every write is passed the shared
 * aborting flag, which Align also sets when an offset outgrows 32 bits.
 */
#include "imaging/formats/tiff/TiffEntryWriter.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/support/QkMath.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "platform/core/Streams.h"

namespace {

// Precision handed to FloatToRational for each value of a RATIONAL or SRATIONAL entry.
constexpr double RationalPrecision = 5e-9;

} // namespace

// Low byte first whatever the host's order, matching the little-endian directory the writer emits.
void PutWord(uint8_t* bytes, uint16_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

void PutLong(uint8_t* bytes, uint32_t value)
{
    // Byte i takes bits 8i to 8i+7, so 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

TTiffEntryWriter::TTiffEntryWriter(TStream& stream, int64_t base, std::atomic<bool>& aborting)
    : stream_(stream), base_(base), aborting_(aborting)
{}

uint32_t TTiffEntryWriter::Align()
{
    // With the base at 0 and the stream at 13, one zero byte moves it to 14, the offset returned.
    if ((stream_.Position() - base_) & 1) {
        const uint8_t zero = 0;
        SafeStreamWrite(stream_, aborting_, &zero, 1);
    }
    const int64_t offset = stream_.Position() - base_;
    // A classic TIFF's offsets are of 32 bits: nothing past them can be
    // pointed at.
    if (offset > int64_t(UINT32_MAX))
        aborting_ = true;
    // The cast keeps the low 32 bits; it is exact whenever the flag was not set just above.
    return uint32_t(offset);
}

void TTiffEntryWriter::AddCounted(uint16_t tag, uint16_t type, uint32_t count, std::span<const uint8_t> bytes)
{
    TEntry entry{tag, type, count, {}};
    // Up to 4 bytes sit left-justified in the field with the rest zero, e.g. one SHORT in bytes
    // 0-1; larger values go out of line and the field holds their offset.
    if (bytes.size() <= 4) {
        std::copy(bytes.begin(), bytes.end(), entry.Field);
    } else {
        // Align runs before the write, so the stored offset is exactly where the bytes land.
        PutLong(entry.Field, Align());
        SafeStreamWrite(stream_, aborting_, bytes.data(), int64_t(bytes.size()));
    }
    entries_.push_back(entry);
}

void TTiffEntryWriter::AddRaw(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    TEntry entry{tag, type, count, {}};
    // Only a single SHORT fills the first two bytes; every other type or count gets the value as a
    // 32-bit store.
    if (type == ttShort && count == 1)
        PutWord(entry.Field, uint16_t(value));
    else
        PutLong(entry.Field, value);
    entries_.push_back(entry);
}

void TTiffEntryWriter::AddShort(uint16_t tag, uint16_t value) { AddShorts(tag, std::span(&value, 1)); }

void TTiffEntryWriter::AddShorts(uint16_t tag, std::span<const uint16_t> values)
{
    // Two bytes per SHORT: two values still fit the field, three or more go out of line.
    std::vector<uint8_t> bytes(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i)
        PutWord(&bytes[i * 2], values[i]);
    AddCounted(tag, ttShort, uint32_t(values.size()), bytes);
}

void TTiffEntryWriter::AddLong(uint16_t tag, uint32_t value) { AddLongs(tag, std::span(&value, 1)); }

void TTiffEntryWriter::AddLongs(uint16_t tag, std::span<const uint32_t> values)
{
    // Four bytes per LONG, so only a single value stays in the field.
    std::vector<uint8_t> bytes(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        PutLong(&bytes[i * 4], values[i]);
    AddCounted(tag, ttLong, uint32_t(values.size()), bytes);
}

void TTiffEntryWriter::AddRational(uint16_t tag, double value, bool isSigned)
{
    AddRationals(tag, std::span(&value, 1), isSigned);
}

void TTiffEntryWriter::AddRationals(uint16_t tag, std::span<const double> values, bool isSigned)
{
    // Eight bytes per value, numerator then denominator, so even one rational goes out of line.
    std::vector<uint8_t> bytes(values.size() * 8);
    for (size_t i = 0; i < values.size(); ++i) {
        int32_t numerator = 0;
        int32_t denominator = 1;
        FloatToRational(numerator, denominator, RationalPrecision, values[i]);
        // The cast keeps the two's-complement bits, which is how a negative SRATIONAL numerator is
        // stored.
        PutLong(&bytes[i * 8], uint32_t(numerator));
        PutLong(&bytes[i * 8 + 4], uint32_t(denominator));
    }
    AddCounted(tag, isSigned ? ttSRational : ttRational, uint32_t(values.size()), bytes);
}

// Every ASCII value ends in its NUL, the short ones too: libtiff and exiftool warn of a value
// without it.
void TTiffEntryWriter::AddAscii(uint16_t tag, const std::string& text)
{
    const auto* begin = reinterpret_cast<const uint8_t*>(text.c_str());
    // c_str supplies the NUL, so text.size() + 1 bytes are readable: "abc" has count 4 and fits
    // the field, "abcd" has count 5 and goes out of line.
    AddCounted(tag, ttAscii, uint32_t(text.size() + 1), std::span(begin, text.size() + 1));
}

void TTiffEntryWriter::AddBytes(uint16_t tag, uint16_t type, std::span<const uint8_t> bytes)
{
    // The count is the byte count, which equals the value count only for 1-byte types.
    AddCounted(tag, type, uint32_t(bytes.size()), bytes);
}

uint32_t TTiffEntryWriter::WriteDirectory(uint32_t nextOffset)
{
    // Ascending tag order is what TIFF directories require; the sort is stable, so entries with
    // the same tag keep the order they were added in.
    std::stable_sort(entries_.begin(), entries_.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
    const uint32_t offset = Align();
    // A 2-byte count, 12 bytes per entry and a 4-byte next offset: three entries make 42 bytes.
    std::vector<uint8_t> bytes(2 + entries_.size() * 12 + 4);
    PutWord(bytes.data(), uint16_t(entries_.size()));
    uint8_t* entry = bytes.data() + 2;
    for (const TEntry& e : entries_) {
        PutWord(entry, e.Tag);
        PutWord(entry + 2, e.Type);
        PutLong(entry + 4, e.Count);
        // The field is already in little-endian order, so it is copied unchanged.
        std::memcpy(entry + 8, e.Field, 4);
        entry += 12;
    }
    PutLong(entry, nextOffset);
    SafeStreamWrite(stream_, aborting_, bytes.data(), int64_t(bytes.size()));
    return offset;
}
