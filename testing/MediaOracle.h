#pragma once
// The ffmpeg tool and ffprobe for the tests: they make the test media in the build tree, and their
// output is the oracle the program is held to.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace media_oracle {

// The ffmpeg tool and ffprobe, up to their input, as oracles of the engine's picture decoder (the
// preview, the key-frame walk, the frame reader and the video source), which decodes on one thread:
// on as many as it may use, a frame-threaded decoder gives other pictures of a stream that starts
// or breaks off inside a group, and holds back others at its end, on one machine than on another.
inline const std::string SingleThreadFfmpeg = "ffmpeg -nostdin -v error -threads 1";
inline const std::string SingleThreadFfprobe = "ffprobe -v error -threads 1";

// Makes `file` with the ffmpeg tool from `arguments` unless it exists, once per build tree, with
// one encoder thread unless the arguments name a count: the same file on every machine. Test
// processes run side by side: the first to ask makes it under a lock beside it while the others
// wait for it, and renames it into place, so no process reads a half-written file.
void Generate(const std::string& file, const std::string& arguments);

// A copy of the MP4 `source` whose first track header ("tkhd") holds the display matrix (a b; c d)
// in 16.16 fixed point, written into the header's bytes as phones write it. Made once, like
// Generate.
void GenerateWithMatrix(const std::string& source, const std::string& file, int32_t a, int32_t b, int32_t c, int32_t d);

// A picture or sound frame as the ffmpeg tool decodes it, in seconds of the file's own time.
struct TDecodedFrame {
    double Start = 0;
    double Duration = 0;
    bool operator==(const TDecodedFrame&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TDecodedFrame& frame);

// The frames of the streams `streams` names ("v:0", "a", "" for all) as the ffmpeg tool decodes
// them, in the order it gives them: what the file holds, where its container's durations are a
// reader's estimate (an MPEG program stream stamps only some of its pictures, and which ones
// follows the encoder's packet sizes and the mux rate). Empty when there is no such stream.
std::vector<TDecodedFrame> DecodedFrames(const std::string& file, const std::string& streams = "");

// How long the streams `streams` names last ("v:0", "" for the whole file): the duration the
// container records, or the span of the decoded frames where the container records none and a
// reader estimates it from the time stamps of an MPEG program or transport stream.
double HeldSeconds(const std::string& file, const std::string& streams = "");

// ffprobe's "key=value" lines (its flat and default writers) for `file`, quotes around a value
// removed: "format.duration" -> "2.000000".
std::map<std::string, std::string> ProbeValues(const std::string& file, const std::string& arguments);

// Where a packet of a file lies: the index of its stream, and its bytes.
struct TPacketPlace {
    int Stream = 0;
    int64_t Position = 0;
    int64_t Size = 0;
};

// The packets of the streams `streams` names ("a:0", "" for all), in the order ffprobe reads them:
// where a cut or damage lands is read from the file, which differs from one machine's encoders to
// another's.
std::vector<TPacketPlace> PacketPlaces(const std::string& file, const std::string& streams = "");

} // namespace media_oracle
