#include "engine/tests/transcode/DamagedMedia.h"

#include <cstdint>

namespace {

uint32_t BigEndian(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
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
