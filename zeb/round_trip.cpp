/*
 * Works out in memory whether a conversion can be undone. check_round_trip walks the source and
 * the converted text in step through two DosLines cursors, restores the lines that hold a
 * placeholder and compares each pair. DosLines strips line ends and stops at a 0x1A, so
 * differences there pass the comparison unseen; noted_differences finds them in the source's raw
 * bytes. Its notes hold only after a check that succeeded, since it never looks at the conversion.
 */
#include "zeb/round_trip.h"

#include <memory>

#include "moxi/kanji_table.h"
#include "moxi/restore.h"
#include "moxi/table_bytes.h"

namespace zeb {

namespace {

// Lines as MOXI reads its input: up to a 0x1A, each through its LF, a CR
// directly before the LF dropped with it; the last line counts without LF.
struct DosLines {
    // A view, so the bytes must outlive the cursor and the lines it hands out.
    std::string_view text;
    std::size_t at = 0;

    explicit DosLines(std::string_view bytes) : text(bytes.substr(0, bytes.find('\x1a'))) {}

    bool next(std::string_view& line) {
        // After a final LF at equals the size, so "a\r\n" is one line with no empty one behind it.
        if (at >= text.size()) return false;
        std::size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) {
            line = text.substr(at);
            at = text.size();
            return true;
        }
        line = text.substr(at, lf - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = lf + 1;
        return true;
    }
};

std::string refusal_for_line(std::string_view source_line, int line) {
    std::string text = "line " + std::to_string(line) + ": ";
    if (source_line.find('\0') != std::string_view::npos) {
        return text + "a NUL byte that MOXI would not give back";
    }
    return text + "MOXI would not give this line back";
}

}  // namespace

std::string check_round_trip(std::string_view source, const Conversion& conversion) {
    auto table = std::make_unique<moxi::KanjiTable>();
    moxi::load_kanji_table_bytes(conversion.table, *table);
    DosLines source_lines(source);
    DosLines converted_lines(conversion.converted);
    std::string restored;
    std::string_view expected, line;
    int number = 0;
    for (;;) {
        // Both cursors move before either result is tested, so they stay on the same line number.
        bool have_expected = source_lines.next(expected);
        bool have_line = converted_lines.next(line);
        ++number;
        if (!have_expected && !have_line) return std::string();
        if (have_expected != have_line) return refusal_for_line(expected, number);
        std::size_t first = moxi::find_placeholder(line, 0);
        // Without a placeholder there is nothing to restore: the line must already equal the
        // source's.
        if (first == std::string_view::npos) {
            if (line != expected) return refusal_for_line(expected, number);
            continue;
        }
        moxi::restore_line(line, first, *table, restored);
        if (restored != expected) return refusal_for_line(expected, number);
    }
}

std::vector<std::string> noted_differences(std::string_view source) {
    std::vector<std::string> notes;
    std::size_t end_mark = end_mark_at(source);
    std::size_t after_mark = 0;
    if (end_mark != std::string_view::npos) {
        // Counted before the source is cut: 7 bytes with the mark at 4 leave 7 - 4 - 1 = 2.
        after_mark = source.size() - end_mark - 1;
        source = source.substr(0, end_mark);
    }
    int line = 1;
    int first_lf_line = 0;
    int lf_lines = 0;
    std::size_t at = 0;
    std::size_t lf;
    while ((lf = source.find('\n', at)) != std::string_view::npos) {
        // An empty line has no byte of its own before its LF, and at offset 0 lf - 1 would wrap
        // round.
        if (lf == at || source[lf - 1] != '\r') {
            if (lf_lines++ == 0) first_lf_line = line;
        }
        ++line;
        at = lf + 1;
    }
    if (lf_lines > 0) {
        notes.push_back("line " + std::to_string(first_lf_line) + ": LF line end (" +
                        std::to_string(lf_lines) + (lf_lines == 1 ? " line" : " lines") +
                        "), MOXI gives back CR LF");
    }
    if (at < source.size()) {
        notes.push_back("line " + std::to_string(line) +
                        ": the last line has no line end, MOXI gives it one");
    }
    if (end_mark != std::string_view::npos && after_mark == 0) {
        notes.push_back("line " + std::to_string(line) +
                        ": the 0x1A at the end marks the end of the file, MOXI leaves it out");
    } else if (end_mark != std::string_view::npos) {
        notes.push_back("line " + std::to_string(line) +
                        ": the 0x1A marks the end of the file, MOXI leaves it and the " +
                        std::to_string(after_mark) + (after_mark == 1 ? " byte" : " bytes") +
                        " after it out");
    }
    return notes;
}

}  // namespace zeb
