/*
 * Reads the first image of a portable bitmap stream into a bitmap. The header is read token by
 * token, with comments collected, into a TPnmHeader that IsUsable checks. PnmLayoutOf then maps it
 * to a pixel format and parameters, and TPnmDecoder fills the zero-filled bitmap row by row.
 * Samples are scaled through one lookup table built from the maximum value. Short data leaves the
 * remaining pixels at 0 rather than failing, and IsPnmStream probes the same header with a token
 * cap, then restores the stream's position.
 */
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/pnm/QkPnm.h"
#include "platform/core/ByteReader.h"

namespace {

// Buffer size of the buffered reader over the request's stream.
constexpr int64_t PnmBufferSize = 65536;
// Tokens the probe reads before giving up, comments included.
constexpr int32_t ProbeTokenLimit = 501;
// Largest maximum sample value accepted.
constexpr int64_t LargestMaxValue = 65535;

// Values as read: a field is -1 when its token is not a number and stays 0 when missing. Bitmaps
// ('1' and '4') have no maximum, so they take three fields with the magic and a maximum of 1.
struct TPnmHeader {
    char Kind = 0; // '1' to '6'
    int64_t Width = 0;
    int64_t Height = 0;
    int64_t MaxValue = 0;

    bool IsBitmap() const { return Kind == '1' || Kind == '4'; }
    bool IsWide() const { return MaxValue > 255; }
    int32_t FieldCount() const { return IsBitmap() ? 3 : 4; }
};

bool IsComment(const std::string& token) { return !token.empty() && token[0] == '#'; }

// Exactly two characters, 'P' and a digit 1 to 6; anything else yields 0.
char MagicKind(const std::string& token)
{
    if (token.size() == 2 && token[0] == 'P' && token[1] >= '1' && token[1] <= '6')
        return token[1];
    return 0;
}

// Stores the header field number `field` (0 is the magic) from a token.
void TakeHeaderField(TPnmHeader& header, int32_t field, const std::string& token)
{
    switch (field) {
    case 0:
        header.Kind = MagicKind(token);
        if (header.IsBitmap())
            header.MaxValue = 1;
        break;
    case 1: header.Width = PnmTokenNumber(token); break;
    case 2: header.Height = PnmTokenNumber(token); break;
    default: header.MaxValue = PnmTokenNumber(token); break;
    }
}

// Reads the header; the comments before its end go to `comments` when given.
TPnmHeader ReadHeader(TStream& stream, TStringList* comments, int32_t tokenLimit)
{
    TPnmHeader header;
    std::string token;
    int32_t field = 0;
    // Stops after tokenLimit tokens, comments included, at the end of the stream, on an empty
    // token, after a first token that is no magic, or once every field is taken.
    for (int32_t taken = 0; taken < tokenLimit && stream.Position() < stream.Size(); ++taken) {
        ReadPnmToken(stream, token);
        if (token.empty())
            break;
        if (IsComment(token)) {
            // The '#' is dropped; comments after the last field are not read here.
            if (comments)
                comments->Add(token.substr(1));
            continue;
        }
        TakeHeaderField(header, field++, token);
        if (field == 1 && header.Kind == 0)
            break;
        if (field == header.FieldCount())
            break;
    }
    return header;
}

bool IsUsable(const TPnmHeader& header)
{
    // Each dimension must fit int32_t, since the bitmap takes them so, and the pixel count must
    // fit uint32_t: 65536 by 65536 is 2^32 pixels and is refused.
    return header.Kind != 0 && header.Width >= 1 && header.Height >= 1 && header.MaxValue >= 1 &&
        header.MaxValue <= LargestMaxValue && header.Width <= INT32_MAX && header.Height <= INT32_MAX &&
        header.Width * header.Height <= int64_t(UINT32_MAX) && WithinDecodeLimit(header.Width, header.Height);
}

// The file sample (clamped to the maximum) to a target range, truncated.
class TSampleScale {
public:
    // One entry per file value from 0 to the maximum, each v * target / maxValue truncated: a
    // maximum of 15 to 255 maps 7 to 119 and 15 to 255. IsUsable keeps maxValue at least 1.
    TSampleScale(int64_t maxValue, uint32_t target) : FTable(static_cast<size_t>(maxValue) + 1)
    {
        for (size_t v = 0; v < FTable.size(); ++v)
            FTable[v] = static_cast<uint16_t>(v * target / maxValue);
    }
    uint16_t operator()(int64_t sample) const
    {
        // Samples above the maximum read the last entry, the full target, and negative ones entry
        // 0.
        return FTable[static_cast<size_t>(std::clamp<int64_t>(sample, 0, int64_t(FTable.size()) - 1))];
    }

private:
    std::vector<uint16_t> FTable;
};

struct TPnmLayout {
    int32_t BitsPerSample;
    int32_t SamplesPerPixel;
    TQkPixelFormat Format;
};

// ASCII gray and colour are always read to qk24RGB. Binary kinds with a maximum above 255 keep 16
// bits only when the native format is asked for, and otherwise go to qk24RGB. Both bitmap kinds
// become qk1g.
TPnmLayout PnmLayoutOf(const TPnmHeader& header, bool native)
{
    switch (header.Kind) {
    case '1':
    case '4': return {1, 1, qk1g};
    case '2': return {8, 1, qk24RGB};
    case '3': return {8, 3, qk24RGB};
    case '5':
        if (header.IsWide())
            return {16, 1, native ? qk16g : qk24RGB};
        return {8, 1, qk24RGB};
    default:
        if (header.IsWide())
            return {16, 3, native ? qkRGB48 : qk24RGB};
        return {8, 3, qk24RGB};
    }
}

// Reads `count` bytes; what the stream could not supply stays 0.
void ReadRowBytes(TStream& stream, uint8_t* buffer, int64_t count)
{
    // A negative return from Read counts as nothing read.
    const int64_t got = std::max<int64_t>(stream.Read(buffer, count), 0);
    std::fill(buffer + got, buffer + count, uint8_t(0));
}

void StoreGrayRow(TQkBitmap& bitmap, int32_t row, uint8_t* gray, TIOParamsVals& params)
{
    // Spreads one row of gray bytes over the bitmap's 24-bit pixels through ConvertColorRow with
    // the request's parameters.
    ConvertColorRow(gray, ckGray, bitmap.GetScanline(row), &params, bitmap.GetWidth(), ckBGR);
}

// Decodes the pixel data into an allocated bitmap, a row at a time.
class TPnmDecoder {
public:
    TPnmDecoder(TQkReadRequest& request, TStream& stream, const TPnmHeader& header)
        : FRequest(request), FStream(stream), FHeader(header), FWidth(static_cast<int32_t>(header.Width)),
          FHeight(static_cast<int32_t>(header.Height))
    {}

    void Decode()
    {
        // ASCII bitmaps are decoded as one run of digits across rows; every other kind a row at a
        // time, stopping on abort or at the stream's end.
        if (FHeader.Kind == '1') {
            DecodeAsciiBits();
            return;
        }
        TQkRowProgress progress(FRequest.Progress, FHeight);
        // Rows past the end of the data stay as the fill left them.
        for (int32_t row = 0; row < FHeight && !IsAborting(FRequest.Progress) && !AtEnd(); ++row) {
            DecodeRow(row);
            progress.Report(row + 1);
        }
    }

private:
    bool AtEnd() { return FStream.Position() >= FStream.Size(); }

    void DecodeRow(int32_t row)
    {
        switch (FHeader.Kind) {
        case '2': DecodeAsciiRow(row, 1); break;
        case '3': DecodeAsciiRow(row, 3); break;
        case '4': DecodeBitRow(row); break;
        case '5': DecodeGrayRow(row); break;
        default: DecodeColorRow(row); break;
        }
    }

    int64_t NextAsciiSample()
    {
        ReadPnmToken(FStream, FToken);
        // A token that is no number, or is missing, counts as 0.
        return std::max<int64_t>(PnmTokenNumber(FToken), 0);
    }

    // The pixels past the end of the data stay as the fill left them.
    void DecodeAsciiRow(int32_t row, int32_t samples)
    {
        // Every ASCII sample is scaled to 0..255, since PnmLayoutOf gives these kinds an 8-bit
        // format.
        const TSampleScale& scale = SampleScale(255);
        uint8_t* pixel = FRequest.Bitmap.GetScanline(row);
        for (int32_t x = 0; x < FWidth && !AtEnd(); ++x, pixel += 3) {
            uint8_t rgb[3];
            for (int32_t s = 0; s < samples; ++s)
                rgb[s] = static_cast<uint8_t>(scale(NextAsciiSample()));
            // The bitmap is blue first: with three samples blue goes to byte 0 and red to byte 2,
            // and with one the gray sample fills all three.
            pixel[0] = rgb[samples - 1];
            pixel[1] = rgb[samples == 3 ? 1 : 0];
            pixel[2] = rgb[0];
        }
    }

    // "0" is white (a set bit), "1" black; every other byte is skipped.
    void DecodeAsciiBits()
    {
        TQkRowProgress progress(FRequest.Progress, FHeight);
        // x and row carry over between bytes, so digits may run together and rows need no line
        // breaks.
        int32_t x = 0;
        int32_t row = 0;
        char c;
        while (row < FHeight && !IsAborting(FRequest.Progress) && FStream.Read(&c, 1) == 1) {
            if (c != '0' && c != '1')
                continue;
            if (c == '0')
                FRequest.Bitmap.GetScanline(row)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            if (++x == FWidth) {
                x = 0;
                progress.Report(++row);
            }
        }
    }

    // The file's 1 is black; bytes the stream did not supply stay black.
    void DecodeBitRow(int32_t row)
    {
        // Rows are padded to whole bytes: width 10 reads 2 bytes.
        const int64_t rowBytes = (FHeader.Width + 7) / 8;
        uint8_t* line = FRequest.Bitmap.GetScanline(row);
        const int64_t got = std::max<int64_t>(FStream.Read(line, rowBytes), 0);
        for (int64_t i = 0; i < got; ++i)
            line[i] = static_cast<uint8_t>(~line[i]);
    }

    void DecodeGrayRow(int32_t row)
    {
        // Wide samples take two bytes, big-endian.
        const int64_t sampleBytes = FHeader.IsWide() ? 2 : 1;
        FBuffer.resize(static_cast<size_t>(FWidth * sampleBytes));
        ReadRowBytes(FStream, FBuffer.data(), int64_t(FBuffer.size()));
        if (!FHeader.IsWide()) {
            // Narrow gray is scaled when its maximum is below 255, then spread to BGR.
            ScaleBytes(FBuffer.data(), FWidth);
            StoreGrayRow(FRequest.Bitmap, row, FBuffer.data(), FRequest.Params);
        } else if (FRequest.Bitmap.GetPixelFormat() == qk16g) {
            const TSampleScale& scale = SampleScale(65535);
            auto* target = reinterpret_cast<uint16_t*>(FRequest.Bitmap.GetScanline(row));
            for (int32_t x = 0; x < FWidth; ++x)
                target[x] = scale(LoadBe16(&FBuffer[size_t(x) * 2]));
        } else {
            const TSampleScale& scale = SampleScale(255);
            for (int32_t x = 0; x < FWidth; ++x)
                FBuffer[size_t(x)] = static_cast<uint8_t>(scale(LoadBe16(&FBuffer[size_t(x) * 2])));
            StoreGrayRow(FRequest.Bitmap, row, FBuffer.data(), FRequest.Params);
        }
    }

    void DecodeColorRow(int32_t row)
    {
        uint8_t* line = FRequest.Bitmap.GetScanline(row);
        if (!FHeader.IsWide()) {
            // Narrow colour is read straight into the scanline, scaled, then reordered from the
            // file's RGB to the bitmap's BGR.
            ReadRowBytes(FStream, line, int64_t(FWidth) * 3);
            ScaleBytes(line, int64_t(FWidth) * 3);
            SwapRedBlue(line, FWidth);
            return;
        }
        FBuffer.resize(size_t(FWidth) * 6);
        ReadRowBytes(FStream, FBuffer.data(), int64_t(FBuffer.size()));
        if (FRequest.Bitmap.GetPixelFormat() == qkRGB48) {
            const TSampleScale& scale = SampleScale(65535);
            auto* target = reinterpret_cast<uint16_t*>(line);
            for (size_t s = 0; s < size_t(FWidth) * 3; ++s)
                target[s] = scale(LoadBe16(&FBuffer[s * 2]));
            return;
        }
        const TSampleScale& scale = SampleScale(255);
        for (size_t x = 0; x < size_t(FWidth); ++x)
            for (size_t s = 0; s < 3; ++s)
                line[x * 3 + 2 - s] = static_cast<uint8_t>(scale(LoadBe16(&FBuffer[(x * 3 + s) * 2])));
    }

    // 8-bit samples are scaled only below the full range.
    void ScaleBytes(uint8_t* bytes, int64_t count)
    {
        // At a maximum of 255 the bytes are already in range; a maximum of 1 maps 1 to 255.
        if (FHeader.MaxValue >= 255)
            return;
        const TSampleScale& scale = SampleScale(255);
        for (int64_t i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(scale(bytes[i]));
    }

    // One decoder scales to one target range.
    const TSampleScale& SampleScale(uint32_t target)
    {
        // The table is built on the first call and keeps that call's target. Each decoding path
        // asks for the same target on every row, so one table serves the whole image.
        if (!FScale)
            FScale = std::make_unique<TSampleScale>(FHeader.MaxValue, target);
        return *FScale;
    }

    TQkReadRequest& FRequest;
    TStream& FStream;
    // A reference, so the header must outlive the decoder.
    const TPnmHeader& FHeader;
    int32_t FWidth;
    int32_t FHeight;
    std::string FToken;
    std::vector<uint8_t> FBuffer;
    std::unique_ptr<TSampleScale> FScale;
};

// The fewest bytes the pixels take: a digit a sample in an ASCII bitmap,
// whose digits may run together; a digit and a separator a sample in the
// other ASCII forms, but for the last sample; the rows in the binary ones.
int64_t LeastDataBytes(const TPnmHeader& header)
{
    // P3 at 2 by 2 needs 6 * 4 - 1 = 23 bytes, the last sample needing no separator; P4 at width
    // 10 and height 3 needs 2 * 3 = 6.
    const int64_t pixels = header.Width * header.Height;
    switch (header.Kind) {
    case '1': return pixels;
    case '2': return 2 * pixels - 1;
    case '3': return 6 * pixels - 1;
    case '4': return (header.Width + 7) / 8 * header.Height;
    case '5': return pixels * (header.IsWide() ? 2 : 1);
    default: return 3 * pixels * (header.IsWide() ? 2 : 1);
    }
}

void StoreParams(TIOParamsVals& params, const TPnmHeader& header, const TPnmLayout& layout)
{
    // Any colour map is dropped, the stored and shown sizes are the header's, and the resolution
    // is reset to the defaults.
    params.FreeColorMap();
    params.Width = params.StoredWidth = static_cast<int32_t>(header.Width);
    params.Height = params.StoredHeight = static_cast<int32_t>(header.Height);
    params.DpiX = DefaultDpiX;
    params.DpiY = DefaultDpiY;
    params.BitsPerSample = layout.BitsPerSample;
    params.SamplesPerPixel = layout.SamplesPerPixel;
}

} // namespace

bool IsPnmStream(TStream& stream)
{
    const int64_t start = stream.Position();
    TPnmHeader header;
    {
        TQkBufferedReadStream buffered(stream, true, 4096);
        header = ReadHeader(buffered, nullptr, ProbeTokenLimit);
    }
    stream.SetPosition(start);
    // Looser than IsUsable: a magic and positive width and height are enough.
    return header.Kind != 0 && header.Width > 0 && header.Height > 0;
}

void ReadPnmImage(TQkReadRequest& request)
{
    TQkBufferedReadStream stream(request.Stream, true, PnmBufferSize);
    // Comments already in the parameters are cleared before the header adds its own.
    request.Params.PxmComments.Clear();
    // No token cap here: the whole header is read however many comments it holds.
    const TPnmHeader header = ReadHeader(stream, &request.Params.PxmComments, INT32_MAX);
    if (!IsUsable(header)) {
        SetAborting(request.Progress);
        return;
    }
    const TPnmLayout layout = PnmLayoutOf(header, request.Params.NativePixelFormat);
    StoreParams(request.Params, header, layout);
    // The first image of the stream is the one read.
    request.ImageCount = 1;
    request.Params.SetImageCount(1);
    if (request.ParamsOnly)
        return;
    TQkBitmap& bitmap = request.Bitmap;
    // Refused before decoding when the stream's remaining bytes cannot hold the fewest bytes the
    // pixels take, or when allocation fails.
    if (!DataCanFill(BytesLeft(stream), LeastDataBytes(header)) ||
        !bitmap.Allocate(static_cast<int32_t>(header.Width), static_cast<int32_t>(header.Height), layout.Format)) {
        SetAborting(request.Progress);
        return;
    }
    // The zero fill makes pixels the data does not reach black, and the ASCII bitmap decoder
    // relies on it, since it sets only white bits.
    bitmap.Fill(0);
    TPnmDecoder(request, stream, header).Decode();
}
