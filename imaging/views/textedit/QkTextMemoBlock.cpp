/*
 * Packs the control's copied text and formatting into one byte block and reads such a block back.
 * The block has three sections, each led by a 32-bit count: the code points, one record per
 * distinct format, and spans that pair a character count with a format's index. TextMemoBlock
 * merges neighbouring characters that share a run index into one span and works out the exact size
 * before writing anything. ReadTextMemoBlock reads the sections in that order and checks each one,
 * so the spans have to end the block exactly and cover the whole text.
 */
#include "imaging/views/textedit/QkTextMemoBlock.h"

#include <unordered_map>

#include "platform/core/ByteReader.h"

namespace {

// A span as stored: its length and the index of its format in the block.
constexpr size_t StoredSpanSize = 8;

// Format indexes the block's own format list, not the caller's run indexes.
struct TStoredSpan {
    uint32_t Length;
    uint32_t Format;
};

// Rejects zero, values past U+10FFFF and the surrogates 0xD800 to 0xDFFF.
bool ValidCodePoint(uint32_t c) { return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void Put32(std::vector<uint8_t>& block, uint32_t value)
{
    block.resize(block.size() + 4);
    StoreLe32(block.data() + block.size() - 4, value);
}

// The spans of `charRuns` and the run indexes they use, each once.
void CollectSpans(std::span<const int32_t> charRuns, std::vector<int32_t>& formats, std::vector<TStoredSpan>& spans)
{
    // Maps a caller's run index to its position in `formats`, in order of first use. For example,
    // charRuns {5,5,2,5} gives formats {5,2} and spans {2,0},{1,1},{1,0}.
    std::unordered_map<int32_t, uint32_t> formatOf;
    for (size_t i = 0; i < charRuns.size(); ++i) {
        // When i > 0 an earlier character has already pushed a span, so spans.back() exists.
        if (i > 0 && charRuns[i] == charRuns[i - 1]) {
            ++spans.back().Length;
            continue;
        }
        const auto [found, added] = formatOf.emplace(charRuns[i], static_cast<uint32_t>(formats.size()));
        if (added)
            formats.push_back(charRuns[i]);
        spans.push_back({1, found->second});
    }
}

std::optional<std::vector<TQkFormatRun>> ReadFormats(TByteReader& reader)
{
    const uint32_t count = reader.U32();
    // The count passes the reader's Fits check before it sizes the reserve.
    if (reader.Failed() || !reader.Fits(reader.Position(), count, FormatRunRecordSize))
        return std::nullopt;
    std::vector<TQkFormatRun> formats;
    formats.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<TQkFormatRun> run = DeserializeFormatRun(reader.Take(FormatRunRecordSize));
        if (!run)
            return std::nullopt;
        formats.push_back(std::move(*run));
    }
    return formats;
}

// The spans, which must cover `length` characters and end the block.
bool ReadSpans(TByteReader& reader, const std::vector<TQkFormatRun>& formats, size_t length,
               std::vector<TQkRunSpan>& spans)
{
    const uint32_t count = reader.U32();
    // The spans must end the block, so short data and trailing bytes both fail. size_t{count}
    // widens the count before it is multiplied.
    if (reader.Failed() || reader.Remaining() != StoredSpanSize * size_t{count})
        return false;
    size_t covered = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t spanLength = reader.U32();
        const uint32_t format = reader.U32();
        // covered never exceeds length, so the subtraction cannot wrap. With length 3, spans of 2
        // and 2 fail on the second span, because 2 > 1.
        if (spanLength == 0 || spanLength > length - covered || format >= formats.size())
            return false;
        covered += spanLength;
        spans.push_back({static_cast<int32_t>(spanLength), formats[format]});
    }
    return covered == length;
}

} // namespace

std::vector<uint8_t> TextMemoBlock(std::u32string_view text, std::span<const int32_t> charRuns,
                                   const std::vector<TQkFormatRun>& runs, size_t limit)
{
    std::vector<int32_t> formats;
    std::vector<TStoredSpan> spans;
    CollectSpans(charRuns, formats, spans);
    // 12 bytes for the three counts, 4 per character, one record per format and 8 per span.
    const size_t size = 12 + 4 * text.size() + FormatRunRecordSize * formats.size() + StoredSpanSize * spans.size();
    if (size > limit)
        return {};
    std::vector<uint8_t> block;
    block.reserve(size);
    Put32(block, static_cast<uint32_t>(text.size()));
    for (const char32_t c : text)
        Put32(block, c);
    Put32(block, static_cast<uint32_t>(formats.size()));
    for (const int32_t format : formats) {
        // Every value in charRuns has to be a valid index into runs.
        const TQkFormatRunRecord record = SerializeFormatRun(runs[static_cast<size_t>(format)]);
        block.insert(block.end(), record.begin(), record.end());
    }
    Put32(block, static_cast<uint32_t>(spans.size()));
    for (const TStoredSpan& span : spans) {
        Put32(block, span.Length);
        Put32(block, span.Format);
    }
    return block;
}

std::optional<TQkTextMemo> ReadTextMemoBlock(std::span<const uint8_t> block)
{
    TByteReader reader(block);
    const uint32_t length = reader.U32();
    if (reader.Failed() || !reader.Fits(reader.Position(), length, 4))
        return std::nullopt;
    TQkTextMemo memo;
    memo.Text.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t c = reader.U32();
        if (!ValidCodePoint(c))
            return std::nullopt;
        memo.Text.push_back(c);
    }
    const std::optional<std::vector<TQkFormatRun>> formats = ReadFormats(reader);
    // The formats have to be read first, because the spans resolve their indexes against them and
    // copy the run into each span.
    if (!formats || !ReadSpans(reader, *formats, memo.Text.size(), memo.Spans))
        return std::nullopt;
    return memo;
}
