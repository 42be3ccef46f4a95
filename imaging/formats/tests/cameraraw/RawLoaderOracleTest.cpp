// Whole camera files of pseudo-random sensor data, identified and loaded by
// us and dumped raw by dcraw (-D -4): every visible sample must agree once
// our loader's shift is undone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "imaging/formats/cameraraw/RawIdentify.h"
#include "imaging/formats/tests/cameraraw/RawFileBuilder.h"
#include "imaging/formats/tests/cameraraw/RawTestEncoding.h"
#include "testing/Commands.h"

struct TOracleCase {
    const char* name;
    std::function<std::string()> file;
    int32_t shift;
};

namespace {

// Deterministic noise, so that every bit of every sample takes both values.
void FillNoise(TRawBytes& bytes, size_t at, size_t count)
{
    bytes.Grow(at + count);
    uint32_t state = 0x2545F491;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes.data[at + i] = char(state >> 24);
    }
}

uint32_t Noise(int32_t row, int32_t col, int32_t bits)
{
    uint32_t x = uint32_t(row) * 0x9E3779B1u ^ uint32_t(col) * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x & ((1u << bits) - 1);
}

// A Kodak TIFF whose raw directory at 512 describes the frame at 4096.
std::string KodakFile(const std::string& model, int32_t height, int32_t width, uint32_t compression,
                      const std::string& frame)
{
    TRawBytes b(0, true);
    WriteTiff(b, 0,
              {{{271, 2, 6, 0, NulText("Kodak")},
                {272, 2, uint32_t(model.size() + 1), 0, NulText(model)},
                {330, 4, 1, 512, {}}}});
    // {tag, type, value}: dcraw takes the compression only as a 16-bit value.
    const std::array<uint32_t, 3> raw[] = {{256, 4, uint32_t(width)},
                                           {257, 4, uint32_t(height)},
                                           {259, 3, compression},
                                           {262, 3, 32803},
                                           {273, 4, 4096}};
    b.Put16(512, uint32_t(std::size(raw)));
    for (size_t i = 0; i < std::size(raw); ++i) {
        b.Put16(514 + 12 * i, raw[i][0]);
        b.Put16(516 + 12 * i, raw[i][1]);
        b.Put32(518 + 12 * i, 1);
        b.Put(522 + 12 * i, raw[i][2], raw[i][1] == 3 ? 2 : 4);
    }
    b.Grow(4096);
    // dcraw reads its runs ahead and calls a file that ends there truncated.
    return b.data + frame + std::string(4096, '\0');
}

// Coded rows of noise; every third row packed.
std::string KodakCompressedFile()
{
    const auto packed = [](int32_t row) { return row % 3 == 2; };
    const auto value = [packed](int32_t row, int32_t col) {
        const uint32_t noise = Noise(row, col, 12);
        return packed(row) && col % 256 == 0 ? 0xD00u | (noise & 0xFF) : noise;
    };
    return KodakFile("DCS Pro 14N", 24, 304, 65000, KodakRuns(24, 304, value, packed));
}

// A Sony DSC-F828 file: a TIFF naming the camera, the scramble keys and the
// frame at the offsets the camera uses.
std::string SonyF828File()
{
    TRawBytes b;
    WriteTiff(b, 0,
              {{{256, 4, 1, 3360, {}},
                {257, 4, 1, 2460, {}},
                {258, 3, 1, 16, {}},
                {262, 3, 1, 32803, {}},
                {271, 2, 5, 0, NulText("SONY")},
                {272, 2, 9, 0, NulText("DSC-F828")},
                {273, 4, 1, 862144, {}}}});
    FillNoise(b, 4096, 862144 - 4096 + 3360 * 2460 * 2);
    return b.data;
}

// A Rollei d530flex: the text header, then 10-byte units.
std::string RolleiFile()
{
    TRawBytes b;
    b.Text(0, "DSC-Image\r\nHDR=512\r\nX  =1316\r\nY  =1030\r\nTX =0\r\nTY =0\r\nEOHD\r\n");
    FillNoise(b, 512, 1316 * 1030 * 10 / 8);
    return b.data;
}

// The DC120's JPEG of half the frame's rows, its bytes swapped in pairs.
std::string KodakDc120File() { return KodakFile("DC120", 976, 848, 7, PairsSwapped(PlainJpeg(848, 488))); }

const TOracleCase OracleCases[] = {
    {"SonyF828", SonyF828File, 0},
    {"Rollei", RolleiFile, 4},
    {"KodakCompressed", KodakCompressedFile, 2},
    // dcraw keeps the greens at twice the sums' scale as we do, a shift of 5
    // below our green's 6.
    {"KodakDc120Jpeg", KodakDc120File, 5},
};

} // namespace

void PrintTo(const TOracleCase& test, std::ostream* out) { *out << test.name; }

namespace {

// dcraw's 16-bit PGM: the size and the samples, big-endian.
struct TPgm {
    int32_t width = 0, height = 0;
    std::string samples;

    explicit TPgm(const std::string& bytes)
    {
        int32_t maximum = 0;
        int32_t used = 0;
        if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &width, &height, &maximum, &used) == 3)
            samples = bytes.substr(size_t(used) + 1);
    }
    uint16_t At(int32_t row, int32_t col) const
    {
        const size_t at = 2 * (size_t(row) * size_t(width) + size_t(col));
        return uint16_t(uint8_t(samples[at]) << 8 | uint8_t(samples[at + 1]));
    }
};

} // namespace

class RawLoaderOracle : public testing::TestWithParam<TOracleCase> {};

TEST_P(RawLoaderOracle, VisibleSamplesMatchDcraw)
{
    const TOracleCase& test = GetParam();
    const std::string bytes = test.file();
    const std::string path =
        std::string(TEST_BINARY_DIR) + "/cameraraw-oracle-" + std::to_string(getpid()) + "-" + test.name;
    {
        TMemoryStream file;
        file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        file.SaveToFile(path);
    }
    // dcraw calls noise in scrambled frames corrupt on its error stream.
    const TPgm theirs(CommandOutput("dcraw -D -4 -c " + path + " 2>/dev/null"));
    std::filesystem::remove(path);

    TRawTestContext context(bytes);
    ASSERT_EQ(IdentifyCamera(*context), 0);
    ASSERT_EQ(theirs.width, context->width);
    ASSERT_EQ(theirs.height, context->height);
    ASSERT_EQ(theirs.samples.size(), 2 * size_t(theirs.width) * size_t(theirs.height));
    context->iheight = context->height;
    context->iwidth = context->width;
    ASSERT_TRUE(context->Image.Allocate(size_t(context->height) * size_t(context->width)));
    context->load_raw(*context);
    for (int32_t row = 0; row < context->height; ++row)
        for (int32_t col = 0; col < context->width; ++col) {
            const TRawPixel& pixel = context->Image[size_t(row) * size_t(context->width) + size_t(col)];
            ASSERT_EQ(pixel[size_t(FilterColor(*context, row, col))] >> test.shift, theirs.At(row, col))
                << row << "," << col;
        }
}

INSTANTIATE_TEST_SUITE_P(Files, RawLoaderOracle, testing::ValuesIn(OracleCases),
                         [](const testing::TestParamInfo<TOracleCase>& param) {
                             return std::string(param.param.name);
                         });
