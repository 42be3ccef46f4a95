#pragma once
// The tile grid a JPEG 2000 code stream announces in its size marker (SIZ),
// read before OpenJPEG reads the header: OpenJPEG takes memory for every
// tile and every tile's components as it reads the header, some 7 KB a tile
// and 1.6 KB a component, whether the file holds those tiles or not.

#include <cstdint>

class TStream;

// False when the data cannot hold a fair share of the tiles its code stream
// announces, each with a tile-part header (14 bytes) and a packet of at least
// a byte for each component; true when it can, and when the size marker is
// missing or holds sizes OpenJPEG refuses itself. `data` bytes follow the
// stream's position, which is left where it was; `jp2` finds the code stream
// in the JP2 file's code-stream box.
bool J2kTilesWithinData(TStream& stream, int64_t data, bool jp2);
