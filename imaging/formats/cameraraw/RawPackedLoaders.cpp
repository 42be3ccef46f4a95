// Loaders of plain and bit-packed samples.
#include <cstdlib>

#include "imaging/formats/QkFormatRows.h"
#include "imaging/formats/cameraraw/RawLoaderSupport.h"
#include "imaging/formats/cameraraw/RawLoaders.h"
#include "platform/core/BitReader.h"
#include "platform/core/ByteReader.h"

namespace {

void unpacked_load_raw(TRawDecodeContext& context, int16_t order, int32_t shift)
{
    SetRowProgressCount(context, context.height);
    for (int32_t row = 0; row < context.height; ++row) {
        ReportRowProgress(context, row);
        const std::vector<uint16_t> words = ReadRowWords(context, context.raw_width, order, "unpacked_load_raw()");
        for (int32_t col = 0; col < context.width; ++col) {
            // Reads raw_width words per row in the given order and keeps width of them, starting
            // at left_margin; positions past the row read as 0. A positive shift moves right and a
            // negative one left, so be_low12 turns 0x0FFF into 0x3FFC.
            const size_t at = size_t(col + context.left_margin);
            const uint32_t word = at < words.size() ? words[at] : 0;
            SetBayerSample(context, row, col, uint16_t(shift >= 0 ? word >> shift : word << -shift));
        }
    }
}

} // namespace

void powershot600_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    TMaskedBlack black;
    int32_t row = 0;
    for (int32_t irow = 0; irow < context.height; ++irow) {
        ReportRowProgress(context, irow);
        // Rows are 1120 bytes: 112 units of 10 bytes, with 8 ten-bit samples per unit. Bytes 0 and
        // 2 to 8 carry the high eight bits. Byte 1 holds the low pairs of samples 0 to 3, from its
        // top bits down; byte 9 holds those of samples 4 to 7, from its bottom bits up.
        const std::vector<uint8_t> data = ReadRowBytes(context, 1120, "powershot600_load_raw()");
        for (int32_t unit = 0; unit < 112; ++unit) {
            const uint8_t* d = &data[size_t(unit) * 10];
            const uint8_t high[8] = {d[0], d[2], d[3], d[4], d[5], d[6], d[7], d[8]};
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t low = k < 4 ? (d[1] >> (6 - 2 * k)) & 3 : (d[9] >> (2 * (k - 4))) & 3;
                const uint32_t sample = uint32_t(high[k]) << 2 | uint32_t(low);
                const int32_t col = unit * 8 + k;
                // Samples past width add to black, scaled by 16 in Finish, but only for rows
                // inside the image.
                if (col < context.width)
                    SetBayerSample(context, row, col, uint16_t(sample << 4));
                else if (row < context.height)
                    black.sum += sample;
            }
        }
        // Rows advance by two and restart at 1 once they pass the height.
        if ((row += 2) > context.height)
            row = 1;
    }
    black.Finish(context, 16);
}

void canon_packed10_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    TMaskedBlack black;
    // Ten bits per sample, so raw_width 1000 needs 1250 bytes; PutFrameSample routes the margin
    // columns into black.
    const int64_t rowBytes = int64_t(context.raw_width) * 10 / 8;
    for (int32_t row = 0; row < context.height; ++row) {
        ReportRowProgress(context, row);
        std::vector<uint8_t> data = ReadRowBytes(context, rowBytes, "canon_packed10_load_raw()");
        // The bytes come in swapped pairs, a last odd one paired with a
        // zero; a last partial unit reads as zeros.
        data.resize(data.size() + data.size() % 2);
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
        TBitReader bits(data);
        for (int32_t col = 0; col < context.raw_width; ++col) {
            const uint32_t sample = bits.Read(10);
            PutFrameSample(context, row, col, uint16_t(sample << 4), sample, black);
        }
    }
    black.Finish(context, 16);
}

void nikon_12bit_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    GetBits(context, -1);
    // Models starting with "E" store rows interlaced; height 6 maps irows 0 to 5 to rows 0, 2, 4,
    // 1, 3, 5. On reaching row 1, models whose number after "E" is below 5000 (atoi of "950" for
    // "E950") restart reading at half the file size.
    const bool interlaced = StartsWith(context.model, "E");
    const int32_t half = context.height / 2;
    for (int32_t irow = 0; irow < context.height; ++irow) {
        ReportRowProgress(context, irow);
        int32_t row = irow;
        if (interlaced && half > 0) {
            row = irow / half + (2 * irow) % context.height;
            if (row == 1 && std::atoi(context.model.c_str() + 1) < 5000) {
                SeekTo(context, context.fsize / 2);
                GetBits(context, -1);
            }
        }
        for (int32_t col = 0; col < context.raw_width; ++col) {
            const uint32_t sample = GetBits(context, 12);
            const int32_t visible = col - context.left_margin;
            if (visible >= 0 && visible < context.width)
                SetBayerSample(context, row, visible, uint16_t(sample << 2));
            // With this compression value, 8 bits follow every tenth sample and are skipped.
            if (context.tiff_compression == 34713 && col % 10 == 9)
                GetBits(context, 8);
        }
    }
}

void nikon_packed12_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    int32_t row = 0;
    for (int32_t irow = 0; irow < context.height; ++irow) {
        ReportRowProgress(context, irow);
        std::vector<uint8_t> data = ReadRowBytes(context, int64_t(context.width) * 3 / 2, "nikon_packed12_load_raw()");
        // The last unit of a row may be partial.
        data.resize(data.size() + 12);
        for (int32_t col = 0; col < context.width; col += 8) {
            const uint8_t* d = &data[size_t(col) * 3 / 2];
            // Each 12-byte unit holds eight 12-bit samples, taken from fixed byte positions; the
            // 12 padding bytes are zeros, so a partial last unit reads within the vector.
            const uint32_t samples[8] = {uint32_t(d[2] >> 4) + uint32_t(d[3] << 4),  uint32_t(d[2] << 8) + d[1],
                                         uint32_t(d[7] >> 4) + uint32_t(d[0] << 4),  uint32_t(d[7] << 8) + d[6],
                                         uint32_t(d[4] >> 4) + uint32_t(d[5] << 4),  uint32_t(d[4] << 8) + d[11],
                                         uint32_t(d[9] >> 4) + uint32_t(d[10] << 4), uint32_t(d[9] << 8) + d[8]};
            for (int32_t k = 0; k < 8 && col + k < context.width; ++k)
                SetBayerSample(context, row, col + k, uint16_t((samples[k] & 0xFFF) << 2));
        }
        // Rows go by two. Once the rows from 0 reach the height, a fixed gap that depends on the
        // width is skipped, and the rest follow from row 1.
        if ((row += 2) == context.height) {
            SkipBytes(context, context.width == 1616 ? 8792 : 424);
            row = 1;
        }
    }
}

void nikon_10bit_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    GetBits(context, -1);
    for (int32_t irow = 0; irow < context.height; ++irow) {
        ReportRowProgress(context, irow);
        // Rows are placed at twice the input index modulo height, and 28 bytes follow each row.
        const int32_t row = (2 * irow) % context.height;
        for (int32_t col = 0; col < context.width; ++col)
            SetBayerSample(context, row, col, uint16_t(GetBits(context, 10) << 4));
        for (int32_t skip = 0; skip < 28; ++skip)
            GetBits(context, 8);
    }
}

void packed12_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    GetBits(context, -1);
    // raw_width counts bytes here. Width 1000 at 1.5 bytes per sample is 1500 bytes, so raw_width
    // 1504 skips 4 bytes per row.
    const int32_t skip = context.raw_width - context.width * 3 / 2;
    for (int32_t row = 0; row < context.height; ++row) {
        ReportRowProgress(context, row);
        for (int32_t col = 0; col < context.width; ++col)
            SetBayerSample(context, row, col, uint16_t(GetBits(context, 12) << 2));
        for (int32_t i = 0; i < skip; ++i)
            GetBits(context, 8);
    }
}

void be16_load_raw(TRawDecodeContext& context) { unpacked_load_raw(context, 0x4D4D, 0); }
void be_high12_load_raw(TRawDecodeContext& context) { unpacked_load_raw(context, 0x4D4D, 2); }
void be_low12_load_raw(TRawDecodeContext& context) { unpacked_load_raw(context, 0x4D4D, -2); }
void be_low10_load_raw(TRawDecodeContext& context) { unpacked_load_raw(context, 0x4D4D, -4); }
void le_high12_load_raw(TRawDecodeContext& context) { unpacked_load_raw(context, 0x4949, 2); }

void olympus_interlaced_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    const int32_t half = std::max(context.height / 2, 1);
    // Rounded down to a negative multiple of 2048: width 1000 and height 100 give -75000 & -2048 =
    // -75776. Row 0 reads from data_offset, and row 1 starts the second field 75776 bytes further
    // on.
    const int64_t field = (-int64_t(context.width) * context.height * 3 / 4) & -2048;
    for (int32_t irow = 0; irow < context.height; ++irow) {
        ReportRowProgress(context, irow);
        // With height 100, irows 0 to 49 give rows 0 to 98 by twos, and irows 50 to 99 give rows 1
        // to 99.
        const int32_t row = (2 * irow) % context.height + irow / half;
        if (row < 2) {
            SeekTo(context, context.data_offset - row * field);
            GetBits(context, -1);
        }
        for (int32_t col = 0; col < context.width; ++col)
            SetBayerSample(context, row, col, uint16_t(GetBits(context, 12) << 2));
    }
}

void eight_bit_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    for (int32_t row = 0; row < context.height; ++row) {
        ReportRowProgress(context, row);
        // Each byte is scaled by 64, and only the first width of the raw_width bytes are kept.
        const std::vector<uint8_t> data = ReadRowBytes(context, context.raw_width, "eight_bit_load_raw()");
        for (int32_t col = 0; col < context.width && size_t(col) < data.size(); ++col)
            SetBayerSample(context, row, col, uint16_t(data[size_t(col)] << 6));
    }
}

void qv5700_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    for (int32_t row = 0; row < context.height; ++row) {
        ReportRowProgress(context, row);
        // Rows are 3232 bytes. The first 3220 form 644 groups of 5 bytes with four 10-bit samples
        // each, 2576 in all; the mask keeps 10 bits.
        const std::vector<uint8_t> data = ReadRowBytes(context, 3232, "qv5700_load_raw()");
        int32_t col = 0;
        for (size_t at = 0; at < 3220; at += 5) {
            const uint8_t* d = &data[at];
            const uint32_t samples[4] = {uint32_t(d[0] << 2) + (d[1] >> 6), uint32_t(d[1] << 4) + (d[2] >> 4),
                                         uint32_t(d[2] << 6) + (d[3] >> 2), uint32_t(d[3] << 8) + d[4]};
            for (const uint32_t sample : samples) {
                if (col < context.width)
                    SetBayerSample(context, row, col, uint16_t((sample & 0x3FF) << 4));
                ++col;
            }
        }
    }
}

void nucore_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    // For a model starting with "B" at width 2598, rows are stored bottom-up, with even input rows
    // from the last row and odd ones from the middle. Height 4 maps irows 0 to 3 to rows 3, 1, 2,
    // 0.
    const bool folded = StartsWith(context.model, "B") && context.width == 2598;
    for (int32_t irow = 0; irow < context.height; ++irow) {
        ReportRowProgress(context, irow);
        const std::vector<uint16_t> words = ReadRowWords(context, context.width, 0x4949, "nucore_load_raw()");
        int32_t row = irow;
        if (folded)
            row = context.height - 1 - irow / 2 - ((irow & 1) ? context.height / 2 : 0);
        for (int32_t col = 0; col < context.width; ++col)
            SetBayerSample(context, row, col, uint16_t(words[size_t(col)] << 2));
    }
}

void ixpress_load_raw(TRawDecodeContext& context)
{
    SetRowProgressCount(context, context.height);
    // Data starts at a fixed offset. Each stored row of 4090 words fills image rows from the
    // bottom up with columns mirrored, so column 0 takes word width-1.
    SeekTo(context, 49384);
    for (int32_t row = context.height - 1, done = 0; row >= 0; --row, ++done) {
        ReportRowProgress(context, done);
        const std::vector<uint16_t> words = ReadRowWords(context, 4090, 0x4949, "ixpress_load_raw()");
        for (int32_t col = 0; col < context.width; ++col) {
            const int32_t at = context.width - 1 - col;
            if (at >= 0 && at < 4090)
                SetBayerSample(context, row, col, words[size_t(at)]);
        }
    }
}

void phase_one_load_raw(TRawDecodeContext& context)
{
    // Two header words past a length-prefixed block are XORed into even and odd words. The seek
    // then skips 12 bytes plus top_margin rows of raw_width 16-bit words.
    SkipBytes(context, 8);
    SkipBytes(context, int64_t(Get4(context)) + 296);
    const uint16_t a = Get2(context);
    const uint16_t b = Get2(context);
    SeekTo(context, context.data_offset + 12 + int64_t(context.top_margin) * context.raw_width * 2);
    SetRowProgressCount(context, context.height);
    for (int32_t row = 0; row < context.height; ++row) {
        ReportRowProgress(context, row);
        std::vector<uint16_t> words = ReadRowWords(context, context.raw_width, 0x4D4D, "phase_one_load_raw()");
        // After the XOR, each pair exchanges its 0xAAAA bits, so the first word keeps its own
        // 0x5555 bits and takes the second word's 0xAAAA bits.
        for (size_t i = 0; i + 1 < words.size(); i += 2) {
            const uint16_t x = uint16_t(words[i] ^ a);
            const uint16_t y = uint16_t(words[i + 1] ^ b);
            words[i] = uint16_t((y & 0xAAAA) | (x & 0x5555));
            words[i + 1] = uint16_t((x & 0xAAAA) | (y & 0x5555));
        }
        for (int32_t col = 0; col < context.width; ++col) {
            const size_t at = size_t(col + context.left_margin);
            if (at < words.size())
                SetBayerSample(context, row, col, words[at]);
        }
    }
}

// Ten bytes carry eight pixels: five in the first five eighths of the
// sensor and three in the rest. The units are read to the end of the file,
// so data for less than a sixteenth of the sensor is refused first.
void rollei_load_raw(TRawDecodeContext& context)
{
    const int64_t pixels = int64_t(context.raw_width) * context.raw_height;
    if (!DataCanFill(context.fsize - Tell(context), pixels / 8 * 10)) {
        context.data_error = true;
        return;
    }
    int64_t index = 0;
    int64_t second = pixels * 5 / 8;
    // Maps a linear sensor index to a row and column of raw_width, minus the margins; indices
    // outside the visible area are dropped.
    const auto store = [&context](int64_t at, uint32_t value) {
        if (context.raw_width <= 0)
            return;
        const int64_t row = at / context.raw_width - context.top_margin;
        const int64_t col = at % context.raw_width - context.left_margin;
        if (row >= 0 && row < context.height && col >= 0 && col < context.width)
            SetBayerSample(context, int32_t(row), int32_t(col), uint16_t((value & 0x3FF) << 4));
    };
    uint8_t unit[10];
    while (Tell(context) + 10 <= context.fsize) {
        ReadRawBytes(context, unit, 10);
        uint32_t bits = 0;
        // The top six bits of each pair's first byte, five in all, join into 30 bits. These yield
        // the three 10-bit samples at shifts 20, 10 and 0.
        for (int32_t k = 0; k < 5; ++k) {
            store(index++, LoadBe16(&unit[2 * k]));
            bits = (bits << 6) | (unit[2 * k] >> 2);
        }
        for (int32_t shift = 20; shift >= 0; shift -= 10)
            store(second++, bits >> shift);
    }
}
