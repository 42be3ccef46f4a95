// The loaders whose layouts are coded, scrambled, interlaced or diagonal:
// each case encodes a known frame the way the camera stores it and compares
// the whole pixel array (every colour plane) and the black level.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/cameraraw/RawLoaders.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/tests/cameraraw/RawFileBuilder.h"
#include "imaging/formats/tests/cameraraw/RawTestEncoding.h"

namespace {

using TSetup = std::function<void(TRawDecodeContext&)>;
using TExpect = std::function<TRawPixel(const TRawDecodeContext&, int32_t row, int32_t col)>;

} // namespace

// One parameterised case: the loader, the builder of the file as the camera stores it, a setup run
// after the test's default geometry, the expected pixel at each position, and the expected black
// level, 0 unless given.
struct TCodedCase {
    const char* name;
    TRawLoader loader;
    // The pixel array's size; the context's geometry as identification
    // leaves it, before the case's own settings.
    int32_t height, width;
    TSetup setup;
    std::function<std::string()> encode;
    TExpect expect;
    int32_t black = 0;
};

namespace {

// Expected sensor pixel: the value sits in the plane the filter pattern gives for the position,
// every other plane zero.
TRawPixel BayerPixel(const TRawDecodeContext& context, int32_t row, int32_t col, uint32_t value)
{
    TRawPixel pixel{};
    pixel[size_t(FilterColor(context, row, col))] = uint16_t(value);
    return pixel;
}

// ---- Kodak 12-bit runs of up to 256 columns, coded or packed --------------

constexpr int32_t KodakDataOffset = 8192;
constexpr int32_t KodakCurveLength = 3000;

// Descends from 4095 at index 0; indexes outside 0..2999 clamp, because 12-bit ramp values go past
// the 3000 entries: index 3500 reads entry 2999 and gives 1096.
uint16_t KodakCurve(int64_t index)
{
    const int64_t at = std::clamp<int64_t>(index, 0, KodakCurveLength - 1);
    return uint16_t(4095 - at);
}

// A file whose directory at 12 moves the curve to 64, the data at 8192.
std::string WithKodakCurve(const std::string& data)
{
    // A directory of one entry at 12: tag 0x090D, type 3 (16-bit), count 3000, values at 64.
    // Growing to 8192 puts the appended run data at the case's data_offset.
    TRawBytes b(0, true);
    b.Put16(12, 1);
    b.Put16(14, 0x090D);
    b.Put16(16, 3);
    b.Put32(18, KodakCurveLength);
    b.Put32(22, 64);
    for (int32_t i = 0; i < KodakCurveLength; ++i)
        b.Put16(64 + 2 * size_t(i), KodakCurve(i));
    b.Grow(KodakDataOffset);
    return b.data + data;
}

// Column 0 of each row carries 0xE00 + row, so row 1 starts at 3585; the other columns follow the
// 12-bit ramp.
uint32_t KodakPackedValue(int32_t row, int32_t col) { return col == 0 ? 0xE00u + uint32_t(row) : Ramp(row, col, 12); }

// ---- Kodak luminance and chrominance ---------------------------------------

int32_t YuvLuma(int32_t row, int32_t col) { return int32_t(Ramp(row, col, 12)); }
// The chroma offsets are signed: blue spans -600 to 423 and red -723 to 300, so sums with luma may
// fall to zero or below.
int32_t YuvBlue(int32_t row, int32_t col) { return int32_t(Ramp(row, col, 10)) - 600; }
int32_t YuvRed(int32_t row, int32_t col) { return 300 - int32_t(Ramp(row + 1, col + 3, 10)); }

TRawPixel YuvPixel(int32_t row, int32_t col)
{
    const int32_t y = YuvLuma(row, col);
    // One chroma pair serves each 2 x 2 block, since & -2 clears the low bit and rows 2 and 3 both
    // read block row 2. A sum of zero or less leaves its plane 0; others are capped at 4095 and
    // scaled by 4.
    const int32_t blockRow = row & -2, blockCol = col & -2;
    const int32_t index[3] = {y + YuvRed(blockRow, blockCol), y, y + YuvBlue(blockRow, blockCol)};
    TRawPixel pixel{};
    for (size_t c = 0; c < 3; ++c)
        if (index[c] > 0)
            pixel[c] = uint16_t(std::min(index[c], 4095) << 2);
    return pixel;
}

// ---- Kodak's embedded JPEG, its bytes swapped in pairs ---------------------

// Red, green, blue of each pixel of the JPEG as our reader decodes it.
std::vector<std::array<uint8_t, 3>> DecodedJpeg(const std::string& jpeg, int32_t& width)
{
    TMemoryStream stream;
    stream.Write(jpeg.data(), int64_t(jpeg.size()));
    stream.SetPosition(0);
    TQkBitmap bitmap;
    TIOParamsVals params(nullptr);
    std::atomic<bool> failed = false;
    TQkFilterProgress progress;
    progress.Aborting = &failed;
    ReadJpegImage(stream, bitmap, params, progress, TQkJpegReadOptions{});
    width = bitmap.GetWidth();
    std::vector<std::array<uint8_t, 3>> pixels;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = bitmap.GetScanline(y) + 3 * x;
            // Scanlines hold blue first; the array keeps red, green, blue, so index 0 is red and
            // index 2 blue.
            pixels.push_back({p[2], p[1], p[0]});
        }
    return pixels;
}

constexpr int32_t KodakJpegHeight = 8, KodakJpegWidth = 16;

// Each JPEG pixel pair P, Q gives a 2 x 2 cell: greens on the diagonal, the
// pair's reds and blues summed beside them.
TRawPixel KodakJpegExpect(const TRawDecodeContext& context, int32_t row, int32_t col)
{
    // The JPEG is decoded once and kept for every later position; at 16 x 4 it has one row per
    // pair of frame rows.
    static int32_t width = 0;
    static const auto pixels = DecodedJpeg(PlainJpeg(KodakJpegWidth, KodakJpegHeight / 2), width);
    const auto& p = pixels[size_t(row / 2 * width + (col & -2))];
    const auto& q = pixels[size_t(row / 2 * width + (col & -2) + 1)];
    uint32_t value = 0;
    // Even rows take P's green at even columns and the red sum at odd ones; odd rows take Q's
    // green at odd columns and the blue sum at even ones. Greens scale by 64 and pair sums by 32,
    // so both top out at 255 << 6 = 16320.
    if ((row & 1) == (col & 1))
        value = uint32_t((row & 1) ? q[1] : p[1]) << 6;
    else
        value = uint32_t((row & 1) ? p[2] + q[2] : p[0] + q[0]) << 5;
    return BayerPixel(context, row, col, value);
}

// ---- Sony's scrambled frame ------------------------------------------------

constexpr uint32_t SonyFileKey = 0x13579BDF, SonyFrameKey = 0xCAFEBABE;
constexpr int32_t SonyRawWidth = 3344, SonyHeight = 2, SonyWidth = 8, SonyLeft = 2;

// Packs the bytes little-endian into words, runs SonyDecrypt over them with the key and writes
// them back in place; the file is made by running the loader's own routine over plain data. Only
// whole words of count are taken.
void Scramble(TRawDecodeContext& pad, std::string& bytes, size_t at, size_t count, bool start, uint32_t key)
{
    std::vector<uint32_t> words(count / 4);
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t b = 0; b < 4; ++b)
            words[i] |= uint32_t(uint8_t(bytes[at + 4 * i + b])) << (8 * b);
    SonyDecrypt(pad, words.data(), int32_t(words.size()), start, key);
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[at + 4 * i + b] = char(words[i] >> (8 * b));
}

std::string SonyFrame()
{
    TRawBytes b(0, true);
    b.Put(200896, 3, 1);
    b.Put32(200896 + 12, SonyFileKey);
    for (size_t i = 0; i < 40; ++i)
        b.Put(164600 + i, uint32_t(i * 7 + 1), 1);
    for (size_t i = 0; i < 4; ++i)
        b.Put(164600 + 22 + i, SonyFrameKey >> (8 * i), 1);
    for (int32_t row = 0; row < SonyHeight; ++row)
        for (int32_t col = 0; col < SonyRawWidth; ++col)
            b.Put16(862144 + 2 * size_t(row * SonyRawWidth + col), Ramp(row, col, 16));
    auto pad = std::make_unique<TRawDecodeContext>();
    // The 40-byte block at 164600, frame key at its bytes 22 to 25, is scrambled with the file key
    // stored at 200896 + 12; then each 3344-sample row at 862144 with the frame key, the pad
    // started only at row 0 so it runs on across rows.
    Scramble(*pad, b.data, 164600, 40, true, SonyFileKey);
    for (int32_t row = 0; row < SonyHeight; ++row)
        Scramble(*pad, b.data, 862144 + 2 * size_t(row * SonyRawWidth), 2 * SonyRawWidth, row == 0, SonyFrameKey);
    return b.data;
}

// Expected black: the truncated mean of the 16-bit ramp over columns 0 to 3342 outside the 8
// visible ones from column 2, that is over 3335 x 2 = 6670 samples.
int32_t SonyBlack()
{
    int64_t sum = 0;
    for (int32_t row = 0; row < SonyHeight; ++row)
        for (int32_t col = 0; col < 3343; ++col)
            if (col < SonyLeft || col >= SonyLeft + SonyWidth)
                sum += Ramp(row, col, 16);
    return int32_t(sum / ((3343 - SonyWidth) * SonyHeight));
}

// ---- Fujifilm's diagonal sensors -------------------------------------------

struct TDiagonal {
    // Bytes before the first row, words per row, rows, and the flag passed on to TRawBytes.
    int64_t skip;
    int32_t words, rows;
    bool big;
};

std::string DiagonalWords(const TDiagonal& d)
{
    TRawBytes b(size_t(d.skip), d.big);
    for (int32_t r = 0; r < d.rows; ++r)
        for (int32_t i = 0; i < d.words; ++i)
            b.Put16(size_t(d.skip) + 2 * (size_t(r) * size_t(d.words) + size_t(i)), Ramp(r, i, 14));
    return b.data;
}

// Row r's word `first + col` lies at (icol - col + r / 2, col + (r + 1) / 2).
TExpect DiagonalExpect(int32_t icol, int32_t first, int32_t rows, int32_t shift)
{
    return [=](const TRawDecodeContext& context, int32_t row, int32_t col) {
        // Since row + col = icol + r, the data row follows from the position; with icol 1423,
        // pixel (1422, 1) holds row 0's word 1. Positions outside the data rows or words 0..icol
        // stay zero.
        const int32_t r = row + col - icol;
        const int32_t word = col - (r + 1) / 2;
        if (r < 0 || r >= rows || word < 0 || word > icol)
            return TRawPixel{};
        return BayerPixel(context, row, col, Ramp(r, word + first, 14) << shift);
    };
}

// The S2Pro turns the other way: word i of row r at ((i + 1) / 2 + r, i / 2 - r + 2143).
TRawPixel S2ProExpect(const TRawDecodeContext& context, int32_t row, int32_t col)
{
    // Here row + col = i + 2143, which gives i and then r; only the first 2880 words of each row
    // and the 2144 rows are expected in the frame.
    const int32_t i = row + col - 2143;
    const int32_t r = row - (i + 1) / 2;
    if (i < 0 || i >= 2880 || r < 0 || r >= 2144)
        return TRawPixel{};
    return BayerPixel(context, row, col, Ramp(r, i, 14) << 2);
}

// ---- Olympus's two fields --------------------------------------------------

constexpr int32_t OlympusDataOffset = 16;

std::string OlympusFields(int32_t height, int32_t width)
{
    // The second field starts after the first rounded up to 2 KB.
    const size_t second = size_t((int64_t(width) * height * 3 / 4 + 2047) & -2048);
    TRawBytes b;
    for (int32_t field = 0; field < 2; ++field) {
        TBitWriter w;
        for (int32_t row = field; row < height; row += 2)
            for (int32_t col = 0; col < width; ++col)
                w.Put(Ramp(row, col, 12), 12);
        b.Text(OlympusDataOffset + field * second, w.Finish());
    }
    return b.data;
}

// ---- Rollei's 10-byte units ------------------------------------------------

constexpr int32_t RolleiRawWidth = 10, RolleiRawHeight = 4, RolleiTop = 1, RolleiLeft = 2;

uint32_t RolleiValue(int64_t index)
{
    return Ramp(int32_t(index / RolleiRawWidth), int32_t(index % RolleiRawWidth), 10);
}

// Five samples in words, each word's top six bits carrying a fifth of the
// three further samples that come from the frame's last three eighths.
std::string RolleiUnits()
{
    // The 40 samples split at five eighths: each unit takes five from the front (0, 5, ..., 20)
    // and three from the back (25, 28, ..., 37), eight pixels in ten bytes.
    const int64_t total = int64_t(RolleiRawWidth) * RolleiRawHeight;
    std::string data;
    int64_t second = total * 5 / 8;
    for (int64_t first = 0; first < total * 5 / 8; first += 5, second += 3) {
        const uint32_t bits = RolleiValue(second) << 20 | RolleiValue(second + 1) << 10 | RolleiValue(second + 2);
        for (int32_t k = 0; k < 5; ++k) {
            const uint32_t sample = RolleiValue(first + k);
            // The first byte holds six bits of the 30-bit back group, bits 24..29 at k = 0 down to
            // 0..5 at k = 4, above the sample's top two bits; the second byte holds its low eight
            // bits.
            data += char(((bits >> (24 - 6 * k)) & 63) << 2 | sample >> 8);
            data += char(sample & 0xFF);
        }
    }
    return data;
}

// ---- Foveon's coded differences --------------------------------------------

constexpr int32_t FoveonRawWidth = 8, FoveonRawHeight = 4, FoveonTop = 1, FoveonLeft = 1;

// entry indexes both tables in the file: the difference at 260 + 2 x entry and the code word, its
// length in the top five bits, at 260 + 2048 + 4 x entry.
struct TFoveonSymbol {
    int32_t entry;
    uint32_t code;
    int32_t length;
    int16_t difference;
};

// A complete prefix code of 2-, 3- and 4-bit words at scattered entries.
constexpr TFoveonSymbol FoveonSymbols[] = {
    {7, 0b00, 2, 900},       {100, 0b01, 2, -350},  {513, 0b100, 3, 17}, {900, 0b101, 3, -1},
    {1023, 0b1100, 4, 2500}, {1, 0b1101, 4, -4000}, {2, 0b1110, 4, 0},   {640, 0b1111, 4, 12345},
};

// Row 0 takes only 4-bit words, so that it fills three whole words and the
// padding word behind it is skipped; the other rows end mid-word.
size_t FoveonSymbol(int32_t row, int32_t col, int32_t colour)
{
    // Symbols 4 to 7 are the 4-bit ones, so row 0's 24 symbols take 96 bits, three words exactly.
    return row == 0 ? size_t(4 + (col + colour) % 4) : size_t((row * 5 + col * 3 + colour * 7) % 8);
}

std::string FoveonFile()
{
    TRawBytes b(260);
    for (const TFoveonSymbol& s : FoveonSymbols) {
        b.Put16(260 + 2 * size_t(s.entry), uint16_t(s.difference));
        b.Put32(260 + 2048 + 4 * size_t(s.entry), uint32_t(s.length) << 27 | s.code);
    }
    b.Grow(260 + 2048 + 4096);
    for (int32_t row = 0; row < FoveonRawHeight; ++row) {
        TBitWriter w;
        int32_t bits = 0;
        for (int32_t col = 0; col < FoveonRawWidth; ++col)
            for (int32_t c = 0; c < 3; ++c) {
                const TFoveonSymbol& s = FoveonSymbols[FoveonSymbol(row, col, c)];
                w.Put(s.code, s.length);
                bits += s.length;
            }
        // Zero bits pad each row out to a whole 32-bit word.
        while (w.count || w.bytes.size() % 4)
            w.Put(0, 1);
        if (bits % 32 == 0)
            w.Put(0xFFFFFFFF, 32);
        b.data += w.bytes;
    }
    return b.data;
}

TRawPixel FoveonExpect(const TRawDecodeContext&, int32_t row, int32_t col)
{
    // Differences add up along the raw row from column 0 through col + FoveonLeft, one sum per
    // colour. Pixel (0, 0), plane 0: raw row 1 gives -1 at column 0 and 900 at column 1, so 899.
    int64_t predictor[3] = {0, 0, 0};
    for (int32_t at = 0; at <= col + FoveonLeft; ++at)
        for (int32_t c = 0; c < 3; ++c)
            predictor[c] += FoveonSymbols[FoveonSymbol(row + FoveonTop, at, c)].difference;
    TRawPixel pixel{};
    for (size_t c = 0; c < 3; ++c)
        if (predictor[c] > 0)
            pixel[c] = uint16_t(predictor[c]);
    return pixel;
}

// Each case's height and width size the pixel array; for Rollei and Foveon that is the raw size
// less the margins and one more column.
const TCodedCase CodedCases[] = {
    {"KodakCoded", kodak_compressed_load_raw, 3, 260,
     [](TRawDecodeContext& c) {
         c.make = "Kodak";
         c.curve_offset = 1;
         c.data_offset = KodakDataOffset;
     },
     [] {
         // 260 columns take a full 256-column run and a 4-column one; the predicate returns false
         // throughout.
         return WithKodakCurve(KodakRuns(
             3, 260, [](int32_t row, int32_t col) { return Ramp(row, col, 12); }, [](int32_t) { return false; }));
     },
     [](const TRawDecodeContext& c, int32_t row, int32_t col) {
         // The expectation maps each ramp value through the curve WithKodakCurve wrote, then
         // scales by 4.
         return BayerPixel(c, row, col, uint32_t(KodakCurve(Ramp(row, col, 12))) << 2);
     }},
    {"KodakPacked",
     kodak_compressed_load_raw,
     2,
     16,
     {},
     [] { return KodakRuns(2, 16, KodakPackedValue, [](int32_t) { return true; }); },
     [](const TRawDecodeContext& c, int32_t row, int32_t col) {
         return BayerPixel(c, row, col, KodakPackedValue(row, col) << 2);
     }},
    {"KodakYuv",
     kodak_yuv_load_raw,
     4,
     134,
     {},
     [] { return KodakYuvRuns(4, 134, YuvLuma, YuvBlue, YuvRed); },
     [](const TRawDecodeContext&, int32_t row, int32_t col) { return YuvPixel(row, col); }},
    {"KodakJpeg",
     kodak_jpeg_load_raw,
     KodakJpegHeight,
     KodakJpegWidth,
     {},
     [] { return PairsSwapped(PlainJpeg(KodakJpegWidth, KodakJpegHeight / 2)); },
     KodakJpegExpect},
    {"SonyF828", sony_f828_load_raw, SonyHeight, SonyWidth,
     [](TRawDecodeContext& c) {
         // Only 8 of the 3344 raw columns are visible, from column 2; the expected black comes
         // from the others.
         c.raw_width = SonyRawWidth;
         c.left_margin = SonyLeft;
         c.order = 0x4949;
     },
     SonyFrame,
     [](const TRawDecodeContext& c, int32_t row, int32_t col) {
         return BayerPixel(c, row, col, Ramp(row, col + SonyLeft, 16));
     },
     SonyBlack()},
    {"FujiS2Pro",
     fuji_s2pro_load_raw,
     2200,
     16,
     {},
     [] {
         // The diagonal cases give skip bytes, words and rows; F700 expects words from 16 on
         // without scaling, the others scale by 4.
         return DiagonalWords({141376, 2944, 2144, true});
     },
     S2ProExpect},
    {"FujiS5000",
     fuji_s5000_load_raw,
     1440,
     16,
     {},
     [] {
         return DiagonalWords({11824, 1472, 2152, false});
     },
     DiagonalExpect(1423, 0, 2152, 2)},
    {"FujiS7000",
     fuji_s7000_load_raw,
     2070,
     16,
     {},
     [] {
         return DiagonalWords({0, 2048, 3080, false});
     },
     DiagonalExpect(2047, 0, 3080, 2)},
    {"FujiF700",
     fuji_f700_load_raw,
     1460,
     16,
     {},
     [] {
         return DiagonalWords({0, 2944, 2168, false});
     },
     DiagonalExpect(1439, 16, 2168, 0)},
    {"OlympusInterlaced", olympus_interlaced_load_raw, 80, 40,
     [](TRawDecodeContext& c) { c.data_offset = OlympusDataOffset; }, [] { return OlympusFields(80, 40); },
     [](const TRawDecodeContext& c, int32_t row, int32_t col) {
         return BayerPixel(c, row, col, Ramp(row, col, 12) << 2);
     }},
    {"Rollei", rollei_load_raw, RolleiRawHeight - RolleiTop, RolleiRawWidth - RolleiLeft - 1,
     [](TRawDecodeContext& c) {
         c.raw_width = RolleiRawWidth;
         c.raw_height = RolleiRawHeight;
         c.top_margin = RolleiTop;
         c.left_margin = RolleiLeft;
     },
     RolleiUnits,
     [](const TRawDecodeContext& c, int32_t row, int32_t col) {
         return BayerPixel(c, row, col, RolleiValue((row + RolleiTop) * RolleiRawWidth + col + RolleiLeft) << 4);
     }},
    {"Foveon", foveon_load_raw, FoveonRawHeight - FoveonTop, FoveonRawWidth - FoveonLeft - 1,
     [](TRawDecodeContext& c) {
         // With filters 0 the expectation fills all three planes, not one.
         c.raw_width = FoveonRawWidth;
         c.raw_height = FoveonRawHeight;
         c.top_margin = FoveonTop;
         c.left_margin = FoveonLeft;
         c.order = 0x4949;
         c.filters = 0;
     },
     FoveonFile, FoveonExpect},
};

} // namespace

// Gives failure messages the case's name instead of its members.
void PrintTo(const TCodedCase& test, std::ostream* out) { *out << test.name; }

class RawCodedLoaders : public testing::TestWithParam<TCodedCase> {};

TEST_P(RawCodedLoaders, DecodeTheEncodedFrame)
{
    const TCodedCase& test = GetParam();
    TRawTestContext context(test.encode());
    // The defaults go in first so each case's setup can replace them: Sony and Foveon switch to
    // little-endian order, and Foveon clears filters.
    context->height = context->raw_height = context->iheight = test.height;
    context->width = context->raw_width = context->iwidth = test.width;
    context->filters = 0x94949494;
    context->order = 0x4D4D;
    if (test.setup)
        test.setup(*context);
    ASSERT_TRUE(context->Image.Allocate(size_t(test.height) * size_t(test.width)));
    // The stream is placed at data_offset before the loader runs; cases without a setup keep the
    // context's own value.
    SeekTo(*context, context->data_offset);
    test.loader(*context);
    for (int32_t row = 0; row < test.height; ++row)
        for (int32_t col = 0; col < test.width; ++col)
            ASSERT_EQ(context->Image[size_t(row) * size_t(test.width) + size_t(col)], test.expect(*context, row, col))
                << row << "," << col;
    EXPECT_EQ(context->black, test.black);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RawCodedLoaders, testing::ValuesIn(CodedCases),
                         [](const testing::TestParamInfo<TCodedCase>& param) { return std::string(param.param.name); });

// The JPEG must be half the frame's height and its width.
TEST(RawCodedLoaderErrors, KodakJpegOfAnotherSize)
{
    // A 16 x 4 JPEG against a frame of 10 rows: half of 10 is 5, not 4, so the loader throws.
    TRawTestContext context(PairsSwapped(PlainJpeg(KodakJpegWidth, KodakJpegHeight / 2)));
    context->height = context->iheight = 10;
    context->width = context->iwidth = 16;
    ASSERT_TRUE(context->Image.Allocate(160));
    try {
        kodak_jpeg_load_raw(*context);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), ": incorrect JPEG dimensions");
    }
}
