/*
 * Counts the lines of the listed files and prints a Shift-JIS table with one row per file and a
 * total row. For each entry the file is read piece by piece, each piece is classified and counted,
 * and the file's counts join the total once its row is out. Statements, comment lines and blank
 * lines add up to the total lines, apart from wrapping; commented statements are a part of the
 * statements.
 */
#include "linecount/line_report.h"

#include <cstring>
#include <string>

#include "platform/std_output.h"
#include "platform/text_stream.h"

namespace {

// 38 spaces, then 総行数 実行文 ｺﾒﾝﾄ行 ｺﾒﾝﾄ付実行文 空行
const char header[] =
    "                                      "
    "\x91\x8d\x8d\x73\x90\x94 \x8e\xc0\x8d\x73\x95\xb6 \xba\xd2\xdd\xc4\x8d\x73 "
    "\xba\xd2\xdd\xc4\x95\x74\x8e\xc0\x8d\x73\x95\xb6 \x8b\xf3\x8d\x73\n";

// An empty line, then トータル and 30 spaces
const char total_format[] =
    "\n\x83\x67\x81\x5b\x83\x5e\x83\x8b                              %6d %6d %6d %12d %4d\n";

// The widths are minimums: a directory of more than 25 bytes is printed whole and pushes the
// columns to the right. The dot is part of the format, so a name without an extension shows one
// too.
const char row_format[] = "%-25s%-8s.%-3s %6d %6d %6d %12d %4d\n";

// The sum is made as int and then cut to 16 bits: 32767 plus 1 gives -32768.
std::int16_t plus(std::int16_t a, int b) { return static_cast<std::int16_t>(a + b); }

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

}  // namespace

LineKind classify_line(const char* line, std::size_t length) {
    const char* end = static_cast<const char*>(std::memchr(line, '\0', length));
    if (end == nullptr) end = line + length;
    const char* p = line;
    while (p < end && is_blank(*p)) ++p;
    // The test against end comes first, since an empty piece has no byte to look at.
    if (p == end || *p == '\n' || *p == '\r') return LineKind{LineClass::blank_line, false};
    if (*p == ';') return LineKind{LineClass::comment_line, false};
    // Quotes are not considered, so "db ';'" counts as a commented statement.
    bool commented = std::memchr(p, ';', static_cast<std::size_t>(end - p)) != nullptr;
    return LineKind{LineClass::statement, commented};
}

void count_line(LineCounts& counts, LineKind kind) {
    counts.total_lines = plus(counts.total_lines, 1);
    switch (kind.line_class) {
        case LineClass::statement:
            counts.statements = plus(counts.statements, 1);
            if (kind.commented) counts.commented_statements = plus(counts.commented_statements, 1);
            break;
        case LineClass::comment_line:
            counts.comment_lines = plus(counts.comment_lines, 1);
            break;
        case LineClass::blank_line:
            counts.blank_lines = plus(counts.blank_lines, 1);
            break;
    }
}

// Each sum wraps by itself: two files of 20000 lines give a total of -25536.
void add_counts(LineCounts& total, const LineCounts& counts) {
    total.total_lines = plus(total.total_lines, counts.total_lines);
    total.statements = plus(total.statements, counts.statements);
    total.comment_lines = plus(total.comment_lines, counts.comment_lines);
    total.commented_statements = plus(total.commented_statements, counts.commented_statements);
    total.blank_lines = plus(total.blank_lines, counts.blank_lines);
}

bool count_file_lines(const char* path, TextStream& stream, LineCounts& counts) {
    // With every CR dropped, a lone CR ends no line; only an LF, a full buffer or the end of the
    // text does.
    if (!text_open(stream, path, LineEnds::drop_every_cr)) return false;
    char line[1024];
    int length;
    while ((length = text_read_line(stream, line, sizeof line)) > 0) {
        count_line(counts, classify_line(line, static_cast<std::size_t>(length)));
    }
    text_close(stream);
    return true;
}

void report_line_counts(const FileList& list) {
    LineCounts total;
    out_text(header);
    TextStream stream;  // one block for every file of the report
    std::string path;
    std::string base;
    std::string extension;
    // The walk starts behind the head and stops at the entry without a successor, which is an end
    // mark and gets no row.
    for (const FileEntry* entry = list.head->next; entry->next != nullptr; entry = entry->next) {
        LineCounts counts;
        path.assign(entry->dir);
        path += entry->name;
        // A file that cannot be opened gets no row and adds nothing to the total; the report goes
        // on with the next.
        if (!count_file_lines(path.c_str(), stream, counts)) continue;
        std::string_view name(entry->name);
        // The last dot divides the name: "A.B.C" gives "A.B" and "C". Without a dot, npos makes
        // substr take the whole name, and the extension is empty.
        std::size_t dot = name.rfind('.');
        base.assign(name.substr(0, dot));
        extension.assign(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
        out_printf(row_format, entry->dir, base.c_str(), extension.c_str(), counts.total_lines,
                   counts.statements, counts.comment_lines, counts.commented_statements,
                   counts.blank_lines);
        add_counts(total, counts);
    }
    out_printf(total_format, total.total_lines, total.statements, total.comment_lines,
               total.commented_statements, total.blank_lines);
}
