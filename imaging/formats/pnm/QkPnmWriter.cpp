/*
 * Writes a bitmap as a binary PNM file (P4, P5 or P6). ChooseVariant picks the variant from the
 * requested bits and samples, and widens it when the image holds colours or grays the request
 * cannot keep. WritePnmImage converts the bitmap to the pixel format that variant reads, then
 * writes a header with any comment lines. It then encodes one row at a time through EncodePnmRow
 * into a reused buffer, reporting progress per row. Writing stops once the abort flag is set,
 * whether that flag is the caller's or a local one.
 */
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/pnm/QkPnm.h"
#include "platform/core/ByteReader.h"

namespace {

enum class TPnmVariant { Bits, Gray, Gray16, Color16, Color8 };

// Any combination other than the four listed asks for 8-bit colour, for example 8 bits with 3
// samples or 4 bits with 1 sample.
TPnmVariant AskedVariant(const TIOParamsVals& params)
{
    if (params.BitsPerSample == 1 && params.SamplesPerPixel == 1)
        return TPnmVariant::Bits;
    if (params.BitsPerSample == 8 && params.SamplesPerPixel == 1)
        return TPnmVariant::Gray;
    if (params.BitsPerSample == 16 && params.SamplesPerPixel == 1)
        return TPnmVariant::Gray16;
    if (params.BitsPerSample == 16 && params.SamplesPerPixel == 3)
        return TPnmVariant::Color16;
    return TPnmVariant::Color8;
}

bool OnlyBlackAndWhite(TQkBitmap& bitmap)
{
    constexpr TRGBPixel black{0, 0, 0};
    constexpr TRGBPixel white{255, 255, 255};
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const TRGBPixel pixel = bitmap.GetPixelRGB(x, y);
            if (!SameRGBPixel(pixel, black) && !SameRGBPixel(pixel, white))
                return false;
        }
    return true;
}

// The variant the parameters ask for, widened where it would lose colours
// (a palette file's parameters give one sample a pixel to colour images):
// a bitmap holds black and white only, a gray map grays.
TPnmVariant ChooseVariant(const TIOParamsVals& params, TQkBitmap& bitmap)
{
    // A 1-bit bitmap is always written as P4, whatever the parameters ask.
    if (bitmap.GetPixelFormat() == qk1g)
        return TPnmVariant::Bits;
    const TPnmVariant asked = AskedVariant(params);
    if (asked == TPnmVariant::Color16 || asked == TPnmVariant::Color8)
        return asked;
    if (!bitmap.IsGrayScale())
        return asked == TPnmVariant::Gray16 ? TPnmVariant::Color16 : TPnmVariant::Color8;
    if (asked == TPnmVariant::Bits && !OnlyBlackAndWhite(bitmap))
        return TPnmVariant::Gray;
    return asked;
}

std::string Header(TPnmVariant variant, const TIOParamsVals& params, int32_t width, int32_t height)
{
    // Both arrays are indexed by the enumerator order Bits, Gray, Gray16, Color16, Color8, so a
    // new variant needs an entry in each. The P4 entry has no maximum value.
    static const char* const magic[] = {"P4 ", "P5 ", "P5 ", "P6 ", "P6 "};
    static const char* const maxValue[] = {"", " 255", " 65535", " 65535", " 255"};
    std::string header = magic[static_cast<int>(variant)];
    // Each comment sits on its own line, and a line break after it makes the size start a fresh
    // line. For example, one comment "hi" on a 3 by 2 gray map gives "P5 \n# hi\n3 2 255\n".
    for (int32_t i = 0; i < params.PxmComments.Count(); ++i)
        header += "\n# " + params.PxmComments.Strings(i) + "\n";
    header += std::to_string(width) + " " + std::to_string(height) + maxValue[static_cast<int>(variant)] + "\n";
    return header;
}

// Fills `out` with the file bytes of one row.
void EncodePnmRow(TPnmVariant variant, uint8_t* line, int32_t width, TIOParamsVals& params, std::vector<uint8_t>& out)
{
    switch (variant) {
    case TPnmVariant::Bits:
        // Packed rows take ceil(width / 8) bytes, so 10 pixels need 2. The bytes are inverted
        // because the bitmap's 1 is white while P4's 1 is black.
        out.resize(size_t(width + 7) / 8);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(~line[i]);
        break;
    case TPnmVariant::Gray:
        out.resize(size_t(width));
        // Turns the row's three-byte pixels into one gray byte each.
        ConvertColorRow(line, ckBGR, out.data(), &params, width, ckGray);
        break;
    case TPnmVariant::Gray16:
    case TPnmVariant::Color16: {
        // The bitmap's little-endian words, big-endian in the file.
        out.resize(size_t(width) * (variant == TPnmVariant::Gray16 ? 2 : 6));
        // Each step swaps the byte order of one 16-bit sample. For example, a Color16 row of 4
        // pixels is 24 bytes, which is 12 samples.
        for (size_t i = 0; i < out.size(); i += 2)
            StoreBe16(&out[i], LoadLe16(&line[i]));
        break;
    }
    case TPnmVariant::Color8:
        out.resize(size_t(width) * 3);
        // Puts red first in each pixel, as P6 stores it.
        CopySwapRedBlue(out.data(), line, width);
        break;
    }
}

// The rows a variant needs: packed bits, 16-bit gray, 16-bit red, green,
// blue, or blue, green, red bytes.
TQkPixelFormat SourceFormat(TPnmVariant variant)
{
    switch (variant) {
    case TPnmVariant::Bits: return qk1g;
    case TPnmVariant::Gray16: return qk16g;
    case TPnmVariant::Color16: return qkRGB48;
    default: return qk24RGB;
    }
}

} // namespace

void WritePnmImage(TQkWriteRequest& request)
{
    TQkBitmap& bitmap = request.Bitmap;
    const TPnmVariant variant = ChooseVariant(request.Params, bitmap);
    std::unique_ptr<TQkBitmap> converted;
    TQkBitmap* source = &bitmap;
    // Conversion happens only when the bitmap's format differs. The copy lives in `converted`
    // until the function returns, so `source` stays valid for every row.
    if (bitmap.GetPixelFormat() != SourceFormat(variant)) {
        converted = ConvertedCopy(bitmap, SourceFormat(variant));
        source = converted.get();
    }
    std::atomic<bool> localAborting = false;
    // With no caller flag a local one serves, so the writes and the row loop always have a flag to
    // test.
    std::atomic<bool>& aborting = request.Progress.Aborting ? *request.Progress.Aborting : localAborting;
    const int32_t width = source->GetWidth();
    const int32_t height = source->GetHeight();
    const std::string header = Header(variant, request.Params, width, height);
    SafeStreamWrite(request.Stream, aborting, header.data(), int64_t(header.size()));
    TQkRowProgress progress(request.Progress, height);
    std::vector<uint8_t> out;
    for (int32_t row = 0; row < height && !aborting; ++row) {
        EncodePnmRow(variant, source->GetScanline(row), width, request.Params, out);
        SafeStreamWrite(request.Stream, aborting, out.data(), int64_t(out.size()));
        // Reports row + 1, the count of rows done, so the last report equals height.
        progress.Report(row + 1);
    }
}
