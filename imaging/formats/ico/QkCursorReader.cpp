/*
 * Reads the selected image of a cursor file, or of a headerless stream that starts with the
 * hotspot. With a directory, the entries are walked up to CurImageIndex, and the chosen entry
 * gives the hotspot and the image's offset. The info header then sends a PNG image to the PNG
 * reader and any other to ReadCursorBitmap, which fills a TQkIcoLayout for ReadIcoBody. The image
 * count is set last.
 */
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/bmp/QkBmpBytes.h"
#include "imaging/formats/ico/QkIco.h"
#include "imaging/formats/ico/QkIcoFormat.h"
#include "imaging/formats/ico/QkIcoPixels.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

// The entry of CurImageIndex with the stream at its image, and the
// directory's count; false for an index outside the directory.
bool SeekCursorEntry(TStream& stream, TIOParamsVals& params, TQkIcoEntry& entry, int32_t& count)
{
    // Entry offsets count from where the file starts in the stream.
    const int64_t start = stream.Position();
    // A bad header gives -1, which fails the range check for every index.
    count = ReadIcoHeader(stream, IcoTypeCursor);
    if (params.CurImageIndex < 0 || params.CurImageIndex >= count)
        return false;
    // Reads entries 0 to CurImageIndex, leaving the chosen one in entry.
    for (int32_t i = 0; i <= params.CurImageIndex; ++i)
        entry = ReadIcoEntry(stream);
    params.CurXHotSpot = entry.Field1;
    params.CurYHotSpot = entry.Field2;
    stream.SetPosition(start + entry.Offset);
    return true;
}

void ReadHeaderlessHotSpot(TStream& stream, TIOParamsVals& params)
{
    uint8_t bytes[4];
    ReadZeroFilled(stream, bytes, 4);
    params.CurXHotSpot = LoadLe16(bytes);
    params.CurYHotSpot = LoadLe16(bytes + 2);
}

// The image stored as a bitmap without file header.
void ReadCursorBitmap(TQkReadRequest& request, const TQkIcoInfoHeader& header, const TQkIcoEntry& entry)
{
    TIOParamsVals& params = request.Params;
    // A 255 colour count stands for 256.
    const int32_t colours = entry.ColourCount == 255 ? 256 : entry.ColourCount;
    // Without a header bit count the colour count decides: 16 gives 4 bits, 255 (256) gives 8;
    // with neither, the read aborts.
    const int32_t bits = header.BitCount != 0 ? header.BitCount : colours > 0 ? CeilLog2(uint32_t(colours)) : 0;
    if (header.Width < 0 || header.Height < 0 || bits <= 0) {
        SetAborting(request.Progress);
        return;
    }
    SetIcoDpi(params, header);
    params.BitsPerSample = bits;
    params.SamplesPerPixel = 1;
    TQkIcoLayout layout;
    layout.Width = params.HeaderlessStream ? header.Width : entry.Width;
    // A headerless stream has no entry, so the header's height, which counts colour and AND rows,
    // is halved: 32 by 64 gives 32 by 32.
    layout.Height = params.HeaderlessStream ? header.Height / 2 : entry.Height;
    layout.Bits = bits;
    layout.PaletteCount = IcoPaletteCount(header, bits);
    layout.Format = bits == 1 ? qk1g : qk24RGB;
    layout.Background = params.CurBackground;
    // A cursor keeps its alpha mask even when every pixel shows.
    layout.DropOpaqueMask = false;
    ReadIcoBody(request, layout);
}

} // namespace

void ReadCursorImage(TQkReadRequest& request)
{
    TStream& stream = request.Stream;
    TIOParamsVals& params = request.Params;
    TQkIcoEntry entry;
    // A headerless stream holds one image.
    int32_t count = 1;
    if (params.HeaderlessStream)
        ReadHeaderlessHotSpot(stream, params);
    else if (!SeekCursorEntry(stream, params, entry, count)) {
        SetAborting(request.Progress);
        return;
    }
    const TQkIcoInfoHeader header = ReadIcoInfoHeader(stream);
    if (header.Png)
        ReadIcoPngImage(request);
    else
        ReadCursorBitmap(request, header, entry);
    // After the PNG reader, which counts its one image.
    SetIcoImageCount(request, count);
}
