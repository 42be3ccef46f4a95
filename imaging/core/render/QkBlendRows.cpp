#include "imaging/core/render/QkBlendRows.h"

#include "platform/core/InstructionSets.h"

#include <tmmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

uint8_t BlendByte(uint8_t destination, uint8_t source, int32_t weight)
{
    return static_cast<uint8_t>(destination + (((source - destination) * weight) >> 8));
}

// Eight bytes in 16-bit lanes: (2d x 128w) / 65536 is (d x w) >> 8 exactly,
// the high half of the product rounding down as the shift does, and both
// factors stay within a signed 16-bit lane.
__m128i BlendLanes(__m128i destination, __m128i source, __m128i weights)
{
    const __m128i doubled = _mm_slli_epi16(_mm_sub_epi16(source, destination), 1);
    return _mm_add_epi16(destination, _mm_mulhi_epi16(doubled, _mm_slli_epi16(weights, 7)));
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

// Full weight: d + ((s - d) x 255) >> 8 is s - 1 where s > d and s
// elsewhere, so the opaque inside of a turned layer needs no products.
__m128i BlendBytesFully(__m128i destination, __m128i source)
{
    return _mm_sub_epi8(source, _mm_min_epu8(_mm_subs_epu8(source, destination), _mm_set1_epi8(1)));
}

using TByteLanes = uint8_t __attribute__((vector_size(32)));

// The same full-weight rule over the bytes of an opaque run, which need no
// weights at all and so no pixel boundaries: 32 bytes a step. The rule
// gives a blended byte again as it is (s - 1 is not above s - 1, s is not
// above s), so the last step ends at the run's end over bytes already done
// instead of leaving a tail. It is built twice, for AVX2 and for the x86-64
// baseline.
[[gnu::always_inline]] inline void BlendBytesFullyBody(uint8_t* destination, const uint8_t* source, int64_t bytes)
{
    constexpr int64_t step = sizeof(TByteLanes);
    if (bytes < step) {
        for (int64_t i = 0; i < bytes; ++i)
            destination[i] = BlendByte(destination[i], source[i], 255);
        return;
    }
    const auto blend = [&](int64_t at) {
        TByteLanes to;
        TByteLanes from;
        std::memcpy(&to, destination + at, step);
        std::memcpy(&from, source + at, step);
        const TByteLanes blended = from > to ? from - 1 : from;
        std::memcpy(destination + at, &blended, step);
    };
    int64_t i = 0;
    for (; i + step <= bytes; i += step)
        blend(i);
    if (i < bytes)
        blend(bytes - step);
}

[[gnu::target("avx2")]] void BlendBytesFullyAvx2(uint8_t* destination, const uint8_t* source, int64_t bytes)
{
    BlendBytesFullyBody(destination, source, bytes);
}

void BlendBytesFullyBaseline(uint8_t* destination, const uint8_t* source, int64_t bytes)
{
    BlendBytesFullyBody(destination, source, bytes);
}

void BlendRgbPixelsFully(uint8_t* destination, const uint8_t* source, int32_t count)
{
    const int64_t bytes = 3 * int64_t(count);
    if (KernelsMayUse(TInstructionSet::Avx2))
        BlendBytesFullyAvx2(destination, source, bytes);
    else
        BlendBytesFullyBaseline(destination, source, bytes);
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
            const __m128i target = _mm_loadu_si128(to);
            const __m128i pixels = _mm_loadu_si128(from);
            if (full) {
                _mm_storeu_si128(to, BlendBytesFully(target, pixels));
                continue;
            }
            const __m128i spreadWeights = alpha ? _mm_shuffle_epi8(weights, spread[part]) : ceiling;
            _mm_storeu_si128(to, BlendBytes(target, pixels, spreadWeights));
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
            destination[3 * i + c] = BlendByte(destination[3 * i + c], source[3 * i + c], weight);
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
