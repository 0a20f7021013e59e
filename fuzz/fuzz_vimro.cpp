// vimro's argument split, and classify_line over what the reader delivers,
// against a model of the classification.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "linecount/file_collection.h"
#include "linecount/line_report.h"
#include "platform/text_stream.h"

namespace {

LineClass model_class(const std::string& piece, bool& commented) {
    std::string text = piece.substr(0, piece.find('\0'));
    std::size_t first = text.find_first_not_of(" \t");
    commented = false;
    if (first == std::string::npos || text[first] == '\n' || text[first] == '\r') {
        return LineClass::blank_line;
    }
    if (text[first] == ';') return LineClass::comment_line;
    commented = text.find(';', first) != std::string::npos;
    return LineClass::statement;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    std::string argument = input.field();
    ArgumentSplit split = split_argument(argument);
    std::string rejoined = split.start_directory + split.file_pattern;
    if (rejoined != argument && rejoined != argument.substr(0, argument.rfind(':') + 1) + "\\" +
                                                argument.substr(argument.rfind(':') + 1)) {
        std::abort();
    }

    set_text_block_bytes(1 + input.byte() % 64);
    std::string path = write_scratch_file("F.ASM", input.rest());
    TextStream stream;
    if (!text_open(stream, path, LineEnds::drop_every_cr)) std::abort();
    char line[1024];
    int length;
    LineCounts counts;
    while ((length = text_read_line(stream, line, sizeof line)) > 0) {
        LineKind kind = classify_line(line, static_cast<std::size_t>(length));
        bool commented;
        LineClass expected =
            model_class(std::string(line, static_cast<std::size_t>(length)), commented);
        if (kind.line_class != expected || kind.commented != commented) std::abort();
        count_line(counts, kind);
    }
    text_close(stream);
    if (static_cast<std::int16_t>(counts.statements + counts.comment_lines + counts.blank_lines) !=
        counts.total_lines) {
        std::abort();
    }
    return 0;
}
