#include "engine/tests/transcode/DamagedMedia.h"

#include <cmath>
#include <cstdint>

namespace {

uint32_t BigEndian(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The 33-bit time in the five bytes of a packet header's PTS field, its
// marker bits and its leading nibble kept.
void WritePts(std::string& bytes, size_t at, uint64_t pts)
{
    bytes[at] = static_cast<char>((bytes[at] & 0xF0) | ((pts >> 29) & 0x0E) | 1);
    bytes[at + 1] = static_cast<char>(pts >> 22);
    bytes[at + 2] = static_cast<char>(((pts >> 14) & 0xFE) | 1);
    bytes[at + 3] = static_cast<char>(pts >> 7);
    bytes[at + 4] = static_cast<char>(((pts << 1) & 0xFE) | 1);
}

// Where the PTS of the MPEG-1 packet header at `at` lies; 0 when it has none.
size_t PtsField(const std::string& bytes, size_t at)
{
    size_t field = at + 6;
    while (field < bytes.size() && static_cast<uint8_t>(bytes[field]) == 0xFF)
        ++field; // stuffing
    if (field < bytes.size() && (bytes[field] & 0xC0) == 0x40)
        field += 2; // buffer size
    return field + 5 <= bytes.size() && (bytes[field] & 0xE0) == 0x20 ? field : 0;
}

} // namespace

bool AddPhantomAudioStream(std::string& flv)
{
    constexpr char audioTag = 8;
    size_t tag = 13; // the file header and the first back-pointer
    while (tag + 11 <= flv.size() && flv[tag] != audioTag)
        tag += 11 + BigEndian(flv, tag + 1, 3) + 4;
    if (tag + 11 > flv.size())
        return false;
    std::string phantom = {audioTag, 0, 0, 2};
    phantom += flv.substr(tag + 4, 4); // the first audio tag's time
    // Stream id 0; AAC, 44.1 kHz, 16 bits, stereo; an AAC header of no bytes.
    phantom += std::string("\0\0\0\xAF\0", 5);
    phantom += std::string("\0\0\0\x0D", 4); // this tag's size
    flv.insert(tag + 11 + BigEndian(flv, tag + 1, 3) + 4, phantom);
    return true;
}

bool SetFirstAudioTimes(std::string& programStream, double seconds, int count)
{
    const std::string startCode("\0\0\1", 3);
    const auto pts = static_cast<uint64_t>(std::llround(seconds * 90000));
    size_t at = programStream.find(startCode);
    while (count > 0 && at != std::string::npos && at + 6 <= programStream.size()) {
        const auto id = static_cast<uint8_t>(programStream[at + 3]);
        size_t next = at + 3;
        if (id == 0xBA)
            next = at + 12; // an MPEG-1 pack header
        else if (id > 0xBA)
            next = at + 6 + BigEndian(programStream, at + 4, 2);
        if (id >= 0xC0 && id <= 0xDF)
            if (const size_t field = PtsField(programStream, at)) {
                WritePts(programStream, field, pts);
                --count;
            }
        at = programStream.find(startCode, next);
    }
    return count == 0;
}
