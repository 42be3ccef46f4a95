// The area resampler behind rfBilinear and rfBicubic: every destination
// pixel integrates the source, sampled by bilinear or cubic interpolation,
// over its own area. The area is cut into segments at source and
// destination pixel boundaries; each segment adds its size times the
// sample taken at its end. The destination rows are spread over the
// workers, each summing its own rows in the one order.

#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/transform/QkFastResample.h"
#include "imaging/core/transform/QkKernelResample.h"
#include "imaging/core/transform/QkThreadPool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr double BoundaryTolerance = 1e-4;

// One piece of a destination pixel along one axis.
struct TSegment {
    int32_t Destination; // destination index it lies in
    int32_t Source; // source index it lies in
    double Length;
    double Position; // where it ends, relative to the source index
    bool EndsDestination;
};

std::vector<TSegment> Segments(int32_t sourceLength, int32_t length)
{
    const double extent = static_cast<double>(sourceLength) / length;
    std::vector<TSegment> segments;
    segments.reserve(static_cast<size_t>(sourceLength) + length);
    double at = 0;
    int32_t source = 0;
    for (int32_t destination = 0; destination < length;) {
        const double nextDestination = extent * (destination + 1);
        const double nextSource = source + 1;
        if (nextDestination <= nextSource + BoundaryTolerance) {
            segments.push_back({destination, source, nextDestination - at, nextDestination - source, true});
            at = nextDestination;
            ++destination;
        } else {
            segments.push_back({destination, source, nextSource - at, 1.0, false});
            at = nextSource;
            ++source;
        }
    }
    return segments;
}

// Four source rows around the current one, widened to doubles, channels
// interleaved; rows outside the image repeat the edge.
class TRowWindow {
public:
    TRowWindow(const TQkRowTable& source, int32_t width, int32_t channels, bool wide)
        : FSource(source), FChannels(channels), FWide(wide), FWidth(width), FHeight(source.Count())
    {}

    // Rows j - 1 .. j + 2 of the image; each source row is read once.
    void MoveTo(int32_t j)
    {
        if (j == FCurrent)
            return;
        if (j == FCurrent + 1) {
            std::rotate(FRows.begin(), FRows.begin() + 1, FRows.end());
            Load(3, j + 2);
        } else {
            for (int32_t n = 0; n < 4; ++n)
                Load(n, j - 1 + n);
        }
        FCurrent = j;
    }

    // Row j's values.
    const double* Current() const { return FRows[1].data(); }

    double At(int32_t x, int32_t rowOffset, int32_t channel) const
    {
        const int32_t column = std::clamp(x, 0, FWidth - 1);
        return FRows[rowOffset + 1][static_cast<size_t>(column) * FChannels + channel];
    }

private:
    void Load(int32_t slot, int32_t row)
    {
        const int32_t clamped = std::clamp(row, 0, FHeight - 1);
        std::vector<double>& values = FRows[slot];
        values.resize(static_cast<size_t>(FWidth) * FChannels);
        const uint8_t* data = FSource[clamped];
        for (size_t n = 0; n < values.size(); ++n)
            values[n] = FWide ? (data[2 * n] | (data[2 * n + 1] << 8)) : data[n];
    }

    const TQkRowTable& FSource;
    int32_t FChannels;
    bool FWide;
    int32_t FWidth;
    int32_t FHeight;
    int32_t FCurrent = -2;
    std::array<std::vector<double>, 4> FRows;
};

struct TAreaSampler {
    const TRowWindow& Rows;
    uint8_t Mode;
    bool AlongX;
    bool AlongY;
    double Maximum;

    double Linear(int32_t x, int32_t rowOffset, int32_t c, double u) const
    {
        const double here = Rows.At(x, rowOffset, c);
        return AlongX ? (1 - u) * here + u * Rows.At(x + 1, rowOffset, c) : here;
    }

    double Cubic(int32_t x, int32_t rowOffset, int32_t c, double u) const
    {
        if (!AlongX)
            return Rows.At(x, rowOffset, c);
        return static_cast<double>(
            Round(CubicInterpolate4(Rows.At(x - 1, rowOffset, c), Rows.At(x, rowOffset, c),
                                    Rows.At(x + 1, rowOffset, c), Rows.At(x + 2, rowOffset, c), u, 0, Maximum)));
    }

    double Sample(int32_t x, int32_t c, double u, double v) const
    {
        if (Mode == 0) {
            const double top = Linear(x, 0, c, u);
            return AlongY ? (1 - v) * top + v * Linear(x, 1, c, u) : top;
        }
        if (!AlongY)
            return Cubic(x, 0, c, u);
        return CubicInterpolate4(Cubic(x, -1, c, u), Cubic(x, 0, c, u), Cubic(x, 1, c, u), Cubic(x, 2, c, u), v, 0,
                                 Maximum);
    }
};

// Round (half to even) of a value the store then limits to 0 .. maximum,
// in double arithmetic: the shared Round works on long doubles and took a
// third of a reduction's time. A negative value gives 0 or less, as Round
// does; the remainder after truncating is exact.
int64_t RoundAveraged(double value)
{
    const auto whole = static_cast<int64_t>(value);
    const double rest = value - static_cast<double>(whole);
    // Without branches: the rest is as likely above a half as below.
    return whole + static_cast<int64_t>((rest > 0.5) | ((rest == 0.5) & ((whole & 1) != 0)));
}

void StoreRow(uint8_t* row, const std::vector<double>& sums, double scale, bool wide, double maximum)
{
    for (size_t n = 0; n < sums.size(); ++n) {
        const int64_t value = std::clamp<int64_t>(RoundAveraged(sums[n] * scale), 0, static_cast<int64_t>(maximum));
        if (wide) {
            row[2 * n] = static_cast<uint8_t>(value & 0xFF);
            row[2 * n + 1] = static_cast<uint8_t>(value >> 8);
        } else {
            row[n] = static_cast<uint8_t>(value);
        }
    }
}

// What the workers share; each writes its own destination rows.
struct TAreaJob {
    uint8_t Mode = 0;
    int32_t Channels = 3;
    bool Wide = false;
    int32_t SourceWidth = 0;
    int32_t Width = 0;
    double Gx = 1;
    double Gy = 1;
    std::vector<TSegment> Across;
    std::vector<TSegment> Down;
    const TQkRowTable* SourceRows = nullptr;
    const TQkRowTable* DestinationRows = nullptr;
};

// The pieces of a reduced row, grouped by destination pixel. With both
// axes reduced every sample is the source pixel a piece lies in, so a band
// adds each piece's length times the band's times that pixel.
struct TPixelPieces {
    std::vector<double> Lengths;
    // First value of the source pixel of each piece.
    std::vector<int32_t> Sources;
    // Destination pixel d owns pieces Starts[d] .. Starts[d + 1] - 1.
    std::vector<int32_t> Starts;
};

TPixelPieces PixelPieces(const TAreaJob& job)
{
    TPixelPieces pieces;
    pieces.Starts.assign(static_cast<size_t>(job.Width) + 1, 0);
    for (const TSegment& piece : job.Across) {
        pieces.Lengths.push_back(piece.Length);
        pieces.Sources.push_back(std::min(piece.Source, job.SourceWidth - 1) * job.Channels);
        ++pieces.Starts[piece.Destination + 1];
    }
    for (int32_t d = 0; d < job.Width; ++d)
        pieces.Starts[d + 1] += pieces.Starts[d];
    return pieces;
}

// Each destination pixel's sums stay in registers over its pieces; the
// additions keep their order. `row` holds the source row's values.
template <int32_t Channels>
void AddPixelBand(const TPixelPieces& pieces, const double* row, double bandLength, double* sums)
{
    const int32_t width = static_cast<int32_t>(pieces.Starts.size()) - 1;
    for (int32_t d = 0; d < width; ++d) {
        double sum[Channels];
        for (int32_t c = 0; c < Channels; ++c)
            sum[c] = sums[d * Channels + c];
        for (int32_t p = pieces.Starts[d]; p < pieces.Starts[d + 1]; ++p) {
            const double area = pieces.Lengths[p] * bandLength;
            const double* pixel = row + pieces.Sources[p];
            for (int32_t c = 0; c < Channels; ++c)
                sum[c] += area * pixel[c];
        }
        for (int32_t c = 0; c < Channels; ++c)
            sums[d * Channels + c] = sum[c];
    }
}

// The destination rows of one worker: the bands that lie in them, in
// order; worker 0 raises the progress as if its share were everyone's.
void ResampleAreaRows(const TAreaJob& job, const TRowSpan& span, TQkProgressReporter* progress, int32_t workers)
{
    const int32_t height = job.DestinationRows->Count();
    const double maximum = job.Wide ? 65535 : 255;
    const bool reduced = job.Gx >= 1 && job.Gy >= 1;
    TRowWindow rows(*job.SourceRows, job.SourceWidth, job.Channels, job.Wide);
    const TAreaSampler sampler{rows, job.Mode, job.Gx < 1, job.Gy < 1, maximum};
    const TPixelPieces pieces = reduced ? PixelPieces(job) : TPixelPieces();
    std::vector<double> sums(static_cast<size_t>(job.Width) * job.Channels, 0.0);
    const double scale = 1 / (job.Gx * job.Gy);
    const auto first = std::partition_point(job.Down.begin(), job.Down.end(),
                                            [&](const TSegment& band) { return band.Destination < span.First; });
    for (auto band = first; band != job.Down.end() && band->Destination < span.First + span.Count; ++band) {
        rows.MoveTo(std::min(band->Source, job.SourceRows->Count() - 1));
        if (reduced) {
            if (job.Channels == 3)
                AddPixelBand<3>(pieces, rows.Current(), band->Length, sums.data());
            else
                AddPixelBand<1>(pieces, rows.Current(), band->Length, sums.data());
        } else {
            for (const TSegment& piece : job.Across) {
                const double area = piece.Length * band->Length;
                const int32_t x = std::min(piece.Source, job.SourceWidth - 1);
                for (int32_t c = 0; c < job.Channels; ++c)
                    sums[static_cast<size_t>(piece.Destination) * job.Channels + c] +=
                        area * sampler.Sample(x, c, piece.Position, band->Position);
            }
        }
        if (!band->EndsDestination)
            continue;
        StoreRow((*job.DestinationRows)[band->Destination], sums, scale, job.Wide, maximum);
        std::fill(sums.begin(), sums.end(), 0.0);
        if (progress)
            progress->Report((static_cast<double>(band->Destination - span.First) * workers + 1) / height * 100);
    }
}

void ResampleArea(TQkBitmap& source, TQkBitmap& destination, uint8_t mode, int32_t channels, bool wide, TObject* sender,
                  const TQkProgressEvent& onProgress)
{
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if (sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0 ||
        destination.GetPixelFormat() != source.GetPixelFormat())
        return;
    const TQkRowTable sourceRows(source, qkaRead);
    const TQkRowTable destinationRows(destination, qkaWrite);
    TAreaJob job;
    job.Mode = mode;
    job.Channels = channels;
    job.Wide = wide;
    job.SourceWidth = sourceWidth;
    job.Width = width;
    job.Gx = static_cast<double>(sourceWidth) / width;
    job.Gy = static_cast<double>(sourceHeight) / height;
    job.Across = Segments(sourceWidth, width);
    job.Down = Segments(sourceHeight, height);
    job.SourceRows = &sourceRows;
    job.DestinationRows = &destinationRows;
    const int32_t workers = std::min(ResampleWorkers(source, destination), height);
    TQkProgressReporter progress(sender, &onProgress);
    RunOnRowSpans(height, workers, [&](const TRowSpan& span, int32_t index) {
        ResampleAreaRows(job, span, index == 0 ? &progress : nullptr, workers);
    });
    progress.Report(100);
}

} // namespace

void ResampleAreaRGB(TQkBitmap& source, TQkBitmap& destination, uint8_t mode, TObject* sender,
                     const TQkProgressEvent& onProgress)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    if (format == qk24RGB || format == qk8g)
        ResampleArea(source, destination, mode, format == qk24RGB ? 3 : 1, false, sender, onProgress);
}

void ResampleArea16(TQkBitmap& source, TQkBitmap& destination, uint8_t mode, TObject* sender,
                    const TQkProgressEvent& onProgress)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    if (format == qkRGB48 || format == qk16g)
        ResampleArea(source, destination, mode, format == qkRGB48 ? 3 : 1, true, sender, onProgress);
}
