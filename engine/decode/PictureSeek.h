#pragma once
// Where to seek so that decoding gives every picture from a time on.

#include <cstdint>
#include <functional>

struct AVFormatContext;

// Seeks the input to `aim` (AV_TIME_BASE units on the file's clock); false
// when it cannot.
using TSeekTo = std::function<bool(int64_t aim)>;

// The latest aim from which decoding gives every picture shown from `start`
// on, found with `seek`; the input is left anywhere and the caller seeks to
// the aim. Formats that do not seek by presentation time land by decode time
// or on whatever packet carries a time stamp, often past the key frame that
// the picture at `start` is decoded from, and a decoder waits for the next
// one: those pictures would be lost. The first aim is the ffmpeg tool's,
// 3/23 s early where a stream reorders its pictures; each landing whose first
// key frame comes after `start`, or that meets none before the pictures pass
// `start` or the file ends, is tried again a second earlier, then two,
// four... up to half a minute earlier, then from the start of the file. Where
// not even the start of the file holds a key frame shown by `start` (a stream
// whose packets flag none), the first aim is as good as any.
int64_t SeekAimForPictures(AVFormatContext* context, int64_t start, const TSeekTo& seek);
