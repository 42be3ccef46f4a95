#include "imaging/core/transform/QkKernelResample.h"

#include "imaging/core/QkSystem.h"
#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/bitmap/QkWorkBitmap.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/transform/QkContributors.h"
#include "imaging/core/transform/QkThreadPool.h"
#include "platform/core/InstructionSets.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

enum class TSourceKind { RGB, Gray, Mono };

// sum / total, truncated and limited to 0..255; the integer division
// stands in where the float factor cannot.
uint8_t Quotient(int32_t sum, float factor, int32_t total)
{
    return factor != 0 ? ScaledByte(sum, factor) : ByteClamp(sum / total);
}

// Sums into bytes, each divided by its own total; the loop of float
// products alone when every factor is there.
[[gnu::always_inline]] inline void StoreQuotients(const int32_t* sums, const float* factors, const int32_t* totals,
                                                  bool allFloat, uint8_t* out, int32_t count)
{
    if (allFloat) {
        for (int32_t n = 0; n < count; ++n)
            out[n] = ScaledByte(sums[n], factors[n]);
        return;
    }
    for (int32_t n = 0; n < count; ++n)
        out[n] = Quotient(sums[n], factors[n], totals[n]);
}

// What the workers share; they only read it.
struct TResampleJob {
    int32_t DestinationWidth = 0;
    int32_t SourceHeight = 0;
    int32_t Channels = 3;
    TSourceKind Kind = TSourceKind::RGB;
    const TContributors* Columns = nullptr;
    // The destination rows' contributors are made as each row is.
    const TResampleKernel* Kernel = nullptr;
    // For every index of the padded source row, the source column it shows.
    std::vector<int32_t> PaddedColumns;
    // Per row-pass value (destination column x channel): its column's
    // factor and total.
    std::vector<float> Factors;
    std::vector<int32_t> Totals;
    bool AllFloat = true;
    // Destination bytes per value: 3 when a gray value fills an RGB
    // destination, else 1.
    int32_t Spread = 1;
    const TQkRowTable* SourceRows = nullptr;
    const TQkRowTable* DestinationRows = nullptr;
};

// The source row as one plane of 16-bit values per channel, extended by the
// mirrored pixels the spans reach beyond the edges. The pixels inside the
// source are copied straight; only the padding looks its column up.
[[gnu::always_inline]] inline void FillPlanes(const TResampleJob& job, const uint8_t* row, int16_t* planes)
{
    const int32_t length = static_cast<int32_t>(job.PaddedColumns.size());
    const int32_t* columns = job.PaddedColumns.data();
    const int32_t before = job.Columns->PadBefore;
    const int32_t width = length - before - job.Columns->PadAfter;
    switch (job.Kind) {
    case TSourceKind::RGB: {
        int16_t* __restrict blue = planes;
        int16_t* __restrict green = planes + length;
        int16_t* __restrict red = planes + 2 * length;
        const auto copy = [&](int32_t p, int32_t column) {
            const uint8_t* pixel = row + 3 * column;
            blue[p] = pixel[0];
            green[p] = pixel[1];
            red[p] = pixel[2];
        };
        for (int32_t p = 0; p < before; ++p)
            copy(p, columns[p]);
        for (int32_t x = 0; x < width; ++x)
            copy(before + x, x);
        for (int32_t p = before + width; p < length; ++p)
            copy(p, columns[p]);
        break;
    }
    case TSourceKind::Gray:
        for (int32_t p = 0; p < before; ++p)
            planes[p] = row[columns[p]];
        for (int32_t x = 0; x < width; ++x)
            planes[before + x] = row[x];
        for (int32_t p = before + width; p < length; ++p)
            planes[p] = row[columns[p]];
        break;
    case TSourceKind::Mono:
        for (int32_t p = 0; p < length; ++p)
            planes[p] = GetBit(row, columns[p]) ? 255 : 0;
        break;
    }
}

// The weighted sums of one destination column over each plane, the taps
// taken eight at a time (the span's padding to whole vector lanes).
template <int32_t Channels>
[[gnu::always_inline]] inline void ColumnSums(const int16_t* weights, const int16_t* values, int32_t length,
                                              int32_t count, int32_t* sums)
{
    int32_t total[Channels] = {};
    for (int32_t k = 0; k < count; k += WeightLanes)
        for (int32_t lane = 0; lane < WeightLanes; ++lane)
            for (int32_t c = 0; c < Channels; ++c)
                total[c] += int32_t(weights[k + lane]) * values[c * length + k + lane];
    for (int32_t c = 0; c < Channels; ++c)
        sums[c] = total[c];
}

// Source row y resampled to the destination's width into `out`. This and
// the destination row's sums are built twice, for AVX2 and for the x86-64
// baseline; the helpers they call are forced inline so
// that their loops are built both ways too. Integer sums and the same
// float products give the same bytes on either.
[[gnu::always_inline]] inline void ResampleRowBody(const TResampleJob& job, int32_t y, std::vector<int16_t>& planes,
                                                   std::vector<int32_t>& sums, uint8_t* out)
{
    FillPlanes(job, (*job.SourceRows)[y], planes.data());
    const int32_t length = static_cast<int32_t>(job.PaddedColumns.size());
    const TContributors& columns = *job.Columns;
    for (int32_t i = 0; i < job.DestinationWidth; ++i) {
        const TContributor& item = columns.Items[i];
        const int16_t* weights = columns.Weights.data() + item.Offset;
        const int16_t* values = planes.data() + item.First + columns.PadBefore;
        if (job.Channels == 3)
            ColumnSums<3>(weights, values, length, item.Count, sums.data() + 3 * i);
        else
            ColumnSums<1>(weights, values, length, item.Count, sums.data() + i);
    }
    StoreQuotients(sums.data(), job.Factors.data(), job.Totals.data(), job.AllFloat, out,
                   static_cast<int32_t>(sums.size()));
}

[[gnu::target("avx2")]] void ResampleRowAvx2(const TResampleJob& job, int32_t y, std::vector<int16_t>& planes,
                                             std::vector<int32_t>& sums, uint8_t* out)
{
    ResampleRowBody(job, y, planes, sums, out);
}

void ResampleRowBaseline(const TResampleJob& job, int32_t y, std::vector<int16_t>& planes, std::vector<int32_t>& sums,
                         uint8_t* out)
{
    ResampleRowBody(job, y, planes, sums, out);
}

void ResampleRow(const TResampleJob& job, int32_t y, std::vector<int16_t>& planes, std::vector<int32_t>& sums,
                 uint8_t* out)
{
    if (KernelsMayUse(TInstructionSet::Avx2))
        ResampleRowAvx2(job, y, planes, sums, out);
    else
        ResampleRowBaseline(job, y, planes, sums, out);
}

// The source rows one worker has resampled to the destination's width, kept
// while the columns still need them: slot y % slots holds row y. The rows
// one destination row reads lie within a run of at most `slots` indexes
// (mirroring folds a run at an edge onto a shorter one), so none pushes out
// another it still needs and each is resampled once per worker.
class TResampledRows {
public:
    TResampledRows(const TResampleJob& job, int32_t slots)
        : FJob(job), FRows(job.DestinationWidth, 8 * job.Channels, slots), FHeld(slots, -1),
          FPlanes(job.PaddedColumns.size() * job.Channels),
          FSums(static_cast<size_t>(job.DestinationWidth) * job.Channels)
    {}

    bool Allocated() const { return FRows.Block() != nullptr; }

    const uint8_t* Row(int32_t y)
    {
        const int32_t slot = y % FRows.Height();
        uint8_t* row = FRows.GetScanline(slot);
        if (FHeld[slot] != y) {
            ResampleRow(FJob, y, FPlanes, FSums, row);
            FHeld[slot] = y;
        }
        return row;
    }

private:
    const TResampleJob& FJob;
    TQkWorkBitmap FRows;
    std::vector<int32_t> FHeld;
    std::vector<int16_t> FPlanes;
    std::vector<int32_t> FSums;
};

// Adds two resampled rows at a time, so that each pass over the sums does
// twice the work.
[[gnu::always_inline]] inline void AddWeightedRows(const TResampleJob& job, const TContributor& item,
                                                   const int16_t* weights, TResampledRows& rows, int32_t* sum,
                                                   int32_t count)
{
    int32_t pending = 0;
    const uint8_t* pendingRow = nullptr;
    for (int32_t m = 0; m < item.Count; ++m) {
        const int32_t weight = weights[m];
        if (weight == 0)
            continue;
        const uint8_t* from = rows.Row(MirrorSourceIndex(item.First + m, job.SourceHeight));
        if (!pendingRow) {
            pending = weight;
            pendingRow = from;
            continue;
        }
        for (int32_t x = 0; x < count; ++x)
            sum[x] += pending * pendingRow[x] + weight * from[x];
        pendingRow = nullptr;
    }
    if (pendingRow)
        for (int32_t x = 0; x < count; ++x)
            sum[x] += pending * pendingRow[x];
}

// One worker's scratch: the sums of a destination row, its bytes where a
// gray value fills an RGB destination, and the row's contributor.
struct TDestinationRowScratch {
    TDestinationRowScratch(const TResampleJob& job, int32_t height)
        : Sums(static_cast<size_t>(job.DestinationWidth) * job.Channels), Bytes(job.Spread == 1 ? 0 : Sums.size()),
          Rows(job.SourceHeight, height, *job.Kernel)
    {}

    std::vector<int32_t> Sums;
    std::vector<uint8_t> Bytes;
    TContributorMaker Rows;
    std::vector<int16_t> Weights;
};

[[gnu::always_inline]] inline void ResampleDestinationRowBody(const TResampleJob& job, int32_t k, TResampledRows& rows,
                                                              TDestinationRowScratch& scratch)
{
    std::vector<int32_t>& sums = scratch.Sums;
    std::vector<uint8_t>& bytes = scratch.Bytes;
    scratch.Weights.clear();
    const TContributor item = scratch.Rows.Make(k, scratch.Weights);
    const int32_t count = static_cast<int32_t>(sums.size());
    std::fill(sums.begin(), sums.end(), 0);
    AddWeightedRows(job, item, scratch.Weights.data(), rows, sums.data(), count);
    uint8_t* out = (*job.DestinationRows)[k];
    uint8_t* values = job.Spread == 1 ? out : bytes.data();
    const float factor = QuotientFactor(item.Total);
    if (factor != 0) {
        for (int32_t x = 0; x < count; ++x)
            values[x] = ScaledByte(sums[x], factor);
    } else {
        for (int32_t x = 0; x < count; ++x)
            values[x] = Quotient(sums[x], factor, item.Total);
    }
    if (job.Spread == 1)
        return;
    for (int32_t x = 0; x < count; ++x)
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = values[x];
}

[[gnu::target("avx2")]] void ResampleDestinationRowAvx2(const TResampleJob& job, int32_t k, TResampledRows& rows,
                                                        TDestinationRowScratch& scratch)
{
    ResampleDestinationRowBody(job, k, rows, scratch);
}

void ResampleDestinationRowBaseline(const TResampleJob& job, int32_t k, TResampledRows& rows,
                                    TDestinationRowScratch& scratch)
{
    ResampleDestinationRowBody(job, k, rows, scratch);
}

void ResampleDestinationRow(const TResampleJob& job, int32_t k, TResampledRows& rows, TDestinationRowScratch& scratch)
{
    if (KernelsMayUse(TInstructionSet::Avx2))
        ResampleDestinationRowAvx2(job, k, rows, scratch);
    else
        ResampleDestinationRowBaseline(job, k, rows, scratch);
}

// One worker's destination rows; `progress` (worker 0's) counts both
// passes as done in the share of the rows done.
void ResampleDestinationRows(const TResampleJob& job, const TRowSpan& span, TResampledRows& rows,
                             TQkProgressReporter* progress, int32_t workers, double factor)
{
    const int32_t height = job.DestinationRows->Count();
    TDestinationRowScratch scratch(job, height);
    const double perRow = static_cast<double>(job.SourceHeight + height) / height * factor;
    for (int32_t r = 0; r < span.Count; ++r) {
        ResampleDestinationRow(job, span.First + r, rows, scratch);
        if (progress)
            progress->Report((static_cast<double>(r) * workers + 1) * perRow);
    }
}

std::vector<int32_t> PaddedColumnsOf(const TContributors& columns, int32_t sourceWidth)
{
    std::vector<int32_t> padded;
    padded.reserve(static_cast<size_t>(columns.PadBefore) + sourceWidth + columns.PadAfter);
    for (int32_t j = -columns.PadBefore; j < sourceWidth + columns.PadAfter; ++j)
        padded.push_back(MirrorSourceIndex(j, sourceWidth));
    return padded;
}

void SetQuotientFactors(TResampleJob& job)
{
    const size_t values = static_cast<size_t>(job.DestinationWidth) * job.Channels;
    job.Factors.resize(values);
    job.Totals.resize(values);
    for (size_t n = 0; n < values; ++n) {
        const int32_t total = job.Columns->Items[n / job.Channels].Total;
        job.Totals[n] = total;
        job.Factors[n] = QuotientFactor(total);
        job.AllFloat = job.AllFloat && job.Factors[n] != 0;
    }
}

// False when the workers' rows between the passes cannot be had. Each
// worker resamples the source rows its destination rows read, as they
// read them, so the rows between the passes stay few and in cache; rows
// at the edge of two workers' shares are resampled by both. Worker 0 runs
// on the calling thread and raises the progress; the last value follows
// every worker's end.
bool ResampleTwoPass(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter, TSourceKind kind,
                     TObject* sender, const TQkProgressEvent* onProgress)
{
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return true;
    const int32_t workers = std::min(ResampleWorkers(source, destination), height);
    const TResampleKernel& kernel = ResampleKernelOf(filter);
    const TContributors columns = BuildContributors(sourceWidth, width, kernel);
    const TQkRowTable sourceRows(source, qkaRead);
    const TQkRowTable destinationRows(destination, qkaWrite);
    TResampleJob job;
    job.DestinationWidth = width;
    job.SourceHeight = sourceHeight;
    job.Channels = kind == TSourceKind::RGB ? 3 : 1;
    job.Kind = kind;
    job.Columns = &columns;
    job.Kernel = &kernel;
    job.PaddedColumns = PaddedColumnsOf(columns, sourceWidth);
    SetQuotientFactors(job);
    job.Spread = QkBytesPerPixel(destination.GetPixelFormat()) / job.Channels;
    job.SourceRows = &sourceRows;
    job.DestinationRows = &destinationRows;
    const int32_t slots = std::min(TContributorMaker(sourceHeight, height, kernel).LongestSpan(), sourceHeight);
    std::vector<std::unique_ptr<TResampledRows>> resampled;
    for (int32_t index = 0; index < workers; ++index) {
        resampled.push_back(std::make_unique<TResampledRows>(job, slots));
        if (!resampled.back()->Allocated())
            return false;
    }
    const double factor = 100 / (sourceHeight + height + 0.5);
    TQkProgressReporter progress(sender, onProgress);
    RunOnRowSpans(height, workers, [&](const TRowSpan& span, int32_t index) {
        ResampleDestinationRows(job, span, *resampled[index], index == 0 ? &progress : nullptr, workers, factor);
    });
    progress.Report((sourceHeight + height) * factor);
    return true;
}

// ---- Colours weighted by alpha ----

// What the workers of a weighted resample share. Both passes weight each
// pixel's channels by its alpha and divide by the alpha's weighted sum, so
// that the colour transparent pixels hold never reaches a visible one; the
// rows between the passes hold each pixel's colour and alpha, as the plain
// passes hold the colour. Where every alpha a pass reads is 255 the sums
// are 255 times the plain ones and the quotients the same.
struct TWeightedJob {
    int32_t Channels = 3;
    int32_t SourceWidth = 0;
    int32_t SourceHeight = 0;
    int32_t DestinationWidth = 0;
    const TContributors* Columns = nullptr;
    const TResampleKernel* Kernel = nullptr;
    std::vector<int32_t> PaddedColumns;
    const TQkRowTable* SourceRows = nullptr;
    const TQkRowTable* AlphaRows = nullptr;
    const TQkRowTable* DestinationRows = nullptr;
    // Bytes per pixel between the passes: the channels, then the alpha.
    int32_t Bytes() const { return Channels + 1; }
};

// Sums of alpha-weighted channels into a pixel: the alpha's quotient as
// the plain passes make it, and each channel's over the alpha's sum (0
// where that is not positive: nothing visible reads it).
[[gnu::always_inline]] inline void StoreWeightedPixel(int32_t alphaSum, const int32_t* sums, int32_t channels,
                                                      int32_t total, uint8_t* out)
{
    for (int32_t c = 0; c < channels; ++c)
        out[c] = alphaSum > 0 ? ByteClamp(sums[c] / alphaSum) : 0;
    out[channels] = ByteClamp(alphaSum / total);
}

// The source rows one worker has resampled to the destination's width,
// colour and alpha, kept in slots as TResampledRows keeps the plain ones.
class TWeightedRows {
public:
    TWeightedRows(const TWeightedJob& job, int32_t slots)
        : job_(job), rows_(job.DestinationWidth, 8 * job.Bytes(), slots), held_(slots, -1),
          alpha_(job.PaddedColumns.size()), weighted_(job.PaddedColumns.size() * job.Channels)
    {}

    bool Allocated() const { return rows_.Block() != nullptr; }

    const uint8_t* Row(int32_t y)
    {
        const int32_t slot = y % rows_.Height();
        uint8_t* row = rows_.GetScanline(slot);
        if (held_[slot] != y) {
            Resample(y, row);
            held_[slot] = y;
        }
        return row;
    }

private:
    void Resample(int32_t y, uint8_t* out)
    {
        const uint8_t* colour = (*job_.SourceRows)[y];
        const uint8_t* alpha = (*job_.AlphaRows)[y];
        const int32_t channels = job_.Channels;
        const auto length = static_cast<int32_t>(job_.PaddedColumns.size());
        for (int32_t p = 0; p < length; ++p) {
            const int32_t x = job_.PaddedColumns[p];
            alpha_[p] = alpha[x];
            for (int32_t c = 0; c < channels; ++c)
                weighted_[c * length + p] = alpha[x] * colour[x * channels + c];
        }
        const TContributors& columns = *job_.Columns;
        for (int32_t i = 0; i < job_.DestinationWidth; ++i) {
            const TContributor& item = columns.Items[i];
            const int16_t* weights = columns.Weights.data() + item.Offset;
            const int32_t first = item.First + columns.PadBefore;
            int32_t alphaSum = 0;
            int32_t sums[3] = {};
            for (int32_t k = 0; k < item.Count; ++k) {
                const int32_t weight = weights[k];
                alphaSum += weight * alpha_[first + k];
                for (int32_t c = 0; c < channels; ++c)
                    sums[c] += weight * weighted_[c * length + first + k];
            }
            StoreWeightedPixel(alphaSum, sums, channels, item.Total, out + i * job_.Bytes());
        }
    }

    const TWeightedJob& job_;
    TQkWorkBitmap rows_;
    std::vector<int32_t> held_;
    std::vector<int32_t> alpha_;
    std::vector<int32_t> weighted_;
};

// Destination row k: the colours of the pixels some alpha reaches.
void ResampleWeightedRow(const TWeightedJob& job, int32_t k, TContributorMaker& maker, TWeightedRows& rows,
                         std::vector<int32_t>& sums, std::vector<int16_t>& weights)
{
    weights.clear();
    const TContributor item = maker.Make(k, weights);
    const int32_t channels = job.Channels;
    const int32_t bytes = job.Bytes();
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t m = 0; m < item.Count; ++m) {
        const int32_t weight = weights[m];
        if (weight == 0)
            continue;
        const uint8_t* from = rows.Row(MirrorSourceIndex(item.First + m, job.SourceHeight));
        for (int32_t x = 0; x < job.DestinationWidth; ++x) {
            const uint8_t* pixel = from + x * bytes;
            const int32_t alpha = weight * pixel[channels];
            int32_t* sum = sums.data() + x * bytes;
            for (int32_t c = 0; c < channels; ++c)
                sum[c] += alpha * pixel[c];
            sum[channels] += alpha;
        }
    }
    uint8_t* out = (*job.DestinationRows)[k];
    for (int32_t x = 0; x < job.DestinationWidth; ++x) {
        const int32_t* sum = sums.data() + x * bytes;
        if (sum[channels] <= 0)
            continue;
        for (int32_t c = 0; c < channels; ++c)
            out[x * channels + c] = ByteClamp(sum[c] / sum[channels]);
    }
}

} // namespace

int32_t ResampleWorkerCount(const TQkBitmap& source)
{
    return source.Location() == qkFile ? 1 : GetProcessorCoreCount();
}

int32_t ResampleWorkers(TQkBitmap& source, TQkBitmap& destination)
{
    const int64_t pixels = std::max(static_cast<int64_t>(source.GetWidth()) * source.GetHeight(),
                                    static_cast<int64_t>(destination.GetWidth()) * destination.GetHeight());
    return std::min(ResampleWorkerCount(source), WorkersForPixels(pixels));
}

bool ResampleKernelRGB(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter, TObject* sender,
                       const TQkProgressEvent& onProgress)
{
    if (source.GetPixelFormat() != qk24RGB || destination.GetPixelFormat() != qk24RGB)
        return true;
    return ResampleTwoPass(source, destination, filter, TSourceKind::RGB, sender, &onProgress);
}

bool ResampleKernelGray(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter)
{
    if (QkBytesPerPixel(source.GetPixelFormat()) != 1 || QkBytesPerPixel(destination.GetPixelFormat()) != 1)
        return true;
    return ResampleTwoPass(source, destination, filter, TSourceKind::Gray, nullptr, nullptr);
}

bool ResampleKernelMono(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter)
{
    if (source.GetPixelFormat() != qk1g || destination.GetPixelFormat() != qk24RGB)
        return true;
    return ResampleTwoPass(source, destination, filter, TSourceKind::Mono, nullptr, nullptr);
}

bool ResampleKernelWeighted(TQkBitmap& source, TQkBitmap& alpha, TQkBitmap& destination, TResampleFilter filter)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if ((format != qk24RGB && QkBytesPerPixel(format) != 1) || destination.GetPixelFormat() != format ||
        QkBytesPerPixel(alpha.GetPixelFormat()) != 1 || alpha.GetWidth() != sourceWidth ||
        alpha.GetHeight() != sourceHeight || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return true;
    const int32_t workers = std::min(ResampleWorkers(source, destination), height);
    const TResampleKernel& kernel = ResampleKernelOf(filter);
    const TContributors columns = BuildContributors(sourceWidth, width, kernel);
    const TQkRowTable sourceRows(source, qkaRead);
    const TQkRowTable alphaRows(alpha, qkaRead);
    const TQkRowTable destinationRows(destination, qkaRead | qkaWrite);
    TWeightedJob job;
    job.Channels = format == qk24RGB ? 3 : 1;
    job.SourceWidth = sourceWidth;
    job.SourceHeight = sourceHeight;
    job.DestinationWidth = width;
    job.Columns = &columns;
    job.Kernel = &kernel;
    job.PaddedColumns = PaddedColumnsOf(columns, sourceWidth);
    job.SourceRows = &sourceRows;
    job.AlphaRows = &alphaRows;
    job.DestinationRows = &destinationRows;
    const int32_t slots = std::min(TContributorMaker(sourceHeight, height, kernel).LongestSpan(), sourceHeight);
    std::vector<std::unique_ptr<TWeightedRows>> resampled;
    for (int32_t index = 0; index < workers; ++index) {
        resampled.push_back(std::make_unique<TWeightedRows>(job, slots));
        if (!resampled.back()->Allocated())
            return false;
    }
    RunOnRowSpans(height, workers, [&](const TRowSpan& span, int32_t index) {
        TContributorMaker maker(sourceHeight, height, kernel);
        std::vector<int32_t> sums(static_cast<size_t>(width) * job.Bytes());
        std::vector<int16_t> weights;
        for (int32_t k = span.First; k < span.First + span.Count; ++k)
            ResampleWeightedRow(job, k, maker, *resampled[index], sums, weights);
    });
    return true;
}
