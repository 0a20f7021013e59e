// AVX2 and AVX-512 on POSIX hosts, where the compiler aligns the stack for
// the wide registers it spills.
#include <immintrin.h>

#include "vimro/block_classify_wide.h"
#include "vimro/block_window.h"

namespace vimro {

namespace {

using block_window::WindowMasks;

__attribute__((target("avx2"))) VIMRO_WINDOW_INLINE std::uint64_t bits_of(__m256i matches, int at) {
    // The movemask gives an int whose sign bit is the match of byte 31; going through unsigned
    // keeps it from spreading over bits 32 to 63. Those belong to the second half of the window,
    // shifted there by at = 32.
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(matches))) << at;
}

__attribute__((target("avx2"))) VIMRO_WINDOW_INLINE WindowMasks avx2_masks(const char* bytes) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i semicolon = _mm256_set1_epi8(';');
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i four = _mm256_set1_epi8(4);
    const __m256i cr = _mm256_set1_epi8('\r');  // v | 4 is a CR for a tab or a CR alone
    const __m256i nul = _mm256_setzero_si256();
    const __m256i ctrl_z = _mm256_set1_epi8(0x1a);
    WindowMasks masks{0, 0, 0, 0};
    for (int at = 0; at < 64; at += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        masks.lf |= bits_of(_mm256_cmpeq_epi8(v, lf), at);
        masks.semicolon |= bits_of(_mm256_cmpeq_epi8(v, semicolon), at);
        // Setting bit 2 turns a tab (9) into 13 and leaves CR at 13, while LF (10) becomes 14, so
        // one comparison finds both.
        masks.skipped |= bits_of(_mm256_or_si256(_mm256_cmpeq_epi8(v, space),
                                                 _mm256_cmpeq_epi8(_mm256_or_si256(v, four), cr)),
                                 at);
        // NUL and 0x1A share a mask because classify_windows first needs to know only that one is
        // there; rare_masks then tells them apart byte by byte.
        masks.rare |=
            bits_of(_mm256_or_si256(_mm256_cmpeq_epi8(v, nul), _mm256_cmpeq_epi8(v, ctrl_z)), at);
    }
    return masks;
}

__attribute__((target("avx512f,avx512bw"))) VIMRO_WINDOW_INLINE WindowMasks
avx512_masks(const char* bytes) {
    // Reads 64 bytes from any alignment, so bytes must point to a full window; classify_windows
    // passes a short tail as a padded copy.
    __m512i v = _mm512_loadu_si512(bytes);
    WindowMasks masks;
    masks.lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
    masks.semicolon = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(';'));
    masks.skipped =
        _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')) |
        _mm512_cmpeq_epi8_mask(_mm512_or_si512(v, _mm512_set1_epi8(4)), _mm512_set1_epi8('\r'));
    masks.rare = _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512()) |
                 _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x1a));
    return masks;
}

// The target is repeated on the call operator because an always_inline function cannot be inlined
// into one that lacks its instruction set.
struct Avx2Masks {
    __attribute__((target("avx2"))) WindowMasks operator()(const char* at) const {
        return avx2_masks(at);
    }
};

struct Avx512Masks {
    __attribute__((target("avx512f,avx512bw"))) WindowMasks operator()(const char* at) const {
        return avx512_masks(at);
    }
};

}  // namespace

bool wide_form_usable(VectorForm form) {
    // Both wide loops are built with popcnt, so either form requires it. Forms other than the two
    // wide ones get false here, even where the processor runs them.
    if (!__builtin_cpu_supports("popcnt")) return false;
    if (form == VectorForm::avx512) return __builtin_cpu_supports("avx512bw");
    return form == VectorForm::avx2 && __builtin_cpu_supports("avx2");
}

// Flattened: the masks are inlined into the loop once it stands in here.
__attribute__((target("avx2,popcnt"), flatten)) bool classify_block_avx2(BlockScan& scan,
                                                                         std::string_view bytes,
                                                                         BlockCounts& counts) {
    return block_window::classify_windows(scan, bytes.data(), bytes.size(), counts, Avx2Masks());
}

// On a processor without these instructions this would stop with an illegal instruction, so
// wide_form_usable has to be asked first.
__attribute__((target("avx512f,avx512bw,popcnt"), flatten)) bool classify_block_avx512(
    BlockScan& scan, std::string_view bytes, BlockCounts& counts) {
    return block_window::classify_windows(scan, bytes.data(), bytes.size(), counts, Avx512Masks());
}

}  // namespace vimro
