#include "imaging/core/transform/QkFastResample.h"

#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/transform/QkKernelResample.h"
#include "imaging/core/transform/QkThreadPool.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int32_t FractionBits = 17;
constexpr double FractionOne = 131072.0;

int32_t Interpolate(int32_t a, int32_t b, int32_t fraction)
{
    // An arithmetic shift: negative differences round toward minus infinity.
    return a + static_cast<int32_t>((static_cast<int64_t>(b - a) * fraction) >> FractionBits);
}

// Division by a box's pixel count as a multiplication: with m = ceil(2^40 /
// c), (s x m) >> 40 equals s / c for every sum below 2^24 of a count up to
// 2^16, the sums of 8-bit values a box average makes. Larger boxes divide.
class TBoxDivider {
public:
    explicit TBoxDivider(int32_t count = 1)
        : count_(static_cast<uint32_t>(count)),
          factor_(count <= (1 << 16) ? ((uint64_t{1} << 40) + count_ - 1) / count_ : 0)
    {}
    uint32_t operator()(uint32_t sum) const
    {
        return factor_ != 0 ? static_cast<uint32_t>((sum * factor_) >> 40) : sum / count_;
    }

private:
    uint32_t count_;
    uint64_t factor_;
};

// Where destination column (or row) i reads in one direction: the source
// index at or before it and the fraction beyond, and the last source index
// of its box average.
struct TAxisStep {
    int32_t Left;
    int32_t Fraction;
    int32_t Right;
};

// The box bounds of columns carry a 1e-10 slack against rounding down;
// those of rows carry none.
constexpr double ColumnBoundSlack = 1e-10;
constexpr double RowBoundSlack = 0;

TAxisStep AxisStep(int32_t i, int32_t sourceLength, int32_t length, double boundSlack)
{
    const double ratio = static_cast<double>(length) / sourceLength;
    const double at = i / ratio;
    const int32_t next = std::min(i + 1, length - 1);
    return {std::min(TruncInRange(at), sourceLength - 1), TruncInRange((at - TruncInRange(at)) * FractionOne),
            std::min(TruncInRange(next / ratio + boundSlack), sourceLength - 1)};
}

TBoxDivider BoxDivider(const TAxisStep& step) { return TBoxDivider(std::max(step.Right - step.Left + 1, 1)); }

// The steps of every column, which each row takes.
struct TAxisTable {
    std::vector<int32_t> Left;
    std::vector<int32_t> Fraction;
    std::vector<int32_t> Right;
    std::vector<TBoxDivider> Divide; // by the box's pixel count
    bool Enlarging = false;
};

TAxisTable ColumnTable(int32_t sourceLength, int32_t length)
{
    TAxisTable table;
    table.Enlarging = length > sourceLength;
    for (int32_t i = 0; i < length; ++i) {
        const TAxisStep step = AxisStep(i, sourceLength, length, ColumnBoundSlack);
        table.Left.push_back(step.Left);
        table.Fraction.push_back(step.Fraction);
        table.Right.push_back(step.Right);
        table.Divide.push_back(BoxDivider(step));
    }
    return table;
}

// One channel-interleaved row of `Channels` bytes per pixel, enlarged
// along x by the table.
template <int32_t Channels>
void InterpolateRowAlongX(const uint8_t* from, uint8_t* to, const TAxisTable& table, int32_t sourceWidth)
{
    const int32_t width = static_cast<int32_t>(table.Left.size());
    for (int32_t i = 0; i < width; ++i, to += Channels) {
        const uint8_t* a = from + table.Left[i] * Channels;
        const uint8_t* b = from + std::min(table.Left[i] + 1, sourceWidth - 1) * Channels;
        for (int32_t c = 0; c < Channels; ++c)
            to[c] = static_cast<uint8_t>(Interpolate(a[c], b[c], table.Fraction[i]));
    }
}

// The channel sums of `count` pixels, each sum in a register of its own.
template <int32_t Channels>
std::array<uint32_t, Channels> SumPixels(const uint8_t* p, int32_t count)
{
    if constexpr (Channels == 3) {
        uint32_t b = 0, g = 0, r = 0;
#pragma GCC unroll 8
        for (int32_t j = 0; j < count; ++j, p += 3) {
            b += p[0];
            g += p[1];
            r += p[2];
        }
        return {b, g, r};
    } else {
        uint32_t sum = 0;
#pragma GCC unroll 8
        for (int32_t j = 0; j < count; ++j)
            sum += p[j];
        return {sum};
    }
}

// The same row reduced. Boxes of `Width` pixels, the usual width of a
// steady reduction, are summed by a loop of known length; a Width of 0
// knows none.
template <int32_t Channels, int32_t Width>
void AverageRowAlongX(const uint8_t* from, uint8_t* to, const TAxisTable& table)
{
    // Byte stores may alias anything: the tables are read through locals.
    const int32_t* left = table.Left.data();
    const int32_t* right = table.Right.data();
    const TBoxDivider* divide = table.Divide.data();
    const int32_t width = static_cast<int32_t>(table.Left.size());
    for (int32_t i = 0; i < width; ++i, to += Channels) {
        const uint8_t* p = from + left[i] * Channels;
        const int32_t box = right[i] - left[i] + 1;
        const std::array<uint32_t, Channels> sums =
            box == Width ? SumPixels<Channels>(p, Width) : SumPixels<Channels>(p, box);
        const TBoxDivider divider = divide[i];
        if constexpr (Channels == 3) {
            to[0] = static_cast<uint8_t>(divider(sums[0]));
            to[1] = static_cast<uint8_t>(divider(sums[1]));
            to[2] = static_cast<uint8_t>(divider(sums[2]));
        } else {
            to[0] = static_cast<uint8_t>(divider(sums[0]));
        }
    }
}

template <int32_t Channels>
void AverageRowAlongX(const uint8_t* from, uint8_t* to, const TAxisTable& table)
{
    switch (table.Right.empty() ? 0 : table.Right[0] - table.Left[0] + 1) {
    case 2: AverageRowAlongX<Channels, 2>(from, to, table); break;
    case 3: AverageRowAlongX<Channels, 3>(from, to, table); break;
    case 4: AverageRowAlongX<Channels, 4>(from, to, table); break;
    case 5: AverageRowAlongX<Channels, 5>(from, to, table); break;
    case 6: AverageRowAlongX<Channels, 6>(from, to, table); break;
    case 7: AverageRowAlongX<Channels, 7>(from, to, table); break;
    case 8: AverageRowAlongX<Channels, 8>(from, to, table); break;
    default: AverageRowAlongX<Channels, 0>(from, to, table); break;
    }
}

// A destination row between two source rows resampled along x.
void InterpolateRows(const uint8_t* a, const uint8_t* b, uint8_t* to, int32_t fraction, int32_t bytes)
{
    for (int32_t n = 0; n < bytes; ++n)
        to[n] = static_cast<uint8_t>(Interpolate(a[n], b[n], fraction));
}

void ResampleRowAlongX(const uint8_t* from, uint8_t* to, const TAxisTable& columns, int32_t channels,
                       int32_t sourceWidth)
{
    if (columns.Enlarging && channels == 3)
        InterpolateRowAlongX<3>(from, to, columns, sourceWidth);
    else if (columns.Enlarging)
        InterpolateRowAlongX<1>(from, to, columns, sourceWidth);
    else if (channels == 3)
        AverageRowAlongX<3>(from, to, columns);
    else
        AverageRowAlongX<1>(from, to, columns);
}

// Adds each byte of a row to its 32-bit sum, sixteen at a time.
void AddBytes(const uint8_t* row, uint32_t* sums, int32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t n = 0;
    for (; n + 16 <= count; n += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + n));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int32_t part = 0; part < 4; ++part) {
            auto* at = reinterpret_cast<__m128i*>(sums + n + 4 * part);
            _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), words[part]));
        }
    }
    for (; n < count; ++n)
        sums[n] += row[n];
}

// Source row y resampled along x into `to`.
using TRowMaker = std::function<void(int32_t y, uint8_t* to)>;

// The source rows one worker's destination rows read, resampled along x as
// they are first asked for, so that no picture-sized buffer is filled.
// Destination rows read source rows in order: two at a time when they
// interpolate, one after another when they average a box (whose last row
// may be the next box's first). The two made last are kept, and a row
// stays valid until two others have been asked for.
class TRowsAlongX {
public:
    TRowsAlongX(size_t bytes, int32_t sourceHeight, const TRowMaker& make)
        : make_(make), sourceHeight_(sourceHeight), rows_{std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes)}
    {}
    const uint8_t* Row(int32_t y)
    {
        for (size_t slot = 0; slot < rows_.size(); ++slot)
            if (held_[slot] == y)
                return rows_[slot].data();
        const size_t older = held_[0] <= held_[1] ? 0 : 1;
        make_(y, rows_[older].data());
        held_[older] = y;
        return rows_[older].data();
    }
    // The rows a destination row interpolates between: `top` and the one
    // below it, `top` twice at the bottom.
    std::pair<const uint8_t*, const uint8_t*> Between(int32_t top)
    {
        const uint8_t* upper = Row(top);
        return {upper, Row(std::min(top + 1, sourceHeight_ - 1))};
    }

private:
    const TRowMaker& make_;
    int32_t sourceHeight_;
    std::array<std::vector<uint8_t>, 2> rows_;
    std::array<int32_t, 2> held_{-1, -1};
};

// Destination row k, made from the source rows `rows` resamples along x,
// with the worker's scratch sums.
template <typename TSum>
using TRowCombiner = std::function<void(int32_t k, TRowsAlongX& rows, std::vector<TSum>& sums)>;

// Where the source rows come from: `Height` rows, each resampled along x
// by `AlongX` into `Bytes` bytes.
struct TRowSource {
    int32_t Height;
    size_t Bytes;
    TRowMaker AlongX;
};

// Every destination row, the rows split over the workers, each with source
// rows of its own and `sumCount` sums of its own. Worker 0 runs on the
// calling thread and reports the share of rows done.
template <typename TSum>
void CombineRowsOnWorkers(int32_t height, int32_t workers, const TRowSource& source, size_t sumCount,
                          const TRowCombiner<TSum>& combine, TObject* sender, const TQkProgressEvent& onProgress)
{
    TQkProgressReporter progress(sender, &onProgress);
    const double factor = 100 / (height + 0.5);
    RunOnRowSpans(height, workers, [&](const TRowSpan& span, int32_t index) {
        TRowsAlongX rows(source.Bytes, source.Height, source.AlongX);
        std::vector<TSum> sums(sumCount);
        for (int32_t r = 0; r < span.Count; ++r) {
            combine(span.First + r, rows, sums);
            if (index == 0)
                progress.Report(std::min((r + 1.0) * workers, double(height)) * factor);
        }
    });
    progress.Report(height * factor);
}

int32_t FastLinearWorkers(TQkBitmap& source, TQkBitmap& destination)
{
    return std::max(1, std::min(ResampleWorkers(source, destination), destination.GetHeight()));
}

void ResampleFastLinear(TQkBitmap& source, TQkBitmap& destination, int32_t channels, TObject* sender,
                        const TQkProgressEvent& onProgress)
{
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if (sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0)
        return;
    if (sourceWidth == width && sourceHeight == height) {
        destination.Assign(&source);
        return;
    }
    const int32_t workers = FastLinearWorkers(source, destination);
    const TAxisTable columns = ColumnTable(sourceWidth, width);
    const TQkRowTable sourceRows(source, qkaRead);
    const TQkRowTable destinationRows(destination, qkaWrite);
    const int32_t bytes = width * channels;
    const TRowMaker alongX = [&](int32_t y, uint8_t* to) {
        ResampleRowAlongX(sourceRows[y], to, columns, channels, sourceWidth);
    };
    const TRowSource rowSource{sourceHeight, size_t(bytes), alongX};
    // More rows interpolate between two; fewer add up the rows of their box.
    const bool enlarging = height > sourceHeight;
    const TRowCombiner<uint32_t> combine = [&](int32_t k, TRowsAlongX& rows, std::vector<uint32_t>& sums) {
        const TAxisStep row = AxisStep(k, sourceHeight, height, RowBoundSlack);
        uint8_t* to = destinationRows[k];
        if (enlarging) {
            const auto [upper, lower] = rows.Between(row.Left);
            InterpolateRows(upper, lower, to, row.Fraction, bytes);
            return;
        }
        std::fill(sums.begin(), sums.end(), 0);
        for (int32_t y = row.Left; y <= row.Right; ++y)
            AddBytes(rows.Row(y), sums.data(), bytes);
        const TBoxDivider divide = BoxDivider(row);
        for (int32_t n = 0; n < bytes; ++n)
            to[n] = static_cast<uint8_t>(divide(sums[size_t(n)]));
    };
    CombineRowsOnWorkers(height, workers, rowSource, enlarging ? 0 : size_t(bytes), combine, sender, onProgress);
}

// ---- Fast linear resampling with colours weighted by alpha ----

// A pixel's channels weighted by its alpha and summed over two
// interpolated pixels (weights 2^17 - fraction and fraction) or a box of
// them, and the alpha's sum under the same weights.
struct TWeightedSums {
    int64_t Alpha = 0;
    std::array<int64_t, 3> Channels = {};

    void Add(const uint8_t* colour, int32_t alpha, int64_t weight, int32_t channels)
    {
        const int64_t weighted = weight * alpha;
        Alpha += weighted;
        for (int32_t c = 0; c < channels; ++c)
            Channels[c] += weighted * colour[c];
    }

    // Each channel's sum over the alpha's, rounded down (as the plain
    // interpolation's shift rounds and its box average divides); nothing
    // where no alpha reaches.
    bool Store(uint8_t* to, int32_t channels) const
    {
        if (Alpha <= 0)
            return false;
        for (int32_t c = 0; c < channels; ++c)
            to[c] = static_cast<uint8_t>(std::clamp<int64_t>(Channels[c] / Alpha, 0, 255));
        return true;
    }
};

// One source row resampled along x: each destination pixel's weighted
// colour, then its alpha as the plain filter makes it.
void WeightRowAlongX(const uint8_t* colour, const uint8_t* alpha, uint8_t* to, const TAxisTable& columns,
                     int32_t channels, int32_t sourceWidth)
{
    const int32_t width = static_cast<int32_t>(columns.Left.size());
    for (int32_t i = 0; i < width; ++i, to += channels + 1) {
        TWeightedSums sums;
        const int32_t left = columns.Left[i];
        if (columns.Enlarging) {
            const int32_t right = std::min(left + 1, sourceWidth - 1);
            const int32_t fraction = columns.Fraction[i];
            sums.Add(colour + left * channels, alpha[left], (1 << FractionBits) - fraction, channels);
            sums.Add(colour + right * channels, alpha[right], fraction, channels);
            to[channels] = static_cast<uint8_t>(Interpolate(alpha[left], alpha[right], fraction));
        } else {
            uint32_t alphaSum = 0;
            for (int32_t x = left; x <= columns.Right[i]; ++x) {
                sums.Add(colour + x * channels, alpha[x], 1, channels);
                alphaSum += alpha[x];
            }
            to[channels] = static_cast<uint8_t>(columns.Divide[i](alphaSum));
        }
        if (!sums.Store(to, channels))
            std::memset(to, 0, channels);
    }
}

// A destination row between two source rows resampled along x (colour and
// alpha), its colours written where alpha reaches.
void InterpolateWeightedRows(const uint8_t* top, const uint8_t* bottom, int32_t fraction, int32_t channels,
                             int32_t width, uint8_t* to)
{
    const int32_t bytes = channels + 1;
    for (int32_t i = 0; i < width; ++i, top += bytes, bottom += bytes, to += channels) {
        TWeightedSums pixel;
        pixel.Add(top, top[channels], (1 << FractionBits) - fraction, channels);
        pixel.Add(bottom, bottom[channels], fraction, channels);
        pixel.Store(to, channels);
    }
}

// A destination row averaging the source rows of its box, resampled along x
// by `rows`, into a sum for each pixel; colours written where alpha reaches.
void AverageWeightedRows(TRowsAlongX& rows, const TAxisStep& box, int32_t channels, std::vector<TWeightedSums>& sums,
                         uint8_t* to)
{
    const int32_t bytes = channels + 1;
    std::fill(sums.begin(), sums.end(), TWeightedSums());
    for (int32_t y = box.Left; y <= box.Right; ++y) {
        const uint8_t* row = rows.Row(y);
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i].Add(row + i * bytes, row[i * bytes + channels], 1, channels);
    }
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i].Store(to + i * channels, channels);
}

// The per-source-column "counts" test of a projection: a 24-bit pixel
// counts when all its channels lie beyond 128 on the winning side, a bit
// when it has the winning value.
void MarkSourceRow(const uint8_t* row, bool mono, bool whiteWins, int32_t width, std::vector<uint8_t>& counts)
{
    for (int32_t x = 0; x < width; ++x) {
        if (mono) {
            counts[x] = GetBit(row, x) == whiteWins;
            continue;
        }
        const uint8_t* p = row + 3 * x;
        counts[x] = whiteWins ? (p[0] > 128 && p[1] > 128 && p[2] > 128) : (p[0] < 128 && p[1] < 128 && p[2] < 128);
    }
}

// The first source index destination index i covers, and the source
// length for the index after the last: destination i covers First(i) ..
// First(i + 1) - 1, at least one index.
int32_t ProjectionFirst(int32_t i, int32_t sourceLength, int32_t length)
{
    if (i >= length)
        return sourceLength;
    const double ratio = static_cast<double>(sourceLength) / length;
    return std::min(TruncInRange(i * ratio), sourceLength - 1);
}

// The columns' first indexes, which every row takes; the rows' are made as
// each row is.
std::vector<int32_t> ProjectionBounds(int32_t sourceLength, int32_t length)
{
    std::vector<int32_t> first;
    for (int32_t i = 0; i <= length; ++i)
        first.push_back(ProjectionFirst(i, sourceLength, length));
    return first;
}

int32_t LastCovered(const std::vector<int32_t>& first, int32_t i) { return std::max(first[i], first[i + 1] - 1); }

void Project(TQkBitmap& source, TQkBitmap& destination, bool mono, bool whiteWins, TObject* sender,
             const TQkProgressEvent& onProgress)
{
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if (source.IsEmpty() || width == 0 || height == 0)
        return;
    if (destination.GetPixelFormat() != qk1g && !destination.Allocate(width, height, qk1g))
        return;
    TQkAccessGuard reading(source, qkaRead);
    TQkAccessGuard writing(destination, qkaWrite);
    const std::vector<int32_t> columns = ProjectionBounds(sourceWidth, width);
    std::vector<uint8_t> counts(sourceWidth);
    std::vector<uint8_t> hit(width);
    std::vector<uint8_t> line(destination.GetRowLen());
    for (int32_t j = 0; j < height; ++j) {
        std::fill(hit.begin(), hit.end(), 0);
        const int32_t top = ProjectionFirst(j, sourceHeight, height);
        const int32_t bottom = std::max(top, ProjectionFirst(j + 1, sourceHeight, height) - 1);
        for (int32_t y = top; y <= bottom; ++y) {
            MarkSourceRow(source.GetScanline(y), mono, whiteWins, sourceWidth, counts);
            for (int32_t i = 0; i < width; ++i)
                for (int32_t x = columns[i]; x <= LastCovered(columns, i) && !hit[i]; ++x)
                    hit[i] = counts[x];
        }
        std::fill(line.begin(), line.end(), whiteWins ? 0 : 0xFF);
        for (int32_t i = 0; i < width; ++i)
            if (hit[i])
                SetBit(line.data(), i, whiteWins);
        std::memcpy(destination.GetScanline(j), line.data(), line.size());
        if (onProgress)
            onProgress(sender, TruncInRange(j * 100 / (height + 0.5)));
    }
}

void WriteGray(uint8_t* pixel, int32_t value) { std::memset(pixel, value, 3); }

// A 1-bit source row enlarged along x into a gray qk24RGB row.
void MonoRowAlongX(const uint8_t* from, uint8_t* to, const TAxisTable& columns, int32_t sourceWidth)
{
    const auto width = static_cast<int32_t>(columns.Left.size());
    for (int32_t i = 0; i < width; ++i) {
        const int32_t left = columns.Left[i];
        const int32_t a = GetBit(from, left) ? 255 : 0;
        const int32_t b = GetBit(from, std::min(left + 1, sourceWidth - 1)) ? 255 : 0;
        WriteGray(to + 3 * i, Interpolate(a, b, columns.Fraction[i]));
    }
}

} // namespace

void ResampleFastLinearRGB(TQkBitmap& source, TQkBitmap& destination, TObject* sender,
                           const TQkProgressEvent& onProgress)
{
    if (source.GetPixelFormat() == qk24RGB && destination.GetPixelFormat() == qk24RGB)
        ResampleFastLinear(source, destination, 3, sender, onProgress);
}

void ResampleFastLinearGray(TQkBitmap& source, TQkBitmap& destination, TObject* sender,
                            const TQkProgressEvent& onProgress)
{
    if (source.GetBitCount() == 8 && destination.GetBitCount() == 8)
        ResampleFastLinear(source, destination, 1, sender, onProgress);
}

void ResampleFastLinearMono(TQkBitmap& source, TQkBitmap& destination, TObject* sender,
                            const TQkProgressEvent& onProgress)
{
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if (sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0 || source.GetPixelFormat() != qk1g)
        return;
    if (sourceWidth == width && sourceHeight == height) {
        destination.Assign(&source);
        return;
    }
    if (destination.GetPixelFormat() != qk24RGB)
        return;
    const double rx = static_cast<double>(width) / sourceWidth;
    const double ry = static_cast<double>(height) / sourceHeight;
    if (rx < 1 && ry < 1) {
        BoxAverageMonoToGray(source, 0, 0, sourceWidth - 1, sourceHeight - 1, destination);
        return;
    }
    TAxisTable columns = ColumnTable(sourceWidth, width);
    columns.Enlarging = true;
    const TQkRowTable sourceRows(source, qkaRead);
    const TQkRowTable destinationRows(destination, qkaWrite);
    const TRowMaker alongX = [&](int32_t y, uint8_t* to) { MonoRowAlongX(sourceRows[y], to, columns, sourceWidth); };
    const TRowSource rowSource{sourceHeight, size_t(width) * 3, alongX};
    const TRowCombiner<uint32_t> combine = [&](int32_t k, TRowsAlongX& rows, std::vector<uint32_t>&) {
        const TAxisStep row = AxisStep(k, sourceHeight, height, RowBoundSlack);
        const auto [upper, lower] = rows.Between(row.Left);
        InterpolateRows(upper, lower, destinationRows[k], row.Fraction, width * 3);
    };
    CombineRowsOnWorkers(height, FastLinearWorkers(source, destination), rowSource, 0, combine, sender, onProgress);
}

void BoxAverageMonoToGray(TQkBitmap& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TQkBitmap& destination)
{
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if (sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0 || x2 < x1 || y2 < y1 ||
        source.GetPixelFormat() != qk1g || destination.GetPixelFormat() != qk24RGB)
        return;
    const double fx = static_cast<double>(x2 - x1 + 1) / width;
    const double fy = static_cast<double>(y2 - y1 + 1) / height;
    auto clampColumn = [&](int64_t x) { return static_cast<int32_t>(std::clamp<int64_t>(x, 0, sourceWidth - 1)); };
    auto clampRow = [&](int64_t y) { return static_cast<int32_t>(std::clamp<int64_t>(y, 0, sourceHeight - 1)); };
    std::vector<int32_t> left(width);
    std::vector<int32_t> right(width);
    for (int32_t j = 0; j < width; ++j) {
        left[j] = clampColumn(x1 + Trunc(fx * j - fx / 2));
        right[j] = std::max(left[j], clampColumn(x1 + Trunc(fx / 2 + fx * j)));
    }
    std::vector<int64_t> set(width);
    TQkAccessGuard reading(source, qkaRead);
    TQkAccessGuard writing(destination, qkaWrite);
    for (int32_t i = 0; i < height; ++i) {
        const int32_t top = clampRow(y1 + std::clamp<int64_t>(Trunc(fy * i - fy / 2), 0, sourceHeight - 1));
        const int32_t bottom =
            std::max(top, clampRow(y1 + std::clamp<int64_t>(Trunc(Trunc(fy) / 2 + fy * i), 0, sourceHeight - 1)));
        std::fill(set.begin(), set.end(), 0);
        for (int32_t y = top; y <= bottom; ++y) {
            const uint8_t* row = source.GetScanline(y);
            for (int32_t j = 0; j < width; ++j)
                for (int32_t x = left[j]; x <= right[j]; ++x)
                    set[j] += GetBit(row, x);
        }
        uint8_t* to = destination.GetScanline(i);
        const int64_t rows = bottom - top + 1;
        for (int32_t j = 0; j < width; ++j)
            WriteGray(to + 3 * j, static_cast<int32_t>(255 * set[j] / (rows * (right[j] - left[j] + 1))));
    }
}

void ProjectRGBToMono(TQkBitmap& source, TQkBitmap& destination, bool whiteWins, TObject* sender,
                      const TQkProgressEvent& onProgress)
{
    if (source.GetPixelFormat() == qk24RGB)
        Project(source, destination, false, whiteWins, sender, onProgress);
}

void ProjectMonoToMono(TQkBitmap& source, TQkBitmap& destination, bool whiteWins, TObject* sender,
                       const TQkProgressEvent& onProgress)
{
    if (source.GetPixelFormat() == qk1g)
        Project(source, destination, true, whiteWins, sender, onProgress);
}

void ResampleFastLinearWeighted(TQkBitmap& source, TQkBitmap& alpha, TQkBitmap& destination)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    if ((format != qk24RGB && source.GetBitCount() != 8) || destination.GetPixelFormat() != format ||
        alpha.GetBitCount() != 8 || alpha.GetWidth() != sourceWidth || alpha.GetHeight() != sourceHeight ||
        sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0 ||
        (sourceWidth == width && sourceHeight == height))
        return;
    const int32_t channels = format == qk24RGB ? 3 : 1;
    const TAxisTable columns = ColumnTable(sourceWidth, width);
    const TQkRowTable sourceRows(source, qkaRead);
    const TQkRowTable alphaRows(alpha, qkaRead);
    const TQkRowTable destinationRows(destination, qkaRead | qkaWrite);
    const TRowMaker alongX = [&](int32_t y, uint8_t* to) {
        WeightRowAlongX(sourceRows[y], alphaRows[y], to, columns, channels, sourceWidth);
    };
    const TRowSource rowSource{sourceHeight, size_t(width) * (channels + 1), alongX};
    const bool enlarging = height > sourceHeight;
    const TRowCombiner<TWeightedSums> combine = [&](int32_t k, TRowsAlongX& rows, std::vector<TWeightedSums>& sums) {
        const TAxisStep row = AxisStep(k, sourceHeight, height, RowBoundSlack);
        if (!enlarging) {
            AverageWeightedRows(rows, row, channels, sums, destinationRows[k]);
            return;
        }
        const auto [upper, lower] = rows.Between(row.Left);
        InterpolateWeightedRows(upper, lower, row.Fraction, channels, width, destinationRows[k]);
    };
    CombineRowsOnWorkers(height, FastLinearWorkers(source, destination), rowSource, enlarging ? 0 : size_t(width),
                         combine, nullptr, TQkProgressEvent());
}
