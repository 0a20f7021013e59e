#include "zeb/round_trip.h"

#include <cstring>

#include "moxi/kanji_table.h"
#include "moxi/restore.h"
#include "moxi/table_bytes.h"
#include "platform/dos_text.h"

namespace zeb {

namespace {

std::string refusal_for_line(std::string_view source_line, int line) {
    std::string text = "line " + std::to_string(line) + ": ";
    if (source_line.find('\0') != std::string_view::npos) {
        return text + "a NUL byte that MOXI would not give back";
    }
    return text + "MOXI would not give this line back";
}

const char* next_line_end(const char* at, const char* end) {
    const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    return lf != nullptr ? static_cast<const char*>(lf) : end;
}

// A line as MOXI reads its input: a CR directly before the LF dropped.
std::string_view dos_line(const char* start, const char* lf, const char* end) {
    std::string_view line(start, static_cast<std::size_t>(lf - start));
    if (lf != end && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

constexpr std::size_t placeholder_bytes = 8;  // "_KNJ_" and three

// The number of the placeholder at p, as moxi::placeholder_number reads it:
// three digits, as nearly all are, read here.
int placeholder_number_at(std::string_view line, std::size_t p) {
    if (line.size() - p >= placeholder_bytes) {
        const char* d = line.data() + p + 5;
        if (is_digit(d[0]) && is_digit(d[1]) && is_digit(d[2])) {
            return (d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0');
        }
    }
    return moxi::placeholder_number(line, p);
}

// Whether MOXI gives the converted line back as the source line; a line that
// holds no placeholder goes over as it stands.
// The line is restored piece by piece against the expected one, as
// moxi::restore_line would restore it, with nothing copied.
bool comes_back(std::string_view expected, std::string_view line, const moxi::KanjiTable& table) {
    if (line == expected) return true;
    std::size_t p = moxi::find_placeholder(line, 0);
    if (p == std::string_view::npos) return false;
    std::size_t i = 0;  // in the line
    std::size_t e = 0;  // in the expected line
    auto matches = [&](std::string_view piece) {
        if (expected.size() - e < piece.size() ||
            std::memcmp(expected.data() + e, piece.data(), piece.size()) != 0) {
            return false;
        }
        e += piece.size();
        return true;
    };
    while (p != std::string_view::npos) {
        if (!matches(line.substr(i, p - i))) return false;
        if (!matches(moxi::record_text(table, placeholder_number_at(line, p)))) return false;
        i = p + placeholder_bytes < line.size() ? p + placeholder_bytes : line.size();
        p = moxi::find_placeholder(line, i);
    }
    return matches(line.substr(i)) && e == expected.size();
}

// Lines of both texts in step, each through its LF, up to the end of the
// shorter; the last line counts without LF. Checks stop at the first refusal,
// the counts for the notes go on.
void check_lines(RoundTrip& check, std::string_view source, std::string_view converted) {
    const char* s = source.data();
    const char* s_end = s + source.size();
    const char* t = converted.data();
    const char* t_end = t + converted.size();
    while (s < s_end || t < t_end) {
        ++check.lines;
        const char* s_lf = next_line_end(s, s_end);
        const char* t_lf = next_line_end(t, t_end);
        if (s_lf != s_end && (s_lf == s || s_lf[-1] != '\r')) {
            if (check.lf_lines++ == 0) check.first_lf_line = check.lines;
        }
        std::string_view expected = dos_line(s, s_lf, s_end);
        if (check.refusal.empty() &&
            ((s < s_end) != (t < t_end) ||
             !comes_back(expected, dos_line(t, t_lf, t_end), *check.table))) {
            check.refusal = refusal_for_line(expected, check.lines);
        }
        s = s_lf == s_end ? s_end : s_lf + 1;
        t = t_lf == t_end ? t_end : t_lf + 1;
    }
    if (!source.empty()) check.last_byte = source.back();
}

std::vector<std::string> notes_for(int lines, int lf_lines, int first_lf_line, char last_byte,
                                   bool marked, std::uint64_t after_mark) {
    std::vector<std::string> notes;
    // The line the last one would be, and after a line end the next.
    int line = last_byte == '\n' ? lines + 1 : lines;
    if (lf_lines > 0) {
        notes.push_back("line " + std::to_string(first_lf_line) + ": LF line end (" +
                        std::to_string(lf_lines) + (lf_lines == 1 ? " line" : " lines") +
                        "), MOXI gives back CR LF");
    }
    if (last_byte != '\n') {
        notes.push_back("line " + std::to_string(line) +
                        ": the last line has no line end, MOXI gives it one");
    }
    if (marked && after_mark == 0) {
        notes.push_back("line " + std::to_string(line) +
                        ": the 0x1A at the end marks the end of the file, MOXI leaves it out");
    } else if (marked) {
        notes.push_back("line " + std::to_string(line) +
                        ": the 0x1A marks the end of the file, MOXI leaves it and the " +
                        std::to_string(after_mark) + (after_mark == 1 ? " byte" : " bytes") +
                        " after it out");
    }
    return notes;
}

}  // namespace

std::string check_round_trip(std::string_view source, const Conversion& conversion) {
    RoundTrip check;
    moxi::load_kanji_table_bytes(conversion.table, *check.table);
    std::string_view converted = conversion.converted;
    check_lines(check, source.substr(0, source.find('\x1a')),
                converted.substr(0, converted.find('\x1a')));
    return check.refusal;
}

std::vector<std::string> noted_differences(std::string_view source) {
    std::size_t end_mark = end_mark_at(source);
    bool marked = end_mark != std::string_view::npos;
    std::uint64_t after_mark = marked ? source.size() - end_mark - 1 : 0;
    RoundTrip check;
    std::string_view text = source.substr(0, end_mark);
    check.refusal = "not checked";
    check_lines(check, text, text);
    return notes_for(check.lines, check.lf_lines, check.first_lf_line, check.last_byte, marked,
                     after_mark);
}

void check_piece_round_trip(RoundTrip& check, std::string_view table, int record_count,
                            std::string_view source, std::string_view converted) {
    if (check.refusal.empty() && check.loaded_records != record_count) {
        moxi::load_kanji_table_bytes(table, *check.table);
        check.loaded_records = record_count;
    }
    check_lines(check, source, converted);
}

void check_block_round_trip(RoundTrip& check, const SourceConversion& state,
                            std::string_view block) {
    const Conversion& result = state.result;
    check_piece_round_trip(check, result.table, result.record_count,
                           block.substr(0, state.source_convertible_bytes),
                           std::string_view(result.converted).substr(0, state.convertible_bytes));
}

std::vector<std::string> noted_differences(const RoundTrip& check, const SourceConversion& state) {
    return notes_for(check.lines, check.lf_lines, check.first_lf_line, check.last_byte,
                     state.marked, state.bytes_after_mark);
}

}  // namespace zeb
