/*
 * Settles whether a text as a whole is UTF-8, then walks it one character at a time by that
 * answer, with Shift-JIS as the fallback. The answer is worked out once per text and passed to
 * char_length at each step. Both the marking of inner bytes and the comparison of names rest on
 * this walk, which ends because char_length gives at least 1.
 */
#include "platform/dos_text.h"

#include <cstdint>
#include <cstring>

#include "platform/char_decoder.h"

namespace {

// The top bit of each of eight bytes: a word with none of them set is all ASCII, whatever the byte
// order.
constexpr std::uint64_t high_bits = 0x8080808080808080u;

bool eight_ascii(const unsigned char* p) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, since p may have any alignment.
    std::memcpy(&word, p, 8);
    return (word & high_bits) == 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    for (;;) {
        // ASCII, as most of every name and line is, eight bytes at a time,
        // the last eight read again for the bytes that are fewer than eight.
        while (i + 8 <= n && eight_ascii(p + i)) i += 8;
        // With 13 ASCII bytes the loop above stops at 8 and this reads bytes 5 to 12. If the eight
        // reach back into an earlier multibyte character the test fails, and the byte loop below
        // finishes the work.
        if (i + 8 > n && n >= 8 && eight_ascii(p + n - 8)) return true;
        while (i < n && p[i] < 0x80) ++i;
        if (i == n) return true;
        DecodedChar c = decode_utf8(p + i, n - i);
        if (c.status != DecodeStatus::character) return false;
        i += c.length;
    }
}

std::size_t char_length(std::string_view text, std::size_t at, bool utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    std::size_t available = text.size() - at;
    if (utf8) {
        // The text is valid UTF-8: its lead byte tells.
        std::size_t length = utf8_lead_length(p[0]);
        // Falling back to 1 keeps a walk moving and inside the text.
        return length == 0 || length > available ? 1 : length;
    }
    // A Shift-JIS pair keeps its two bytes whether or not CP932 assigns it.
    std::size_t length = sjis_unit_length(p, available);
    return length == 0 ? 1 : length;
}

std::vector<bool> inside_characters(std::string_view text) {
    std::vector<bool> inside(text.size(), false);
    bool utf8 = is_valid_utf8(text);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = char_length(text, i, utf8);
        for (std::size_t k = 1; k < length; ++k) inside[i + k] = true;
        i += length;
    }
    return inside;
}

bool is_ascii_letter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

static unsigned char ascii_upper(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool same_char_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only one-byte characters are folded. The second byte of a Shift-JIS pair can look like a
    // letter, and folding it would make 0x82 0x61 equal to 0x82 0x41, a different character.
    if (a.size() == 1) {
        return ascii_upper(static_cast<unsigned char>(a[0])) ==
               ascii_upper(static_cast<unsigned char>(b[0]));
    }
    return a == b;
}

bool names_equal_ignoring_case(std::string_view a, std::string_view b) {
    bool a_utf8 = is_valid_utf8(a);
    bool b_utf8 = is_valid_utf8(b);
    std::size_t i = 0;
    std::size_t k = 0;
    while (i < a.size() && k < b.size()) {
        std::size_t a_length = char_length(a, i, a_utf8);
        std::size_t b_length = char_length(b, k, b_utf8);
        if (!same_char_ignoring_case(a.substr(i, a_length), b.substr(k, b_length))) return false;
        i += a_length;
        k += b_length;
    }
    // Both must be used up: "SRC" against "SRC1" leaves k at 3 of 4, so they differ.
    return i == a.size() && k == b.size();
}
