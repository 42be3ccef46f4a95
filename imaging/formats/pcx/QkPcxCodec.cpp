/*
 * Turns the 128-byte PCX header into fields and back, and codes plane lines with PCX run-length
 * coding. The decoder keeps its read position and any unfinished run between calls, so successive
 * DecodeLine calls walk through one image's data in file order. The encoder appends each line to a
 * caller's buffer.
 */
#include "imaging/formats/pcx/QkPcxCodec.h"

#include <algorithm>
#include <cstring>

#include "platform/core/ByteReader.h"

namespace {

constexpr uint8_t RunFlags = 0xC0;

void PutHeaderWord(std::array<uint8_t, PcxHeaderSize>& bytes, size_t offset, int32_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

TRGBPixel PaletteEntryFromFile(const uint8_t* triple) { return TRGBPixel{triple[2], triple[1], triple[0]}; }

void PaletteEntryToFile(const TRGBPixel& colour, uint8_t* triple)
{
    triple[0] = colour.r;
    triple[1] = colour.g;
    triple[2] = colour.b;
}

TPcxHeader ParsePcxHeader(std::span<const uint8_t, PcxHeaderSize> bytes)
{
    TByteReader fields(bytes);
    TPcxHeader header;
    header.Manufacturer = fields.U8();
    header.Version = fields.U8();
    header.Encoding = fields.U8();
    header.BitsPerPixel = fields.U8();
    header.XMin = fields.U16();
    header.YMin = fields.U16();
    header.XMax = fields.U16();
    header.YMax = fields.U16();
    header.DpiX = fields.U16();
    header.DpiY = fields.U16();
    for (TRGBPixel& entry : header.Palette)
        entry = PaletteEntryFromFile(fields.Take(3));
    fields.Skip(1);
    header.Planes = fields.U8();
    header.BytesPerLine = fields.U16();
    header.PaletteInfo = fields.U16();
    return header;
}

std::array<uint8_t, PcxHeaderSize> PcxHeaderBytes(const TPcxHeader& header)
{
    // Bytes not set below (64, and 70 onwards) stay zero; words are stored low byte first and cut
    // to 16 bits.
    std::array<uint8_t, PcxHeaderSize> bytes{};
    bytes[0] = header.Manufacturer;
    bytes[1] = header.Version;
    bytes[2] = header.Encoding;
    bytes[3] = header.BitsPerPixel;
    PutHeaderWord(bytes, 4, header.XMin);
    PutHeaderWord(bytes, 6, header.YMin);
    PutHeaderWord(bytes, 8, header.XMax);
    PutHeaderWord(bytes, 10, header.YMax);
    PutHeaderWord(bytes, 12, header.DpiX);
    PutHeaderWord(bytes, 14, header.DpiY);
    for (size_t i = 0; i < header.Palette.size(); ++i)
        PaletteEntryToFile(header.Palette[i], &bytes[16 + i * 3]);
    bytes[65] = header.Planes;
    PutHeaderWord(bytes, 66, header.BytesPerLine);
    PutHeaderWord(bytes, 68, header.PaletteInfo);
    return bytes;
}

void TPcxLineDecoder::DecodeLine(std::span<uint8_t> line)
{
    if (runLength_)
        DecodeRuns(line);
    else
        CopyRaw(line);
}

void TPcxLineDecoder::CopyRaw(std::span<uint8_t> line)
{
    // For raw data, copies what is left and zero-fills the rest of the line once the data runs
    // out.
    const size_t count = std::min(line.size(), data_.size() - position_);
    const auto rest = std::copy_n(data_.begin() + position_, count, line.begin());
    std::fill(rest, line.end(), uint8_t(0));
    position_ += count;
}

void TPcxLineDecoder::DecodeRuns(std::span<uint8_t> line)
{
    size_t x = 0;
    while (x < line.size()) {
        // A run left over from the previous line is spent first. For example, C5 7F on a 3-byte
        // line writes three 7F bytes and leaves a count of 2 for the next line.
        if (pendingCount_ > 0) {
            const size_t count = std::min(size_t(pendingCount_), line.size() - x);
            std::memset(line.data() + x, pendingByte_, count);
            x += count;
            pendingCount_ -= static_cast<int32_t>(count);
            continue;
        }
        if (position_ >= data_.size())
            break;
        const uint8_t byte = data_[position_++];
        // A byte without both top bits set is a literal; one with them holds, in its low six bits,
        // a count for the byte that follows.
        if ((byte & RunFlags) != RunFlags) {
            line[x++] = byte;
            continue;
        }
        // A count byte with nothing after it ends the data, and a count of 0 consumes its value
        // byte but writes nothing.
        if (position_ >= data_.size())
            break;
        pendingCount_ = byte & PcxLongestRun;
        pendingByte_ = data_[position_++];
    }
    std::fill(line.begin() + x, line.end(), uint8_t(0));
}

void PcxEncodeLine(const uint8_t* bytes, int32_t count, int32_t stride, std::vector<uint8_t>& out)
{
    int32_t i = 0;
    while (i < count) {
        const uint8_t value = bytes[size_t(i) * stride];
        int32_t run = 1;
        while (i + run < count && run < PcxLongestRun && bytes[size_t(i + run) * stride] == value)
            ++run;
        // A lone byte with both top bits set is still written as a run of one, or a decoder would
        // read it as a count: 0xC3 becomes C1 C3. Runs stop at 63, so 100 equal bytes v become FF
        // v, E5 v.
        if (run > 1 || (value & RunFlags) == RunFlags)
            out.push_back(static_cast<uint8_t>(RunFlags | run));
        out.push_back(value);
        i += run;
    }
}
