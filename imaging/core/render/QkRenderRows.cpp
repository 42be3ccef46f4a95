// The row renderers: every source format's pixels turned into 24-bit
// colour, adjusted, combined and blended into the destination rows.

#include "imaging/core/render/QkRenderRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/render/QkBlendRows.h"
#include "imaging/core/render/QkCombinePixel.h"
#include "imaging/core/transform/QkThreadPool.h"

namespace {

// Fetches destination rows: from the table, or, for file storage, one at a
// time from the bitmap, each address used only until the next fetch.
uint8_t* DestinationRow(const TQkRowRenderJob& job, int32_t row)
{
    // An empty table means file storage. Each fetched address holds only until the next fetch,
    // which is why TDuplicateRows keeps its own copy.
    return job.Rows.empty() ? job.Destination.GetScanline(row) : job.Rows[size_t(row)];
}

// Without a map the rows are 1:1 from the cut rectangles. For Destination.Y 10 and Source.Y 4,
// destination row 12 reads source row 6.
int32_t SourceRow(const TQkRowRenderJob& job, int32_t row)
{
    const TQkRenderArea& area = job.Area;
    return job.RowMap.empty() ? area.Source.Y + (row - area.Destination.Y) : job.RowMap[size_t(row - area.FirstRow)];
}

// The map is indexed from FirstColumn; without one, columns are offset the same way as rows.
int32_t SourceColumn(const TQkRowRenderJob& job, int32_t column)
{
    const TQkRenderArea& area = job.Area;
    return job.Columns.empty() ? area.Source.X + (column - area.Destination.X)
                               : job.Columns[size_t(column - area.FirstColumn)];
}

// Makes destination rows drawn from the same source row as the row before
// them copies of it, from a copy the renderer keeps: a file-stored row's
// address dies with the next fetch.
class TDuplicateRows {
public:
    // Only the drawn columns are kept, 3 bytes each. Columns 5..9 give a start of 15 and 15 bytes.
    TDuplicateRows(const TQkRowRenderJob& job, bool enabled)
        : enabled_(enabled), start_(3 * size_t(job.Area.FirstColumn)),
          bytes_(3 * size_t(job.Area.LastColumn - job.Area.FirstColumn + 1))
    {}

    bool CopyInto(uint8_t* target, int32_t sourceRow) const
    {
        // previousSource_ starts at -1, so the first row is always drawn; only a row following one
        // from the same source row is copied.
        if (!enabled_ || sourceRow != previousSource_)
            return false;
        std::memcpy(target + start_, previous_.data(), bytes_);
        return true;
    }

    void Keep(const uint8_t* target, int32_t sourceRow)
    {
        if (!enabled_)
            return;
        // This copies the finished destination pixels, so a repeated row reproduces the combined,
        // adjusted or ranged result exactly.
        previous_.assign(target + start_, target + start_ + bytes_);
        previousSource_ = sourceRow;
    }

private:
    bool enabled_;
    size_t start_;
    size_t bytes_;
    std::vector<uint8_t> previous_;
    int32_t previousSource_ = -1;
};

void CopyRow24RGB(const TQkRowRenderJob& job, uint8_t* target, const uint8_t* source)
{
    const TQkRenderArea& area = job.Area;
    uint8_t* pixel = target + 3 * size_t(area.FirstColumn);
    // An empty map is the 1:1 path: the span is contiguous in the source and goes in one copy.
    if (job.Columns.empty()) {
        std::memcpy(pixel, source + 3 * size_t(SourceColumn(job, area.FirstColumn)),
                    3 * size_t(area.LastColumn - area.FirstColumn + 1));
        return;
    }
    // The map holds one entry per drawn column, in order from FirstColumn.
    for (const int32_t column : job.Columns) {
        std::memcpy(pixel, source + 3 * size_t(column), 3);
        pixel += 3;
    }
}

// The unadjusted qk24RGB member: rows copied, or pixels copied by the maps.
void CopyRows24RGB(TQkBitmap& source, const TQkRowRenderJob& job)
{
    TDuplicateRows duplicates(job, job.DuplicateRows);
    for (int32_t row = job.Area.FirstRow; row <= job.Area.LastRow; ++row) {
        const int32_t sourceRow = SourceRow(job, row);
        uint8_t* target = DestinationRow(job, row);
        if (duplicates.CopyInto(target, sourceRow))
            continue;
        CopyRow24RGB(job, target, source.GetScanline(sourceRow));
        duplicates.Keep(target, sourceRow);
    }
}

void BlendPixel(TRGBPixel& destination, const TRGBPixel& result, uint8_t weight)
{
    destination.r = BlendLevel(destination.r, result.r, weight);
    destination.g = BlendLevel(destination.g, result.g, weight);
    destination.b = BlendLevel(destination.b, result.b, weight);
}

// How one source format's pixels reach the destination.
struct TRowStyle {
    // The pixel operation passed to CombinePixel for every drawn pixel.
    TQkRenderOperation Operation = 0;
    // Combine into a copy and blend it by weight, rather than combining straight into the
    // destination.
    bool Blend = false;
    // Whether TDuplicateRows may copy rows. Blending members leave it off, because each
    // destination row under the blend differs.
    bool DuplicateRows = false;
};

// The common walk of every member: `colourOf(row, column, pixel)` gives the
// source colour and false for a pixel that draws nothing.
template <typename ColourOf>
void RenderRowsWith(TQkBitmap& source, const TQkRowRenderJob& job, TRowStyle style, ColourOf colourOf)
{
    TQkBitmap* alpha = job.UseAlphaChannel ? source.GetAlphaChannel() : nullptr;
    TDuplicateRows duplicates(job, style.DuplicateRows);
    for (int32_t row = job.Area.FirstRow; row <= job.Area.LastRow; ++row) {
        const int32_t sourceRow = SourceRow(job, row);
        uint8_t* target = DestinationRow(job, row);
        // A copied row skips reading the source as well as combining.
        if (duplicates.CopyInto(target, sourceRow))
            continue;
        const uint8_t* sourcePixels = source.GetScanline(sourceRow);
        const uint8_t* alphaRow = alpha ? alpha->GetScanline(sourceRow) : nullptr;
        for (int32_t column = job.Area.FirstColumn; column <= job.Area.LastColumn; ++column) {
            const int32_t sourceColumn = SourceColumn(job, column);
            TRGBPixel colour;
            // A pixel the member cannot colour leaves the destination pixel as it was.
            if (!colourOf(sourcePixels, sourceColumn, colour))
                continue;
            auto* pixel = reinterpret_cast<TRGBPixel*>(target + 3 * size_t(column));
            if (!style.Blend) {
                CombinePixel(colour, *pixel, style.Operation, row);
                continue;
            }
            TRGBPixel result = *pixel;
            CombinePixel(colour, result, style.Operation, row);
            const uint8_t transparency = uint8_t(IntClamp(job.Transparency, 0, 255));
            // The weight is the transparency alone, or combined with the source pixel's alpha by
            // AlphaProduct when the alpha channel is used. Transparency is clamped first, so a
            // negative value gives weight 0.
            const uint8_t weight = alphaRow ? AlphaProduct(alphaRow[sourceColumn], transparency) : transparency;
            BlendPixel(*pixel, result, weight);
        }
        duplicates.Keep(target, sourceRow);
    }
}

// Real values shown black to white between low and high.
uint8_t GrayInRange(double value, double low, double high)
{
    // Values are scaled linearly and truncated. With low 0 and high 1000, a value of 500 gives
    // 127. Out-of-range values give 0 or 255, and NaN fails every comparison and gives 0.
    const double gray = (value - low) / (high - low) * 255;
    return gray >= 0 && gray <= 255 ? static_cast<uint8_t>(gray) : gray > 255 ? 255 : 0;
}

// qk8g and qk16g values limited to the range's whole numbers first.
uint8_t IntegerGrayInRange(int32_t value, double low, double high)
{
    const auto lowest = static_cast<int32_t>(low);
    // The value is clamped to the truncated range, shifted to start at 0 and scaled over high -
    // low. With low 100 and high 355, 50 gives 0 and 227 gives 127.
    return GrayInRange(IntClamp(value, lowest, static_cast<int32_t>(high)) - lowest, 0, high - low);
}

// Equal limits mean no range, which also avoids GrayInRange's division by zero.
bool HasRange(TQkBitmap& bitmap) { return bitmap.RangeMin() != bitmap.RangeMax(); }

// The contrast and channel offsets of colour sources.
class TColourAdjustment {
public:
    explicit TColourAdjustment(TQkBitmap& bitmap)
    {
        const TQkRenderAdjustments& adjustments = bitmap.RenderAdjustments();
        const int32_t contrast = adjustments.Contrast;
        // A negative contrast shrinks the factor: -25 gives 0.5 and -100 gives 0. A positive one
        // grows it: 10 gives 2.
        factor_ = contrast < 0 ? 1 - std::sqrt(-contrast) / 10 : contrast / 10.0 + 1;
        // The factor is held as 16.16 fixed point, so 2.0 becomes 131072. At contrast 0 it is
        // 65536, and Channel returns the value plus its offset unchanged.
        fixedFactor_ = static_cast<int64_t>(factor_ * 65536);
        // Offsets stay zero unless they are enabled. Adjust uses only the first three entries.
        if (adjustments.ChannelOffsetEnabled)
            offsets_ = adjustments.ChannelOffset;
    }

    TRGBPixel Adjust(const TRGBPixel& pixel) const
    {
        return MakeRGBPixel(Channel(pixel.r, offsets_[0]), Channel(pixel.g, offsets_[1]),
                            Channel(pixel.b, offsets_[2]));
    }

    TRGBPixel Adjust(const TRGB48Pixel& pixel) const
    {
        return MakeRGBPixel(Channel48(pixel.r, offsets_[0]), Channel48(pixel.g, offsets_[1]),
                            Channel48(pixel.b, offsets_[2]));
    }

private:
    uint8_t Channel(int32_t value, int32_t offset) const
    {
        // The value is scaled about 128. With factor 2, 200 becomes 72 * 2 + 128 = 272, clamped to
        // 255; with factor 0.5 it becomes 164.
        return ByteClamp(static_cast<int32_t>((fixedFactor_ * (int64_t(value) + offset - 128)) >> 16) + 128);
    }

    // Values pushed below black stay black.
    uint8_t Channel48(int32_t value, int32_t offset) const
    {
        // The value is scaled about 32768, truncated, then taken to 8 bits by dividing by 256. For
        // example, 40000 at factor 1 gives 156.
        const double shifted = std::floor(std::trunc((double(value) + offset - 32768) * factor_ + 32768) / 256);
        return shifted <= 0 ? 0 : shifted >= 255 ? 255 : static_cast<uint8_t>(shifted);
    }

    double factor_ = 1;
    int64_t fixedFactor_ = 65536;
    std::array<int32_t, 4> offsets_{};
};

bool NeedsAdjusting(TQkBitmap& bitmap, TQkRenderOperation operation)
{
    const TQkRenderAdjustments& adjustments = bitmap.RenderAdjustments();
    // A nonzero operation also forces the per-pixel path, since only RenderRowsWith applies
    // CombinePixel.
    return adjustments.ChannelOffsetEnabled || adjustments.Contrast != 0 || operation != 0;
}

// A column map that steps one source column a pixel reads rows in place.
bool SteppedByOne(const std::vector<int32_t>& columns)
{
    // An empty map counts as stepped by one. {4,5,6} is stepped; {4,4,5} is not.
    for (size_t k = 1; k < columns.size(); ++k)
        if (columns[k] != columns[k - 1] + 1)
            return false;
    return true;
}

// A source bitmap whose rows any thread may read at once: a file-stored
// one maps one row at a time.
bool SharedRows(TQkBitmap* bitmap) { return !bitmap || bitmap->Location() != qkFile; }

// The unadjusted qk24RGB blend, a row at a time: source pixels and alpha
// gathered by the column map when it skips or repeats columns, then the row
// blended in one pass; a source read in place blends only inside its alpha
// runs when the caller keeps them. Rows are spread over workers where the
// area is large enough to pay for them (and every row is at hand: a
// file-stored destination fetches its rows one at a time).
void BlendRows24RGB(TQkBitmap& source, const TQkRowRenderJob& job)
{
    TQkBitmap* alpha = job.UseAlphaChannel ? source.GetAlphaChannel() : nullptr;
    const int32_t first = job.Area.FirstColumn;
    const int32_t count = job.Area.LastColumn - first + 1;
    const auto limit = static_cast<uint8_t>(IntClamp(job.Transparency, 0, 255));
    // A map that skips or repeats columns forces gathering. An empty map, or one stepped by one,
    // reads the source row in place.
    const bool mapped = !SteppedByOne(job.Columns);
    // Runs are used only when reading in place with an alpha channel, and only if there is exactly
    // one run per source row.
    const std::vector<TQkAlphaRun>* runs =
        alpha && !mapped && job.AlphaRuns && job.AlphaRuns->size() == size_t(source.GetHeight()) ? job.AlphaRuns
                                                                                                 : nullptr;
    const int32_t rows = job.Area.LastRow - job.Area.FirstRow + 1;
    // Workers are used only with a row table, since a file-stored destination has none, and only
    // when source and alpha rows can be read from any thread.
    const bool shared = !job.Rows.empty() && SharedRows(&source) && SharedRows(alpha);
    const int32_t workers = shared ? WorkersForMovedBytes(3 * int64_t(count) * rows) : 1;
    RunOnRowSpans(rows, workers, [&](const TRowSpan& span, int32_t) {
        // The buffers are made inside the span call, so each worker gathers into its own.
        std::vector<uint8_t> pixels(mapped ? 3 * size_t(count) : 0);
        std::vector<uint8_t> weights(mapped && alpha ? size_t(count) : 0);
        // Bottom up: the layers under this one were drawn top down a moment
        // ago, so the rows read first are the ones still in the cache.
        for (int32_t row = job.Area.FirstRow + span.First + span.Count - 1; row >= job.Area.FirstRow + span.First;
             --row) {
            const int32_t sourceRow = SourceRow(job, row);
            uint8_t* target = DestinationRow(job, row) + 3 * size_t(first);
            const uint8_t* sourcePixels = source.GetScanline(sourceRow);
            const uint8_t* alphaRow = alpha ? alpha->GetScanline(sourceRow) : nullptr;
            if (mapped) {
                for (int32_t k = 0; k < count; ++k) {
                    const auto column = size_t(job.Columns[size_t(k)]);
                    // The mapped pixels and their alpha are gathered into contiguous buffers, so
                    // BlendRgbPixels sees one span.
                    std::memcpy(&pixels[3 * size_t(k)], sourcePixels + 3 * column, 3);
                    if (alphaRow)
                        weights[size_t(k)] = alphaRow[column];
                }
                BlendRgbPixels(target, pixels.data(), alphaRow ? weights.data() : nullptr, limit, count);
                continue;
            }
            // `start` is the source column under FirstColumn; the row and alpha are read from
            // there in place.
            const int32_t start = SourceColumn(job, first);
            const uint8_t* from = sourcePixels + 3 * size_t(start);
            const uint8_t* alphaFrom = alphaRow ? alphaRow + start : nullptr;
            if (!runs) {
                BlendRgbPixels(target, from, alphaFrom, limit, count);
                continue;
            }
            const TQkAlphaRun& run = (*runs)[size_t(sourceRow)];
            // The run's bounds are shifted to count from `start`: a run beginning at source column
            // 50 with start 20 begins at span pixel 30.
            BlendRgbPixelsInRun(target, from, alphaFrom, limit, count,
                                {run.Begin - start, run.End - start, run.OpaqueBegin - start, run.OpaqueEnd - start});
        }
    });
}

// qk24RGB, qk32RGB: the pixel as it stands, or through the adjustments;
// the plain qk24RGB member also applies the value range.
void RenderRGB(TQkBitmap& source, const TQkRowRenderJob& job, bool blend, int32_t bytesPerPixel)
{
    // The non-blending qk24RGB member with no adjustment and no range copies bytes without a
    // colour step.
    const bool plain24 = !blend && bytesPerPixel == 3;
    const bool range = plain24 && HasRange(source);
    const bool adjust = NeedsAdjusting(source, job.Operation);
    if (plain24 && !adjust && !range) {
        CopyRows24RGB(source, job);
        return;
    }
    // The fast blend needs no adjustment and a nonnegative transparency. Otherwise the general
    // walk is used, which clamps the transparency per pixel.
    if (blend && bytesPerPixel == 3 && !adjust && job.Transparency >= 0) {
        BlendRows24RGB(source, job);
        return;
    }
    const TColourAdjustment adjustment(source);
    const double low = source.RangeMin();
    const double high = source.RangeMax();
    // Row copies are used only by the non-blending member, and not when a range is applied.
    const TRowStyle style{job.Operation, blend, !blend && job.DuplicateRows && !range};
    RenderRowsWith(source, job, style, [&](const uint8_t* row, int32_t column, TRGBPixel& colour) {
        // Only 3 bytes are read at a stride of bytesPerPixel, so qk32RGB's fourth byte is skipped.
        std::memcpy(&colour, row + size_t(bytesPerPixel) * size_t(column), 3);
        if (adjust)
            colour = adjustment.Adjust(colour);
        // The range is applied to each channel after the adjustment.
        if (range)
            colour = MakeRGBPixel(IntegerGrayInRange(colour.r, low, high), IntegerGrayInRange(colour.g, low, high),
                                  IntegerGrayInRange(colour.b, low, high));
        return true;
    });
}

void RenderRGB48(TQkBitmap& source, const TQkRowRenderJob& job, bool blend)
{
    const bool adjust = NeedsAdjusting(source, job.Operation);
    const TColourAdjustment adjustment(source);
    RenderRowsWith(
        source, job, {job.Operation, blend, false}, [&](const uint8_t* row, int32_t column, TRGBPixel& colour) {
            TRGB48Pixel pixel;
            std::memcpy(&pixel, row + 6 * size_t(column), 6);
            // Without adjustment, each 16-bit channel keeps its high byte; with it, Channel48
            // scales the full value.
            colour = adjust ? adjustment.Adjust(pixel)
                            : MakeRGBPixel(uint8_t(pixel.r >> 8), uint8_t(pixel.g >> 8), uint8_t(pixel.b >> 8));
            return true;
        });
}

void Render1g(TQkBitmap& source, const TQkRowRenderJob& job, bool blend)
{
    RenderRowsWith(source, job, {0, blend, !blend && job.DuplicateRows},
                   [](const uint8_t* row, int32_t column, TRGBPixel& colour) {
                       // A set bit is white and a clear bit black.
                       colour = MakeGrayRGBPixel(GetBit(row, column) ? 255 : 0);
                       return true;
                   });
}

void Render8g(TQkBitmap& source, const TQkRowRenderJob& job, bool blend)
{
    const bool range = HasRange(source);
    const double low = source.RangeMin();
    const double high = source.RangeMax();
    RenderRowsWith(source, job, {0, blend, false}, [&](const uint8_t* row, int32_t column, TRGBPixel& colour) {
        colour = MakeGrayRGBPixel(range ? IntegerGrayInRange(row[column], low, high) : row[column]);
        return true;
    });
}

void Render16g(TQkBitmap& source, const TQkRowRenderJob& job, bool blend)
{
    const bool range = HasRange(source);
    const double low = source.RangeMin();
    const double high = source.RangeMax();
    RenderRowsWith(source, job, {0, blend, false}, [&](const uint8_t* row, int32_t column, TRGBPixel& colour) {
        uint16_t value;
        std::memcpy(&value, row + 2 * size_t(column), 2);
        // Without a range, the high byte of the 16-bit value is shown.
        colour = MakeGrayRGBPixel(range ? IntegerGrayInRange(value, low, high) : uint8_t(value >> 8));
        return true;
    });
}

void Render32f(TQkBitmap& source, const TQkRowRenderJob& job, bool blend)
{
    const bool range = HasRange(source);
    // Without a range, floats are read as 0..1, so 0.5 shows as 127. With one, the value is
    // clamped to the range first.
    const double low = range ? source.RangeMin() : 0;
    const double high = range ? source.RangeMax() : 1;
    RenderRowsWith(source, job, {0, blend, false}, [&](const uint8_t* row, int32_t column, TRGBPixel& colour) {
        float value;
        std::memcpy(&value, row + 4 * size_t(column), 4);
        colour =
            MakeGrayRGBPixel(GrayInRange(range ? std::fmax(low, std::fmin(double(value), high)) : value, low, high));
        return true;
    });
}

// Indices beyond the palette draw nothing, like a source without one.
void Render8p(TQkBitmap& source, const TQkRowRenderJob& job, bool blend)
{
    const TRGBPixel* palette = source.GetPalette();
    const int32_t entries = source.GetPaletteLength();
    RenderRowsWith(source, job, {0, blend, false}, [&](const uint8_t* row, int32_t column, TRGBPixel& colour) {
        // With a palette length of 0, no pixel of the source draws.
        if (row[column] >= entries)
            return false;
        colour = palette[row[column]];
        return true;
    });
}

void RenderCMYK(TQkBitmap& source, const TQkRowRenderJob& job, bool blend)
{
    RenderRowsWith(source, job, {0, blend, false}, [](const uint8_t* row, int32_t column, TRGBPixel& colour) {
        TCMYKPixel pixel;
        std::memcpy(&pixel, row + 4 * size_t(column), 4);
        CmykToRgb(pixel, colour);
        return true;
    });
}

void RenderCIELab(TQkBitmap& source, const TQkRowRenderJob& job, bool blend)
{
    RenderRowsWith(source, job, {0, blend, false}, [](const uint8_t* row, int32_t column, TRGBPixel& colour) {
        TCIELabPixel pixel;
        std::memcpy(&pixel, row + 3 * size_t(column), 3);
        CieLabToRgb(colour, pixel);
        return true;
    });
}

} // namespace

// Each format has two members: the Alpha one blends, the other combines directly. The 32RGB pair
// reads 4 bytes per pixel.
void TQkBitmap::RenderRows24RGB(const TQkRowRenderJob& job) { RenderRGB(*this, job, false, 3); }
void TQkBitmap::RenderRows24RGBAlpha(const TQkRowRenderJob& job) { RenderRGB(*this, job, true, 3); }
void TQkBitmap::RenderRows32RGB(const TQkRowRenderJob& job) { RenderRGB(*this, job, false, 4); }
void TQkBitmap::RenderRows32RGBAlpha(const TQkRowRenderJob& job) { RenderRGB(*this, job, true, 4); }
void TQkBitmap::RenderRows1g(const TQkRowRenderJob& job) { Render1g(*this, job, false); }
void TQkBitmap::RenderRows1gAlpha(const TQkRowRenderJob& job) { Render1g(*this, job, true); }
void TQkBitmap::RenderRows8g(const TQkRowRenderJob& job) { Render8g(*this, job, false); }
void TQkBitmap::RenderRows8gAlpha(const TQkRowRenderJob& job) { Render8g(*this, job, true); }
void TQkBitmap::RenderRows8p(const TQkRowRenderJob& job) { Render8p(*this, job, false); }
void TQkBitmap::RenderRows8pAlpha(const TQkRowRenderJob& job) { Render8p(*this, job, true); }
void TQkBitmap::RenderRows16g(const TQkRowRenderJob& job) { Render16g(*this, job, false); }
void TQkBitmap::RenderRows16gAlpha(const TQkRowRenderJob& job) { Render16g(*this, job, true); }
void TQkBitmap::RenderRows32f(const TQkRowRenderJob& job) { Render32f(*this, job, false); }
void TQkBitmap::RenderRows32fAlpha(const TQkRowRenderJob& job) { Render32f(*this, job, true); }
void TQkBitmap::RenderRowsCMYK(const TQkRowRenderJob& job) { RenderCMYK(*this, job, false); }
void TQkBitmap::RenderRowsCMYKAlpha(const TQkRowRenderJob& job) { RenderCMYK(*this, job, true); }
void TQkBitmap::RenderRowsCIELab(const TQkRowRenderJob& job) { RenderCIELab(*this, job, false); }
void TQkBitmap::RenderRowsCIELabAlpha(const TQkRowRenderJob& job) { RenderCIELab(*this, job, true); }
void TQkBitmap::RenderRowsRGB48(const TQkRowRenderJob& job) { RenderRGB48(*this, job, false); }
void TQkBitmap::RenderRowsRGB48Alpha(const TQkRowRenderJob& job) { RenderRGB48(*this, job, true); }
