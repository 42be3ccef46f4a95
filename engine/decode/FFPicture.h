#pragma once
// A picture as FFmpeg lays it out: plane pointers and their line sizes in
// bytes. Shared by the picture converter, the decoder and the job's hooks.

#include <cstddef>
#include <cstdint>

struct TFFPicture {
    uint8_t* Data[8] = {};
    int32_t Linesize[8] = {};
};
using PFFPicture = TFFPicture*;

// Extra bytes behind every picture buffer: swscale's vector code reads past
// the last pixel of a picture.
constexpr size_t PictureBufferPadding = 64;

// Makes a picture buffer (FFmpeg memory, the padding behind it) hold at least
// Size bytes; it only grows. False when memory runs out, the buffer gone.
bool GrowPictureBuffer(uint8_t*& Buffer, int32_t& Capacity, int32_t Size);
