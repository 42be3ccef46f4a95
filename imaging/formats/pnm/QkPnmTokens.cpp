/*
 * Splits a PNM header into tokens read one byte at a time from a stream, then turns digit tokens
 * into numbers. ReadPnmToken skips separators until it finds a '#' comment or a run of letters and
 * digits. A comment comes back as "#" plus its trimmed text, so callers can tell it from a number
 * by its first character. PnmTokenNumber gives -1 for anything that is not all digits.
 */
#include <cctype>

#include "imaging/formats/pnm/QkPnm.h"
#include "platform/core/Streams.h"

namespace {

constexpr size_t LongestPnmNumber = 20;
constexpr size_t LongestComment = 4096;

bool IsTokenByte(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

void ReadComment(TStream& stream, std::string& token)
{
    std::string text;
    char c;
    // Reading stops at a line break or at the end of the stream, and the line break is consumed.
    // Bytes past LongestComment are read but dropped.
    while (stream.Read(&c, 1) == 1 && c != '\n' && c != '\r')
        if (text.size() < LongestComment)
            text.push_back(c);
    token = "#" + Trimmed(text);
}

// One byte past the longest number is kept, so an overlong run is no number.
void ReadTokenRest(TStream& stream, std::string& token)
{
    char c;
    // The byte that ends the run is read and lost, and the end of the stream also ends it. For
    // example, a 25-digit run keeps 21 bytes, which PnmTokenNumber rejects.
    while (stream.Read(&c, 1) == 1 && IsTokenByte(c))
        if (token.size() <= LongestPnmNumber)
            token.push_back(c);
}

} // namespace

void ReadPnmToken(TStream& stream, std::string& token)
{
    token.clear();
    char c;
    while (stream.Read(&c, 1) == 1) {
        if (c == '#') {
            ReadComment(stream, token);
            return;
        }
        if (IsTokenByte(c)) {
            token.push_back(c);
            ReadTokenRest(stream, token);
            return;
        }
    }
}

int64_t PnmTokenNumber(const std::string& token)
{
    if (token.empty() || token.size() > LongestPnmNumber)
        return -1;
    constexpr int64_t Saturated = int64_t(1) << 62;
    int64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return -1;
        // Values saturate at 2^62 instead of overflowing. Any 20-digit token yields 2^62, because
        // its first 19 digits already pass Saturated / 10.
        value = value >= Saturated / 10 ? Saturated : value * 10 + (c - '0');
    }
    return value;
}
