// x86-64: 16 bytes at a time with SSE2, which every x86-64 processor has.
#include <emmintrin.h>

#include "dunex/line_masks.h"

namespace dunex {

namespace {

std::uint64_t bits_of(__m128i matches) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches)));
}

}  // namespace

LineMasks line_masks(const char* window, bool tabs_expand) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    // Without tabs to expand, a TAB is looked for as a second NUL.
    const __m128i tab = tabs_expand ? _mm_set1_epi8('\t') : nul;
    LineMasks masks;
    for (int at = 0; at < 64; at += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + at));
        masks.lf |= bits_of(_mm_cmpeq_epi8(v, lf)) << at;
        masks.cr |= bits_of(_mm_cmpeq_epi8(v, cr)) << at;
        masks.odd |= bits_of(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, tab))) << at;
    }
    return masks;
}

}  // namespace dunex
