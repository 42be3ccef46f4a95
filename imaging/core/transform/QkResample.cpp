/*
 * Resamples a bitmap into a destination that already has the target size, and works out that size
 * from the caller's arguments. ResampleBitmap copies the source when the sizes match. Otherwise it
 * routes rfNone to point sampling, qk1g sources to the mono path, and everything else to
 * ResampleFiltered. ResampleFiltered picks area averaging, the gray path, or the qk24RGB paths,
 * converting other formats to qk24RGB first. When the source has an alpha channel, that channel is
 * resampled with the same geometry as the colour, and the colours are then recomputed weighted by
 * it.
 */
#include "imaging/core/transform/QkResample.h"

#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/transform/QkFastResample.h"
#include "imaging/core/transform/QkKernelResample.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The filters that ResampleGrayFiltered sends to the fast linear gray resampler instead of a
// kernel: the area and project filters as well as rfFastLinear.
bool IsFastFilter(TResampleFilter filter)
{
    return filter == rfFastLinear || filter == rfBilinear || filter == rfBicubic || filter == rfProjectBW ||
        filter == rfProjectWB;
}

// Destination bit i takes source bit columns[i]. The destination is written bit by bit through
// SetBit.
void SampleMonoRow(const uint8_t* from, uint8_t* to, const std::vector<int32_t>& columns)
{
    for (size_t i = 0; i < columns.size(); ++i)
        SetBit(to, static_cast<int32_t>(i), GetBit(from, columns[i]));
}

// The pixel of Bytes bytes at each listed column goes into the next destination slot, in list
// order.
template <int Bytes>
void SamplePixels(const uint8_t* from, uint8_t* to, const std::vector<int32_t>& columns)
{
    for (const int32_t column : columns) {
        std::memcpy(to, from + static_cast<size_t>(column) * Bytes, Bytes);
        to += Bytes;
    }
}

// Three-byte pixels move as 32-bit words while a fourth byte exists on both
// sides: the byte too many belongs to the next pixel, written next. The
// first `words` pixels go that way, the rest as three bytes.
void SampleRGBPixels(const uint8_t* from, uint8_t* to, const std::vector<int32_t>& columns, size_t words)
{
    size_t i = 0;
    for (; i < words; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, from + static_cast<size_t>(columns[i]) * 3, 4);
        std::memcpy(to + i * 3, &pixel, 4);
    }
    // From the first pixel that reads the last source column onwards (or the last destination
    // pixel), exactly three bytes are copied, so no read or write goes past the end of either row.
    for (; i < columns.size(); ++i)
        std::memcpy(to + i * 3, from + static_cast<size_t>(columns[i]) * 3, 3);
}

// The byte counts are those of QkBytesPerPixel, with 0 standing for one bit per pixel. Any other
// count leaves the row unwritten.
void SampleRow(const uint8_t* from, uint8_t* to, const std::vector<int32_t>& columns, int32_t bytes, size_t words)
{
    switch (bytes) {
    case 0: SampleMonoRow(from, to, columns); break;
    case 1: SamplePixels<1>(from, to, columns); break;
    case 2: SamplePixels<2>(from, to, columns); break;
    case 3: SampleRGBPixels(from, to, columns, words); break;
    case 4: SamplePixels<4>(from, to, columns); break;
    case 6: SamplePixels<6>(from, to, columns); break;
    default: break;
    }
}

bool IsSinglePixel(TQkBitmap& bitmap) { return bitmap.GetWidth() == 1 && bitmap.GetHeight() == 1; }

} // namespace

// Reads the first width bytes of every row and stops at the first value below 255. An alpha with
// no rows counts as opaque.
bool IsOpaqueAlpha(TQkBitmap& alpha)
{
    const TQkRowTable rows(alpha, qkaRead);
    const int32_t width = alpha.GetWidth();
    for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
        const uint8_t* row = rows[y];
        if (std::any_of(row, row + width, [](uint8_t value) { return value != 255; }))
            return false;
    }
    return true;
}

namespace {

bool IsAreaFilter(TResampleFilter filter) { return filter == rfBilinear || filter == rfBicubic; }

// rfBilinear and rfBicubic average areas for the formats the area
// resamplers know; a single pixel gives them nothing to average.
bool AveragesAreas(TQkBitmap& source, TResampleFilter filter)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    return IsAreaFilter(filter) && !IsSinglePixel(source) &&
        (format == qk24RGB || format == qk8g || format == qkRGB48 || format == qk16g);
}

// Selects the variant for the area resamplers, 0 for rfBilinear and 1 otherwise; it is only called
// once IsAreaFilter has held.
uint8_t AreaMode(TResampleFilter filter) { return filter == rfBilinear ? 0 : 1; }

// What every normalised kernel makes of a single source pixel.
void FillWithFirstPixel(TQkBitmap& source, TQkBitmap& destination)
{
    // A 1-bit source (0 bytes) or a destination of another format is left unwritten.
    const int32_t bytes = QkBytesPerPixel(source.GetPixelFormat());
    if (bytes == 0 || destination.GetPixelFormat() != source.GetPixelFormat())
        return;
    const uint8_t* pixel = source.GetScanline(0);
    // One destination row is filled with copies of the pixel and then copied into every row; for
    // example, 3 bytes at width 5 makes a 15-byte row.
    std::vector<uint8_t> row(static_cast<size_t>(destination.GetWidth()) * bytes);
    for (size_t offset = 0; offset < row.size(); offset += bytes)
        std::memcpy(row.data() + offset, pixel, bytes);
    TQkAccessGuard writing(destination, qkaWrite);
    for (int32_t y = 0; y < destination.GetHeight(); ++y)
        std::memcpy(destination.GetScanline(y), row.data(), row.size());
}

// A qk1g pixel into a qk24RGB gray image.
void FillWithMonoPixel(TQkBitmap& source, TQkBitmap& destination)
{
    // A set bit becomes white (0xFFFFFF) and a clear bit black. Destinations other than qk24RGB
    // are left as they are.
    if (destination.GetPixelFormat() == qk24RGB)
        destination.Fill(GetBit(source.GetScanline(0), 0) ? 0xFFFFFF : 0);
}

// A zero request keeps the fallback. Otherwise the length is the absolute value clamped to 1 ..
// INT32_MAX, worked in 64 bits so that INT32_MIN becomes 2147483648 and clamps to INT32_MAX; for
// example, -300 gives 300.
int32_t TargetLength(int32_t requested, int32_t fallback)
{
    if (requested == 0)
        return fallback;
    return static_cast<int32_t>(std::clamp<int64_t>(std::llabs(requested), 1, INT32_MAX));
}

} // namespace

bool ResampleTargetSize(int32_t width, int32_t height, int32_t newWidth, int32_t newHeight, TQkResampleSize& size)
{
    // Both sides being negative includes both being -1, which would leave no side to take a
    // proportion from.
    if (width <= 0 || height <= 0 || (newWidth < 0 && newHeight < 0))
        return false;
    // A side kept in proportion may pass the 32-bit range: it is held at its
    // end, for the size limit to refuse.
    if (newWidth == -1)
        size.Width = static_cast<int32_t>(std::clamp<int64_t>(int64_t(newHeight) * width / height, 1, INT32_MAX));
    else
        size.Width = TargetLength(newWidth, width);
    // Height is derived from size.Width, which is already final, so Width must be worked out
    // first. For example, 400x300 with newWidth 200 gives 200 * 300 / 400 = 150, with integer
    // division truncating.
    if (newHeight == -1)
        size.Height = static_cast<int32_t>(std::clamp<int64_t>(int64_t(size.Width) * height / width, 1, INT32_MAX));
    else
        size.Height = TargetLength(newHeight, height);
    return true;
}

bool ResampleBitmap(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter, TObject* sender,
                    const TQkProgressEvent& onProgress)
{
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    // A destination of the source's size gets an exact copy, format included, whatever the filter.
    if (source.GetWidth() == width && source.GetHeight() == height) {
        destination.Assign(&source);
        // Success when the source was empty or the copy holds an image.
        return source.IsEmpty() || !destination.IsEmpty();
    }
    if (source.IsEmpty() || destination.IsEmpty())
        return false;
    bool done = true;
    // ResampleUnfiltered reports nothing back, so done stays true even when it writes nothing
    // because the formats differ.
    if (filter == rfNone) {
        ResampleUnfiltered(source, destination, sender, onProgress);
    } else if (source.GetPixelFormat() == qk1g) {
        // The destination holds nothing yet: it is made anew in its format.
        const TQkPixelFormat format = filter == rfProjectBW || filter == rfProjectWB ? qk1g : qk24RGB;
        // The destination is reallocated only when its format differs from the one the mono path
        // writes.
        done = (destination.GetPixelFormat() == format || destination.Allocate(width, height, format)) &&
            ResampleMonoFiltered(source, destination, filter);
    } else {
        done = ResampleFiltered(source, destination, filter, sender, onProgress);
    }
    // The alpha channel is only touched after the colour has succeeded.
    if (!done || !source.HasAlphaChannel())
        return done;
    TQkBitmap& sourceAlpha = *source.GetAlphaChannel();
    TQkBitmap* destinationAlpha = destination.GetAlphaChannel();
    // The destination must already carry a non-empty alpha channel; one is never allocated here.
    if (!destinationAlpha || destinationAlpha->IsEmpty())
        return false;
    if (filter == rfNone)
        ResampleUnfiltered(sourceAlpha, *destinationAlpha, nullptr, TQkProgressEvent());
    else if (!ResampleAlphaAlongside(source, sourceAlpha, *destinationAlpha, filter))
        return false;
    // Carries the source alpha's Full flag over to the resampled alpha.
    destinationAlpha->SetFull(sourceAlpha.Full());
    // The colours are recomputed last because the weighting needs the alpha that was just
    // resampled, and its result becomes the overall result.
    return WeightColoursByAlpha(source, sourceAlpha, destination, filter);
}

bool WeightColoursByAlpha(TQkBitmap& source, TQkBitmap& alpha, TQkBitmap& destination, TResampleFilter filter)
{
    // In these cases the plain colour result stands unchanged: point sampling and projection
    // average nothing, and a single pixel or a fully opaque alpha has nothing to weight.
    if (filter == rfNone || filter == rfProjectBW || filter == rfProjectWB || IsSinglePixel(source) ||
        source.IsEmpty() || IsOpaqueAlpha(alpha))
        return true;
    if (AveragesAreas(source, filter)) {
        ResampleAreaWeighted(source, alpha, destination, AreaMode(filter));
        return true;
    }
    // The colour as the plain filters read it: other formats than qk24RGB
    // and qk8g went through qk24RGB, 1-bit images too.
    const TQkPixelFormat format = source.GetPixelFormat();
    // Holds the qk24RGB copy only while the weighted resample runs.
    TQkBitmap converted;
    TQkBitmap* colour = &source;
    if (format != qk24RGB && format != qk8g) {
        if (!converted.AssignImage(source) || !converted.SetPixelFormat(qk24RGB))
            return false;
        colour = &converted;
    }
    // Colour and alpha are sampled alike: a 1-bit image's alpha takes the
    // fast linear filter for the area filters, as ResampleAlphaAlongside
    // gives it, and so do its colours here.
    if (IsAreaFilter(filter))
        filter = format == qk1g ? rfFastLinear : rfTriangle;
    // The same filter choice as ResampleGrayFiltered and ResampleMonoFiltered make, so that colour
    // and alpha land on the same geometry.
    if (filter == rfFastLinear) {
        ResampleFastLinearWeighted(*colour, alpha, destination);
        return true;
    }
    return ResampleKernelWeighted(*colour, alpha, destination, filter);
}

bool ResampleAlphaAlongside(TQkBitmap& colour, TQkBitmap& sourceAlpha, TQkBitmap& destinationAlpha,
                            TResampleFilter filter)
{
    if (AveragesAreas(colour, filter)) {
        // The alpha is 8-bit, so it goes through the byte-sized area resampler even when the
        // colour is 16-bit.
        ResampleAreaRGB(sourceAlpha, destinationAlpha, AreaMode(filter), nullptr, TQkProgressEvent());
        return true;
    }
    // The colour of the formats the area resamplers do not know takes
    // rfTriangle; a bilevel colour takes the fast linear filter, as the
    // gray resampler gives it.
    if (IsAreaFilter(filter) && colour.GetPixelFormat() != qk1g)
        filter = rfTriangle;
    // For a qk1g colour the area filter is kept, and IsFastFilter then routes it, like the project
    // filters, to the fast linear gray resampler.
    return ResampleGrayFiltered(sourceAlpha, destinationAlpha, filter);
}

void ResampleUnfiltered(TQkBitmap& source, TQkBitmap& destination, TObject* sender, const TQkProgressEvent& onProgress)
{
    const int32_t sourceWidth = source.GetWidth();
    const int32_t sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth();
    const int32_t height = destination.GetHeight();
    const TQkPixelFormat format = source.GetPixelFormat();
    // A destination of another format, or an empty side, gets nothing written.
    if (source.IsEmpty() || destination.IsEmpty() || destination.GetPixelFormat() != format)
        return;
    TQkAccessGuard reading(source, qkaRead);
    TQkAccessGuard writing(destination, qkaWrite);
    // Each destination column takes the truncated source column at i * ratio. For example, source
    // 10 and destination 4 give a ratio of 2.5 and columns 0, 2, 5, 7.
    const double columnRatio = static_cast<double>(sourceWidth) / width;
    std::vector<int32_t> columns(width);
    for (int32_t i = 0; i < width; ++i)
        columns[i] = TruncInRange(i * columnRatio);
    // Pixels read before the last source column and written before the
    // last destination pixel (the columns never decrease).
    const auto lastColumn = std::lower_bound(columns.begin(), columns.end(), sourceWidth - 1);
    // In the example, no column reaches 9, so lower_bound returns the end (4); the minimum with
    // width - 1 = 3 moves three pixels as words and the last as three bytes.
    const auto words = static_cast<size_t>(std::min<ptrdiff_t>(lastColumn - columns.begin(), width - 1));
    // Rows are picked the same way as columns, truncated at j * rowRatio.
    const double rowRatio = static_cast<double>(sourceHeight) / height;
    const int32_t bytes = QkBytesPerPixel(format);
    TQkProgressReporter progress(sender, &onProgress);
    for (int32_t j = 0; j < height; ++j) {
        const int32_t row = TruncInRange(rowRatio * j);
        uint8_t* to = destination.GetScanline(j);
        SampleRow(source.GetScanline(row), to, columns, bytes, words);
        // Dividing by height + 0.5 keeps the last row below 100; for height 4, the last row
        // reports 3 * 100 / 4.5 ≈ 66.7.
        progress.Report(j * 100 / (height + 0.5));
    }
    // Paletted pixels are indices, so the destination needs the source palette to show the same
    // colours.
    if (format == qk8p)
        source.CopyPaletteTo(&destination);
}

bool ResampleFiltered(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter, TObject* sender,
                      const TQkProgressEvent& onProgress)
{
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    // A source with no pixels counts as done, with nothing written.
    if (width == 0 || height == 0)
        return true;
    const TQkPixelFormat format = source.GetPixelFormat();
    if (AveragesAreas(source, filter)) {
        if (format == qk24RGB || format == qk8g)
            ResampleAreaRGB(source, destination, AreaMode(filter), sender, onProgress);
        else
            ResampleArea16(source, destination, AreaMode(filter), sender, onProgress);
        return true;
    }
    // Area filters on formats the area resamplers do not take, or on a single pixel, fall back to
    // the triangle kernel.
    if (IsAreaFilter(filter))
        filter = rfTriangle;
    if (format == qk8g)
        return ResampleGrayFiltered(source, destination, filter);
    TQkBitmap converted;
    TQkBitmap& rgb = format == qk24RGB ? source : converted;
    // Any other format goes through a qk24RGB copy, and the destination is reallocated to qk24RGB
    // at its own size, so its previous format is dropped.
    if (format != qk24RGB) {
        if (!converted.AssignImage(source) || !converted.SetPixelFormat(qk24RGB) ||
            !destination.Allocate(destination.GetWidth(), destination.GetHeight(), qk24RGB))
            return false;
    }
    // FillWithFirstPixel needs matching formats, which holds here because the destination is now
    // qk24RGB or already was.
    if (IsSinglePixel(rgb))
        FillWithFirstPixel(rgb, destination);
    else if (filter == rfFastLinear)
        ResampleFastLinearRGB(rgb, destination, sender, onProgress);
    else if (filter == rfProjectBW || filter == rfProjectWB)
        ProjectRGBToMono(rgb, destination, filter == rfProjectWB, sender, onProgress);
    else
        return ResampleKernelRGB(rgb, destination, filter, sender, onProgress);
    return true;
}

bool ResampleGrayFiltered(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter)
{
    // A single pixel is copied across rather than filtered.
    if (IsSinglePixel(source))
        FillWithFirstPixel(source, destination);
    else if (IsFastFilter(filter))
        ResampleFastLinearGray(source, destination, nullptr, TQkProgressEvent());
    else
        return ResampleKernelGray(source, destination, filter);
    return true;
}

bool ResampleMonoFiltered(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter)
{
    // The project filters are checked first, so they also handle a single-pixel source.
    if (filter == rfProjectBW || filter == rfProjectWB)
        ProjectMonoToMono(source, destination, filter == rfProjectWB, nullptr, TQkProgressEvent());
    else if (IsSinglePixel(source))
        FillWithMonoPixel(source, destination);
    else if (filter == rfFastLinear || IsAreaFilter(filter))
        ResampleFastLinearMono(source, destination, nullptr, TQkProgressEvent());
    else
        return ResampleKernelMono(source, destination, filter);
    return true;
}
