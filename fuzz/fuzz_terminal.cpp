// Standard output in both encodings, for arbitrary own texts, names and file
// lines handed to the writer in arbitrary pieces and repeated past the output
// buffer, against a model that converts each whole: an own text from
// Shift-JIS, a file line by the judgement of its first 64 KiB. A name must
// come out as valid UTF-8 in the host form, and in CP932 in Shift-JIS when
// it is UTF-8 that converts exactly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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

void check_name(const std::string& name, const std::string& shown, bool host) {
    if (host) {
        if (!is_valid_utf8(shown)) std::abort();
        return;
    }
    // An LF in a name goes out as the stream's every LF does.
    std::string exact;
    if (!names_are_cp932() && is_valid_utf8(name) && append_utf8_as_cp932(name, exact) &&
        shown != host_lines(exact, "\r\n")) {
        std::abort();
    }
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
        check_name(segments[k].bytes, out_capture_end(), host);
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
