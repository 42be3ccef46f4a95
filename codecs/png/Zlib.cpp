/*
 * Wraps zlib for whole-buffer inflating and deflating, and turns zlib result codes into text.
 * InflateBuffer sizes the output, and InflateInto runs inflate. Each time the output fills, it
 * grows the buffer and re-points zlib at it. A cap on the output size is enforced with one spare
 * byte. DeflateBuffer deflates through a small fixed window, appending each piece to the output.
 * Out-of-memory results from zlib are raised as EOutOfMemory, while other failures are returned.
 */
#include "codecs/png/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <memory>
#include <new>

#include "platform/core/Exceptions.h"

namespace {

constexpr size_t DeflateWindowSize = 256;

// zlib counts in uInt; feed it at most that much at once.
uInt ZlibClamp(size_t length) { return static_cast<uInt>(std::min<size_t>(length, std::numeric_limits<uInt>::max())); }

void ExposeInflateInput(z_stream& zrec, const Bytef* end)
{
    // New input is exposed only once zlib has taken everything it was given, in pieces of at most
    // uInt's range, for inputs above that.
    if (zrec.avail_in == 0)
        zrec.avail_in = ZlibClamp(static_cast<size_t>(end - zrec.next_in));
}

void ExposeInflateOutput(z_stream& zrec, std::vector<uint8_t>& output)
{
    // The pointer is rebuilt from total_out because resizing the vector may move its storage.
    zrec.next_out = output.data() + zrec.total_out;
    zrec.avail_out = ZlibClamp(output.size() - zrec.total_out);
}

// Doubles the block (at least by one step) up to `limit`, so that highly
// compressed data costs a logarithmic number of copies.
void GrowInflateOutput(std::vector<uint8_t>& output, size_t step, size_t limit)
{
    // Growth is at least step and otherwise the current size, capped at limit. For example, size
    // 256, step 256 and limit 1001 give 512, then 1001, since 512 exceeds the 489 bytes left.
    const size_t growth = std::max(step, output.size());
    output.resize(growth > limit - output.size() ? limit : output.size() + growth);
}

struct TInflateEnd {
    void operator()(z_stream* zrec) const { inflateEnd(zrec); }
};

struct TDeflateEnd {
    void operator()(z_stream* zrec) const { deflateEnd(zrec); }
};

// Z_NEED_DICT is positive, but no dictionary is ever supplied, so it counts as failure.
bool InflateFailed(int result) { return result < 0 || result == Z_NEED_DICT; }

int InflateInto(const void* input, size_t inputSize, std::vector<uint8_t>& output, size_t step, size_t maxOutput)
{
    // One byte of room beyond the cap tells data of exactly maxOutput bytes
    // from data that goes on.
    const size_t limit = maxOutput == SIZE_MAX ? maxOutput : maxOutput + 1;
    z_stream zrec{};
    const auto* end = static_cast<const Bytef*>(input) + inputSize;
    zrec.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(input));
    ExposeInflateInput(zrec, end);
    ExposeInflateOutput(zrec, output);
    int result = inflateInit(&zrec);
    RaiseZlibShortage(result);
    if (InflateFailed(result))
        return result;
    // inflateEnd runs on every return after a successful init.
    const std::unique_ptr<z_stream, TInflateEnd> ending(&zrec);
    while ((result = inflate(&zrec, Z_NO_FLUSH)) != Z_STREAM_END) {
        RaiseZlibShortage(result);
        if (InflateFailed(result))
            return result;
        // Output past maxOutput can only sit in the spare byte, so it means too much data. This is
        // returned as Z_MEM_ERROR, not raised.
        if (zrec.total_out > maxOutput)
            return Z_MEM_ERROR;
        // The buffer grows only when zlib has filled all of it.
        if (zrec.avail_out == 0 && zrec.total_out == output.size())
            GrowInflateOutput(output, step, limit);
        ExposeInflateInput(zrec, end);
        ExposeInflateOutput(zrec, output);
    }
    if (zrec.total_out > maxOutput)
        return Z_MEM_ERROR;
    // Trims the unused room, and the spare byte when it went unused.
    output.resize(zrec.total_out);
    return Z_STREAM_END;
}

} // namespace

std::string ZlibErrorText(int code)
{
    static constexpr std::array<const char*, 10> Texts = {
        "need dictionary",
        "stream end",
        "",
        "file error",
        "stream error",
        "data error",
        "insufficient memory",
        "buffer error",
        "incompatible version",
        "",
    };
    // zlib codes run from 2 downwards, so 2 - code indexes the table. For example, Z_DATA_ERROR
    // (-3) gives index 5, "data error". Codes outside the table, and codes with empty entries,
    // give empty text.
    const int index = 2 - code;
    if (index < 0 || index >= static_cast<int>(Texts.size()))
        return std::string();
    return Texts[static_cast<size_t>(index)];
}

std::string ZlibResultText(int code)
{
    const std::string text = ZlibErrorText(code);
    const std::string number = "(" + std::to_string(code) + ")";
    // The number in parentheses is always appended, and on its own when there is no text.
    return text.empty() ? number : text + " " + number;
}

void RaiseZlibShortage(int code)
{
    if (code == Z_MEM_ERROR)
        throw EOutOfMemory(ZlibErrorText(code));
}

int InflateBuffer(const void* input, size_t inputSize, std::vector<uint8_t>& output, size_t sizeEstimate,
                  size_t maxOutput)
{
    // The growth step is the input size rounded up to a multiple of 256, with a minimum of 256.
    // For example, 1000 input bytes give 1024.
    const size_t step = std::max<size_t>((inputSize + 255) / 256 * 256, 256);
    output.clear();
    // The first block is the estimate, or the step when there is no estimate, but never more than
    // the cap plus the spare byte.
    output.resize(std::min(sizeEstimate != 0 ? sizeEstimate : step, maxOutput == SIZE_MAX ? maxOutput : maxOutput + 1));
    const int result = InflateInto(input, inputSize, output, step, maxOutput);
    // On any failure the output is left empty.
    if (result != Z_STREAM_END)
        output.clear();
    output.shrink_to_fit();
    return result;
}

bool DeflateBuffer(const uint8_t* input, size_t length, int level, std::vector<uint8_t>& output, std::string& errorText)
{
    output.clear();
    z_stream stream{};
    int result = deflateInit(&stream, level);
    RaiseZlibShortage(result);
    if (result != Z_OK) {
        errorText = stream.msg ? std::string(stream.msg) : ZlibResultText(result);
        return false;
    }
    const std::unique_ptr<z_stream, TDeflateEnd> ending(&stream);
    stream.next_in = const_cast<Bytef*>(input);
    size_t remaining = length;
    // Output is produced 256 bytes at a time and appended, so the output vector grows only by what
    // zlib actually wrote.
    std::array<uint8_t, DeflateWindowSize> window{};
    do {
        if (stream.avail_in == 0 && remaining > 0) {
            stream.avail_in = ZlibClamp(remaining);
            remaining -= stream.avail_in;
        }
        stream.next_out = window.data();
        stream.avail_out = DeflateWindowSize;
        // Z_FINISH is used once the last piece of input has been handed to zlib, not necessarily
        // consumed; zlib keeps finishing across later calls.
        result = deflate(&stream, remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
        output.insert(output.end(), window.data(), window.data() + (DeflateWindowSize - stream.avail_out));
    } while (result == Z_OK || result == Z_BUF_ERROR);
    if (result != Z_STREAM_END)
        errorText = stream.msg ? std::string(stream.msg) : ZlibResultText(result);
    return result == Z_STREAM_END;
}
