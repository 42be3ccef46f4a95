#pragma once
// What the loader tests encode sensor frames with: a ramp that uses every
// bit of a sample somewhere, an MSB-first bit writer, Kodak's runs and
// Kodak's byte-swapped JPEG.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/tests/cameraraw/RawFileBuilder.h"

// A ramp that uses every bit of an n-bit sample somewhere in the frame.
inline uint32_t Ramp(int32_t row, int32_t col, int32_t bits)
{
    return uint32_t(row * 1237 + col * 611 + 5) & ((1u << bits) - 1);
}

// MSB-first bits into bytes.
struct TBitWriter {
    std::string bytes;
    uint64_t buffer = 0;
    int32_t count = 0;
    bool stuff = false;

    void Put(uint32_t value, int32_t bits)
    {
        for (int32_t i = bits - 1; i >= 0; --i) {
            buffer = (buffer << 1) | (i < 32 ? (value >> i) & 1 : 0);
            if (++count == 8) {
                bytes += char(buffer & 0xFF);
                if (stuff && (buffer & 0xFF) == 0xFF)
                    bytes += '\0';
                buffer = 0;
                count = 0;
            }
        }
    }
    std::string Finish()
    {
        if (count)
            Put(0, 8 - count);
        return bytes + std::string(8, '\0');
    }
};

// Kodak's coded runs: 16-bit big-endian words whose bits are taken from the
// lowest up, read ahead 32 bits whenever fewer remain than the next length.
struct TKodakRunWriter {
    std::vector<uint8_t> lengths;
    std::vector<bool> bits;

    static int32_t Length(int32_t diff)
    {
        int32_t length = 0;
        for (uint32_t magnitude = uint32_t(std::abs(diff)); magnitude; magnitude >>= 1)
            ++length;
        return length;
    }
    void Put(int32_t diff)
    {
        const int32_t length = Length(diff);
        const uint32_t code = diff >= 0 ? uint32_t(diff) : uint32_t(diff + (1 << length) - 1);
        lengths.push_back(uint8_t(length));
        for (int32_t i = 0; i < length; ++i)
            bits.push_back((code >> i) & 1);
    }
    // The nibble lengths of `count` entries, then the words the reader takes.
    std::string Finish(size_t count) const
    {
        std::string out;
        for (size_t i = 0; i < count; i += 2) {
            const uint8_t low = i < lengths.size() ? lengths[i] : 0;
            const uint8_t high = i + 1 < lengths.size() ? lengths[i + 1] : 0;
            out += char(low | high << 4);
        }
        int32_t available = count % 8 == 4 ? 16 : 0;
        size_t words = size_t(available / 16);
        for (const uint8_t length : lengths) {
            if (available < length) {
                available += 32;
                words += 2;
            }
            available -= length;
        }
        for (size_t w = 0; w < words; ++w) {
            uint32_t word = 0;
            for (size_t b = 0; b < 16; ++b)
                if (16 * w + b < bits.size() && bits[16 * w + b])
                    word |= 1u << b;
            out += char(word >> 8);
            out += char(word & 0xFF);
        }
        return out;
    }
};

// Kodak's 12-bit rows in runs of up to 256 columns: coded differences, or
// on the rows `packed` names eight samples in six words with the first two
// samples' nibbles spread over the words' tops (a first sample above 0xCFF
// makes the reader see such a run).
inline std::string KodakRuns(int32_t height, int32_t width, const std::function<uint32_t(int32_t, int32_t)>& value,
                             const std::function<bool(int32_t)>& packed)
{
    TRawBytes data(0, true);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t start = 0; start < width; start += 256) {
            const int32_t length = std::min(256, width - start);
            if (packed(row)) {
                for (int32_t col = start; col < start + length; col += 8) {
                    uint32_t s[8];
                    for (int32_t k = 0; k < 8; ++k)
                        s[k] = value(row, col + k);
                    const size_t at = data.data.size();
                    for (int32_t k = 0; k < 6; ++k) {
                        const uint32_t spread = k % 2 == 0 ? s[0] : s[1];
                        data.Put16(at + 2 * size_t(k), ((spread >> (8 - 4 * (k / 2))) & 15) << 12 | s[k + 2]);
                    }
                }
                continue;
            }
            TKodakRunWriter run;
            int32_t predictor[2] = {0, 0};
            for (int32_t col = start; col < start + length; ++col) {
                const int32_t sample = int32_t(value(row, col));
                run.Put(sample - predictor[col & 1]);
                predictor[col & 1] = sample;
            }
            data.data += run.Finish(size_t(length));
        }
    return data.data;
}

// Kodak's luminance and chrominance: per 2 x 2 block four luminances and a
// blue and red difference taken at the block's corner, coded in runs of 64
// blocks.
inline std::string KodakYuvRuns(int32_t height, int32_t width, int32_t (*luma)(int32_t, int32_t),
                                int32_t (*blue)(int32_t, int32_t), int32_t (*red)(int32_t, int32_t))
{
    std::string data;
    for (int32_t row = 0; row < height; row += 2)
        for (int32_t start = 0; start < width; start += 128) {
            const int32_t length = std::min(((width - start + 1) * 3) & -4, 384);
            TKodakRunWriter run;
            int32_t y1 = 0, y3 = 0, cb = 0, cr = 0;
            for (int32_t col = start; col < std::min(start + 128, width); col += 2) {
                const int32_t y[4] = {luma(row, col), luma(row, col + 1), luma(row + 1, col), luma(row + 1, col + 1)};
                for (const int32_t diff :
                     {y[0] - y1, y[1] - y[0], y[2] - y3, y[3] - y[2], blue(row, col) - cb, red(row, col) - cr})
                    run.Put(diff);
                y1 = y[1];
                y3 = y[3];
                cb = blue(row, col);
                cr = red(row, col);
            }
            data += run.Finish(size_t(length));
        }
    return data;
}

// The picture as a baseline JPEG, padded to an even length for the
// loader that swaps byte pairs.
inline std::string JpegOf(TQkBitmap& picture)
{
    TIOParamsVals params(nullptr);
    TMemoryStream stream;
    std::atomic<bool> failed = false;
    TQkFilterProgress progress;
    progress.Aborting = &failed;
    TQkWriteRequest request{stream, picture, params, progress};
    WriteJpegFile(request);
    std::string jpeg(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    jpeg.resize((jpeg.size() + 1) & ~size_t(1), '\0');
    return jpeg;
}

// A JPEG of a colourful pattern.
inline std::string PlainJpeg(int32_t width, int32_t height)
{
    TQkBitmap picture;
    picture.Allocate(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width * 3; ++x)
            picture.GetScanline(y)[x] = uint8_t(x * 5 + y * 23 + (x * y) % 7 * 9);
    return JpegOf(picture);
}

inline std::string PairsSwapped(std::string bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}
