/*
 * Builds lossless JPEG streams bit by bit and runs ljpeg_load_raw on them through a raw decode
 * context, then checks where each sample lands, which colour plane it fills, its scaling and the
 * black level. TLosslessEncoder writes a frame of two interleaved components with one Huffman code
 * per difference length, so each expected value comes straight from the sample function. The cases
 * cover margin trimming, the wide sensor's three slices, and frames that must leave the image
 * untouched.
 */
#include <gtest/gtest.h>

#include "imaging/formats/cameraraw/RawLoaders.h"
#include "imaging/formats/tests/cameraraw/RawFileBuilder.h"

namespace {

// A two-table lossless JPEG whose 17 length symbols all have 5-bit codes
// 0..16, as a camera's encoder would write it for the loader's predictors.
class TLosslessEncoder {
public:
    TLosslessEncoder(int32_t rows, int32_t columns) : rows_(rows), columns_(columns) {}

    std::string Encode(const std::function<int32_t(int32_t, int32_t)>& sample)
    {
        std::string out = "\xFF\xD8";
        // Frame header: 12-bit precision, the rows, then columns / 2 frame columns of two
        // components, so 12 sensor columns make a frame 6 wide with two samples per frame column.
        Segment(out, 0xFFC3,
                {12, uint8_t(rows_ >> 8), uint8_t(rows_), uint8_t(columns_ / 2 >> 8), uint8_t(columns_ / 2), 2, 1, 0x11,
                 0, 2, 0x11, 0});
        std::vector<uint8_t> tables;
        // Each table lists 17 codes of length 5 and the symbols 0 to 16 in order, so canonical
        // assignment gives symbol s the 5-bit code s; this is why PutDifference can write the
        // length itself as 5 bits.
        for (uint8_t table = 0; table < 2; ++table) {
            tables.push_back(table);
            for (int32_t length = 1; length <= 16; ++length)
                tables.push_back(length == 5 ? 17 : 0);
            for (uint8_t symbol = 0; symbol <= 16; ++symbol)
                tables.push_back(symbol);
        }
        Segment(out, 0xFFC4, tables);
        // Scan header: component 1 uses table 0, component 2 table 1, predictor 1 (the sample to
        // the left), no point transform.
        Segment(out, 0xFFDA, {2, 1, 0x00, 2, 0x11, 1, 0, 0});
        // A row's first two samples are predicted from the same column one row up, starting at
        // 2048, half the 12-bit range; later ones from the previous sample of the same component,
        // col & 1.
        int32_t vertical[2] = {2048, 2048};
        int32_t horizontal[2] = {0, 0};
        for (int32_t row = 0; row < rows_; ++row)
            for (int32_t col = 0; col < columns_; ++col) {
                const int32_t value = sample(row, col);
                const int32_t predicted = col < 2 ? vertical[col] : horizontal[col & 1];
                PutDifference(value - predicted);
                if (col < 2)
                    vertical[col] = value;
                horizontal[col & 1] = value;
            }
        return out + Flush() + "\xFF\xD9";
    }

private:
    static void Segment(std::string& out, uint16_t marker, const std::vector<uint8_t>& data)
    {
        const size_t length = data.size() + 2;
        out += char(marker >> 8);
        out += char(marker & 0xFF);
        out += char(length >> 8);
        out += char(length & 0xFF);
        out.append(data.begin(), data.end());
    }
    // Writes the low count bits of value, most significant first; a completed 0xFF byte gets a
    // 0x00 after it so it cannot be read as a marker.
    void PutBits(uint32_t value, int32_t count)
    {
        for (int32_t i = count - 1; i >= 0; --i) {
            byte_ = uint8_t(byte_ << 1 | ((value >> i) & 1));
            if (++bits_ == 8) {
                data_ += char(byte_);
                if (byte_ == 0xFF)
                    data_ += '\0';
                byte_ = 0;
                bits_ = 0;
            }
        }
    }
    // Codes the difference as its bit length, then that many bits, with negatives stored as diff +
    // 2^length - 1: -3 (length 2) becomes 00, 5 (length 3) becomes 101. Zero is the length alone.
    void PutDifference(int32_t diff)
    {
        int32_t length = 0;
        while ((std::abs(diff) >> length) != 0)
            ++length;
        PutBits(uint32_t(length), 5);
        if (length)
            PutBits(uint32_t(diff >= 0 ? diff : diff + (1 << length) - 1), length);
    }
    std::string Flush()
    {
        while (bits_)
            PutBits(1, 1);
        return data_ + std::string(8, '\0');
    }

    int32_t rows_;
    int32_t columns_;
    std::string data_;
    uint8_t byte_ = 0;
    int32_t bits_ = 0;
};

int32_t LosslessRamp(int32_t row, int32_t col) { return (row * 977 + col * 131 + 7) & 4095; }

} // namespace

// Visible samples land shifted by 2; the masked left columns give black.
TEST(LosslessJpegLoader, DecodesTwoComponentFrame)
{
    // Two masked columns of 300, then ten visible ones: the loader drops left_margin columns,
    // stores visible samples shifted left by 2 in their filter colour plane, and takes black from
    // the masked ones, 300 << 2 = 1200.
    TLosslessEncoder encoder(4, 12);
    TRawTestContext context(
        encoder.Encode([](int32_t row, int32_t col) { return col < 2 ? 300 : LosslessRamp(row, col); }));
    context->raw_height = context->height = context->iheight = 4;
    context->raw_width = 12;
    context->width = context->iwidth = 10;
    context->left_margin = 2;
    context->filters = 0x94949494;
    ASSERT_TRUE(context->Image.Allocate(40));
    ljpeg_load_raw(*context);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t col = 0; col < 10; ++col)
            ASSERT_EQ(context->Image[size_t(row * 10 + col)][size_t(FilterColor(*context, row, col))],
                      LosslessRamp(row, col + 2) << 2);
    EXPECT_EQ(context->black, 300 * 4);
}

// The widest sensor's data come as three vertical slices of 1680, 1680 and
// 1748 columns, each written row by row.
TEST(LosslessJpegLoader, PlacesTheWideSensorSlices)
{
    // 5108 = 1680 + 1680 + 1748, and each sample is its own index in the coded stream, so a value
    // shows which stream sample landed there: row 1, column 0 holds 1680, the first slice's second
    // row.
    constexpr int32_t rows = 2, columns = 5108;
    TLosslessEncoder encoder(rows, columns);
    TRawTestContext context(encoder.Encode([](int32_t row, int32_t col) { return (row * columns + col) & 4095; }));
    context->raw_height = context->height = context->iheight = rows;
    context->raw_width = context->width = context->iwidth = columns;
    context->filters = 0;
    ASSERT_TRUE(context->Image.Allocate(size_t(rows * columns)));
    ljpeg_load_raw(*context);
    const auto at = [&](int32_t row, int32_t col) { return context->Image[size_t(row * columns + col)][0] >> 2; };
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(1, 0), 1680);
    EXPECT_EQ(at(0, 1680), 3360 & 4095);
    EXPECT_EQ(at(1, 1680), 5040 & 4095);
    EXPECT_EQ(at(0, 3360), 6720 & 4095);
    EXPECT_EQ(at(1, 3360), (6720 + 1748) & 4095);
}

// A frame larger than the sensor, or no start-of-image, leaves the image black.
TEST(LosslessJpegLoader, RefusesFramesThatDoNotFit)
{
    TLosslessEncoder encoder(8, 12);
    for (const std::string& data : {encoder.Encode([](int32_t, int32_t) { return 100; }), std::string(64, '\x11')}) {
        TRawTestContext context(data);
        context->raw_height = context->height = context->iheight = 4;
        context->raw_width = context->width = context->iwidth = 12;
        ASSERT_TRUE(context->Image.Allocate(48));
        ljpeg_load_raw(*context);
        for (const TRawPixel& pixel : context->Image.Pixels())
            ASSERT_EQ(pixel, TRawPixel{});
    }
}
