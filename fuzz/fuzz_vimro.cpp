// vimro's argument split, a name's text in JSON and CSV, and the streaming
// count of a file in arbitrary blocks against a model that classifies its
// whole lines.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos_text.h"
#include "platform/testing.h"
#include "platform/text_stream.h"
#include "platform/utf8.h"
#include "vimro/file_collection.h"
#include "vimro/line_count.h"
#include "vimro/report_forms.h"

// This harness drives one program: its names, unqualified.
using namespace vimro;

namespace {

// The model's own classes of a whole line.
enum class LineClass { statement, comment_line, blank_line };

LineClass model_class(const std::string& line, bool& commented) {
    std::string text = line.substr(0, line.find('\0'));
    std::size_t first = text.find_first_not_of(" \t");
    commented = false;
    if (first == std::string::npos || text[first] == '\n' || text[first] == '\r') {
        return LineClass::blank_line;
    }
    if (text[first] == ';') return LineClass::comment_line;
    commented = text.find(';', first) != std::string::npos;
    return LineClass::statement;
}

// The file as the reader cooks it: every CR dropped, Ctrl-Z ends it.
LineCounts model_counts(const std::string& raw) {
    std::string text;
    for (char c : raw.substr(0, raw.find('\x1a'))) {
        if (c != '\r') text += c;
    }
    LineCounts counts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        bool commented;
        LineClass line_class = model_class(text.substr(at, end - at), commented);
        ++counts.total_lines;
        if (line_class == LineClass::statement) ++counts.statements;
        if (line_class == LineClass::statement && commented) ++counts.commented_statements;
        if (line_class == LineClass::comment_line) ++counts.comment_lines;
        if (line_class == LineClass::blank_line) ++counts.blank_lines;
        at = end;
    }
    return counts;
}

// A JSON string read back: the escapes the writer uses, and nothing raw
// below U+0020.
bool read_json_string(const std::string& json, std::string& text) {
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return false;
    for (std::size_t at = 1; at + 1 < json.size(); ++at) {
        char c = json[at];
        if (static_cast<unsigned char>(c) < 0x20 || c == '"') return false;
        if (c != '\\') {
            text += c;
            continue;
        }
        char escape = json[++at];
        if (escape == '"' || escape == '\\') {
            text += escape;
        } else if (escape == 'n' || escape == 'r' || escape == 't') {
            text += escape == 'n' ? '\n' : escape == 'r' ? '\r' : '\t';
        } else if (escape == 'u' && json.compare(at + 1, 2, "00") == 0) {
            text += static_cast<char>(std::strtol(json.substr(at + 3, 2).c_str(), nullptr, 16));
            at += 4;
        } else {
            return false;
        }
    }
    return true;
}

// A CSV field read back: quoted with its quotes doubled, or plain without any
// comma, quote or line end.
bool read_csv_field(const std::string& field, std::string& text) {
    if (field.empty() || field.front() != '"') {
        text = field;
        return field.find_first_of(",\"\r\n") == std::string::npos;
    }
    if (field.size() < 2 || field.back() != '"') return false;
    for (std::size_t at = 1; at + 1 < field.size(); ++at) {
        if (field[at] == '"') {
            if (at + 2 >= field.size() || field[at + 1] != '"') return false;
            ++at;
        }
        text += field[at];
    }
    return true;
}

void check_form_texts(const std::string& bytes) {
    std::string text = as_utf8(bytes);
    if (!is_valid_utf8(text)) std::abort();
    std::string json;
    append_json_string(text, json);
    std::string from_json;
    if (!is_valid_utf8(json) || !read_json_string(json, from_json) || from_json != text) {
        std::abort();
    }
    std::string field;
    append_csv_field(text, field);
    std::string from_csv;
    if (!read_csv_field(field, from_csv) || from_csv != text) std::abort();
    std::string directory;
    append_directory_as_utf8(bytes, directory);
    if (!is_valid_utf8(directory)) std::abort();
    if (is_valid_utf8(bytes) && directory != bytes) std::abort();
    if (bytes.find_first_of("\\/") == std::string::npos && directory != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    std::string argument = input.field();
    ArgumentSplit split = split_argument(argument);
    std::string rejoined = split.dir_text + split.file_pattern;
    if (rejoined != argument && rejoined != argument.substr(0, argument.rfind(':') + 1) + "\\" +
                                                argument.substr(argument.rfind(':') + 1)) {
        std::abort();
    }
    // The split stands at a separator of its own, never at a byte inside a
    // character of the argument's own encoding.
    std::size_t cut = split.file_pattern.size() <= argument.size()
                          ? argument.size() - split.file_pattern.size()
                          : 0;
    if (cut > 0 && inside_characters(argument)[cut - 1]) std::abort();
    check_form_texts(argument);

    set_text_block_bytes(1 + input.byte() % 64);
    std::string raw = input.rest();
    std::string path = write_scratch_file("F.ASM", raw);
    TextStream stream;
    LineCounts counts;
    if (!count_file_lines(path.c_str(), stream, counts)) std::abort();
    LineCounts model = model_counts(raw);
    if (counts.total_lines != model.total_lines || counts.statements != model.statements ||
        counts.comment_lines != model.comment_lines ||
        counts.commented_statements != model.commented_statements ||
        counts.blank_lines != model.blank_lines) {
        std::abort();
    }
    if (counts.statements + counts.comment_lines + counts.blank_lines != counts.total_lines) {
        std::abort();
    }
    return 0;
}
