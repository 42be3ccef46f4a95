/*
 * Cuts a transport stream held in memory at the TS packet where a video picture begins:
 * VideoPictureStarts walks the 188-byte packets and lists those that open a video PES packet, and
 * the two cuts erase before or truncate at one of them.
 */
#include "testing/TransportStreamCuts.h"

#include <cstdint>
#include <vector>

namespace transport_stream_cuts {

constexpr size_t TsPacketSize = 188;

// Where a video PES packet starts, and whether the muxer marked it a random
// access point (a key picture).
struct TPictureStart {
    size_t At;
    bool Key;
};

std::vector<TPictureStart> VideoPictureStarts(const std::string& ts)
{
    std::vector<TPictureStart> starts;
    for (size_t at = 0; at + TsPacketSize <= ts.size(); at += TsPacketSize) {
        const auto byte = [&](size_t i) { return static_cast<uint8_t>(ts[at + i]); };
        const bool unitStart = byte(1) & 0x40;
        const int control = byte(3) >> 4 & 3;
        const bool adaptation = control & 2;
        // With an adaptation field the payload starts past the 4-byte header, its length byte and
        // that many bytes: 5 + length.
        const size_t payload = adaptation ? 5 + byte(4) : 4;
        if (!unitStart || !(control & 1) || payload + 4 > TsPacketSize)
            continue;
        const bool pesStart = ts.compare(at + payload, 3, std::string("\0\0\1", 3)) == 0;
        // Stream ids 0xE0 to 0xEF are video; the key flag is bit 0x40, random access, of the
        // adaptation field's flags byte.
        if (pesStart && byte(payload + 3) >= 0xE0 && byte(payload + 3) <= 0xEF)
            starts.push_back({at, adaptation && byte(4) > 0 && (byte(5) & 0x40)});
    }
    return starts;
}

} // namespace transport_stream_cuts

bool StartAtPicture(std::string& transportStream, int picture)
{
    const auto starts = transport_stream_cuts::VideoPictureStarts(transportStream);
    if (picture < 0 || static_cast<size_t>(picture) >= starts.size())
        return false;
    transportStream.erase(0, starts[picture].At);
    return true;
}

bool EndBeforeFirstKeyPicture(std::string& transportStream)
{
    for (const auto& start : transport_stream_cuts::VideoPictureStarts(transportStream))
        if (start.Key) {
            transportStream.resize(start.At);
            return true;
        }
    return false;
}
