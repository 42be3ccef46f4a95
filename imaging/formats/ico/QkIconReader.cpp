/*
 * Reads one image of a Windows icon file, a headerless icon entry, or a stream that turns out to
 * be a BMP. ReadIconImage checks the leading bytes and reads the header's count. It lists the
 * directory into the parameters, seeks to the chosen entry's offset and hands that entry to
 * ReadIconEntryImage. That function reads the entry's info header and passes PNG entries to the
 * PNG reader. Otherwise it settles the depth and size from the header and the directory, fills a
 * TQkIcoLayout and hands it to ReadIcoBody. A bad index, a negative size or a depth it cannot find
 * sets Aborting instead of raising.
 */
#include <algorithm>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/bmp/QkBmp.h"
#include "imaging/formats/ico/QkIco.h"
#include "imaging/formats/ico/QkIcoFormat.h"
#include "imaging/formats/ico/QkIcoPixels.h"
#include "platform/core/Streams.h"

namespace {

// Beyond this the header's size is not trusted over the directory's.
constexpr int32_t HeaderSideTrusted = 2048;

// A colour count of 0 says nothing (CeilLog2 would give -1).
int32_t BitsOfColourCount(int32_t colours) { return colours > 0 ? CeilLog2(uint32_t(colours)) : 0; }

// The directory's bit count of an entry, as IcoBitCount lists it.
int32_t ListedBitCount(const TQkIcoEntry& entry)
{
    // A nonzero Field2 wins. Otherwise the colour count gives the depth (16 colours give
    // CeilLog2(16) = 4), and a count of 0 means 24 bits.
    if (entry.Field2 != 0)
        return entry.Field2;
    return entry.ColourCount != 0 ? BitsOfColourCount(entry.ColourCount) : 24;
}

// Lists the directory in IcoSizes and IcoBitCount and returns the entry of
// IcoImageIndex, which the caller checked.
TQkIcoEntry ReadDirectory(TStream& stream, TIOParamsVals& params, int32_t count)
{
    // Cleared first, so slots past the directory's count keep a zero size.
    params.IcoSizes.fill(TQkIcoSize{});
    // Entries are read in order until both the listed slots and the chosen index are covered. An
    // index past IcoImageSlots still reads every entry before it, and those entries only advance
    // the stream. The caller checked the index against count, so no read goes past the directory.
    const int32_t last = std::max(params.IcoImageIndex, std::min<int32_t>(count, IcoImageSlots) - 1);
    TQkIcoEntry chosen;
    for (int32_t i = 0; i <= last; ++i) {
        const TQkIcoEntry entry = ReadIcoEntry(stream);
        if (size_t(i) < IcoImageSlots) {
            params.IcoSizes[size_t(i)] = TQkIcoSize{entry.Width, entry.Height};
            params.IcoBitCount[size_t(i)] = ListedBitCount(entry);
        }
        if (i == params.IcoImageIndex)
            chosen = entry;
    }
    return chosen;
}

// Depths up to 8 are one sample of that many bits. Deeper ones are 8-bit samples, four for 32 bits
// and three otherwise (16 bits gives 3 x 8).
void SetIconSampleLayout(TIOParamsVals& params, int32_t bits)
{
    if (bits <= 8) {
        params.BitsPerSample = bits;
        params.SamplesPerPixel = 1;
    } else {
        params.BitsPerSample = 8;
        params.SamplesPerPixel = bits == 32 ? 4 : 3;
    }
}

// One bit is qk1g even without NativePixelFormat. Otherwise a non-native read is always qk24RGB,
// and a native one maps 4 and 8 to qk8p and 24 and 32 to qk24RGB. Any other depth raises.
TQkPixelFormat IconPixelFormat(int32_t bits, bool native)
{
    if (bits == 1)
        return qk1g;
    if (!native)
        return qk24RGB;
    switch (bits) {
    case 4:
    case 8: return qk8p;
    case 24:
    case 32: return qk24RGB;
    default: throw Exception("Unsupported pixel format");
    }
}

void ReadIconEntryImage(TQkReadRequest& request, TQkIcoEntry entry)
{
    TIOParamsVals& params = request.Params;
    const TQkIcoInfoHeader header = ReadIcoInfoHeader(request.Stream);
    if (header.Png) {
        ReadIcoPngImage(request);
        return;
    }
    if (header.Width < 0 || header.Height < 0) {
        SetAborting(request.Progress);
        return;
    }
    // Without a directory the size comes from the info header, whose height counts the XOR and AND
    // masks together, so it is halved: 32 x 64 gives 32 x 32.
    if (params.HeaderlessStream) {
        params.SetImageIndex(0);
        params.IcoSizes[0] = TQkIcoSize{header.Width, header.Height / 2};
        entry.Width = header.Width;
        entry.Height = header.Height / 2;
    }
    SetIcoDpi(params, header);
    // The depth is taken from the header's BitCount, then the directory's Field2, then the colour
    // count. For example, both zero with ColourCount 16 gives 4.
    int32_t bits = header.BitCount != 0 ? header.BitCount : entry.Field2;
    if (bits == 0)
        bits = BitsOfColourCount(entry.ColourCount);
    if (bits <= 0) {
        SetAborting(request.Progress);
        return;
    }
    SetIconSampleLayout(params, bits);
    TQkIcoLayout layout;
    layout.Width = entry.Width;
    layout.Height = entry.Height;
    // The header's size replaces the directory's only when its width is nonzero and differs, its
    // height is nonzero and both sides are under 2048. For example, directory 32 x 32 with header
    // 48 x 96 gives a layout of 48 x 48.
    if (header.Width != 0 && header.Width != entry.Width && header.Width < HeaderSideTrusted &&
        header.Height < HeaderSideTrusted && header.Height != 0) {
        layout.Width = header.Width;
        layout.Height = header.Height / 2;
    }
    layout.Bits = bits;
    layout.PaletteCount = IcoPaletteCount(header, bits);
    // A parameters-only read skips IconPixelFormat, so a depth it would refuse does not raise
    // there.
    layout.Format = request.ParamsOnly ? qk24RGB : IconPixelFormat(bits, params.NativePixelFormat);
    layout.IndexedFormat = params.NativePixelFormat ? qk8p : qk24RGB;
    layout.Background = params.IcoBackground;
    ReadIcoBody(request, layout);
}

} // namespace

void ReadIconImage(TQkReadRequest& request)
{
    TStream& stream = request.Stream;
    TIOParamsVals& params = request.Params;
    const int64_t start = stream.Position();
    // There is no directory to read, so the entry starts zeroed and the image count is 1.
    if (params.HeaderlessStream) {
        ReadIconEntryImage(request, TQkIcoEntry{});
        SetIcoImageCount(request, 1);
        return;
    }
    // The two bytes are only peeked: the position goes back to start before either reader runs. A
    // BMP gets the whole stream's size as its byte budget.
    uint8_t signature[2] = {0, 0};
    stream.Read(signature, 2);
    stream.SetPosition(start);
    if (signature[0] == 'B' && signature[1] == 'M') {
        request.ByteBudget = stream.Size();
        ReadBmpImage(request);
        return;
    }
    const int32_t count = ReadIcoHeader(stream, IcoTypeIcon);
    // An index outside the directory aborts before any entry is read.
    if (params.IcoImageIndex < 0 || params.IcoImageIndex >= count) {
        SetAborting(request.Progress);
        return;
    }
    const TQkIcoEntry entry = ReadDirectory(stream, params, count);
    // Entry offsets count from the start of the icon data, not of the stream.
    stream.SetPosition(start + entry.Offset);
    ReadIconEntryImage(request, entry);
    // After the PNG reader, which counts its one image.
    SetIcoImageCount(request, count);
}
