#pragma once
// Whether the memory an encoder's open takes is there before it is opened, for the encoders that
// do not give back what an open that runs out of it made.

struct AVCodec;
struct AVCodecContext;
struct AVDictionary;

// False when `encoder` keeps what a failed open made and the address space the process may still
// take (its limit, `ulimit -v`, or the system's where it grants no more than it has) lacks what
// its open takes for `context`'s picture size and format with the thread count in `options`.
// True for every other encoder, and for one of no picture size.
bool RoomToOpenEncoder(const AVCodec& encoder, const AVCodecContext& context, const AVDictionary* options);
