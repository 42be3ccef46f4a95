// Inflating a whole memory block at once.

#include "imaging/formats/zstreams/QkZStreams.h"

// Returns the whole inflated block. Any zlib result other than Z_STREAM_END is thrown as an
// EZDecompressionError carrying zlib's text.
std::vector<uint8_t> InflateBlock(const void* input, size_t inputSize, size_t sizeEstimate, size_t maxOutput)
{
    std::vector<uint8_t> output;
    const int result = InflateBuffer(input, inputSize, output, sizeEstimate, maxOutput);
    if (result != Z_STREAM_END)
        throw EZDecompressionError(ZlibErrorText(result));
    return output;
}
