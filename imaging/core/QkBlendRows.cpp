#include "imaging/core/QkBlendRows.h"

#include <emmintrin.h>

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

} // namespace

void BlendBytesByWeights(uint8_t* destination, const uint8_t* source, const uint8_t* weights, int32_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t n = 0;
    for (; n + 16 <= bytes; n += 16) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + n));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + n));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + n));
        const __m128i low =
            BlendLanes(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(w, zero));
        const __m128i high =
            BlendLanes(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(w, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + n), _mm_packus_epi16(low, high));
    }
    for (; n < bytes; ++n)
        destination[n] = BlendByte(destination[n], source[n], weights[n]);
}
