#include "kanjirestore/restore.h"

#include <cstring>

#include "platform/std_output.h"
#include "platform/text_stream.h"

namespace {

constexpr std::string_view prefix = "_KNJ_";
constexpr std::size_t placeholder_bytes = 8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::size_t find_placeholder(std::string_view line, std::size_t from) {
    const char* end = line.data() + line.size();
    const char* p = line.data() + (from < line.size() ? from : line.size());
    while (end - p >= static_cast<std::ptrdiff_t>(prefix.size())) {
        p = static_cast<const char*>(std::memchr(p, '_', static_cast<std::size_t>(end - p)));
        if (p == nullptr || end - p < static_cast<std::ptrdiff_t>(prefix.size())) break;
        if (std::memcmp(p, prefix.data(), prefix.size()) == 0) {
            return static_cast<std::size_t>(p - line.data());
        }
        ++p;
    }
    return std::string_view::npos;
}

std::int16_t placeholder_number(std::string_view line, std::size_t p) {
    std::string_view digits = line.substr(p + prefix.size(), 3);
    std::size_t i = 0;
    while (i < digits.size() && (digits[i] == ' ' || digits[i] == '\t')) ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    int value = 0;
    while (i < digits.size() && is_digit(digits[i])) value = value * 10 + (digits[i++] - '0');
    return static_cast<std::int16_t>(negative ? -value : value);
}

void restore_line(std::string_view line, std::size_t first, const KanjiTable& table,
                  std::string& output) {
    output.clear();
    std::size_t i = 0;
    std::size_t p = first;
    while (p != std::string_view::npos) {
        output.append(line.data() + i, p - i);
        output.append(record_text(table, placeholder_number(line, p)));
        i = p + placeholder_bytes < line.size() ? p + placeholder_bytes : line.size();
        p = find_placeholder(line, i);
    }
    output.append(line.data() + i, line.size() - i);
}

void restore_input(const KanjiTable& table) {
    TextStream input;
    text_open_stdin(input, LineEnds::drop_cr_before_lf);
    std::string spill;
    std::string output;
    std::string_view line;
    while (text_read_whole_line(input, spill, line)) {
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        std::size_t first = find_placeholder(line, 0);
        if (first == std::string_view::npos) {
            out_write(line.data(), line.size());
        } else {
            restore_line(line, first, table, output);
            out_write(output.data(), output.size());
        }
        out_byte('\n');
    }
}
