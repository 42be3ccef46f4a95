#pragma once
// The ffmpeg tool and ffprobe for the tests: they make the test media in the build tree, and their
// output is the oracle the program is held to.

#include <cstdint>
#include <map>
#include <string>

namespace media_oracle {

// Makes `file` with the ffmpeg tool from `arguments` unless it exists, once per build tree. Test
// processes run side by side: the first to ask makes it under a lock beside it while the others
// wait for it, and renames it into place, so no process reads a half-written file.
void Generate(const std::string& file, const std::string& arguments);

// A copy of the MP4 `source` whose first track header ("tkhd") holds the display matrix (a b; c d)
// in 16.16 fixed point, written into the header's bytes as phones write it. Made once, like
// Generate.
void GenerateWithMatrix(const std::string& source, const std::string& file, int32_t a, int32_t b, int32_t c, int32_t d);

// ffprobe's "key=value" lines (its flat and default writers) for `file`, quotes around a value
// removed: "format.duration" -> "2.000000".
std::map<std::string, std::string> ProbeValues(const std::string& file, const std::string& arguments);

} // namespace media_oracle
