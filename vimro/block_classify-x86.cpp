// x86-64: 16 bytes at a time with SSE2, which every x86-64 processor has; the
// counts taken with POPCNT where the processor has it; wider vectors where
// the processor and the host build have them (measured on a 200 MB file of
// short lines, in memory: 2.7 GB/s with SSE2, 4.5 with POPCNT, 5.9 with AVX2,
// 7.3 with AVX-512; line by line 0.84).
#include <emmintrin.h>

#include "vimro/block_classify.h"
#include "vimro/block_classify_wide.h"
#include "vimro/block_window.h"

namespace vimro {

namespace {

using block_window::WindowMasks;

VIMRO_WINDOW_INLINE std::uint64_t bits_of(__m128i matches, int at) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches))) << at;
}

VIMRO_WINDOW_INLINE WindowMasks sse2_masks(const char* bytes) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i four = _mm_set1_epi8(4);
    const __m128i cr = _mm_set1_epi8('\r');  // v | 4 is a CR for a tab or a CR alone
    const __m128i nul = _mm_setzero_si128();
    const __m128i ctrl_z = _mm_set1_epi8(0x1a);
    WindowMasks masks{0, 0, 0, 0};
    for (int at = 0; at < 64; at += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        masks.lf |= bits_of(_mm_cmpeq_epi8(v, lf), at);
        masks.semicolon |= bits_of(_mm_cmpeq_epi8(v, semicolon), at);
        masks.skipped |= bits_of(
            _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(_mm_or_si128(v, four), cr)), at);
        masks.rare |= bits_of(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, ctrl_z)), at);
    }
    return masks;
}

bool classify_sse2(BlockScan& scan, std::string_view bytes, BlockCounts& counts) {
    return block_window::classify_windows(scan, bytes.data(), bytes.size(), counts,
                                          [](const char* at) { return sse2_masks(at); });
}

__attribute__((target("popcnt"))) bool classify_sse2_popcnt(BlockScan& scan, std::string_view bytes,
                                                            BlockCounts& counts) {
    return block_window::classify_windows(scan, bytes.data(), bytes.size(), counts,
                                          [](const char* at) { return sse2_masks(at); });
}

}  // namespace

VectorForm best_vector_form() {
    if (wide_form_usable(VectorForm::avx512)) return VectorForm::avx512;
    if (wide_form_usable(VectorForm::avx2)) return VectorForm::avx2;
    if (__builtin_cpu_supports("popcnt")) return VectorForm::sse2_popcnt;
    return VectorForm::sse2;
}

bool vector_form_usable(VectorForm form) {
    switch (form) {
        case VectorForm::portable:
        case VectorForm::sse2:
            return true;
        case VectorForm::sse2_popcnt:
            return __builtin_cpu_supports("popcnt");
        case VectorForm::avx2:
        case VectorForm::avx512:
            return wide_form_usable(form);
    }
    return false;
}

bool classify_block_as(VectorForm form, BlockScan& scan, std::string_view bytes,
                       BlockCounts& counts) {
    switch (form) {
        case VectorForm::avx512:
            return classify_block_avx512(scan, bytes, counts);
        case VectorForm::avx2:
            return classify_block_avx2(scan, bytes, counts);
        case VectorForm::sse2_popcnt:
            return classify_sse2_popcnt(scan, bytes, counts);
        case VectorForm::sse2:
            return classify_sse2(scan, bytes, counts);
        case VectorForm::portable:
            break;
    }
    return classify_block_portable(scan, bytes, counts);
}

}  // namespace vimro
