// The area resampler behind rfBilinear and rfBicubic: every destination
// pixel integrates the source, sampled by bilinear or cubic interpolation,
// over its own area. The area is cut into segments at source and
// destination pixel boundaries; each segment adds its size times the
// sample taken at its end. The destination rows are spread over the
// workers, each summing its own rows in the one order.
//
// Sampling is separable up to the rounding between its two steps: the step
// along x depends on a source row and a horizontal segment alone, so each
// source row is sampled along x once, for every horizontal segment, and
// each vertical segment only interpolates four (or two) such rows.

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
#include <memory>
#include <optional>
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

using TPixelLanes = double __attribute__((vector_size(4 * sizeof(double))));
// A pixel's channels, 8 or 16 bits each, and one more.
using TByteChannels = uint8_t __attribute__((vector_size(4)));
using TWordChannels = uint16_t __attribute__((vector_size(4 * sizeof(uint16_t))));
using TWholeLanes = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));

// Where an alpha channel weights the colours, lane 3 of a pixel holds its
// alpha and the others its channels times that alpha.
constexpr int32_t AlphaLane = 3;

// A pixel's channels stored as doubles, through whole numbers: GCC
// converts small integers to doubles one lane at a time.
template <class TChannelLanes>
[[gnu::always_inline]] inline void StoreWidened(TChannelLanes channels, double* values)
{
    const TPixelLanes lanes = __builtin_convertvector(__builtin_convertvector(channels, TWholeLanes), TPixelLanes);
    std::memcpy(values, &lanes, sizeof lanes);
}

// How a horizontal segment samples a source row: the widened values of
// its pixel and its neighbours (columns x - 1 .. x + 2, the edge
// repeated) and the weights of its position along x.
struct TAlongX {
    std::array<int32_t, 4> Offsets; // of columns x, x + 1, x + 2, x - 1
    std::array<double, 4> Weights;
};

// What the workers share; each writes its own destination rows.
struct TAreaJob {
    uint8_t Mode = 0;
    int32_t Channels = 3;
    bool Wide = false;
    // Values per source pixel in a widened row and per destination pixel
    // in the sums: a colour pixel, or any pixel weighted by its alpha,
    // takes four, so that each pixel is one vector of lanes.
    int32_t Stride = 4;
    int32_t SourceWidth = 0;
    int32_t Width = 0;
    double Gx = 1;
    double Gy = 1;
    std::vector<TSegment> Across;
    int32_t SourceHeight = 0;
    const TQkRowTable* SourceRows = nullptr;
    // The source's alpha channel when it weights the colours.
    const TQkRowTable* AlphaRows = nullptr;
    const TQkRowTable* DestinationRows = nullptr;
    // The largest value of a channel; of each lane of a sample.
    double Maximum = 255;
    TPixelLanes LaneMaximum = {};

    // How each horizontal segment samples along x, where a row is
    // interpolated (SamplesAlongX).
    std::vector<TAlongX> Samples;

    // The largest value of a channel, as a value of the sampling's width.
    template <class TValue>
    TValue MaximumAs() const
    {
        if constexpr (sizeof(TValue) == sizeof(double))
            return Maximum;
        else
            return LaneMaximum;
    }

    bool Weighted() const { return AlphaRows != nullptr; }
    bool AlongX() const { return Gx < 1; }
    bool AlongY() const { return Gy < 1; }
};

// Source row y widened to doubles, Stride values a pixel.
class TWidenedRow {
public:
    explicit TWidenedRow(const TAreaJob& job) : job_(job), values_(static_cast<size_t>(job.SourceWidth) * job.Stride) {}

    const double* Values() const { return values_.data(); }

    [[gnu::always_inline]] void Load(int32_t y)
    {
        const uint8_t* data = (*job_.SourceRows)[y];
        double* values = values_.data();
        const int32_t width = job_.SourceWidth;
        if (job_.Weighted()) {
            LoadWeighted(data, (*job_.AlphaRows)[y], values);
        } else if (job_.Channels == 1) {
            if (job_.Wide)
                for (int32_t x = 0; x < width; ++x)
                    values[x] = data[2 * x] | (data[2 * x + 1] << 8);
            else
                for (int32_t x = 0; x < width; ++x)
                    values[x] = data[x];
        } else if (job_.Wide) {
            WidenPixels<TWordChannels>(data, values);
        } else {
            WidenPixels<TByteChannels>(data, values);
        }
    }

private:
    double Channel(const uint8_t* data, int32_t n) const
    {
        return job_.Wide ? data[2 * n] | (data[2 * n + 1] << 8) : data[n];
    }

    void LoadWeighted(const uint8_t* data, const uint8_t* alpha, double* values) const
    {
        for (int32_t x = 0; x < job_.SourceWidth; ++x) {
            double* pixel = values + 4 * x;
            const double weight = alpha[x];
            for (int32_t c = 0; c < AlphaLane; ++c)
                pixel[c] = c < job_.Channels ? Channel(data, x * job_.Channels + c) * weight : 0.0;
            pixel[AlphaLane] = weight;
        }
    }

    // Each pixel's channels and the first channel of the next, read as
    // one, the fourth lane cleared; the last pixel, which has no next, on
    // its own.
    template <class TChannelLanes>
    [[gnu::always_inline]] void WidenPixels(const uint8_t* data, double* values) const
    {
        const TChannelLanes keep = TChannelLanes{0, 0, 0, 1} - 1;
        constexpr size_t channelBytes = sizeof(TChannelLanes) / 4;
        const int32_t width = job_.SourceWidth;
        for (int32_t x = 0; x + 1 < width; ++x) {
            TChannelLanes channels;
            std::memcpy(&channels, data + 3 * channelBytes * x, sizeof channels);
            StoreWidened(channels & keep, values + 4 * x);
        }
        TChannelLanes last = {};
        std::memcpy(&last, data + 3 * channelBytes * (width - 1), 3 * channelBytes);
        StoreWidened(last, values + 4 * (width - 1));
    }

    const TAreaJob& job_;
    std::vector<double> values_;
};

// A pixel's values: one double, or the lanes of a vector.
template <class TValue>
[[gnu::always_inline]] inline TValue LoadValue(const double* at)
{
    TValue value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class TValue>
[[gnu::always_inline]] inline void StoreValue(double* at, TValue value)
{
    std::memcpy(at, &value, sizeof value);
}

// Limited to 0 .. maximum, as CubicInterpolate4 limits.
template <class TValue>
[[gnu::always_inline]] inline TValue Limited(TValue value, TValue maximum)
{
    const TValue zero{};
    value = value < zero ? zero : value;
    return value > maximum ? maximum : value;
}

// Rounded half to even, for values within 0 .. 2^52: adding 2^52 leaves
// the nearest whole number, ties to even, in the double itself.
template <class TValue>
[[gnu::always_inline]] inline TValue Rounded(TValue value)
{
    constexpr double whole = 0x1p52;
    return (value + whole) - whole;
}

// A cubic sample limited (and, along x, rounded) as the plain samplers
// limit theirs. A weighted sample's alpha lane takes the plain alpha's
// limits, which the colour lanes, its channels times that alpha, follow in
// proportion: a flat colour keeps its quotient, and a sum that cancels
// out to a hair keeps no more than that hair's weight.
template <class TValue>
[[gnu::always_inline]] inline TValue LimitedSample(const TAreaJob& job, TValue sum, TValue maximum, bool rounded)
{
    if constexpr (sizeof(TValue) != sizeof(double)) {
        if (job.Weighted()) {
            const double share = sum[AlphaLane];
            double alpha = std::min(std::max(share, 0.0), 255.0);
            alpha = rounded ? Rounded(alpha) : alpha;
            TValue limited = sum * (share > 0 ? alpha / share : 0.0);
            limited[AlphaLane] = alpha;
            return limited;
        }
    }
    return rounded ? Rounded(Limited(sum, maximum)) : Limited(sum, maximum);
}

std::vector<TAlongX> SamplesAlongX(const TAreaJob& job)
{
    std::vector<TAlongX> samples;
    samples.reserve(job.Across.size());
    const int32_t last = job.SourceWidth - 1;
    for (const TSegment& piece : job.Across) {
        const int32_t x = std::min(piece.Source, last);
        TAlongX sample;
        const int32_t columns[4] = {x, std::min(x + 1, last), std::min(x + 2, last), std::max(x - 1, 0)};
        for (int32_t n = 0; n < 4; ++n)
            sample.Offsets[n] = columns[n] * job.Stride;
        const double u = piece.Position;
        sample.Weights = job.Mode == 0 ? std::array<double, 4>{1 - u, u, 0, 0} : CubicInterpolationWeights(u);
        samples.push_back(sample);
    }
    return samples;
}

// A source row sampled along x at the end of every horizontal segment:
// bilinearly, (1 - u) * P(x) + u * P(x + 1); by the cubic, limited and
// rounded; or P(x) where x is not interpolated.
template <class TValue>
[[gnu::always_inline]] inline void SampleRowAlongX(const TAreaJob& job, const std::vector<TAlongX>& samples,
                                                   const double* row, double* out)
{
    const int32_t stride = job.Stride;
    const TValue maximum = job.MaximumAs<TValue>();
    const bool along = job.AlongX();
    for (const TAlongX& sample : samples) {
        const TValue here = LoadValue<TValue>(row + sample.Offsets[0]);
        if (!along) {
            StoreValue(out, here);
        } else if (job.Mode == 0) {
            StoreValue(out, sample.Weights[0] * here + sample.Weights[1] * LoadValue<TValue>(row + sample.Offsets[1]));
        } else {
            const TValue sum = here * sample.Weights[0] +
                LoadValue<TValue>(row + sample.Offsets[1]) * sample.Weights[1] +
                LoadValue<TValue>(row + sample.Offsets[2]) * sample.Weights[2] +
                LoadValue<TValue>(row + sample.Offsets[3]) * sample.Weights[3];
            StoreValue(out, LimitedSample(job, sum, maximum, true));
        }
        out += stride;
    }
}

// The rows j - 1 .. j + 2 around the current source row j, sampled along
// x; rows outside the image repeat the edge. Each source row is sampled
// once while the rows move down.
class TSampledRows {
public:
    TSampledRows(const TAreaJob& job, const std::vector<TAlongX>& samples) : job_(job), samples_(samples), widened_(job)
    {
        for (std::vector<double>& row : rows_)
            row.resize(samples.size() * job.Stride);
    }

    // Rows j - 1 .. j + 2 of the image.
    [[gnu::always_inline]] void MoveTo(int32_t j)
    {
        if (j == current_)
            return;
        const int32_t needed = job_.AlongY() ? 4 : 1;
        if (j == current_ + 1 && needed == 4) {
            std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
            Load(3, j + 2);
        } else {
            for (int32_t n = 0; n < 4; ++n)
                if (needed == 4 || n == 1)
                    Load(n, j - 1 + n);
        }
        current_ = j;
    }

    // Row j + offset, offset -1 .. 2.
    const double* Row(int32_t offset) const { return rows_[offset + 1].data(); }

private:
    [[gnu::always_inline]] void Load(int32_t slot, int32_t row)
    {
        widened_.Load(std::clamp(row, 0, job_.SourceHeight - 1));
        if (job_.Stride == 1)
            SampleRowAlongX<double>(job_, samples_, widened_.Values(), rows_[slot].data());
        else
            SampleRowAlongX<TPixelLanes>(job_, samples_, widened_.Values(), rows_[slot].data());
    }

    const TAreaJob& job_;
    const std::vector<TAlongX>& samples_;
    TWidenedRow widened_;
    int32_t current_ = -2;
    std::array<std::vector<double>, 4> rows_;
};

// A vertical segment: each horizontal segment's sample, interpolated
// along y from the rows sampled along x at position v, adds its area
// times that sample to its destination pixel, in the segments' order.
template <class TValue>
[[gnu::always_inline]] inline void AddBandSamples(const TAreaJob& job, const TSampledRows& rows, const TSegment& band,
                                                  std::vector<double>& sums)
{
    const int32_t stride = job.Stride;
    const TValue maximum = job.MaximumAs<TValue>();
    const double v = band.Position;
    const std::array<double, 4> cubic = CubicInterpolationWeights(v);
    const double* above = rows.Row(-1);
    const double* here = rows.Row(0);
    const double* below = rows.Row(1);
    const double* further = rows.Row(2);
    const bool along = job.AlongY();
    for (const TSegment& piece : job.Across) {
        const double area = piece.Length * band.Length;
        TValue sample = LoadValue<TValue>(here);
        if (along && job.Mode == 0) {
            sample = (1 - v) * sample + v * LoadValue<TValue>(below);
        } else if (along) {
            sample = LimitedSample(job,
                                   sample * cubic[0] + LoadValue<TValue>(below) * cubic[1] +
                                       LoadValue<TValue>(further) * cubic[2] + LoadValue<TValue>(above) * cubic[3],
                                   maximum, false);
        }
        double* sum = sums.data() + static_cast<size_t>(piece.Destination) * stride;
        StoreValue(sum, LoadValue<TValue>(sum) + area * sample);
        above += stride;
        here += stride;
        below += stride;
        further += stride;
    }
}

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
        pieces.Sources[slot] = std::min(piece.Source, job.SourceWidth - 1) * job.Stride;
    }
    return pieces;
}

// Each destination pixel's sums stay in registers over its pieces, a
// pixel's lanes in one vector; the additions keep their order. `row`
// holds the source row's values.
[[gnu::always_inline]] inline void AddPixelBand(const TPixelPieces& pieces, int32_t stride, const double* row,
                                                double bandLength, std::vector<double>& sums)
{
    const int32_t per = pieces.PerPixel;
    const double* lengths = pieces.Lengths.data();
    const int32_t* sources = pieces.Sources.data();
    if (stride == 1) {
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

void StoreChannel(uint8_t* row, int32_t n, uint32_t value, bool wide)
{
    if (wide) {
        row[2 * n] = static_cast<uint8_t>(value & 0xFF);
        row[2 * n + 1] = static_cast<uint8_t>(value >> 8);
    } else {
        row[n] = static_cast<uint8_t>(value);
    }
}

// The sums of a destination row, scaled, rounded half to even and limited
// to 0 .. maximum. Limiting first rounds the same, as both limits are
// whole, and keeps the value where Rounded holds: the shared Round works
// on long doubles and took a third of a reduction's time.
[[gnu::always_inline]] inline void StoreRow(const TAreaJob& job, uint8_t* row, const std::vector<double>& sums,
                                            double scale)
{
    const int32_t stride = job.Stride;
    const int32_t width = static_cast<int32_t>(sums.size()) / stride;
    const double* values = sums.data();
    for (int32_t x = 0; x < width; ++x)
        for (int32_t c = 0; c < job.Channels; ++c) {
            const double limited = std::min(std::max(values[x * stride + c] * scale, 0.0), job.Maximum);
            StoreChannel(row, x * job.Channels + c, static_cast<uint32_t>(Rounded(limited)), job.Wide);
        }
}

// The colours of a row weighted by alpha: each channel's sum over the
// alpha's. A pixel whose samples are all transparent keeps the colour
// the plain resampling gave it.
[[gnu::always_inline]] inline void StoreWeightedRow(const TAreaJob& job, uint8_t* row, const std::vector<double>& sums)
{
    const int32_t width = static_cast<int32_t>(sums.size()) / 4;
    const double* values = sums.data();
    for (int32_t x = 0; x < width; ++x) {
        const double alpha = values[4 * x + AlphaLane];
        if (!(alpha > 0))
            continue;
        for (int32_t c = 0; c < job.Channels; ++c) {
            const double limited = std::min(std::max(values[4 * x + c] / alpha, 0.0), job.Maximum);
            StoreChannel(row, x * job.Channels + c, static_cast<uint32_t>(Rounded(limited)), job.Wide);
        }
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
    const bool reduced = !job.AlongX() && !job.AlongY();
    const TPixelPieces pieces = reduced ? PixelPieces(job) : TPixelPieces();
    std::optional<TWidenedRow> widened;
    std::optional<TSampledRows> rows;
    if (reduced)
        widened.emplace(job);
    else
        rows.emplace(job, job.Samples);
    int32_t widenedRow = -1;
    std::vector<double> sums(static_cast<size_t>(job.Width) * job.Stride, 0.0);
    const double scale = 1 / (job.Gx * job.Gy);
    for (TSegmentWalk down(job.SourceHeight, height, span.First);
         !down.Done() && down.Destination() < span.First + span.Count;) {
        const TSegment band = down.Next();
        const int32_t j = std::min(band.Source, job.SourceHeight - 1);
        if (reduced) {
            if (j != widenedRow)
                widened->Load(j);
            widenedRow = j;
            AddPixelBand(pieces, job.Stride, widened->Values(), band.Length, sums);
        } else {
            rows->MoveTo(j);
            if (job.Stride == 1)
                AddBandSamples<double>(job, *rows, band, sums);
            else
                AddBandSamples<TPixelLanes>(job, *rows, band, sums);
        }
        if (!band.EndsDestination)
            continue;
        uint8_t* row = (*job.DestinationRows)[band.Destination];
        if (job.Weighted())
            StoreWeightedRow(job, row, sums);
        else
            StoreRow(job, row, sums, scale);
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

// `alpha`, when given, weights the colours, which are then written only
// where some alpha reaches them.
void ResampleArea(TQkBitmap& source, TQkBitmap* alpha, TQkBitmap& destination, uint8_t mode, int32_t channels,
                  bool wide, TObject* sender, const TQkProgressEvent& onProgress)
{
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if (sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0 ||
        destination.GetPixelFormat() != source.GetPixelFormat() ||
        (alpha && (alpha->GetWidth() != sourceWidth || alpha->GetHeight() != sourceHeight)))
        return;
    const TQkRowTable sourceRows(source, qkaRead);
    const TQkRowTable destinationRows(destination, alpha ? qkaRead | qkaWrite : qkaWrite);
    std::unique_ptr<TQkRowTable> alphaRows = alpha ? std::make_unique<TQkRowTable>(*alpha, qkaRead) : nullptr;
    TAreaJob job;
    job.Mode = mode;
    job.Channels = channels;
    job.Wide = wide;
    job.Stride = channels == 3 || alpha ? 4 : 1;
    job.SourceWidth = sourceWidth;
    job.Width = width;
    job.Gx = static_cast<double>(sourceWidth) / width;
    job.Gy = static_cast<double>(sourceHeight) / height;
    job.Across = Segments(sourceWidth, width);
    if (job.AlongX() || job.AlongY())
        job.Samples = SamplesAlongX(job);
    job.SourceHeight = sourceHeight;
    job.SourceRows = &sourceRows;
    job.AlphaRows = alphaRows.get();
    job.DestinationRows = &destinationRows;
    job.Maximum = wide ? 65535 : 255;
    job.LaneMaximum = TPixelLanes{job.Maximum, job.Maximum, job.Maximum, job.Maximum};
    const int32_t workers = std::min(ResampleWorkers(source, destination), height);
    TQkProgressReporter progress(sender, &onProgress);
    RunOnRowSpans(height, workers, [&](const TRowSpan& span, int32_t index) {
        ResampleAreaRows(job, span, index == 0 ? &progress : nullptr, workers);
    });
    progress.Report(100);
}

int32_t AreaChannels(TQkPixelFormat format) { return format == qk24RGB || format == qkRGB48 ? 3 : 1; }

bool IsAreaFormat(TQkPixelFormat format)
{
    return format == qk24RGB || format == qk8g || format == qkRGB48 || format == qk16g;
}

} // namespace

void ResampleAreaRGB(TQkBitmap& source, TQkBitmap& destination, uint8_t mode, TObject* sender,
                     const TQkProgressEvent& onProgress)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    if (format == qk24RGB || format == qk8g)
        ResampleArea(source, nullptr, destination, mode, AreaChannels(format), false, sender, onProgress);
}

void ResampleArea16(TQkBitmap& source, TQkBitmap& destination, uint8_t mode, TObject* sender,
                    const TQkProgressEvent& onProgress)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    if (format == qkRGB48 || format == qk16g)
        ResampleArea(source, nullptr, destination, mode, AreaChannels(format), true, sender, onProgress);
}

void ResampleAreaWeighted(TQkBitmap& source, TQkBitmap& alpha, TQkBitmap& destination, uint8_t mode)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    if (IsAreaFormat(format) && alpha.GetPixelFormat() == qk8g)
        ResampleArea(source, &alpha, destination, mode, AreaChannels(format), format == qkRGB48 || format == qk16g,
                     nullptr, TQkProgressEvent());
}
