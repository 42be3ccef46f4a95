/*
 * Runs each raw loader over a frame encoded in that loader's byte layout and checks that it
 * recovers every visible sample. Each TLoaderCase pairs a loader with a frame size, a ramp depth,
 * an expected left shift and an encoder. The encoder writes Ramp values in that layout, Prepare
 * fills the decode context, and the loader fills Image. SampleAt then reads back the channel that
 * FilterColor picks at each position. A separate test checks the black level a loader takes from
 * masked columns.
 */
#include <gtest/gtest.h>

#include <functional>

#include "imaging/formats/cameraraw/RawLoaders.h"
#include "imaging/formats/tests/cameraraw/RawFileBuilder.h"
#include "imaging/formats/tests/cameraraw/RawTestEncoding.h"

// rawWidth is the stored row length in samples, except for Packed12, where it counts bytes: {3, 8,
// 14} stores 8 columns of 12 bits in 12 bytes plus 2 of padding.
struct TFrame {
    int32_t height, width, rawWidth;
};

struct TLoaderCase {
    const char* name;
    TRawLoader loader;
    TFrame frame;
    // bits is the ramp's depth and shift is how far left each decoded sample sits, so the check
    // expects Ramp << shift.
    int32_t bits;
    int32_t shift;
    std::function<std::string(const TFrame&, int32_t bits)> encode;
};

namespace {

// One 16-bit word per stored sample, row-major over rawWidth, in either byte order; a placeShift
// of 4 puts a 12-bit ramp in the word's top bits, and 0 leaves it at the bottom.
std::string Words(const TFrame& f, int32_t bits, bool big, int32_t placeShift)
{
    TRawBytes b(0, big);
    for (int32_t row = 0; row < f.height; ++row)
        for (int32_t col = 0; col < f.rawWidth; ++col)
            b.Put16(2 * size_t(row * f.rawWidth + col), Ramp(row, col, bits) << placeShift);
    return b.data;
}

std::string Bytes8(const TFrame& f, int32_t bits)
{
    std::string data;
    for (int32_t row = 0; row < f.height; ++row)
        for (int32_t col = 0; col < f.rawWidth; ++col)
            data += char(Ramp(row, col, bits));
    return data;
}

// Visible columns are written as MSB-first 12-bit fields, then rawWidth - width*3/2 zero bytes end
// each row. Finish pads the last byte and appends 8 zero bytes.
std::string Packed12(const TFrame& f, int32_t bits)
{
    TBitWriter w;
    for (int32_t row = 0; row < f.height; ++row) {
        for (int32_t col = 0; col < f.width; ++col)
            w.Put(Ramp(row, col, bits), 12);
        for (int32_t i = 0; i < f.rawWidth - f.width * 3 / 2; ++i)
            w.Put(0, 8);
    }
    return w.Finish();
}

// Each row holds rawWidth 10-bit fields, with 100 in the masked columns past width, and then has
// every byte pair swapped; 16 fields make 20 whole bytes, so w.bytes drops no partial byte.
std::string CanonPacked10(const TFrame& f, int32_t bits)
{
    std::string data;
    for (int32_t row = 0; row < f.height; ++row) {
        TBitWriter w;
        for (int32_t col = 0; col < f.rawWidth; ++col)
            w.Put(col < f.width ? Ramp(row, col, bits) : 100, 10);
        std::string line = w.bytes;
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            std::swap(line[i], line[i + 1]);
        data += line;
    }
    return data;
}

// Every row stores 2576 fields of 10 bits (3220 bytes), zero-padded to 3232 bytes; columns past
// width hold 0.
std::string Qv5700(const TFrame& f, int32_t bits)
{
    std::string data;
    for (int32_t row = 0; row < f.height; ++row) {
        TBitWriter w;
        for (int32_t col = 0; col < 2576; ++col)
            w.Put(col < f.width ? Ramp(row, col, bits) : 0, 10);
        std::string line = w.bytes;
        line.resize(3232, '\0');
        data += line;
    }
    return data;
}

// Rows are 112 ten-byte units of 8 samples each. Each sample's top 8 bits go in byte 0 or bytes 2
// to 8, and its low 2 bits are packed into byte 1 for the first four samples and byte 9 for the
// last four. The 896 columns cover the 854 visible ones, and the rest hold 40.
std::string PowerShot600(const TFrame& f, int32_t bits)
{
    std::string data;
    int32_t row = 0;
    for (int32_t irow = 0; irow < f.height; ++irow) {
        std::string line(1120, '\0');
        for (int32_t unit = 0; unit < 112; ++unit) {
            uint8_t* d = reinterpret_cast<uint8_t*>(line.data()) + unit * 10;
            static constexpr int32_t high[8] = {0, 2, 3, 4, 5, 6, 7, 8};
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t col = unit * 8 + k;
                const uint32_t v = col < f.width ? Ramp(row, col, bits) : 40;
                d[high[k]] = uint8_t(v >> 2);
                if (k < 4)
                    d[1] |= uint8_t((v & 3) << (6 - 2 * k));
                else
                    d[9] |= uint8_t((v & 3) << (2 * (k - 4)));
            }
        }
        data += line;
        // Even rows go out first, then odd ones: for height 5 the order is 0, 2, 4, 1, 3, because
        // row reaches 6 after 4 and restarts at 1.
        if ((row += 2) > f.height)
            row = 1;
    }
    return data;
}

std::string NikonPacked12(const TFrame& f, int32_t bits)
{
    std::string data;
    auto rowBytes = [&](int32_t row) {
        std::string line;
        for (int32_t col = 0; col < f.width; col += 8) {
            uint32_t s[8];
            for (int32_t k = 0; k < 8; ++k)
                s[k] = Ramp(row, col + k, bits);
            uint8_t d[12];
            // Eight samples form 12 bytes of MSB-first 12-bit fields, written with each 4-byte
            // group reversed, so d[3] holds the first byte and d[0] the fourth.
            d[3] = uint8_t(s[0] >> 4), d[2] = uint8_t((s[0] & 15) << 4 | s[1] >> 8), d[1] = uint8_t(s[1]);
            d[0] = uint8_t(s[2] >> 4), d[7] = uint8_t((s[2] & 15) << 4 | s[3] >> 8), d[6] = uint8_t(s[3]);
            d[5] = uint8_t(s[4] >> 4), d[4] = uint8_t((s[4] & 15) << 4 | s[5] >> 8), d[11] = uint8_t(s[5]);
            d[10] = uint8_t(s[6] >> 4), d[9] = uint8_t((s[6] & 15) << 4 | s[7] >> 8), d[8] = uint8_t(s[7]);
            line.append(reinterpret_cast<const char*>(d), 12);
        }
        return line;
    };
    // All even rows come first, then 424 zero bytes, then all odd rows; width must be a multiple
    // of 8, since samples are packed eight at a time.
    for (int32_t row = 0; row < f.height; row += 2)
        data += rowBytes(row);
    data += std::string(424, '\0');
    for (int32_t row = 1; row < f.height; row += 2)
        data += rowBytes(row);
    return data;
}

std::string Nikon10(const TFrame& f, int32_t bits)
{
    TBitWriter w;
    for (int32_t r = 0; r < f.height; ++r) {
        // Stored row r holds frame row 2r mod height; for height 3 that is 0, 2, 1.
        const int32_t row = (2 * r) % f.height;
        for (int32_t col = 0; col < f.width; ++col)
            w.Put(Ramp(row, col, bits), 10);
        // Each row ends with 28 zero bytes after its samples; 8 samples of 10 bits make 10 bytes
        // before them.
        w.Put(0, 28 * 8);
    }
    return w.Finish();
}

std::string Nikon12(const TFrame& f, int32_t bits)
{
    TBitWriter w;
    for (int32_t row = 0; row < f.height; ++row)
        for (int32_t col = 0; col < f.rawWidth; ++col)
            w.Put(Ramp(row, col, bits), 12);
    return w.Finish();
}

// The layout is big-endian, with the two XOR keys at 308 and 310 and the samples from offset 12.
std::string PhaseOne(const TFrame& f, int32_t bits)
{
    TRawBytes b(0, true);
    constexpr uint16_t a = 0x1234, k = 0xBEEF;
    b.Put32(8, 0);
    b.Put16(308, a);
    b.Put16(310, k);
    for (int32_t row = 0; row < f.height; ++row)
        for (int32_t col = 0; col < f.rawWidth; col += 2) {
            const uint32_t first = Ramp(row, col, bits), second = Ramp(row, col + 1, bits);
            // Each pair of samples swaps the bits under 0xAAAA; the first word is then XORed with
            // a and the second with k.
            const uint32_t x = (second & 0xAAAA) | (first & 0x5555);
            const uint32_t y = (first & 0xAAAA) | (second & 0x5555);
            const size_t at = 12 + 2 * size_t(row * f.rawWidth + col);
            b.Put16(at, x ^ a);
            b.Put16(at + 2, y ^ k);
        }
    b.Grow(400);
    return b.data;
}

std::string Dc120(const TFrame& f, int32_t bits)
{
    static constexpr int32_t multiplier[4] = {162, 192, 187, 92};
    static constexpr int32_t addend[4] = {0, 636, 424, 212};
    std::string data;
    for (int32_t row = 0; row < f.height; ++row) {
        std::string line(848, '\0');
        // Each 848-byte row is rotated by a row-dependent offset: row 1 gets (192 + 636) % 848 =
        // 828, so column 20 wraps to byte 0.
        const int32_t shift = (row * multiplier[row & 3] + addend[row & 3]) % 848;
        for (int32_t col = 0; col < f.width; ++col)
            line[size_t((col + shift) % 848)] = char(Ramp(row, col, bits));
        data += line;
    }
    return data;
}

// KodakEasy reuses Bytes8, and its 8-bit ramp is expected back shifted by 2.
const TLoaderCase LoaderCases[] = {
    {"Be16", be16_load_raw, {3, 8, 8}, 16, 0, [](const TFrame& f, int32_t n) { return Words(f, n, true, 0); }},
    {"BeHigh12", be_high12_load_raw, {3, 8, 8}, 12, 2, [](const TFrame& f, int32_t n) { return Words(f, n, true, 4); }},
    {"BeLow12", be_low12_load_raw, {3, 8, 8}, 12, 2, [](const TFrame& f, int32_t n) { return Words(f, n, true, 0); }},
    {"BeLow10", be_low10_load_raw, {3, 8, 8}, 10, 4, [](const TFrame& f, int32_t n) { return Words(f, n, true, 0); }},
    {"LeHigh12",
     le_high12_load_raw,
     {3, 8, 8},
     12,
     2,
     [](const TFrame& f, int32_t n) { return Words(f, n, false, 4); }},
    {"Nucore", nucore_load_raw, {3, 8, 8}, 14, 2, [](const TFrame& f, int32_t n) { return Words(f, n, false, 0); }},
    {"EightBit", eight_bit_load_raw, {3, 8, 10}, 8, 6, Bytes8},
    {"Packed12", packed12_load_raw, {3, 8, 14}, 12, 2, Packed12},
    {"CanonPacked10", canon_packed10_load_raw, {3, 8, 16}, 10, 4, CanonPacked10},
    {"Qv5700", qv5700_load_raw, {2, 8, 8}, 10, 4, Qv5700},
    {"PowerShot600", powershot600_load_raw, {5, 854, 854}, 10, 4, PowerShot600},
    {"NikonPacked12", nikon_packed12_load_raw, {4, 16, 16}, 12, 2, NikonPacked12},
    {"Nikon10", nikon_10bit_load_raw, {3, 8, 8}, 10, 4, Nikon10},
    {"Nikon12", nikon_12bit_load_raw, {3, 8, 8}, 12, 2, Nikon12},
    {"KodakEasy", kodak_easy_load_raw, {3, 8, 8}, 8, 2, Bytes8},
    {"KodakDc120", kodak_dc120_load_raw, {6, 848, 848}, 8, 6, Dc120},
    {"PhaseOne", phase_one_load_raw, {3, 8, 8}, 16, 0, PhaseOne},
};

} // namespace

// Gives gtest the case's name when it prints a parameter.
void PrintTo(const TLoaderCase& test, std::ostream* out) { *out << test.name; }

class RawLoaders : public testing::TestWithParam<TLoaderCase> {};

// Prepares a context as identification and the reader leave it.
void Prepare(TRawTestContext& context, int32_t height, int32_t width, int32_t rawWidth)
{
    context->height = context->raw_height = context->iheight = height;
    context->width = context->iwidth = width;
    context->raw_width = rawWidth;
    context->filters = 0x94949494;
    context->order = 0x4D4D;
    context->model = "D100";
    ASSERT_TRUE(context->Image.Allocate(size_t(height) * size_t(width)));
}

// Image holds one multi-channel pixel per visible position, width pixels to a row. The channel
// read is the one FilterColor assigns to row and col under the filters that Prepare set.
uint16_t SampleAt(TRawDecodeContext& context, int32_t row, int32_t col)
{
    return context.Image[size_t(row) * size_t(context.width) + size_t(col)][size_t(FilterColor(context, row, col))];
}

TEST_P(RawLoaders, DecodeTheRampShifted)
{
    const TLoaderCase& test = GetParam();
    const TFrame& f = test.frame;
    TRawTestContext context(test.encode(f, test.bits));
    Prepare(context, f.height, f.width, f.rawWidth);
    test.loader(*context);
    // Only the visible columns are compared; the masked ones past width are not read back.
    for (int32_t row = 0; row < f.height; ++row)
        for (int32_t col = 0; col < f.width; ++col)
            ASSERT_EQ(SampleAt(*context, row, col), uint16_t(Ramp(row, col, test.bits) << test.shift))
                << row << "," << col;
    EXPECT_FALSE(context->fuji_rotated);
}

// The last argument names each instance after its case, as in
// Layouts/RawLoaders.DecodeTheRampShifted/Nikon10.
INSTANTIATE_TEST_SUITE_P(Layouts, RawLoaders, testing::ValuesIn(LoaderCases),
                         [](const testing::TestParamInfo<TLoaderCase>& param) {
                             return std::string(param.param.name);
                         });

// The masked columns right of the visible area give the black level.
TEST(RawLoaderBlack, FromMaskedColumns)
{
    // In each row, columns 8 to 15 hold 100 from CanonPacked10, while the ramp fills columns 0 to
    // 7.
    const TFrame f{3, 8, 16};
    TRawTestContext packed(CanonPacked10(f, 10));
    Prepare(packed, f.height, f.width, f.rawWidth);
    canon_packed10_load_raw(*packed);
    // At this loader's shift of 4, 100 becomes 1600.
    EXPECT_EQ(packed->black, 100 * 16);
}
