#pragma once
// The text control's private clipboard block: the copied code points, each
// format they use once, and the spans of characters of one format. Only
// the control's copies write it and only its pastes read it, in the same
// process; a format is stored once however many characters carry it, so
// that a long copy costs a few bytes a character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/views/textedit/QkFormatRun.h"

// Characters of one format, in the order of the text.
struct TQkRunSpan {
    int32_t Length = 0;
    TQkFormatRun Run;
};

struct TQkTextMemo {
    std::u32string Text;
    // Their lengths add up to the text's.
    std::vector<TQkRunSpan> Spans;
};

// The block of `text`, whose characters carry the formats `runs` at the
// indexes `charRuns` (one a character); empty when it would be longer than
// `limit` bytes.
std::vector<uint8_t> TextMemoBlock(std::u32string_view text, std::span<const int32_t> charRuns,
                                   const std::vector<TQkFormatRun>& runs, size_t limit);

// Nothing for bytes the control could not have written: sizes that do not
// add up, a character that is no Unicode scalar value or zero, a format
// record a run could not have written, a span of no character or of a
// format past the list.
std::optional<TQkTextMemo> ReadTextMemoBlock(std::span<const uint8_t> block);
