#include "imaging/formats/j2k/QkJpeg2000Tiles.h"

#include <optional>

#include "imaging/formats/QkFormatRows.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

constexpr uint32_t CodeStreamBox = 0x6A703263; // "jp2c"
constexpr uint32_t StartAndSize = 0xFF4FFF51;
// SOT's segment and the SOD marker.
constexpr int64_t TilePartHeaderBytes = 14;
// OpenJPEG refuses a grid of more tiles.
constexpr int64_t MostTiles = 65535;

struct TTileGrid {
    int64_t Tiles = 0;
    int64_t Components = 0;
};

// The start of the JP2 file's code-stream box's contents: top-level boxes
// are walked by their lengths (32 bits, 64 after a length of 1, 0 to the
// end).
std::optional<int64_t> CodeStreamOfJp2(TStreamByteReader& in, int64_t end)
{
    int64_t at = in.Stream().Position();
    while (at + 8 <= end) {
        in.Seek(at);
        const uint64_t length = in.U32();
        const uint32_t type = in.U32();
        const uint64_t boxBytes = length == 1 ? in.U64() : length;
        const int64_t contents = in.Stream().Position();
        if (in.Failed())
            return std::nullopt;
        if (type == CodeStreamBox)
            return contents;
        if (boxBytes < uint64_t(contents - at) || boxBytes > uint64_t(end - at))
            return std::nullopt;
        at += int64_t(boxBytes);
    }
    return std::nullopt;
}

int64_t CeilDivide(int64_t value, int64_t by) { return (value + by - 1) / by; }

// The grid, with the checks OpenJPEG makes of the sizes before it takes
// memory for the tiles.
std::optional<TTileGrid> ReadSizeMarker(TStreamByteReader& in, int64_t at)
{
    in.Seek(at);
    if (in.U32() != StartAndSize)
        return std::nullopt;
    in.U16(); // length
    in.U16(); // capabilities
    const int64_t width = in.U32();
    const int64_t height = in.U32();
    const int64_t left = in.U32();
    const int64_t top = in.U32();
    const int64_t tileWidth = in.U32();
    const int64_t tileHeight = in.U32();
    const int64_t tileLeft = in.U32();
    const int64_t tileTop = in.U32();
    const int64_t components = in.U16();
    if (in.Failed() || tileWidth == 0 || tileHeight == 0 || width <= left || height <= top || tileLeft > left ||
        tileTop > top || tileLeft + tileWidth <= left || tileTop + tileHeight <= top || components == 0)
        return std::nullopt;
    const int64_t across = CeilDivide(width - tileLeft, tileWidth);
    const int64_t down = CeilDivide(height - tileTop, tileHeight);
    if (across > MostTiles / down)
        return std::nullopt;
    return TTileGrid{across * down, components};
}

} // namespace

bool J2kTilesWithinData(TStream& stream, int64_t data, bool jp2)
{
    const int64_t start = stream.Position();
    TStreamByteReader in(stream, TByteOrder::BigEndian);
    const std::optional<int64_t> codeStream = jp2 ? CodeStreamOfJp2(in, start + data) : start;
    const std::optional<TTileGrid> grid = codeStream ? ReadSizeMarker(in, *codeStream) : std::nullopt;
    stream.SetPosition(start);
    return !grid || DataCanFill(data, grid->Tiles * (TilePartHeaderBytes + grid->Components));
}
