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
#include "platform/core/InstructionSets.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// The pieces along one axis in order, from the first piece of a
// destination index on, made one at a time: the rows of a tall
// destination need no table of them all. Each piece ends where the
// destination pixel or the source pixel it lies in ends.
class TSegmentWalk {
public:
    TSegmentWalk(int32_t sourceLength, int32_t length, int32_t destination)
        : extent_(static_cast<double>(sourceLength) / length), length_(length), destination_(destination),
          at_(extent_ * destination)
    {
        // The source pixel the walk from 0 stands in as it reaches the
        // destination pixel: the first whose end, within the tolerance,
        // the destination pixel's start does not pass.
        source_ = std::max(0, static_cast<int32_t>(std::floor(at_ - 1)));
        while (source_ > 0 && StartsWithin(source_ - 1))
            --source_;
        while (!StartsWithin(source_))
            ++source_;
    }

    int32_t Destination() const { return destination_; }
    bool Done() const { return destination_ >= length_; }

    TSegment Next()
    {
        const double nextDestination = extent_ * (destination_ + 1);
        const double nextSource = source_ + 1;
        if (nextDestination <= nextSource + BoundaryTolerance) {
            const TSegment piece{destination_, source_, nextDestination - at_, nextDestination - source_, true};
            at_ = nextDestination;
            ++destination_;
            return piece;
        }
        const TSegment piece{destination_, source_, nextSource - at_, 1.0, false};
        at_ = nextSource;
        ++source_;
        return piece;
    }

private:
    bool StartsWithin(int32_t source) const
    {
        const double end = source + 1;
        return at_ <= end + BoundaryTolerance;
    }

    double extent_;
    int32_t length_;
    int32_t destination_;
    double at_;
    int32_t source_ = 0;
};

std::vector<TSegment> Segments(int32_t sourceLength, int32_t length)
{
    std::vector<TSegment> segments;
    segments.reserve(static_cast<size_t>(sourceLength) + length);
    for (TSegmentWalk walk(sourceLength, length, 0); !walk.Done();)
        segments.push_back(walk.Next());
    return segments;
}

// Values per source pixel in a widened row and per destination pixel in
// the sums: a colour pixel takes four, its three channels and a fourth
// that stays 0, so that each pixel is one vector of lanes.
int32_t ValueStride(int32_t channels) { return channels == 3 ? 4 : 1; }

using TPixelLanes = double __attribute__((vector_size(4 * sizeof(double))));
// A pixel's channels, 8 or 16 bits each, and one more.
using TByteChannels = uint8_t __attribute__((vector_size(4)));
using TWordChannels = uint16_t __attribute__((vector_size(4 * sizeof(uint16_t))));
using TWholeLanes = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));

// A pixel's channels stored as doubles, through whole numbers: GCC
// converts small integers to doubles one lane at a time.
template <class TChannelLanes>
[[gnu::always_inline]] inline void StoreWidened(TChannelLanes channels, double* values)
{
    const TPixelLanes lanes = __builtin_convertvector(__builtin_convertvector(channels, TWholeLanes), TPixelLanes);
    std::memcpy(values, &lanes, sizeof lanes);
}

// Source rows around the current one, widened to doubles; rows outside
// the image repeat the edge. The interpolating samplers read rows j - 1 ..
// j + 2, the reduction only row j.
class TRowWindow {
public:
    TRowWindow(const TQkRowTable& source, int32_t width, int32_t channels, bool wide, bool neighbours)
        : source_(source), channels_(channels), stride_(ValueStride(channels)), wide_(wide), neighbours_(neighbours),
          width_(width), height_(source.Count())
    {
        for (int32_t n = 0; n < 4; ++n)
            if (neighbours || n == 1)
                rows_[n].resize(static_cast<size_t>(width_) * stride_);
    }

    // Rows j - 1 .. j + 2 of the image, or j alone; each source row is
    // read once.
    [[gnu::always_inline]] void MoveTo(int32_t j)
    {
        if (j == current_)
            return;
        if (!neighbours_) {
            Load(1, j);
        } else if (j == current_ + 1) {
            std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
            Load(3, j + 2);
        } else {
            for (int32_t n = 0; n < 4; ++n)
                Load(n, j - 1 + n);
        }
        current_ = j;
    }

    // Row j's values.
    const double* Current() const { return rows_[1].data(); }

    double At(int32_t x, int32_t rowOffset, int32_t channel) const
    {
        const int32_t column = std::clamp(x, 0, width_ - 1);
        return rows_[rowOffset + 1][static_cast<size_t>(column) * stride_ + channel];
    }

private:
    [[gnu::always_inline]] void Load(int32_t slot, int32_t row)
    {
        const uint8_t* data = source_[std::clamp(row, 0, height_ - 1)];
        double* values = rows_[slot].data();
        if (channels_ == 1) {
            if (wide_)
                for (int32_t x = 0; x < width_; ++x)
                    values[x] = data[2 * x] | (data[2 * x + 1] << 8);
            else
                for (int32_t x = 0; x < width_; ++x)
                    values[x] = data[x];
            return;
        }
        if (wide_)
            WidenPixels<TWordChannels>(data, values);
        else
            WidenPixels<TByteChannels>(data, values);
    }

    // Each pixel's channels and the first channel of the next, read as
    // one, the fourth lane cleared; the last pixel, which has no next, on
    // its own.
    template <class TChannelLanes>
    [[gnu::always_inline]] void WidenPixels(const uint8_t* data, double* values) const
    {
        const TChannelLanes keep = TChannelLanes{0, 0, 0, 1} - 1;
        constexpr size_t channelBytes = sizeof(TChannelLanes) / 4;
        for (int32_t x = 0; x + 1 < width_; ++x) {
            TChannelLanes channels;
            std::memcpy(&channels, data + 3 * channelBytes * x, sizeof channels);
            StoreWidened(channels & keep, values + 4 * x);
        }
        TChannelLanes last = {};
        std::memcpy(&last, data + 3 * channelBytes * (width_ - 1), 3 * channelBytes);
        StoreWidened(last, values + 4 * (width_ - 1));
    }

    const TQkRowTable& source_;
    int32_t channels_;
    int32_t stride_;
    bool wide_;
    bool neighbours_;
    int32_t width_;
    int32_t height_;
    int32_t current_ = -2;
    std::array<std::vector<double>, 4> rows_;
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

// The sums of a destination row, scaled, rounded half to even and limited
// to 0 .. maximum. Limiting first rounds the same, as both limits are
// whole, and keeps the value where adding 2^52 leaves the nearest whole
// number, ties to even, in the double itself: the shared Round works on
// long doubles and took a third of a reduction's time.
[[gnu::always_inline]] inline void StoreRow(uint8_t* row, const std::vector<double>& sums, int32_t channels,
                                            double scale, bool wide, double maximum)
{
    constexpr double whole = 0x1p52;
    const int32_t stride = ValueStride(channels);
    const int32_t width = static_cast<int32_t>(sums.size()) / stride;
    const double* values = sums.data();
    for (int32_t x = 0; x < width; ++x)
        for (int32_t c = 0; c < channels; ++c) {
            const double limited = std::min(std::max(values[x * stride + c] * scale, 0.0), maximum);
            const auto value = static_cast<uint32_t>((limited + whole) - whole);
            const int32_t n = x * channels + c;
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
    int32_t SourceHeight = 0;
    const TQkRowTable* SourceRows = nullptr;
    const TQkRowTable* DestinationRows = nullptr;
};

// The pieces of a reduced row, PerPixel for each destination pixel in
// order. With both axes reduced every sample is the source pixel a piece
// lies in, so a band adds each piece's length times the band's times that
// pixel. Pixels with fewer pieces end in empty ones: adding 0 times a value
// leaves a sum as it was, and every pixel then takes the same steps.
struct TPixelPieces {
    int32_t PerPixel = 0;
    std::vector<double> Lengths;
    // Where the source pixel of each piece starts in the widened row.
    std::vector<int32_t> Sources;
};

TPixelPieces PixelPieces(const TAreaJob& job)
{
    std::vector<int32_t> counts(job.Width, 0);
    for (const TSegment& piece : job.Across)
        ++counts[piece.Destination];
    TPixelPieces pieces;
    pieces.PerPixel = *std::max_element(counts.begin(), counts.end());
    const size_t slots = static_cast<size_t>(job.Width) * pieces.PerPixel;
    pieces.Lengths.assign(slots, 0.0);
    pieces.Sources.assign(slots, 0);
    std::fill(counts.begin(), counts.end(), 0);
    for (const TSegment& piece : job.Across) {
        const size_t slot = static_cast<size_t>(piece.Destination) * pieces.PerPixel + counts[piece.Destination]++;
        pieces.Lengths[slot] = piece.Length;
        pieces.Sources[slot] = std::min(piece.Source, job.SourceWidth - 1) * ValueStride(job.Channels);
    }
    return pieces;
}

// Each destination pixel's sums stay in registers over its pieces, a
// colour pixel's channels in the lanes of one vector; the additions keep
// their order. `row` holds the source row's values.
[[gnu::always_inline]] inline void AddPixelBand(const TPixelPieces& pieces, int32_t channels, const double* row,
                                                double bandLength, std::vector<double>& sums)
{
    const int32_t per = pieces.PerPixel;
    const double* lengths = pieces.Lengths.data();
    const int32_t* sources = pieces.Sources.data();
    if (channels == 1) {
        for (double& sum : sums) {
            double value = sum;
            for (int32_t k = 0; k < per; ++k)
                value += (lengths[k] * bandLength) * row[sources[k]];
            sum = value;
            lengths += per;
            sources += per;
        }
        return;
    }
    const size_t width = sums.size() / 4;
    double* values = sums.data();
    for (size_t d = 0; d < width; ++d) {
        TPixelLanes sum;
        std::memcpy(&sum, values + 4 * d, sizeof sum);
        for (int32_t k = 0; k < per; ++k) {
            TPixelLanes pixel;
            std::memcpy(&pixel, row + sources[k], sizeof pixel);
            sum += (lengths[k] * bandLength) * pixel;
        }
        std::memcpy(values + 4 * d, &sum, sizeof sum);
        lengths += per;
        sources += per;
    }
}

// The destination rows of one worker: the bands that lie in them, in
// order; worker 0 raises the progress as if its share were everyone's.
// Built twice, for AVX2 and for the x86-64 baseline, as the kernel
// resampler's rows are: each lane does the same double operations in the
// same order either way, so the bytes are the same.
[[gnu::always_inline]] inline void ResampleAreaRowsBody(const TAreaJob& job, const TRowSpan& span,
                                                        TQkProgressReporter* progress, int32_t workers)
{
    const int32_t height = job.DestinationRows->Count();
    const double maximum = job.Wide ? 65535 : 255;
    const bool reduced = job.Gx >= 1 && job.Gy >= 1;
    const int32_t stride = ValueStride(job.Channels);
    TRowWindow rows(*job.SourceRows, job.SourceWidth, job.Channels, job.Wide, !reduced);
    const TAreaSampler sampler{rows, job.Mode, job.Gx < 1, job.Gy < 1, maximum};
    const TPixelPieces pieces = reduced ? PixelPieces(job) : TPixelPieces();
    std::vector<double> sums(static_cast<size_t>(job.Width) * stride, 0.0);
    const double scale = 1 / (job.Gx * job.Gy);
    for (TSegmentWalk down(job.SourceHeight, height, span.First);
         !down.Done() && down.Destination() < span.First + span.Count;) {
        const TSegment band = down.Next();
        rows.MoveTo(std::min(band.Source, job.SourceHeight - 1));
        if (reduced) {
            AddPixelBand(pieces, job.Channels, rows.Current(), band.Length, sums);
        } else {
            for (const TSegment& piece : job.Across) {
                const double area = piece.Length * band.Length;
                const int32_t x = std::min(piece.Source, job.SourceWidth - 1);
                for (int32_t c = 0; c < job.Channels; ++c)
                    sums[static_cast<size_t>(piece.Destination) * stride + c] +=
                        area * sampler.Sample(x, c, piece.Position, band.Position);
            }
        }
        if (!band.EndsDestination)
            continue;
        StoreRow((*job.DestinationRows)[band.Destination], sums, job.Channels, scale, job.Wide, maximum);
        std::fill(sums.begin(), sums.end(), 0.0);
        if (progress)
            progress->Report((static_cast<double>(band.Destination - span.First) * workers + 1) / height * 100);
    }
}

[[gnu::target("avx2")]] void ResampleAreaRowsAvx2(const TAreaJob& job, const TRowSpan& span,
                                                  TQkProgressReporter* progress, int32_t workers)
{
    ResampleAreaRowsBody(job, span, progress, workers);
}

void ResampleAreaRowsBaseline(const TAreaJob& job, const TRowSpan& span, TQkProgressReporter* progress, int32_t workers)
{
    ResampleAreaRowsBody(job, span, progress, workers);
}

void ResampleAreaRows(const TAreaJob& job, const TRowSpan& span, TQkProgressReporter* progress, int32_t workers)
{
    if (KernelsMayUse(TInstructionSet::Avx2))
        ResampleAreaRowsAvx2(job, span, progress, workers);
    else
        ResampleAreaRowsBaseline(job, span, progress, workers);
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
    job.SourceHeight = sourceHeight;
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
