// libFuzzer target: any bytes read as a layers stream, or are refused with
// the stream's position back at the start, without crashing or reading
// outside them; a stream of raw images that loads saves and loads again
// with the same layer count.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/formats/fuzz/ReaderHeapShares.h"
#include "imaging/views/layers/QkLayersStream.h"
#include "platform/core/ByteReader.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

namespace {

// Each layer's image block held twice, as read and as read again after the
// save: raw rows stored as they are; deflated ones inflated into a block
// grown in steps and then copied to its size, beside the bitmap; files at
// their reader's share.
int64_t HeapShareOf(const uint8_t* data, size_t size)
{
    const int32_t format = TByteReader(data, size).I32At(17);
    if (format == LayersImageRaw)
        return 2 * WholeDataHeapShare;
    if (format == LayersImageZlibRaw)
        return 2 * 3 * DeflateExpansion;
    return 2 * ReaderHeapShare(format);
}

TQkOwnedLayers AllLayers(TQkReadLayers& read)
{
    TQkOwnedLayers layers;
    layers.push_back(std::move(read.Background));
    for (std::unique_ptr<TQkLayer>& layer : read.Above)
        layers.push_back(std::move(layer));
    return layers;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormatsForFuzzing(int64_t(1) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, HeapShareOf(data, size));
    TMemoryStream input;
    input.WriteBuffer(data, static_cast<int64_t>(size));
    input.SetPosition(0);
    TQkLayer background(nullptr, std::make_unique<TQkBitmap>());
    TQkReadLayers read;
    if (!ReadLayersStream(input, background, read)) {
        if (input.Position() != 0)
            std::abort();
        return 0;
    }
    const int32_t format = TByteReader(data, size).I32At(17);
    if (!read.Background || (format != LayersImageZlibRaw && format != LayersImageRaw))
        return 0;
    const TQkOwnedLayers layers = AllLayers(read);
    TMemoryStream again;
    WriteLayersStream(again, layers, format);
    again.SetPosition(0);
    TQkReadLayers reread;
    if (!ReadLayersStream(again, background, reread) || reread.Above.size() + 1 != layers.size())
        std::abort();
    return 0;
}
