// x86-64: 16 bytes at a time with SSE2, which every x86-64 processor has;
// 32 with AVX2 where the processor has it and the host's build is safe with it.
#include <emmintrin.h>

#include <algorithm>

#include "dunex/line_masks.h"
#include "dunex/line_masks_wide.h"

namespace dunex {

namespace {

inline std::uint64_t bits_of(__m128i matches) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches)));
}

// The masks of one form, so that the plainest looks for nothing more.
template <bool tabs, bool high>
void masks_of_form(const char* bytes, std::size_t windows, LineMasks* masks) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    const __m128i tab = _mm_set1_epi8('\t');
    for (std::size_t w = 0; w < windows; ++w) {
        const char* window = bytes + 64 * w;
        LineMasks found;
        for (int at = 0; at < 64; at += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + at));
            found.lf |= bits_of(_mm_cmpeq_epi8(v, lf)) << at;
            found.cr |= bits_of(_mm_cmpeq_epi8(v, cr)) << at;
            __m128i odd = _mm_cmpeq_epi8(v, nul);
            if (high) odd = _mm_or_si128(odd, v);
            found.odd |= bits_of(odd) << at;
            if (tabs) found.tab |= bits_of(_mm_cmpeq_epi8(v, tab)) << at;
        }
        masks[w] = found;
    }
}

}  // namespace

void line_masks(const char* bytes, std::size_t windows, MaskKinds kinds, LineMasks* masks) {
    static const bool wide = wide_masks_usable();
    if (wide) {
        line_masks_avx2(bytes, windows, kinds, masks);
    } else if (kinds.tabs && kinds.high) {
        masks_of_form<true, true>(bytes, windows, masks);
    } else if (kinds.tabs) {
        masks_of_form<true, false>(bytes, windows, masks);
    } else if (kinds.high) {
        masks_of_form<false, true>(bytes, windows, masks);
    } else {
        masks_of_form<false, false>(bytes, windows, masks);
    }
}

// Each compare adds 1 to a byte's count (its match is -1, subtracted), up to
// 255 rounds, then the bytes' counts are summed.
std::uint64_t count_line_feeds(const char* bytes, std::size_t length) {
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t count = 0;
    std::size_t at = 0;
    while (length - at >= 16) {
        std::size_t rounds = std::min<std::size_t>(255, (length - at) / 16);
        __m128i counts = _mm_setzero_si128();
        for (std::size_t r = 0; r < rounds; ++r, at += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, lf));
        }
        __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return count + count_line_feeds_portable(bytes + at, length - at);
}

}  // namespace dunex
