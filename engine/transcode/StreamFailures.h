#pragma once
// What went wrong on each stream's way while a task ran, kept for its end: a
// task counts as done only when every stream it set out to write was written.
// A source stream that could not be read or decoded (damage or memory: the
// decoders tell them apart no better than "invalid data") fails the outputs it
// feeds only where they got nothing at all, since a damaged source still
// gives what it holds, as the ffmpeg tool takes it. A failure of an output's
// own way (its filters stopped giving pictures or sound) fails the task
// whatever was written before. A stream that simply had nothing to write (a
// clip past its source's end) fails nothing.

#include <map>
#include <string>

struct TInputStream;
struct TOutputStream;

class TStreamFailures {
public:
    // The first failure of each stream is kept: later ones follow from it.
    void NoteInput(const TInputStream* ist, const std::string& text);
    void NoteOutput(const TOutputStream* ost, const std::string& text);

    // The failure that fails the task on account of ost, which takes its data
    // from source (nil for a complex graph's output) and got a packet into
    // the muxer or not; empty when there is none.
    std::string CauseFor(const TOutputStream* ost, const TInputStream* source, bool written) const;

private:
    std::string InputCauseFor(const TOutputStream* ost, const TInputStream* source) const;

    std::map<const TInputStream*, std::string> inputs_;
    std::map<const TOutputStream*, std::string> outputs_;
};
