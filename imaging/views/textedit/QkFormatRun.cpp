/*
 * Converts a text run's format to and from its fixed 280-byte little-endian record, and copies it
 * onto a platform font. SerializeFormatRun writes each field at a fixed offset.
 * DeserializeFormatRun reads the fields back but refuses any record a serialization could not have
 * produced. SameFormat compares two runs by serializing both.
 */
#include "imaging/views/textedit/QkFormatRun.h"

#include <algorithm>
#include <cstring>

#include "platform/core/ByteReader.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Font.h"

namespace {

// Record layout: bytes 0-3 hold the reference count, 4 the name length, 5-259 the name, 260-263
// the height, 264 the style, 265-267 the style filler, 268-271 the font colour, 272-275 the back
// colour, 276 the back style, 277 the alignment and 278-279 the tail filler, 280 bytes in all.
constexpr size_t NameOffset = 4;
constexpr size_t NameBytes = 255;
constexpr size_t HeightOffset = 260;
constexpr size_t StyleOffset = 264;
constexpr size_t FontColorOffset = 268;
constexpr size_t BackColorOffset = 272;
constexpr size_t BackStyleOffset = 276;
constexpr size_t AlignmentOffset = 277;
constexpr size_t TailFillerOffset = 278;

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The longest prefix of at most `limit` bytes that ends on a code point.
size_t CodePointPrefix(const std::string& text, size_t limit)
{
    // Steps back while the byte at the cut is a continuation byte, so no character is split. If a
    // two-byte character sits at bytes 254 and 255 of a 300-byte name, the cut moves from 255 to
    // 254. A name of at most `limit` bytes is kept whole.
    size_t length = std::min(text.size(), limit);
    while (length > 0 && length < text.size() && IsContinuation(static_cast<uint8_t>(text[length])))
        --length;
    return length;
}

// Malformed bytes decode to U+FFFD one byte at a time, so they do not
// survive the round trip.
bool ValidUtf8(const std::string& text) { return Utf32ToUtf8(Utf8ToUtf32(text)) == text; }

} // namespace

TQkFormatRunRecord SerializeFormatRun(const TQkFormatRun& run)
{
    // Value-initialised, so the unused tail of the name field stays zero, which
    // DeserializeFormatRun checks.
    TQkFormatRunRecord record{};
    StoreLe32(record.data(), static_cast<uint32_t>(run.RefCount));
    const size_t nameLength = CodePointPrefix(run.FontName, NameBytes);
    record[NameOffset] = static_cast<uint8_t>(nameLength);
    std::memcpy(record.data() + NameOffset + 1, run.FontName.data(), nameLength);
    StoreLe32(record.data() + HeightOffset, static_cast<uint32_t>(run.FontHeight));
    record[StyleOffset] = run.FontStyle;
    std::copy(run.StyleFiller.begin(), run.StyleFiller.end(), record.begin() + StyleOffset + 1);
    StoreLe32(record.data() + FontColorOffset, run.FontColor);
    StoreLe32(record.data() + BackColorOffset, run.BackColor);
    record[BackStyleOffset] = run.BackStyle;
    record[AlignmentOffset] = run.Alignment;
    std::copy(run.TailFiller.begin(), run.TailFiller.end(), record.begin() + TailFillerOffset);
    return record;
}

std::optional<TQkFormatRun> DeserializeFormatRun(const uint8_t* record)
{
    // record must point at FormatRunRecordSize readable bytes. The length byte is 0 to 255, so the
    // name never reads past its field.
    const size_t nameLength = record[NameOffset];
    const uint8_t* name = record + NameOffset + 1;
    const std::string fontName(reinterpret_cast<const char*>(name), nameLength);
    // Rejects a name that does not survive the UTF-8 round trip, and any non-zero byte after the
    // name's length.
    if (!ValidUtf8(fontName) || std::any_of(name + nameLength, name + NameBytes, [](uint8_t b) { return b != 0; }))
        return std::nullopt;
    if (record[AlignmentOffset] > paJustify || record[BackStyleOffset] > bsDiagCross)
        return std::nullopt;
    TQkFormatRun run;
    run.RefCount = static_cast<int32_t>(LoadLe32(record));
    run.FontName = fontName;
    run.FontHeight = static_cast<int32_t>(LoadLe32(record + HeightOffset));
    run.FontStyle = record[StyleOffset];
    std::copy(record + StyleOffset + 1, record + StyleOffset + 4, run.StyleFiller.begin());
    run.FontColor = LoadLe32(record + FontColorOffset);
    run.BackColor = LoadLe32(record + BackColorOffset);
    run.BackStyle = record[BackStyleOffset];
    run.Alignment = record[AlignmentOffset];
    std::copy(record + TailFillerOffset, record + FormatRunRecordSize, run.TailFiller.begin());
    return run;
}

bool SameFormat(const TQkFormatRun& a, const TQkFormatRun& b)
{
    const TQkFormatRunRecord left = SerializeFormatRun(a);
    const TQkFormatRunRecord right = SerializeFormatRun(b);
    // Starts at NameOffset, so the reference count in bytes 0-3 is ignored. Comparing records
    // rather than fields also compares the fillers, and compares each name only as cut to 255
    // bytes.
    return std::equal(left.begin() + NameOffset, left.end(), right.begin() + NameOffset);
}

void RunToFont(const TQkFormatRun& run, TFont& font)
{
    font.SetName(run.FontName);
    font.SetHeight(run.FontHeight);
    // Starts from an empty style set and adds one style per set bit. Bits above qkStrikeOut, the
    // back colour, the back style and the alignment do not reach the font.
    TFontStyles style;
    if (run.FontStyle & qkBold)
        style = style + TFontStyles{fsBold};
    if (run.FontStyle & qkItalic)
        style = style + TFontStyles{fsItalic};
    if (run.FontStyle & qkUnderline)
        style = style + TFontStyles{fsUnderline};
    if (run.FontStyle & qkStrikeOut)
        style = style + TFontStyles{fsStrikeOut};
    font.SetStyle(style);
    font.SetColor(run.FontColor);
}
