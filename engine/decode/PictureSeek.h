#pragma once
// Where to seek so that decoding gives every picture from a time on, and
// where the key frames before and after a time lie.

#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/avutil.h>
}

struct AVFormatContext;
struct AVStream;

// How a search moves about the input. `SeekTo` seeks to `aim` (AV_TIME_BASE
// units on the file's clock), false when it cannot. `BeforeRead` runs before
// each packet is read: the input's owner restarts its I/O time-out there, as
// it does while decoding, so that a search reading a long stream from its
// start is not cut short and taken for one that cannot tell.
struct TInputSeeker {
    std::function<bool(int64_t aim)> SeekTo;
    std::function<void()> BeforeRead;
};

// The aims a search tries, each further before a time (on the file's
// clock) than the last: the time itself, then a second before it, two, four
// ... up to a minute, then a second before the file's first time stamp,
// before every packet's decode time, where nothing lands earlier.
class TBackOff {
public:
    TBackOff(const AVFormatContext* context, int64_t from);

    int64_t Aim() const { return aim_; }
    bool AtFloor() const { return aim_ <= floor_; }
    void Next();

private:
    int64_t from_;
    int64_t floor_;
    int64_t aim_;
    int64_t back_;
};

// A time stamp of `stream` in microseconds from the stream's start time, as
// the decoder reports the time of a picture; AV_NOPTS_VALUE stays so.
int64_t TimeInStream(int64_t timestamp, const AVStream* stream);
// The stream's start time on the file's clock; 0 when it has none.
int64_t StreamOrigin(const AVStream* stream);

// The latest aim from which decoding gives every picture shown from `start`
// on, found with `input`; the input is left anywhere and the caller seeks to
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
int64_t SeekAimForPictures(AVFormatContext* context, int64_t start, const TInputSeeker& input);

// The decode time, on the file's clock, of the first packet of a sound or
// picture stream read from where the input stands that carries one: where a
// seek landed, which may lie far before its aim (Ogg lands on the key frame
// before it); AV_NOPTS_VALUE when no such packet tells.
int64_t LandingTime(AVFormatContext* context, const TInputSeeker& input);

// As SeekAimForPictures, for a `start` at which a key frame is shown: the
// start itself is tried first, where an index of decode times lands on that
// key frame, and the ffmpeg tool's earlier aim would land a whole group of
// pictures before it.
int64_t SeekAimForKeyFrame(AVFormatContext* context, int64_t start, const TInputSeeker& input);

// A key frame as its packet tells it: a time in microseconds from the
// stream's start, and whether that is the time its picture is shown at. A
// packet that carries only its decode time tells that time, before the time
// shown; the picture it names is then known only once decoded.
struct TKeyFrameTime {
    int64_t Time = AV_NOPTS_VALUE;
    bool Shown = false;
};

// The latest key frame of stream `streamIndex` shown before `time` (in
// microseconds from the stream's start), read from the packets after
// landings further and further back, as SeekAimForPictures goes back; no
// time when none is. One known by its decode time alone may be shown after
// `time`.
TKeyFrameTime LatestKeyFrameBefore(AVFormatContext* context, int32_t streamIndex, int64_t time,
                                   const TInputSeeker& input);

// The first key frame of stream `streamIndex` shown after `time` (in
// microseconds from the stream's start), read from the packets on from a
// landing that SeekAimForPictures finds for `time`; no time when no key
// frame is shown after it up to the end of the file. A key frame whose
// packet carries only its decode time is shown after that time, and where
// that time does not come after `time` it may still be shown after it: the
// time told is then `time` + 1, and the picture that decodes as the first
// key frame from there tells.
TKeyFrameTime EarliestKeyFrameAfter(AVFormatContext* context, int32_t streamIndex, int64_t time,
                                    const TInputSeeker& input);
