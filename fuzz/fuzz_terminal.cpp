// Standard output as a UTF-8 terminal is sent it, for arbitrary bytes written
// in arbitrary pieces and repeated past the output buffer, against a model
// that judges and converts every line whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/dos_text.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/utf8.h"

namespace {

constexpr std::size_t judged_bytes = 64 * 1024;

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string shown_whole(const std::string& bytes) {
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t lf = bytes.find('\n', at);
        std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
        std::string_view line(bytes.data() + at, end - at);
        if (starts_as_utf8(line.substr(0, judged_bytes))) {
            out.append(line.data(), line.size());
        } else {
            std::string converted;
            append_cp932_as_utf8(line, converted, true);
            if (!is_valid_utf8(converted)) std::abort();
            out += converted;
        }
        at = end;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    std::size_t repeats = 1 + input.byte() % 64;
    std::size_t piece = 1 + input.byte() * 37;
    std::string unit = input.rest();
    std::string text;
    for (std::size_t i = 0; i < repeats && text.size() < 400000; ++i) text += unit;

    out_capture_as_terminal_begin();
    std::size_t at = 0;
    while (at < text.size()) {
        std::string_view part = std::string_view(text).substr(at, piece);
        if (part.size() == 1) {
            out_byte(part[0]);
        } else {
            out_write(part.data(), part.size());
        }
        at += part.size();
        piece = 1 + (piece * 7 + at) % 70000;
    }
    std::string shown = out_capture_end();
    if (shown != shown_whole(with_crlf(text))) std::abort();
    return 0;
}
