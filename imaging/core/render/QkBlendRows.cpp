#include "imaging/core/render/QkBlendRows.h"

#include "imaging/core/support/QkBlendLevel.h"
#include "platform/core/InstructionSets.h"

#include <tmmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

// Eight levels in 16-bit lanes by BlendLevel: over x w + under x (255 - w)
// stays below 65536, and the high half of (sum + 128) x 257 is the same
// rounded quotient as (s + (s >> 8)) >> 8.
__m128i BlendLanes(__m128i under, __m128i over, __m128i weights)
{
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), weights);
    const __m128i sum =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(over, weights), _mm_mullo_epi16(under, rest)), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(sum, _mm_set1_epi16(257));
}

// Sixteen bytes by sixteen byte weights.
__m128i BlendBytes(__m128i destination, __m128i source, __m128i weights)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = BlendLanes(_mm_unpacklo_epi8(destination, zero), _mm_unpacklo_epi8(source, zero),
                                   _mm_unpacklo_epi8(weights, zero));
    const __m128i high = BlendLanes(_mm_unpackhi_epi8(destination, zero), _mm_unpackhi_epi8(source, zero),
                                    _mm_unpackhi_epi8(weights, zero));
    return _mm_packus_epi16(low, high);
}

// Full weight gives the source as it is: the opaque inside of a layer is a
// copy.
void BlendRgbPixelsFully(uint8_t* destination, const uint8_t* source, int32_t count)
{
    if (count > 0)
        std::memmove(destination, source, 3 * size_t(count));
}

// Sixteen pixels (48 bytes) at a time: each pixel's weight is spread over
// its three bytes by a byte shuffle. Returns the pixels done.
__attribute__((target("ssse3"))) int32_t BlendRgbPixelsShuffled(uint8_t* destination, const uint8_t* source,
                                                                const uint8_t* alpha, uint8_t limit, int32_t count)
{
    const __m128i spread[3] = {_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
                               _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
                               _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
    const __m128i ceiling = _mm_set1_epi8(static_cast<char>(limit));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i weights =
            alpha ? _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + i)), ceiling) : ceiling;
        // Weight 0 leaves a pixel as it is: the clear corners of a turned
        // layer cost nothing.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(weights, _mm_setzero_si128())) == 0xFFFF)
            continue;
        const bool full = _mm_movemask_epi8(_mm_cmpeq_epi8(weights, _mm_set1_epi8(-1))) == 0xFFFF;
        for (int32_t part = 0; part < 3; ++part) {
            auto* to = reinterpret_cast<__m128i*>(destination + 3 * i + 16 * part);
            const auto* from = reinterpret_cast<const __m128i*>(source + 3 * i + 16 * part);
            const __m128i pixels = _mm_loadu_si128(from);
            if (full) {
                _mm_storeu_si128(to, pixels);
                continue;
            }
            const __m128i spreadWeights = alpha ? _mm_shuffle_epi8(weights, spread[part]) : ceiling;
            _mm_storeu_si128(to, BlendBytes(_mm_loadu_si128(to), pixels, spreadWeights));
        }
    }
    return i;
}

// Both an alpha row and a transparency: the row is weighted first, a piece
// at a time, and blended as alpha alone.
void BlendRgbPixelsUnderTransparency(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint8_t limit,
                                     int32_t count)
{
    constexpr int32_t piece = 256;
    uint8_t weights[piece];
    for (int32_t start = 0; start < count; start += piece) {
        const int32_t length = std::min(piece, count - start);
        for (int32_t i = 0; i < length; ++i)
            weights[i] = AlphaProduct(alpha[start + i], limit);
        BlendRgbPixels(destination + 3 * start, source + 3 * start, weights, 255, length);
    }
}

} // namespace

void BlendRgbPixels(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint8_t limit, int32_t count)
{
    if (!alpha && limit == 255) {
        BlendRgbPixelsFully(destination, source, count);
        return;
    }
    if (alpha && limit < 255) {
        BlendRgbPixelsUnderTransparency(destination, source, alpha, limit, count);
        return;
    }
    // One of the two is 255 from here on, so their smaller one is their
    // product.
    const int32_t done =
        KernelsMayUse(TInstructionSet::Ssse3) ? BlendRgbPixelsShuffled(destination, source, alpha, limit, count) : 0;
    for (int32_t i = done; i < count; ++i) {
        const int32_t weight = alpha ? std::min(alpha[i], limit) : limit;
        for (int32_t c = 0; c < 3; ++c)
            destination[3 * i + c] = BlendLevel(destination[3 * i + c], source[3 * i + c], weight);
    }
}

TQkAlphaRun FindAlphaRun(const uint8_t* alpha, int32_t count)
{
    TQkAlphaRun run;
    while (run.Begin < count && alpha[run.Begin] == 0)
        ++run.Begin;
    run.End = count;
    while (run.End > run.Begin && alpha[run.End - 1] == 0)
        --run.End;
    run.OpaqueBegin = run.OpaqueEnd = run.Begin;
    for (int32_t i = run.Begin; i < run.End;) {
        int32_t end = i;
        while (end < run.End && alpha[end] == 255)
            ++end;
        if (end - i > run.OpaqueEnd - run.OpaqueBegin) {
            run.OpaqueBegin = i;
            run.OpaqueEnd = end;
        }
        i = std::max(end, i + 1);
    }
    return run;
}

void BlendRgbPixelsInRun(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint8_t limit,
                         int32_t count, const TQkAlphaRun& run)
{
    // A run found for a wider row is cut to this one.
    const int32_t begin = std::clamp(run.Begin, 0, count);
    const int32_t end = std::clamp(run.End, begin, count);
    const int32_t opaqueBegin = std::clamp(run.OpaqueBegin, begin, end);
    const int32_t opaqueEnd = std::clamp(run.OpaqueEnd, opaqueBegin, end);
    const auto blend = [&](int32_t from, int32_t to, const uint8_t* weights) {
        BlendRgbPixels(destination + 3 * from, source + 3 * from, weights ? weights + from : nullptr, limit, to - from);
    };
    blend(begin, opaqueBegin, alpha);
    blend(opaqueBegin, opaqueEnd, nullptr);
    blend(opaqueEnd, end, alpha);
}
