// AVX2 on POSIX hosts, where the compiler aligns the stack for the wide
// registers it spills.
#include <immintrin.h>

#include "dunex/line_masks_wide.h"

namespace dunex {

namespace {

__attribute__((target("avx2"))) inline std::uint64_t bits_of(__m256i matches) {
    // The movemask result is an int, negative when byte 31 matches; widened without the unsigned
    // cast, it would set bits 32 to 63 as well.
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(matches)));
}

// The flags are template arguments, so each form settles its tests of them at compile time, not
// per window.
template <bool tabs, bool high>
__attribute__((target("avx2"))) void avx2_masks_of_form(const char* bytes, std::size_t windows,
                                                        LineMasks* masks) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i nul = _mm256_setzero_si256();
    const __m256i tab = _mm256_set1_epi8('\t');
    for (std::size_t w = 0; w < windows; ++w) {
        const char* window = bytes + 64 * w;
        LineMasks found;
        // Two 32-byte halves fill one mask: an LF at byte 40 is bit 8 of the second half, shifted
        // by 32 to bit 40.
        for (int at = 0; at < 64; at += 32) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + at));
            found.lf |= bits_of(_mm256_cmpeq_epi8(v, lf)) << at;
            found.cr |= bits_of(_mm256_cmpeq_epi8(v, cr)) << at;
            __m256i odd = _mm256_cmpeq_epi8(v, nul);
            // bits_of reads just the top bit of each byte, so or-ing in the raw bytes marks 0x80
            // to 0xFF without another compare.
            if (high) odd = _mm256_or_si256(odd, v);
            found.odd |= bits_of(odd) << at;
            if (tabs) found.tab |= bits_of(_mm256_cmpeq_epi8(v, tab)) << at;
        }
        masks[w] = found;
    }
}

}  // namespace

bool wide_masks_usable() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) void line_masks_avx2(const char* bytes, std::size_t windows,
                                                     MaskKinds kinds, LineMasks* masks) {
    // Turns the run-time kinds into one of the four compiled forms.
    if (kinds.tabs && kinds.high) {
        avx2_masks_of_form<true, true>(bytes, windows, masks);
    } else if (kinds.tabs) {
        avx2_masks_of_form<true, false>(bytes, windows, masks);
    } else if (kinds.high) {
        avx2_masks_of_form<false, true>(bytes, windows, masks);
    } else {
        avx2_masks_of_form<false, false>(bytes, windows, masks);
    }
}

}  // namespace dunex
