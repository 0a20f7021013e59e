#include "platform/dos_text.h"

bool is_sjis_lead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_sjis_trail(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

static std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = utf8_sequence_length(lead);
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        if (length >= 3) {
            unsigned char second = static_cast<unsigned char>(text[i + 1]);
            // Overlong forms, surrogates and code points past U+10FFFF.
            if (lead == 0xE0 && second < 0xA0) return false;
            if (lead == 0xED && second >= 0xA0) return false;
            if (lead == 0xF0 && second < 0x90) return false;
            if (lead == 0xF4 && second >= 0x90) return false;
        }
        i += length;
    }
    return true;
}

std::size_t char_length(std::string_view text, std::size_t at, bool utf8) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    if (utf8) {
        std::size_t length = utf8_sequence_length(lead);
        return length == 0 || at + length > text.size() ? 1 : length;
    }
    if (is_sjis_lead(lead) && at + 1 < text.size() &&
        is_sjis_trail(static_cast<unsigned char>(text[at + 1]))) {
        return 2;
    }
    return 1;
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
    return i == a.size() && k == b.size();
}
