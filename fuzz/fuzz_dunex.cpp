// dunex's host options and option scan on arbitrary argument lists, against
// a model of the front scan, split_path, and list_file's
// numbered, folded, paged and tab-expanded forms on arbitrary file bytes in
// arbitrary blocks, against a model that lists the whole lines; and the same
// listings cut into pieces of arbitrary size on several threads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dunex/file_search.h"
#include "dunex/numbered_display.h"
#include "dunex/option_scan.h"
#include "fuzz/fuzz_support.h"
#include "platform/char_decoder.h"
#include "platform/dos_text.h"
#include "platform/host_options.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/text_stream.h"
#include "platform/utf8.h"
#include "platform/walk_rules.h"

// This harness drives one program: its names, unqualified.
using namespace dunex;

namespace {

// Bytes that folding must keep together at i. A broken or cut-off character counts as 1, so the
// caller moves forward on any bytes.
std::size_t model_char(const std::string& text, std::size_t i, bool utf8) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    if (utf8) {
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        return is_valid_utf8(text.substr(i, length)) && i + length <= text.size() ? length : 1;
    }
    if (is_sjis_lead(lead) && i + 1 < text.size() &&
        is_sjis_trail(static_cast<unsigned char>(text[i + 1]))) {
        return 2;
    }
    return 1;
}

// Expands the whole line at once, where next_shown_part hands it out in parts. The bytes already
// in out are the column: with width 4, "a" and a tab give 3 blanks, and a tab at column 4 gives 4.
std::string model_expanded(const std::string& shown, std::int64_t tab_width) {
    if (tab_width == 0) return shown;
    std::string out;
    for (char c : shown) {
        if (c != '\t') {
            out += c;
            continue;
        }
        std::size_t blanks =
            static_cast<std::size_t>(tab_width) - out.size() % static_cast<std::size_t>(tab_width);
        out.append(blanks, ' ');
    }
    return out;
}

// The rows, each ending in CR LF, with the header of the next page in front of
// every row that follows a full page.
std::string model_pages(const std::string& rows, const ListingOptions& options,
                        const std::string& header) {
    if (options.page_rows == 0) return rows;
    std::string out;
    std::int64_t row = 0;
    std::int64_t page = 1;
    for (std::size_t at = 0; at < rows.size();) {
        // The search cannot fail or stop early: model_listing ends each row with CR LF and drops
        // every CR of the file itself.
        std::size_t end = rows.find("\r\n", at) + 2;
        // With 2 rows a page, rows 0 and 1 need no header and row 2 opens page 2. A full last page
        // adds nothing, since the loop ends before another row comes.
        if (row > 0 && row % options.page_rows == 0) {
            out += "\f   \r\n" + header + " page " + std::to_string(++page) + "\r\n   ";
        }
        out += rows.substr(at, end - at);
        at = end;
        ++row;
    }
    return out;
}

// The expected rows without page headers, made from the whole text. The order matters: a line is
// cut at its first NUL, judged for its encoding, expanded, and only then folded, so the blanks of
// a tab count towards the fold column.
std::string model_listing(const std::string& raw, const ListingOptions& options) {
    std::string text;
    // Byte 0x1A ends the text, and without one find gives npos and substr takes everything. Each
    // CR goes, not only one before an LF.
    for (char c : raw.substr(0, raw.find('\x1a'))) {
        if (c != '\r') text += c;
    }
    std::string out;
    std::int64_t number = 0;
    std::size_t at = 0;
    // A closing LF starts no further line: after "a\n" at equals the size and the loop ends. A
    // limit of 0 lists nothing.
    while (at < text.size() && number < options.lines_to_show) {
        ++number;
        std::size_t lf = text.find('\n', at);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        std::string raw_shown = line.substr(0, line.find('\0'));
        if (!options.no_numbers) {
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "%4lld: ", static_cast<long long>(number));
            out += prefix;
        }
        // The encoding is judged on the text as read, before its tabs expand.
        bool utf8 = raw_shown.size() <= 65536 ? is_valid_utf8(raw_shown)
                                              : is_utf8_line_head(raw_shown.substr(0, 65536), true);
        std::string shown = model_expanded(raw_shown, options.tab_width);
        if (!options.fold_on || options.fold_column == 0) {
            out += shown + "\r\n";
            continue;
        }
        std::int64_t row_used = 0;
        for (std::size_t i = 0; i < shown.size();) {
            std::size_t length = model_char(shown, i, utf8);
            // A character that does not fit moves to the next row whole: at fold column 5, two
            // bytes after "ABCD" make 6 and break. The test for row_used keeps a character wider
            // than the column from leaving an empty row before it.
            if (row_used > 0 &&
                row_used + static_cast<std::int64_t>(length) > options.fold_column) {
                // The six blanks match the width of a number below 10000 with its colon and blank;
                // they are not counted in row_used.
                out += options.no_numbers ? "\r\n" : "\r\n      ";
                row_used = 0;
            }
            out += shown.substr(i, length);
            row_used += static_cast<std::int64_t>(length);
            i += length;
        }
        out += "\r\n";
    }
    return out;
}

// The front scan as a reader of the help text sees it: the designed words
// that are left and the last depth given (every_level for none), or nothing
// when a word or a value is refused.
bool model_host_scan(const std::vector<std::string>& words, std::vector<std::string>& designed,
                     long& max_depth) {
    max_depth = every_level;
    std::size_t at = 1;
    bool valid = true;
    if (words.size() == 2 && (words[1] == "-h" || words[1] == "-?" || words[1] == "/?")) at = 2;
    for (; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (word == "--") {
            ++at;
            break;
        }
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) break;
        std::size_t equals = word.find('=');
        std::string name = word.substr(0, equals);
        bool number = name == "--page" || name == "--tabs";
        bool depth = name == "--max-depth";
        if (!number && !depth && name != "--exclude") {
            if (name != "--utf8" && name != "--sjis" && name != "--help" && name != "--version")
                return false;
            if (equals != std::string::npos) valid = false;
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (at + 1 < words.size()) {
            value = words[++at];
        } else {
            return false;
        }
        if (number || depth) {
            bool digits = !value.empty() && value.size() <= 10 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
            long long smallest = depth ? 0 : 1;
            if (!digits || std::stoll(value) < smallest || std::stoll(value) > 2147483647) {
                valid = false;
            } else if (depth) {
                max_depth = static_cast<long>(std::stoll(value));
            }
        } else if (value.empty()) {
            valid = false;
        }
    }
    designed.assign(1, words[0]);
    designed.insert(designed.end(), words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
    return valid;
}

void check_host_scan(std::vector<std::string> words) {
    std::vector<std::string> model;
    long max_depth = every_level;
    bool valid = model_host_scan(words, model, max_depth);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    HostCommandLine line =
        scan_host_options(static_cast<int>(words.size()), argv.data(), dunex_host_options);
    if (line.valid != valid) std::abort();
    if (!valid) return;
    std::vector<std::string> designed(line.designed_argv, line.designed_argv + line.designed_argc);
    if (designed != model) std::abort();
    if (walk_rules_given(line).max_depth != max_depth) std::abort();
    // Only words after the first designed one are marked, and each run of
    // marks begins at a word with two dashes.
    std::vector<bool> misplaced = misplaced_options(line);
    for (std::size_t i = 0; i < misplaced.size(); ++i) {
        if (!misplaced[i]) continue;
        if (i < 2) std::abort();
        if (!misplaced[i - 1] && designed[i].compare(0, 2, "--") != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    std::vector<std::string> arguments{"dunex"};
    int count = input.byte() % 8;
    for (int i = 0; i < count; ++i) arguments.push_back(input.field());
    check_host_scan(arguments);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ListingOptions options;
    int first = scan_options(static_cast<int>(arguments.size()), argv.data(), options);
    if (first < 1 || first > static_cast<int>(arguments.size())) std::abort();
    if (options.lines_to_show < 0 || options.fold_column < 0) std::abort();
    for (int i = 1; i < static_cast<int>(arguments.size()); ++i) {
        const std::string& argument = arguments[static_cast<std::size_t>(i)];
        PathParts parts = split_path(argument);
        if (parts.name.size() + parts.extension.size() > argument.size()) std::abort();
        // The name starts right after a separator of its own, never after a
        // byte inside a character of the argument's own encoding.
        bool dot = !parts.extension.empty() || (!argument.empty() && argument.back() == '.');
        std::size_t tail = parts.name.size() + (dot ? parts.extension.size() + 1 : 0);
        if (tail > argument.size()) std::abort();
        std::size_t start = argument.size() - tail;
        if (start > 0 && inside_characters(argument)[start - 1]) std::abort();
    }

    options.page_rows = input.byte() % 4;
    options.tab_width = input.byte() % 5;
    set_text_block_bytes(1 + input.byte() % 64);
    const std::size_t piece = 1 + input.byte() % 16;
    std::string file = input.rest();
    write_scratch_file("F.C", file);
    ListingState state;
    out_capture_begin();
    list_file(scratch_directory(), "F.C", options, state);
    std::string out = out_capture_end();
    std::string header = scratch_directory() + "\\F.C";
    if (out != model_pages(model_listing(file, options), options, header)) std::abort();
    // The rows assembled blockwise are the line writer's rows.
    state.block_rows = false;
    out_capture_begin();
    list_file(scratch_directory(), "F.C", options, state);
    if (out_capture_end() != out) std::abort();
    // And in the host form, where the rows take only ASCII lines.
    out_capture_as_terminal_begin();
    list_file(scratch_directory(), "F.C", options, state);
    std::string host = out_capture_end();
    state.block_rows = true;
    out_capture_as_terminal_begin();
    list_file(scratch_directory(), "F.C", options, state);
    if (out_capture_end() != host) std::abort();
    // And cut into pieces listed on several threads, in both forms.
    state.cutting = ListingState::Cutting::always;
    set_text_piece_bytes(4 * piece);
    out_capture_begin();
    list_file(scratch_directory(), "F.C", options, state);
    if (out_capture_end() != out) std::abort();
    out_capture_as_terminal_begin();
    list_file(scratch_directory(), "F.C", options, state);
    if (out_capture_end() != host) std::abort();
    set_text_piece_bytes(0);
    state.cutting = ListingState::Cutting::when_large;
    return 0;
}
