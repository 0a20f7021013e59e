// Standard output in both encodings, for arbitrary own texts, names and file
// lines handed to the writer in arbitrary pieces and repeated past the output
// buffer, against a model that converts each whole: an own text from
// Shift-JIS, a file line by the judgement of its first 64 KiB. A name must
// come out as valid UTF-8 in the host form, and as CP932 throughout in
// Shift-JIS, as the model writes it character by character.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/char_decoder.h"
#include "platform/dos_text.h"
#include "platform/host/terminal.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/utf8.h"

namespace {

constexpr std::size_t judged_bytes = 64 * 1024;

enum class Kind { own_text, file_line, name };

struct Segment {
    Kind kind;
    std::string bytes;
};

// An own text never ends inside a Shift-JIS character (the writer would carry
// its lead byte to the next own text); a file line holds no LF.
Segment make_segment(Kind kind, std::string bytes) {
    if (kind == Kind::file_line) {
        for (char& c : bytes) {
            if (c == '\n') c = ' ';
        }
    }
    if (kind == Kind::own_text) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t at = 0;
        while (at < bytes.size()) {
            DecodedChar c = decode_sjis(p + at, bytes.size() - at);
            if (c.status == DecodeStatus::incomplete) {
                bytes += 'A';
                break;
            }
            at += c.length;
        }
    }
    return {kind, bytes};
}

std::string host_lines(std::string_view text, std::string_view line_end) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += line_end;
        } else {
            out += c;
        }
    }
    return out;
}

// Whether every byte of a Shift-JIS text is part of a CP932 character.
bool all_cp932(std::string_view text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        DecodedChar c = decode_sjis(p + at, text.size() - at);
        if (c.status != DecodeStatus::character) return false;
        at += c.length;
    }
    return true;
}

// The Shift-JIS form of a name that is UTF-8 whole, character by character:
// the exact form, JIS's bytes for the seven that CP932 maps elsewhere, or the
// geta mark.
std::string model_utf8_name(std::string_view name, bool& exact) {
    static const std::pair<char32_t, const char*> jis[] = {
        {0x301C, "\x81\x60"}, {0x2016, "\x81\x61"}, {0x2212, "\x81\x7c"}, {0x00A2, "\x81\x91"},
        {0x00A3, "\x81\x92"}, {0x00AC, "\x81\xca"}, {0x2014, "\x81\x5c"},
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
    std::string out;
    exact = true;
    for (std::size_t at = 0; at < name.size();) {
        DecodedChar c = decode_utf8(p + at, name.size() - at);
        at += c.length;
        Cp932Form form = cp932_form(c.code_point);
        if (form.length > 0) {
            out.append(reinterpret_cast<const char*>(form.bytes), form.length);
            continue;
        }
        exact = false;
        const char* bytes = "\x81\xac";
        for (const auto& [code_point, jis_bytes] : jis) {
            if (code_point == c.code_point) bytes = jis_bytes;
        }
        out += bytes;
    }
    return out;
}

// The Shift-JIS form of a name that is not UTF-8 and holds no separator: as
// stored, each unit that is no CP932 character as the geta mark.
std::string model_stored_name(std::string_view name, bool& exact) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
    std::string out;
    exact = true;
    for (std::size_t at = 0; at < name.size();) {
        DecodedChar c = decode_sjis(p + at, name.size() - at);
        if (c.status == DecodeStatus::character) {
            out.append(name.data() + at, c.length);
        } else {
            out += "\x81\xac";
            exact = false;
        }
        at += c.length;
    }
    return out;
}

// Every name in Shift-JIS reads back as CP932, as the model writes it where
// the model knows the components; the count of approximate names follows.
void check_name(const std::string& name, const std::string& shown, std::size_t approximate,
                bool host) {
    if (host) {
        if (!is_valid_utf8(shown)) std::abort();
        return;
    }
    if (names_are_cp932()) return;  // names are CP932 as the host holds them
    if (!all_cp932(shown)) std::abort();
    bool exact = true;
    std::string model;
    if (is_valid_utf8(name)) {
        model = model_utf8_name(name, exact);
    } else if (name.find_first_of("/\\") == std::string::npos) {
        model = model_stored_name(name, exact);
    } else {
        return;
    }
    // An LF in a name goes out as the stream's every LF does.
    if (shown != host_lines(model, "\r\n") || approximate != (exact ? 0u : 1u)) std::abort();
}

// Writes the segment in pieces of the given sizes and returns what the model
// expects of it; a name is checked on its own, in a capture of its own.
std::string write_segment(const Segment& s, std::size_t& piece, bool host) {
    std::string_view line_end = host ? host_line_end() : "\r\n";
    if (s.kind == Kind::name) {
        out_name(s.bytes);
        return "";
    }
    std::size_t at = 0;
    while (at < s.bytes.size()) {
        std::string_view part = std::string_view(s.bytes).substr(at, piece);
        if (s.kind == Kind::file_line) {
            out_plain(part.data(), part.size());
        } else if (part.size() == 1) {
            out_byte(part[0]);
        } else {
            out_write(part.data(), part.size());
        }
        at += part.size();
        piece = 1 + (piece * 7 + at) % 70000;
    }
    if (s.kind == Kind::own_text) {
        if (!host) return host_lines(s.bytes, line_end);
        std::string converted;
        append_cp932_as_utf8(s.bytes, converted, true);
        return host_lines(converted, line_end);
    }
    out_line_end();
    std::string_view head = std::string_view(s.bytes).substr(0, judged_bytes);
    if (!host || is_utf8_line_head(head, s.bytes.size() > judged_bytes)) {
        return s.bytes + std::string(line_end);
    }
    std::string converted;
    append_cp932_as_utf8(s.bytes, converted, true);
    if (!is_valid_utf8(converted)) std::abort();
    return converted + std::string(line_end);
}

void run(const Segment* segments, std::size_t count, std::size_t repeats, std::size_t piece,
         bool host) {
    std::string expected;
    if (host) {
        out_capture_as_terminal_begin();
    } else {
        out_capture_begin();
    }
    for (std::size_t r = 0; r < repeats; ++r) {
        for (std::size_t k = 0; k < count; ++k) {
            if (segments[k].kind == Kind::name) continue;
            expected += write_segment(segments[k], piece, host);
        }
    }
    if (out_capture_end() != expected) std::abort();
    for (std::size_t k = 0; k < count; ++k) {
        if (segments[k].kind != Kind::name) continue;
        if (host) {
            out_capture_as_terminal_begin();
        } else {
            out_capture_begin();
        }
        write_segment(segments[k], piece, host);
        std::size_t approximate = out_names_shown_approximately();
        check_name(segments[k].bytes, out_capture_end(), approximate, host);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    std::size_t repeats = 1 + input.byte() % 64;
    std::size_t piece = 1 + input.byte() * 37;
    Segment segments[8];
    std::size_t count = 0;
    while (count < 8 && input.size > 0) {
        Kind kind = static_cast<Kind>(input.byte() % 3);
        segments[count++] = make_segment(kind, input.field());
    }
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < count; ++k) bytes += segments[k].bytes.size();
    while (repeats > 1 && repeats * bytes > 400000) --repeats;
    run(segments, count, repeats, piece, false);
    run(segments, count, repeats, piece, true);
    return 0;
}
