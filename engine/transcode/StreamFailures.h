#pragma once
// What went wrong on each stream's way while a task ran, kept for its end: a
// task counts as done only when every stream it set out to write was written.
// A source stream that could not be read or decoded (damage or memory: the
// decoders tell them apart no better than "invalid data") fails the outputs it
// feeds only where they got nothing at all, since a damaged source still
// gives what it holds, as the ffmpeg tool takes it. A failure of an output's
// own way (its filters stopped giving pictures or sound) fails the task
// whatever was written before. A stream that simply had nothing to write (a
// clip past its source's end) fails nothing. A video stream whose pictures
// all came before its first key picture (a recording cut inside a stream of
// periodic intra refresh), none of them whole and so none written, fails the
// outputs it feeds as a stream that could not be decoded does. A decoder that
// failed on most of what it was given fails the task whatever it wrote: more
// than two thirds of its decodes, the ffmpeg tool's measure of a failed run,
// and what a decoder short of memory looks like.

#include <cstdint>
#include <map>
#include <string>

struct TInputStream;
struct TOutputStream;

class TStreamFailures {
public:
    // The first failure of each stream is kept: later ones follow from it.
    void NoteInput(const TInputStream* ist, const std::string& text);
    void NoteOutput(const TOutputStream* ost, const std::string& text);
    // Each decode of ist that gave a frame, and each that failed.
    void NoteDecoded(const TInputStream* ist) { ++decodes_[ist].Given; }
    void NoteDecodeFailure(const TInputStream* ist, const std::string& text);
    // Each picture of ist left out as it came before the stream's first key
    // picture.
    void NoteWithheld(const TInputStream* ist) { ++withheld_[ist]; }

    // The failure that fails the task on account of ost, which takes its data
    // from source (nil for a complex graph's output) and got a packet into
    // the muxer or not; empty when there is none.
    std::string CauseFor(const TOutputStream* ost, const TInputStream* source, bool written) const;
    // The failure that fails the task whatever it wrote, when a decoder
    // failed too often; empty otherwise.
    std::string DecodeRateCause() const;

private:
    std::string InputCauseFor(const TOutputStream* ost, const TInputStream* source) const;
    std::string CauseOf(const TInputStream* source) const;

    std::map<const TInputStream*, std::string> inputs_;
    std::map<const TOutputStream*, std::string> outputs_;
    struct TDecodes {
        int64_t Given = 0; // decodes that gave a frame
        int64_t Failed = 0;
    };
    std::map<const TInputStream*, TDecodes> decodes_;
    std::map<const TInputStream*, int64_t> withheld_;
};
