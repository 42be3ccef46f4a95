// Header fields, chunk names and pass geometry of the row layer.

#include "codecs/png/PngRowLayout.h"

#include "codecs/png/PngErrors.h"
#include "platform/core/ByteReader.h"

const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

namespace {

constexpr size_t HeaderDataSize = 13;

} // namespace

// The 13 IHDR bytes are read big-endian, and any bytes past them are ignored. The filter method is
// not checked here.
TPngHeader ParsePngHeader(const std::vector<uint8_t>& data, uint32_t maxSide)
{
    if (data.size() < HeaderDataSize)
        throw EPngInvalidIHDR();
    TPngHeader header;
    header.Width = LoadBe32(data.data());
    header.Height = LoadBe32(data.data() + 4);
    header.BitDepth = data[8];
    header.ColorType = data[9];
    header.CompressionMethod = data[10];
    header.FilterMethod = data[11];
    header.InterlaceMethod = data[12];
    // The side limit is checked before the compression and interlace fields, so an oversized
    // header raises EPNGSizeExceeds even when those fields are also bad.
    if (header.Width > maxSide || header.Height > maxSide)
        throw EPNGSizeExceeds();
    if (header.CompressionMethod != 0)
        throw EPNGUnknownCompression();
    if (header.InterlaceMethod > 1)
        throw EPNGUnknownInterlace();
    return header;
}

std::vector<uint8_t> PngHeaderBytes(const TPngHeader& header)
{
    // Zero-filled to the fixed 13 bytes so that every field has its slot before being stored.
    std::vector<uint8_t> data(HeaderDataSize, 0);
    StoreBe32(data.data(), header.Width);
    StoreBe32(data.data() + 4, header.Height);
    data[8] = header.BitDepth;
    data[9] = header.ColorType;
    data[10] = header.CompressionMethod;
    data[11] = header.FilterMethod;
    data[12] = header.InterlaceMethod;
    return data;
}

bool IsCriticalChunkName(const std::string& name)
{
    // Bit 0x20 of the first byte is the ASCII lower-case bit, so a clear bit means critical. An
    // empty name counts as ancillary.
    return !name.empty() && (static_cast<uint8_t>(name[0]) & 0x20) == 0;
}

std::vector<TPngPass> PngPasses(const TPngHeader& header)
{
    std::vector<TPngPass> passes;
    auto add = [&](uint32_t firstRow, uint32_t rowStep, const TRowColumns& columns) {
        const size_t rowBytes = static_cast<size_t>(RowBytesFor(header.ColorType, header.BitDepth, columns.Count));
        // Rows of the pass = ceil((Height - firstRow) / rowStep). For example, Height 10, firstRow
        // 4 and rowStep 8 give (6 + 7) / 8 = 1 row. A firstRow at or past the height gives 0.
        const uint32_t rows = header.Height > firstRow ? (header.Height - firstRow + rowStep - 1) / rowStep : 0;
        // A pass with no rows, or whose rows have no bytes, is left out, so readers and writers
        // never see an empty pass.
        if (rowBytes > 0 && rows > 0)
            passes.push_back(TPngPass{firstRow, rowStep, rows, columns, rowBytes});
    };
    if (header.InterlaceMethod == 0) {
        // A plain image is one pass covering every row and column.
        add(0, 1, TRowColumns{header.Width});
        return passes;
    }
    for (const TAdam7Pass& pass : Adam7Passes)
        add(pass.RowStart, pass.RowStep,
            TRowColumns{Adam7PassColumns(pass, header.Width), pass.ColumnStart, pass.ColumnStep});
    return passes;
}
