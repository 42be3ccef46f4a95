#pragma once
// What the scanned-page fuzz target does with one input, shared with the
// unit tests that replay inputs which once failed: frames, each an 11-byte
// announcement (format, last-frame flag, depth, then little-endian 16-bit
// bytes per line, pixels per line, signed lines and the length of the data
// that follows) and its data, given in pieces of 7 bytes, until the page is
// complete or the input ends. Refusals are fine; crashes, hangs and reads
// outside the bytes are not.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "imaging/formats/scan/QkScanPage.h"
#include "platform/core/ByteReader.h"

inline void AssembleScanPage(const uint8_t* data, size_t size)
{
    TByteReader input(data, size);
    TQkScanPage page;
    while (input.Remaining() >= 11 && !page.Complete()) {
        TQkScanFrameParams params;
        params.Format = input.U8();
        params.LastFrame = (input.U8() & 1) != 0;
        params.Depth = input.U8();
        params.BytesPerLine = input.U16();
        params.PixelsPerLine = input.U16();
        params.Lines = input.I16();
        const size_t length = std::min<size_t>(input.U16(), input.Remaining());
        const uint8_t* frame = input.Take(length);
        if (!page.BeginFrame(params))
            return;
        for (size_t at = 0; at < length; at += 7)
            if (!page.Append(frame + at, std::min<size_t>(7, length - at)))
                return;
        if (!page.EndFrame())
            return;
    }
    page.TakeBitmap();
}
