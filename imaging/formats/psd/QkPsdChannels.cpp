/*
 * Turns a Photoshop channel's stored bytes into rows and places those rows in a bitmap.
 * DecodePsdChannel picks the decoder for raw, PackBits or zip data, with or without prediction,
 * decodes one row at a time into a single reused buffer, and hands each row with its index to the
 * caller's handler. LayerChannelData first splits a layer's PackBits block into its row counts and
 * its data. TPsdChannelSink can receive such rows: given a channel id and a row, it writes the
 * samples into the bitmap's colour bytes or its alpha channel, and for a palette image with a
 * transparent index into both.
 */
#include "imaging/formats/psd/QkPsdChannels.h"

#include <algorithm>
#include <memory>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/formats/QkFormatRows.h"
#include "imaging/formats/QkPackBits.h"
#include "imaging/formats/psd/QkPsdLayout.h"
#include "imaging/formats/zstreams/QkZStreams.h"

namespace {

void DecodeRaw(std::span<const uint8_t> data, std::vector<uint8_t>& row, int32_t height, const TPsdRowHandler& onRow)
{
    // Row y is the y-th slice of row.size() bytes, zero-filled past the data's end: 4-byte rows
    // from 10 bytes over 3 rows take bytes 0-3, 4-7, then 8-9 and two zeros.
    for (int32_t y = 0; y < height; ++y) {
        const size_t offset = size_t(y) * row.size();
        std::fill(row.begin(), row.end(), uint8_t(0));
        if (offset < data.size())
            std::copy_n(data.begin() + std::ptrdiff_t(offset), std::min(row.size(), data.size() - offset), row.begin());
        onRow(y, row.data());
    }
}

void DecodePackBitsChannel(const TPsdChannelData& channel, std::vector<uint8_t>& row, int32_t height,
                           const TPsdRowHandler& onRow)
{
    size_t offset = 0;
    for (int32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), uint8_t(0));
        // A row without a count reads nothing and comes out as zeros; a count past the data's end
        // is cut at it.
        const size_t count = size_t(y) < channel.Counts.size() ? channel.Counts[size_t(y)] : 0;
        if (offset < channel.Data.size())
            UnpackBitsRow(channel.Data.subspan(offset, std::min(count, channel.Data.size() - offset)), row);
        // The offset moves by the stated count, whatever unpacking consumed, so one bad row does
        // not shift the rows after it.
        offset += count;
        onRow(y, row.data());
    }
}

// Undoes the zip prediction: every sample holds its difference from the
// sample before it in the row.
void AddRowDeltas(std::span<uint8_t> row, int32_t depth)
{
    if (depth == 16) {
        uint16_t previous = 0;
        // 16-bit samples are big-endian words summed modulo 65536; an odd last byte is left as it
        // is.
        for (size_t i = 0; i + 1 < row.size(); i += 2) {
            previous = uint16_t(previous + LoadBe16(&row[i]));
            row[i] = uint8_t(previous >> 8);
            row[i + 1] = uint8_t(previous);
        }
        return;
    }
    // 8-bit sums wrap modulo 256, so 10, 5, 250 becomes 10, 15, 9.
    for (size_t i = 1; i < row.size(); ++i)
        row[i] = uint8_t(row[i] + row[i - 1]);
}

// Rows are inflated one at a time, so that a channel takes the memory of a
// row whatever it announces, and whatever the stream holds after the last
// row is never read.
bool DecodeZip(const TPsdChannelData& channel, std::vector<uint8_t>& row, int32_t height, int32_t depth,
               const TPsdRowHandler& onRow)
{
    TMemoryStream coded;
    coded.Write(channel.Data.data(), int64_t(channel.Data.size()));
    coded.SetPosition(0);
    // The stream keeps a 64 KB buffer: too much for a worker's stack.
    const auto inflater = std::make_unique<TZDecompressionStream>(coded);
    // 1-bit data has no prediction to undo.
    const bool predicted = channel.Compression == pcZipPredicted && depth != 1;
    for (int32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), uint8_t(0));
        int64_t inflated = 0;
        try {
            // The row was zeroed first, so a short read leaves zeros wherever the stream did not
            // fill it.
            inflated = inflater->Read(row.data(), int64_t(row.size()));
        } catch (const EZLibError&) {
            // Rows already handed on stay handed on; the caller learns only that the channel
            // failed.
            return false;
        }
        // Deltas are undone only over a full row; a partial one passes on as read.
        if (predicted && inflated == int64_t(row.size()))
            AddRowDeltas(row, depth);
        onRow(y, row.data());
    }
    return true;
}

} // namespace

bool DecodePsdChannel(const TPsdChannelData& channel, int64_t rowBytes, int32_t height, int32_t depth,
                      const TPsdRowHandler& onRow)
{
    // The buffer is refilled for every row, so a handler must copy what it keeps before returning.
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    switch (channel.Compression) {
    case pcRaw: DecodeRaw(channel.Data, row, height, onRow); return true;
    case pcPackBits: DecodePackBitsChannel(channel, row, height, onRow); return true;
    case pcZip:
    case pcZipPredicted: return DecodeZip(channel, row, height, depth, onRow);
    // An unknown compression hands on no rows.
    default: return false;
    }
}

int64_t PsdChannelExpansion(uint16_t compression)
{
    switch (compression) {
    case pcPackBits: return PackBitsExpansion;
    case pcZip:
    case pcZipPredicted: return DeflateExpansion;
    default: return 1;
    }
}

TPsdChannelData LayerChannelData(uint16_t compression, std::span<const uint8_t> block, int32_t height)
{
    TPsdChannelData channel;
    channel.Compression = compression;
    channel.Data = block;
    if (compression != pcPackBits)
        return channel;
    // The block opens with one big-endian 16-bit count per row: height 3 over a 20-byte block
    // gives counts from bytes 0-5 and data from byte 6, while a block shorter than its table gives
    // fewer counts and no data.
    const size_t counted = std::min(size_t(height), block.size() / 2);
    for (size_t y = 0; y < counted; ++y)
        channel.Counts.push_back(LoadBe16(&block[2 * y]));
    channel.Data = block.subspan(std::min(block.size(), size_t(height) * 2));
    return channel;
}

TPsdChannelSink::TPsdChannelSink(TQkBitmap& bitmap, TQkPixelFormat format, int32_t depth, int32_t transparentIndex)
    : bitmap_(bitmap), format_(format), depth_(depth), transparentIndex_(transparentIndex), width_(bitmap.GetWidth())
{
    // Ids 0 to colourChannels_ - 1 are colour, and the id just after them is taken as alpha.
    switch (format) {
    case qk24RGB:
    case qkRGB48:
    case qkCIELab: colourChannels_ = 3; break;
    case qkCMYK: colourChannels_ = 4; break;
    default: colourChannels_ = 1; break;
    }
}

uint8_t TPsdChannelSink::Level(const uint8_t* samples, int32_t x) const
{
    // A set bit gives 0 and a clear one 255; wider samples give their first byte, the high byte of
    // a big-endian 16-bit sample.
    if (depth_ == 1)
        return GetBitMSB(samples, x) ? 0 : 255;
    return samples[x * (depth_ / 8)];
}

void TPsdChannelSink::PlaceRow(int32_t channelId, int32_t row, const uint8_t* samples)
{
    if (row < 0 || row >= bitmap_.GetHeight())
        return;
    if (channelId == PsdAlphaId || channelId == colourChannels_) {
        PlaceAlpha(row, samples);
        return;
    }
    if (channelId < 0 || channelId > colourChannels_)
        return;
    PlaceColour(channelId, bitmap_.GetScanline(row), samples);
    // A palette image with a transparent index also takes its alpha from the index row.
    if (format_ == qk8p && transparentIndex_ >= 0)
        PlaceTransparency(row, samples);
}

void TPsdChannelSink::PlaceColour(int32_t channel, uint8_t* pixels, const uint8_t* samples) const
{
    const int32_t w = width_;
    switch (format_) {
    case qk1g:
        // Photoshop's bitmap mode stores 1 for black.
        for (int32_t i = 0; i < (w + 7) / 8; ++i)
            pixels[i] = uint8_t(~samples[i]);
        break;
    case qk8g:
    case qk8p:
        for (int32_t x = 0; x < w; ++x)
            pixels[x] = Level(samples, x);
        break;
    case qk16g:
    case qkRGB48: {
        // Big-endian samples are swapped into little-endian words; for qkRGB48, channel picks one
        // of three words a pixel.
        const int32_t stride = format_ == qk16g ? 1 : 3;
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* word = pixels + 2 * (x * stride + channel);
            word[0] = samples[2 * x + 1];
            word[1] = samples[2 * x];
        }
        break;
    }
    case qk24RGB:
        // Channel 0 lands at byte 2, so the bitmap holds blue, green, red.
        for (int32_t x = 0; x < w; ++x)
            pixels[3 * x + 2 - channel] = Level(samples, x);
        break;
    case qkCMYK:
        for (int32_t x = 0; x < w; ++x)
            pixels[4 * x + channel] = Level(samples, x);
        break;
    case qkCIELab: {
        // a and b move by 128: stored 128 becomes 0, 200 becomes 72 and 0 becomes 128, while L is
        // kept.
        const uint8_t offset = channel == 0 ? 0 : 128;
        for (int32_t x = 0; x < w; ++x)
            pixels[3 * x + channel] = uint8_t(Level(samples, x) - offset);
        break;
    }
    default: break;
    }
}

void TPsdChannelSink::PlaceAlpha(int32_t row, const uint8_t* samples)
{
    TQkBitmap* alpha = bitmap_.GetAlphaChannel();
    if (!alpha)
        return;
    uint8_t* line = alpha->GetScanline(row);
    for (int32_t x = 0; x < width_; ++x)
        line[x] = Level(samples, x);
}

void TPsdChannelSink::PlaceTransparency(int32_t row, const uint8_t* indices)
{
    TQkBitmap* alpha = bitmap_.GetAlphaChannel();
    if (!alpha)
        return;
    uint8_t* line = alpha->GetScanline(row);
    for (int32_t x = 0; x < width_; ++x)
        line[x] = indices[x] == transparentIndex_ ? 0 : 255;
}
