// The line reader (pieces and blocks) in every line-end discipline,
// on arbitrary bytes, limits and block sizes, against a plain model that cooks the whole input at
// once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/testing.h"
#include "platform/text_stream.h"

namespace {

// Except when every byte is kept, the first 0x1A ends the text. Without one, find gives npos and
// substr keeps the whole input.
std::string cooked(const std::string& raw, LineEnds line_ends) {
    if (line_ends == LineEnds::keep_every_byte) return raw;
    std::string text = raw.substr(0, raw.find('\x1a'));
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && line_ends != LineEnds::keep_every_cr) {
            if (line_ends == LineEnds::drop_every_cr) continue;
            // Looks only one byte ahead, so of two CRs before an LF just the second goes:
            // "a\r\r\n" becomes "a\r\n". A CR at the very end of the text stays.
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
        }
        out += text[i];
    }
    return out;
}

// The limit counts the terminating NUL, so a piece holds at most limit - 1 bytes and ends early
// after an LF. With limit 4, "abcd\n" gives "abc" and then "d\n". A limit below 2 would break the
// loop, since a length of 0 never moves it on.
std::vector<std::string> model_pieces(const std::string& text, std::size_t limit) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        std::size_t length = end - at < limit - 1 ? end - at : limit - 1;
        pieces.push_back(text.substr(at, length));
        at += length;
    }
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    const LineEnds disciplines[] = {LineEnds::drop_every_cr, LineEnds::drop_cr_before_lf,
                                    LineEnds::keep_every_cr, LineEnds::keep_every_byte};
    LineEnds line_ends = disciplines[input.byte() % 4];
    // Limits run from 2 to 65 and blocks from 1 to 32 bytes, so lines and CR LF pairs often
    // straddle a block's edge.
    int limit = 2 + input.byte() % 64;
    set_text_block_bytes(1 + input.byte() % 32);
    std::string raw = input.rest();
    std::string path = write_scratch_file("F", raw);
    std::string text = cooked(raw, line_ends);

    TextStream stream;
    if (!text_open(stream, path, line_ends)) std::abort();
    // Exactly limit bytes, so a full piece puts its NUL in the last element.
    std::vector<char> line(static_cast<std::size_t>(limit));
    std::vector<std::string> pieces;
    int length;
    while ((length = text_read_line(stream, line.data(), limit)) > 0) {
        if (line[static_cast<std::size_t>(length)] != '\0') std::abort();
        // Built from the returned length, because the input may hold NUL bytes that would cut a C
        // string short.
        pieces.emplace_back(line.data(), static_cast<std::size_t>(length));
    }
    text_close(stream);
    if (pieces != model_pieces(text, static_cast<std::size_t>(limit))) std::abort();

    // Blocks: every cooked byte once, in order, none empty.
    if (!text_open(stream, path, line_ends)) std::abort();
    std::string joined;
    std::string_view bytes;
    while (text_read_block(stream, bytes)) {
        if (bytes.empty()) std::abort();
        joined.append(bytes);
    }
    text_close(stream);
    if (joined != text) std::abort();
    return 0;
}
