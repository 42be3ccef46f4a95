#include "imaging/formats/tiff/TiffPixels.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/tiff/TiffBlockDecode.h"
#include "imaging/formats/tiff/TiffDirectory.h"
#include "imaging/formats/tiff/TiffPage.h"
#include "imaging/formats/tiff/TiffRowConvert.h"
#include "platform/core/Streams.h"

namespace {

// Where the strips or tiles lie: a grid of blocks per plane.
struct TBlockGrid {
    int64_t Width = 0;
    int64_t Height = 0;
    int64_t Across = 0;
    int64_t Down = 0;
    int32_t Planes = 1;
    const std::vector<uint32_t>* Offsets = nullptr;
    const std::vector<uint32_t>* ByteCounts = nullptr;
};

TBlockGrid GridOf(const TTiffPage& page)
{
    TBlockGrid grid;
    const bool tiled = page.Tiled();
    const bool tileArrays = tiled && !page.TileOffsets.empty();
    grid.Width = tiled ? page.TileWidth : page.Width;
    grid.Height = tiled ? page.TileLength : page.RowsPerStrip;
    grid.Offsets = tileArrays ? &page.TileOffsets : &page.StripOffsets;
    grid.ByteCounts = tileArrays ? &page.TileByteCounts : &page.StripByteCounts;
    grid.Planes = page.Planar == 2 ? page.Samples : 1;
    if (grid.Width > 0 && grid.Height > 0) {
        grid.Across = (page.Width + grid.Width - 1) / grid.Width;
        grid.Down = (page.Length + grid.Height - 1) / grid.Height;
    }
    return grid;
}

struct TBlockPlace {
    uint64_t Offset = 0;
    // 0 when the page gives none.
    int64_t ByteCount = 0;
};

// Where block `index` lies; nothing for an index outside the offsets.
std::optional<TBlockPlace> BlockPlace(const TBlockGrid& grid, int64_t index)
{
    if (index < 0 || index >= int64_t(grid.Offsets->size()))
        return std::nullopt;
    const int64_t count = index < int64_t(grid.ByteCounts->size()) ? (*grid.ByteCounts)[size_t(index)] : 0;
    return TBlockPlace{(*grid.Offsets)[size_t(index)], count};
}

// A block's rows in each of its planes; empty when a plane cannot be read.
std::vector<std::unique_ptr<TTiffBlockRows>> OpenBlockPlanes(const TTiffDirectory& directory, const TTiffPage& page,
                                                             const TBlockGrid& grid, int64_t blockIndex,
                                                             const TTiffLzwDecoder& lzw)
{
    const TTiffBlockShape shape{grid.Width, grid.Planes > 1 ? 1 : page.Samples};
    std::vector<std::unique_ptr<TTiffBlockRows>> planes;
    for (int32_t plane = 0; plane < grid.Planes; ++plane) {
        const std::optional<TBlockPlace> place = BlockPlace(grid, blockIndex + plane * grid.Across * grid.Down);
        if (!place)
            return {};
        planes.push_back(OpenTiffBlockRows(directory, page, place->Offset, place->ByteCount, shape, lzw));
        if (!planes.back())
            return {};
    }
    return planes;
}

// Layouts the page decoder refuses whatever the data; a page that is one
// tile has a single plane.
bool GridDecodable(const TTiffPage& page, const TBlockGrid& grid, TQkPixelFormat format, int32_t tileIndex)
{
    return grid.Across > 0 && grid.Down > 0 && (grid.Planes == 1 || page.Bits == 8 || page.Bits == 16) &&
        (format != qk1g || !page.Tiled() || grid.Width % 8 == 0) && (tileIndex < 0 || grid.Planes == 1);
}

class TPageDecoder {
public:
    TPageDecoder(const TTiffDirectory& directory, const TTiffPage& page, TTiffDecodeTarget& target)
        : directory_(directory), page_(page), target_(target), grid_(GridOf(page)), format_(target.Format),
          converter_(page, format_, &target.Params, target.Alpha != nullptr),
          progress_(target.Progress, int32_t(std::min<int64_t>(page.Length, INT32_MAX)))
    {}

    void Run();

private:
    bool Aborting() const { return IsAborting(target_.Progress); }
    void Abort() const { SetAborting(target_.Progress); }
    void DecodeBlock(int64_t blockIndex, int64_t column, int64_t top);
    bool DecodeRow(std::vector<std::unique_ptr<TTiffBlockRows>>& planes, int64_t column, int32_t y);
    bool JpegKeepsSamplesApart() const;
    bool DecodeJpegStream(int64_t blockIndex, int64_t rows, TQkBitmap& decoded);
    bool DecodeJpegColours(int64_t blockIndex, int64_t rows, int64_t pixels, int64_t column, int64_t top);
    bool DecodeJpegSamples(int64_t blockIndex, int64_t rows, int64_t pixels, int64_t column, int64_t top);
    void DecodeJpegBlock(int64_t blockIndex, int64_t column, int64_t top);
    const uint8_t* ChunkyRow();
    void RowDone();

    const TTiffDirectory& directory_;
    const TTiffPage& page_;
    TTiffDecodeTarget& target_;
    TBlockGrid grid_;
    TQkPixelFormat format_;
    TTiffRowConverter converter_;
    TQkRowProgress progress_;
    // The row being decoded, one per plane, when it cannot go straight
    // into the bitmap.
    std::vector<std::vector<uint8_t>> planeRows_;
    std::vector<uint8_t> chunky_;
    int64_t rowsDone_ = 0;
};

void TPageDecoder::Run()
{
    if (!GridDecodable(page_, grid_, format_, target_.TileIndex)) {
        Abort();
        return;
    }
    if (target_.TileIndex >= 0) {
        DecodeBlock(target_.TileIndex, 0, 0);
        return;
    }
    const int64_t perPlane = grid_.Across * grid_.Down;
    for (int64_t block = 0; block < perPlane && !Aborting(); ++block) {
        const int64_t column = block % grid_.Across * grid_.Width;
        const int64_t top = block / grid_.Across * grid_.Height;
        DecodeBlock(block, column, top);
    }
}

// Only the rows inside the page are decoded: a tile may reach past its
// bottom edge, and the last strip may code more rows than are left.
void TPageDecoder::DecodeBlock(int64_t blockIndex, int64_t column, int64_t top)
{
    if (page_.Compression == tcJpeg) {
        DecodeJpegBlock(blockIndex, column, top);
        return;
    }
    std::vector<std::unique_ptr<TTiffBlockRows>> planes =
        OpenBlockPlanes(directory_, page_, grid_, blockIndex, target_.Lzw);
    if (planes.empty()) {
        Abort();
        return;
    }
    planeRows_.resize(planes.size());
    for (size_t plane = 0; plane < planes.size(); ++plane)
        planeRows_[plane].resize(planes[plane]->RowLength());
    const int64_t rows = std::min(grid_.Height, page_.Length - top);
    for (int64_t row = 0; row < rows && !Aborting(); ++row) {
        if (!DecodeRow(planes, column, int32_t(top + row))) {
            Abort();
            return;
        }
        RowDone();
    }
}

// A strip row laid out as the bitmap's row is decoded into the bitmap's row
// and converted where it lies; other rows are decoded apart and only their
// pixels inside the page converted into it.
bool TPageDecoder::DecodeRow(std::vector<std::unique_ptr<TTiffBlockRows>>& planes, int64_t column, int32_t y)
{
    uint8_t* target = target_.Bitmap.GetScanline(y);
    if (!page_.Tiled() && planes.size() == 1 && converter_.InPlace()) {
        if (!planes[0]->Next(target))
            return false;
        converter_.Convert(target, page_.Width, target, nullptr);
        return true;
    }
    for (size_t plane = 0; plane < planes.size(); ++plane)
        if (!planes[plane]->Next(planeRows_[plane].data()))
            return false;
    const int64_t pixels = std::min(grid_.Width, page_.Width - column);
    const int64_t offset = format_ == qk1g ? column / 8 : column * QkBytesPerPixel(format_);
    uint8_t* alpha = target_.Alpha ? target_.Alpha->GetScanline(y) + column : nullptr;
    converter_.Convert(ChunkyRow(), pixels, target + offset, alpha);
    return true;
}

// Samples of separate planes are interleaved into one chunky row.
const uint8_t* TPageDecoder::ChunkyRow()
{
    if (grid_.Planes == 1)
        return planeRows_[0].data();
    const size_t sampleBytes = size_t(page_.Bits / 8);
    chunky_.resize(planeRows_[0].size() * size_t(grid_.Planes));
    for (int64_t x = 0; x < grid_.Width; ++x)
        for (int32_t plane = 0; plane < grid_.Planes; ++plane)
            std::memcpy(chunky_.data() + (size_t(x) * size_t(grid_.Planes) + size_t(plane)) * sampleBytes,
                        planeRows_[size_t(plane)].data() + size_t(x) * sampleBytes, sampleBytes);
    return chunky_.data();
}

void TPageDecoder::RowDone() { progress_.Report(int32_t(std::min<int64_t>(++rowsDone_, INT32_MAX))); }

// The JPEG reader gives the colours of a page of gray, RGB, YCbCr or CMYK in
// one stream; samples beside them (alpha) or in planes of their own are
// coded as they are, with no colour space that names them, and go through
// the row converter as the samples of other codings do.
bool TPageDecoder::JpegKeepsSamplesApart() const
{
    return grid_.Planes > 1 || page_.Samples > TiffColourSamples(page_.Photometric);
}

// Each JPEG strip or tile is a stream of its own, abbreviated when the page
// shares its tables in JPEGTables. False when it does not hold the block's
// rows (three colours, or the samples of a block or of one plane), or
// codes a larger picture than the block.
bool TPageDecoder::DecodeJpegStream(int64_t blockIndex, int64_t rows, TQkBitmap& decoded)
{
    const std::optional<TBlockPlace> place = BlockPlace(grid_, blockIndex);
    std::vector<uint8_t> bytes;
    if (!place || !ReadTiffBlockBytes(directory_, place->Offset, place->ByteCount, bytes))
        return false;
    TMemoryStream data;
    data.Write(bytes.data(), int64_t(bytes.size()));
    data.SetPosition(0);
    TMemoryStream tables;
    tables.Write(page_.JpegTables.data(), int64_t(page_.JpegTables.size()));
    tables.SetPosition(0);
    TIOParamsVals jpegParams(nullptr);
    TQkJpegReadOptions options;
    options.Tables = page_.JpegTables.empty() ? nullptr : &tables;
    options.StoredRgb = !page_.JpegTables.empty() && page_.Photometric == tpRgb;
    options.Metadata = false;
    options.StoredSamples = JpegKeepsSamplesApart();
    // TIFF stores CMYK as ink amounts (0 = no ink), in JPEG data too.
    options.InvertCmyk = page_.Photometric == tpSeparated;
    // Each block that announced a far larger picture would cost its time
    // and memory.
    options.BlockWidth = grid_.Width;
    options.BlockHeight = grid_.Height;
    TQkFilterProgress progress;
    progress.Aborting = target_.Progress.Aborting;
    const int32_t decodedRows = ReadJpegImage(data, decoded, jpegParams, progress, options);
    const int32_t samples = grid_.Planes > 1 ? 1 : page_.Samples;
    const bool layoutHeld = options.StoredSamples
        ? decoded.GetPixelFormat() == qk8g && jpegParams.SamplesPerPixel == samples
        : decoded.GetPixelFormat() == qk24RGB;
    return !Aborting() && decodedRows >= rows && jpegParams.Width >= grid_.Width && layoutHeld;
}

bool TPageDecoder::DecodeJpegColours(int64_t blockIndex, int64_t rows, int64_t pixels, int64_t column, int64_t top)
{
    TQkBitmap decoded;
    if (!DecodeJpegStream(blockIndex, rows, decoded))
        return false;
    for (int64_t row = 0; row < rows; ++row)
        std::memcpy(target_.Bitmap.GetScanline(int32_t(top + row)) + column * 3, decoded.GetScanline(int32_t(row)),
                    size_t(pixels * 3));
    return true;
}

// The block's samples, gathered from its planes, are converted row by row.
bool TPageDecoder::DecodeJpegSamples(int64_t blockIndex, int64_t rows, int64_t pixels, int64_t column, int64_t top)
{
    const auto samples = size_t(page_.Samples);
    const size_t rowBytes = size_t(pixels) * samples;
    std::vector<uint8_t> block(size_t(rows) * rowBytes);
    for (int32_t plane = 0; plane < grid_.Planes; ++plane) {
        TQkBitmap decoded;
        if (!DecodeJpegStream(blockIndex + plane * grid_.Across * grid_.Down, rows, decoded))
            return false;
        for (int64_t row = 0; row < rows; ++row) {
            const uint8_t* source = decoded.GetScanline(int32_t(row));
            uint8_t* target = block.data() + size_t(row) * rowBytes;
            if (grid_.Planes == 1)
                std::memcpy(target, source, rowBytes);
            else
                for (int64_t x = 0; x < pixels; ++x)
                    target[size_t(x) * samples + size_t(plane)] = source[x];
        }
    }
    for (int64_t row = 0; row < rows; ++row) {
        const auto y = int32_t(top + row);
        uint8_t* alpha = target_.Alpha ? target_.Alpha->GetScanline(y) + column : nullptr;
        converter_.Convert(block.data() + size_t(row) * rowBytes, pixels, target_.Bitmap.GetScanline(y) + column * 3,
                           alpha);
    }
    return true;
}

// The samples of YCbCr pages would need their own colour conversion (and
// may be subsampled).
void TPageDecoder::DecodeJpegBlock(int64_t blockIndex, int64_t column, int64_t top)
{
    const bool apart = JpegKeepsSamplesApart();
    if (format_ != qk24RGB || (apart && (page_.Photometric == tpYCbCr || page_.Bits != 8))) {
        Abort();
        return;
    }
    const int64_t rows = std::min(grid_.Height, page_.Length - top);
    const int64_t pixels = std::min(grid_.Width, page_.Width - column);
    const bool decoded = apart ? DecodeJpegSamples(blockIndex, rows, pixels, column, top)
                               : DecodeJpegColours(blockIndex, rows, pixels, column, top);
    if (!decoded) {
        Abort();
        return;
    }
    for (int64_t row = 0; row < rows; ++row)
        RowDone();
}

} // namespace

void DecodeTiffPixels(const TTiffDirectory& directory, const TTiffPage& page, TTiffDecodeTarget& target)
{
    TPageDecoder decoder(directory, page, target);
    decoder.Run();
}

bool TiffFirstRowDecodes(const TTiffDirectory& directory, const TTiffPage& page, TQkPixelFormat format,
                         const TTiffLzwDecoder& lzw, int32_t tileIndex)
{
    const TBlockGrid grid = GridOf(page);
    if (!GridDecodable(page, grid, format, tileIndex))
        return false;
    if (page.Compression == tcJpeg)
        return true;
    std::vector<std::unique_ptr<TTiffBlockRows>> planes =
        OpenBlockPlanes(directory, page, grid, std::max(tileIndex, 0), lzw);
    std::vector<uint8_t> row;
    return !planes.empty() && std::all_of(planes.begin(), planes.end(), [&row](auto& plane) {
        row.resize(plane->RowLength());
        return plane->Next(row.data());
    });
}
