/*
 * Converts whole texts or pieces between UTF-8 and code page 932, and measures the columns a UTF-8
 * text takes. The functions that walk a text share one pattern: decode a unit at the current
 * position, act on its status, then step on by the length the decoder gave. That length must never
 * be 0, or the walk would not end. Output is appended, so what the caller's string already held
 * stays in front. No state is kept between calls; a caller that converts in pieces carries the
 * untaken bytes over itself.
 */
#include "platform/utf8.h"

#include <cstdint>
#include <cstring>

#include "platform/char_decoder.h"
#include "platform/char_table.h"
#include "platform/dos_text.h"

namespace {

const char replacement[] = "\xef\xbf\xbd";  // U+FFFD

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Writes one to four bytes, no NUL, and returns the position after the last, so calls can be
// chained. The caller provides the room, and the code point is not checked. U+301C takes the
// three-byte branch: E0 | 3, 80 | 0, 80 | 1C, which gives E3 80 9C.
char* put_utf8(char32_t code_point, char* out) {
    if (code_point < 0x80) {
        *out++ = static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        *out++ = static_cast<char>(0xC0 | code_point >> 6);
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | code_point >> 12);
        *out++ = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | code_point >> 18);
        *out++ = static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

}  // namespace

bool starts_as_utf8(std::string_view text) {
    const unsigned char* p = bytes_of(text);
    std::size_t i = 0;
    while (i < text.size()) {
        DecodedChar c = decode_utf8(p + i, text.size() - i);
        // Only an invalid sequence refuses the text; an incomplete one passes, which is the
        // difference from is_valid_utf8.
        if (c.status == DecodeStatus::invalid) return false;
        i += c.length;
    }
    return true;
}

bool is_utf8_line_head(std::string_view head, bool cut) {
    return cut ? starts_as_utf8(head) : is_valid_utf8(head);
}

void append_utf8(char32_t code_point, std::string& out) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(put_utf8(code_point, bytes) - bytes));
}

void append_as_utf8(std::string_view text, std::string& out) {
    // The text is judged as a whole: one invalid sequence anywhere sends all of it through CP932,
    // the valid UTF-8 parts too.
    if (is_valid_utf8(text)) {
        out.append(text.data(), text.size());
    } else {
        append_cp932_as_utf8(text, out, true);
    }
}

std::string as_utf8(std::string_view text) {
    std::string out;
    append_as_utf8(text, out);
    return out;
}

std::size_t cp932_to_utf8(const char* in, std::size_t in_length, char* out, std::size_t& out_length,
                          bool last_piece) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
    char* to = out;
    std::size_t at = 0;
    while (at < in_length) {
        if (p[at] < 0x80) {
            // ASCII between the characters, eight bytes at a time.
            std::uint64_t word;
            // The length test must come first, as it keeps the eight-byte load inside the input.
            // The mask picks the top bit of each byte, so 0 means eight ASCII bytes, whatever the
            // host's byte order; memcpy allows any alignment. The loop below takes the rest one by
            // one.
            while (at + 8 <= in_length &&
                   (std::memcpy(&word, p + at, 8), (word & 0x8080808080808080u) == 0)) {
                std::memcpy(to, &word, 8);
                to += 8;
                at += 8;
            }
            while (at < in_length && p[at] < 0x80) *to++ = static_cast<char>(p[at++]);
            continue;
        }
        DecodedChar c = decode_sjis(p + at, in_length - at);
        // On the last piece a cut lead byte falls through to the replacement below, so that the
        // whole input is taken.
        if (c.status == DecodeStatus::incomplete && !last_piece) break;
        if (c.status == DecodeStatus::character) {
            to = put_utf8(c.code_point, to);
        } else {
            // One U+FFFD for each byte: a pair that CP932 leaves unassigned
            // is as wide as its character would be.
            for (std::size_t k = 0; k < c.length; ++k) {
                // Three bytes, without the NUL that ends the array.
                std::memcpy(to, replacement, 3);
                to += 3;
            }
        }
        at += c.length;
    }
    out_length = static_cast<std::size_t>(to - out);
    return at;
}

std::size_t append_cp932_as_utf8(std::string_view text, std::string& out, bool last_piece) {
    std::size_t kept = out.size();
    // Sized for the worst case, where every byte becomes a three-byte U+FFFD: 10 bytes of text get
    // room for 33. The resize may move the string's storage before text is read, so text must not
    // be a view into out. The second resize cuts off the unused room.
    out.resize(kept + 3 * text.size() + 3);
    std::size_t written = 0;
    std::size_t taken =
        cp932_to_utf8(text.data(), text.size(), out.data() + kept, written, last_piece);
    out.resize(kept + written);
    return taken;
}

bool append_utf8_as_cp932(std::string_view text, std::string& out) {
    const unsigned char* p = bytes_of(text);
    std::size_t at = 0;
    std::size_t kept = out.size();
    while (at < text.size()) {
        DecodedChar c = decode_utf8(p + at, text.size() - at);
        // Length 0 stands for both failures, a sequence that is not UTF-8 and a character without
        // a CP932 form, so one test below handles them.
        Cp932Form form =
            c.status == DecodeStatus::character ? cp932_form(c.code_point) : Cp932Form{{0, 0}, 0};
        if (form.length == 0) {
            // Takes back the characters already appended, leaving what the caller had.
            out.resize(kept);
            return false;
        }
        out.append(reinterpret_cast<const char*>(form.bytes), form.length);
        at += c.length;
    }
    return true;
}

namespace {

// The characters that JIS X 0208 and Microsoft's CP932 map to different code
// points, each with the bytes that iconv's CP932 and nkf both read back.
struct JisForm {
    char32_t code_point;
    unsigned char bytes[2];
};
constexpr JisForm jis_forms[] = {
    {0x301C, {0x81, 0x60}},  // wave dash
    {0x2016, {0x81, 0x61}},  // double vertical line
    {0x2212, {0x81, 0x7C}},  // minus sign
    {0x00A2, {0x81, 0x91}},  // cent sign
    {0x00A3, {0x81, 0x92}},  // pound sign
    {0x00AC, {0x81, 0xCA}},  // not sign
    {0x2014, {0x81, 0x5C}},  // em dash
};

constexpr Cp932Form geta_form{{0x81, 0xAC}, 2};

Cp932Form shown_form(char32_t code_point) {
    for (const JisForm& jis : jis_forms) {
        if (jis.code_point == code_point) return {{jis.bytes[0], jis.bytes[1]}, 2};
    }
    return geta_form;
}

}  // namespace

bool append_utf8_as_shown_cp932(std::string_view text, std::string& out) {
    const unsigned char* p = bytes_of(text);
    bool exact = true;
    std::size_t at = 0;
    while (at < text.size()) {
        DecodedChar c = decode_utf8(p + at, text.size() - at);
        bool character = c.status == DecodeStatus::character;
        Cp932Form form = character ? cp932_form(c.code_point) : Cp932Form{{0, 0}, 0};
        // The exact form has been tried first; the table of JIS forms is asked only for a real
        // character, and malformed input goes straight to the geta mark, one for each unit
        // decoded.
        if (form.length == 0) {
            exact = false;
            form = character ? shown_form(c.code_point) : geta_form;
        }
        out.append(reinterpret_cast<const char*>(form.bytes), form.length);
        at += c.length;
    }
    return exact;
}

bool append_cp932_as_shown_cp932(std::string_view text, std::string& out) {
    const unsigned char* p = bytes_of(text);
    bool exact = true;
    std::size_t at = 0;
    while (at < text.size()) {
        DecodedChar c = decode_sjis(p + at, text.size() - at);
        if (c.status == DecodeStatus::character) {
            out.append(text.data() + at, c.length);
        } else {
            // One mark for the whole unit, so an unassigned pair gives one, where cp932_to_utf8
            // writes a U+FFFD for each of its two bytes. A lead byte cut by the end is marked too,
            // since no further piece can follow.
            out.append(geta_mark, 2);
            exact = false;
        }
        at += c.length;
    }
    return exact;
}

std::size_t utf8_display_columns(std::string_view text) {
    const unsigned char* p = bytes_of(text);
    std::size_t columns = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        DecodedChar c = decode_utf8(p + at, text.size() - at);
        // A byte that is no character shows as U+FFFD, one column.
        columns += c.status == DecodeStatus::character
                       ? static_cast<std::size_t>(display_columns(c.code_point))
                       : 1;
        at += c.length;
    }
    return columns;
}
