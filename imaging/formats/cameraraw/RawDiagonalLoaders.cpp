// Fujifilm's 45-degree sensors, stored diagonally in the pixel array, and
// Sony's scrambled four-colour frame.
#include "imaging/formats/cameraraw/RawLoaderSupport.h"
#include "imaging/formats/cameraraw/RawLoaders.h"
#include "platform/core/ByteReader.h"

namespace {

// Places a diagonal frame: file row r holds ncol little-endian words, of which the first icol + 1
// are used, and word col goes to row icol - col + r / 2, column col + (r + 1) / 2, scaled by 4.
// With icol 1423, file row 0 word 0 lands at (1423, 0) and file row 1 word 0 at (1423, 1), so
// successive file rows alternately step along the column and the row.
void fuji_diagonal_load_raw(TRawDecodeContext& context, int32_t ncol, int32_t icol, int32_t nrow)
{
    context.fuji_rotated = true;
    SetRowProgressCount(context, nrow);
    for (int32_t r = 0; r < nrow; ++r) {
        ReportRowProgress(context, r);
        const std::vector<uint16_t> words = ReadRowWords(context, ncol, 0x4949, "fuji_load_raw()");
        // Both bounds are tested, so a caller may pass icol at or beyond ncol without reading past
        // the row.
        for (int32_t col = 0; col <= icol && col < ncol; ++col)
            SetBayerSample(context, icol - col + r / 2, col + (r + 1) / 2, uint16_t(words[size_t(col)] << 2));
    }
}

// Only whole four-byte groups are decrypted; when count is not a multiple of 4 the trailing bytes
// stay as they were. The words go back out in the same little-endian order they came in.
void DecryptBytes(TRawDecodeContext& context, uint8_t* bytes, size_t count, bool start, uint32_t key)
{
    std::vector<uint32_t> words(count / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = LoadLe32(bytes + 4 * i);
    SonyDecrypt(context, words.data(), int32_t(words.size()), start, key);
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[4 * i + b] = uint8_t(words[i] >> (8 * b));
}

} // namespace

// Big-endian rows of 2944 words, of which 2880 are placed: word i of row r goes to row (i + 1) / 2
// + r, column i / 2 - r + 2143, so row 0 starts at (0, 2143) and row 2143 starts at (2143, 0).
void fuji_s2pro_load_raw(TRawDecodeContext& context)
{
    context.fuji_rotated = true;
    SkipBytes(context, 141376);
    SetRowProgressCount(context, 2144);
    for (int32_t r = 0; r < 2144; ++r) {
        ReportRowProgress(context, r);
        const std::vector<uint16_t> words = ReadRowWords(context, 2944, 0x4D4D, "fuji_s2pro_load_raw()");
        for (int32_t i = 0; i < 2880; ++i)
            SetBayerSample(context, (i + 1) / 2 + r, i / 2 - r + 2143, uint16_t(words[size_t(i)] << 2));
    }
}

void fuji_s5000_load_raw(TRawDecodeContext& context)
{
    SkipBytes(context, 11824);
    fuji_diagonal_load_raw(context, 1472, 1423, 2152);
}

void fuji_s7000_load_raw(TRawDecodeContext& context) { fuji_diagonal_load_raw(context, 2048, 2047, 3080); }

// Takes 1440 of the 2944 words per row, from word 16, or from word 1488 when use_secondary is set;
// unlike the other loaders here the samples are stored without the shift by 2.
void fuji_f700_load_raw(TRawDecodeContext& context)
{
    context.fuji_rotated = true;
    SetRowProgressCount(context, 2168);
    for (int32_t r = 0; r < 2168; ++r) {
        ReportRowProgress(context, r);
        const std::vector<uint16_t> words = ReadRowWords(context, 2944, 0x4949, "fuji_f700_load_raw()");
        for (int32_t col = 0; col < 1440; ++col)
            SetBayerSample(context, 1439 - col + r / 2, col + (r + 1) / 2,
                           words[size_t(col + 16 + context.use_secondary * 1472)]);
    }
}

void sony_f828_load_raw(TRawDecodeContext& context)
{
    SeekTo(context, 200896);
    // The byte at 200896 picks which four-byte slot after it holds the key; the key is read
    // big-endian and the previous order is restored so later reads are unaffected.
    const uint8_t k = Get1(context);
    SeekTo(context, 200896 + 4 * int64_t(k));
    const int16_t order = context.order;
    context.order = 0x4D4D;
    uint32_t key = Get4(context);
    context.order = order;
    uint8_t head[40];
    SeekTo(context, 164600);
    ReadRawBytes(context, head, 40);
    // The pad works on the bytes as they lie in the file, taken four at a
    // time as little-endian words.
    DecryptBytes(context, head, 40, true, key);
    // The decrypted header carries the key for the pixel data, in bytes 22 to 25.
    key = LoadLe32(head + 22);
    SeekTo(context, 862144);
    TMaskedBlack black;
    SetRowProgressCount(context, context.height);
    for (int32_t row = 0; row < context.height; ++row) {
        ReportRowProgress(context, row);
        std::vector<uint8_t> data = ReadRowBytes(context, 2 * int64_t(context.raw_width), "sony_f828_load_raw()");
        // Only row 0 restarts the pad; every later row continues it.
        DecryptBytes(context, data.data(), data.size() / 4 * 4, row == 0, key);
        for (int32_t col = 0; col < 3343 && size_t(2 * col + 1) < data.size(); ++col) {
            const uint16_t word = LoadBe16(&data[size_t(2 * col)]);
            PutFrameSample(context, row, col, word, word, black);
        }
    }
    // The black level is the sum gathered in black divided by the number of samples in columns
    // width to 3342 of every row; with no such columns black keeps its earlier value.
    const int64_t masked = int64_t(3343 - context.width) * context.height;
    if (masked > 0)
        context.black = int32_t(int64_t(black.sum) / masked);
}
