#pragma once
// The zlib glue of the codecs: whole-buffer inflate and deflate, and zlib's
// result codes as readable texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t DefaultInflateCap = size_t{1} << 30;
// The most bytes one byte of deflated data can give: a match of 258 bytes
// for as little as two bits.
constexpr int64_t DeflateExpansion = 1032;

// The text of a zlib result code ("data error" for -3), empty for codes
// without one.
std::string ZlibErrorText(int code);
// The text with the code: "data error (-3)", "(0)".
std::string ZlibResultText(int code);
// Raises EOutOfMemory for Z_MEM_ERROR: memory that zlib could not have is a
// shortage, which no caller may take for damaged data.
void RaiseZlibShortage(int code);

// Inflates a whole zlib stream into `output`, a block of exactly its size.
// The block starts at sizeEstimate bytes (or the input size, rounded up to
// 256, for 0) and grows geometrically. Returns Z_STREAM_END, or on failure
// zlib's code: Z_MEM_ERROR for output beyond maxOutput, Z_NEED_DICT for
// data that wants a preset dictionary (none is ever supplied), Z_BUF_ERROR
// for a truncated stream. Memory that runs out raises std::bad_alloc or
// EOutOfMemory.
int InflateBuffer(const void* input, size_t inputSize, std::vector<uint8_t>& output, size_t sizeEstimate = 0,
                  size_t maxOutput = DefaultInflateCap);
// Deflates a block at `level` into a complete zlib stream. Memory that runs
// out raises std::bad_alloc or EOutOfMemory.
bool DeflateBuffer(const uint8_t* input, size_t length, int level, std::vector<uint8_t>& output,
                   std::string& errorText);
