// The image-data chunk: the row reader's raw rows into the header's image
// store, and the store's rows out through the row writer.

#include "codecs/png/PngErrors.h"
#include "codecs/png/PngFilters.h"
#include "codecs/png/PngPixelLayout.h"
#include "codecs/png/PngRowReader.h"
#include "codecs/png/PngRowWriter.h"
#include "controls/png/PngChunks.h"
#include "controls/png/pngimage.h"

#include <algorithm>
#include <vector>

namespace {

// Gray images show their samples through a ramp of gray palette entries, one
// per stored value (16 for the 2-bit samples the store widens to 4 bits).
void PrepareGrayPalette(TChunkIHDR& header, const uint8_t* gamma)
{
    // Palette images and stores without a palette are skipped. With 4 bits per pixel the top is
    // 15, so entry 5 gets gamma[5 * 255 / 15] = gamma[85].
    TPngImageStore& store = header.ImageData;
    if (!store.HasPalette() || header.ColorType == COLOR_PALETTE)
        return;
    const uint32_t top = (1u << store.BitsPerPixel()) - 1;
    for (uint32_t n = 0; n <= top; ++n) {
        const uint8_t level = gamma[n * 255 / top];
        store.Palette[n] = TPngQuad{level, level, level, 0};
    }
}

// The owner's interlace method and the given depth replace the header's, so reading and writing
// follow the owner and the saved depth rather than the chunk's own fields.
TPngHeader RowLayoutOf(const TChunkIHDR& header, uint8_t interlaceMethod, uint8_t bitDepth)
{
    TPngHeader layout = header;
    layout.BitDepth = bitDepth;
    layout.InterlaceMethod = interlaceMethod;
    return layout;
}

// Stops quietly where the data ends: the rows not reached keep their zeros.
void DecodeRows(TPngImageDataReader& reader, TChunkIHDR& header, const uint8_t* gamma)
{
    TPngImageStore& store = header.ImageData;
    std::vector<uint8_t> row;
    for (const TPngPass& pass : reader.Passes()) {
        row.resize(pass.RowBytes);
        for (uint32_t n = 0; n < pass.Rows; ++n) {
            if (!reader.ReadRow(row.data()))
                return;
            // Each pass covers every RowStep-th row from FirstRow, so interlaced passes fill the
            // store's rows in their final places.
            const uint32_t y = pass.FirstRow + n * pass.RowStep;
            PngRowToStore(header.ColorType, header.BitDepth, row.data(), pass.Columns, gamma, store.Row(y),
                          store.AlphaRow(y));
        }
    }
}

void EncodeRows(TPngImageDataWriter& writer, const TChunkIHDR& header, uint8_t bitDepth, const uint8_t* inverseGamma)
{
    const TPngImageStore& store = header.ImageData;
    std::vector<uint8_t> row;
    for (const TPngPass& pass : writer.Passes()) {
        row.resize(pass.RowBytes);
        for (uint32_t n = 0; n < pass.Rows; ++n) {
            const uint32_t y = pass.FirstRow + n * pass.RowStep;
            // Zeroed for each row so unused bits in the last packed byte are written as zeros.
            std::fill(row.begin(), row.end(), 0);
            StoreToPngRow(header.ColorType, bitDepth, store.Row(y), store.AlphaRow(y), pass.Columns, inverseGamma,
                          row.data());
            writer.WriteRow(row.data());
        }
    }
}

} // namespace

std::unique_ptr<TChunk> TChunkIDAT::CreateSameClass(TPNGObject* owner) const
{
    return std::make_unique<TChunkIDAT>(owner);
}

bool TChunkIDAT::LoadChunk(TStream& stream, const std::string& name, uint32_t length)
{
    SetName(name);
    TPNGObject& owner = *Owner();
    TChunkIHDR& header = *owner.Header();
    // An IHDR chunk must have been loaded before image data.
    if (header.ImageData.Empty())
        throw EPNGHeaderNotPresent();
    // A palette image needs a PLTE chunk already in the list, that is, read before this one.
    if (header.ColorType == COLOR_PALETTE && !owner.Chunks().ItemOfClass<TChunkPLTE>())
        throw EPNGInvalidPalette();
    // The gray ramp is filled before decoding, using the gamma table as it is at this point.
    PrepareGrayPalette(header, owner.GammaTable);
    TPngImageDataReader reader(stream, length, RowLayoutOf(header, owner.InterlaceMethod(), header.BitDepth));
    DecodeRows(reader, header, owner.GammaTable);
    reader.Finish();
    return true;
}

bool TChunkIDAT::SaveChunk(TStream& stream)
{
    TPNGObject& owner = *Owner();
    const TChunkIHDR& header = *owner.Header();
    if (header.ImageData.Empty())
        throw EPNGHeaderNotPresent();
    // The depth in the layout and the depth each row is packed at both come from SavedBitDepth, so
    // the two always agree.
    const TPngHeader layout = RowLayoutOf(header, owner.InterlaceMethod(), SavedBitDepth(header.BitDepth));
    TPngImageDataWriter writer(stream, layout, owner.Filters(), owner.CompressionLevel(), owner.MaxIdatSize());
    EncodeRows(writer, header, layout.BitDepth, owner.InverseGammaTable);
    writer.Finish();
    return true;
}
