#include "vimro/line_report.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/std_output.h"
#include "platform/text_stream.h"
#include "vimro/parallel_count.h"

namespace vimro {

namespace {

// 38 spaces, then 総行数 実行文 ｺﾒﾝﾄ行 ｺﾒﾝﾄ付実行文 空行
const char header[] =
    "                                      "
    "\x91\x8d\x8d\x73\x90\x94 \x8e\xc0\x8d\x73\x95\xb6 \xba\xd2\xdd\xc4\x8d\x73 "
    "\xba\xd2\xdd\xc4\x95\x74\x8e\xc0\x8d\x73\x95\xb6 \x8b\xf3\x8d\x73\n";

// An empty line, then トータル and 30 spaces
const char total_format[] =
    "\n\x83\x67\x81\x5b\x83\x5e\x83\x8b                              "
    "%6lld %6lld %6lld %12lld %4lld\n";

const char row_format[] = "%-25s%-8s.%-3s %6lld %6lld %6lld %12lld %4lld\n";

long long wide(std::int64_t count) { return static_cast<long long>(count); }

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

// The first NUL and the first ";" at or after p, found once for many lines: a
// search over the rest of the block, done again only once p has passed it.
struct ByteAhead {
    const char* at = nullptr;
    char byte;
};

const char* next_byte(ByteAhead& ahead, const char* p, const char* end) {
    if (ahead.at == nullptr || ahead.at < p) {
        const void* found = std::memchr(p, ahead.byte, static_cast<std::size_t>(end - p));
        ahead.at = found == nullptr ? end : static_cast<const char*>(found);
    }
    return ahead.at;
}

const char* find_lf(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return lf == nullptr ? nullptr : static_cast<const char*>(lf);
}

}  // namespace

LineKind classify_line(const char* line, std::size_t length) {
    const char* end = static_cast<const char*>(std::memchr(line, '\0', length));
    if (end == nullptr) end = line + length;
    const char* p = line;
    while (p < end && is_blank(*p)) ++p;
    if (p == end || *p == '\n' || *p == '\r') return LineKind{LineClass::blank_line, false};
    if (*p == ';') return LineKind{LineClass::comment_line, false};
    bool commented = std::memchr(p, ';', static_cast<std::size_t>(end - p)) != nullptr;
    return LineKind{LineClass::statement, commented};
}

void count_line(LineCounts& counts, LineKind kind) {
    ++counts.total_lines;
    switch (kind.line_class) {
        case LineClass::statement:
            ++counts.statements;
            if (kind.commented) ++counts.commented_statements;
            break;
        case LineClass::comment_line:
            ++counts.comment_lines;
            break;
        case LineClass::blank_line:
            ++counts.blank_lines;
            break;
    }
}

void add_counts(LineCounts& total, const LineCounts& counts) {
    total.total_lines += counts.total_lines;
    total.statements += counts.statements;
    total.comment_lines += counts.comment_lines;
    total.commented_statements += counts.commented_statements;
    total.blank_lines += counts.blank_lines;
}

// One pass: per line one search for its LF, and a search for ";" only in a
// statement that the last one found lies beyond; NUL bytes, rare in sources,
// are searched for once per block.
void count_text(LineScan& scan, std::string_view bytes, LineCounts& counts) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    ByteAhead nul{nullptr, '\0'};
    ByteAhead semicolon{nullptr, ';'};
    while (p < end) {
        if (scan.phase == LinePhase::line_start || scan.phase == LinePhase::blanks) {
            while (p < end && is_blank(*p)) ++p;
            if (p == end) {
                scan.phase = LinePhase::blanks;
                return;
            }
            char first = *p;
            if (first == '\n') {
                count_line(counts, LineKind{LineClass::blank_line, false});
                scan.phase = LinePhase::line_start;
                ++p;
                continue;
            }
            // No CR comes here: the stream drops every CR (LineEnds::drop_every_cr).
            if (first == '\0') {
                scan.kind = LineKind{LineClass::blank_line, false};
                scan.phase = LinePhase::settled;
            } else if (first == ';') {
                scan.kind = LineKind{LineClass::comment_line, false};
                scan.phase = LinePhase::settled;
            } else {
                scan.kind = LineKind{LineClass::statement, false};
                scan.phase = LinePhase::statement;
            }
        }
        const char* lf = find_lf(p, end);
        const char* line_end = lf == nullptr ? end : lf;
        if (scan.phase == LinePhase::statement) {
            const char* stop = std::min(line_end, next_byte(nul, p, end));
            if (next_byte(semicolon, p, end) < stop) {
                scan.kind.commented = true;
                scan.phase = LinePhase::settled;
            } else if (stop < line_end) {
                scan.phase = LinePhase::settled;  // the examined text ends at its NUL
            }
        }
        if (lf == nullptr) return;
        count_line(counts, scan.kind);
        scan.phase = LinePhase::line_start;
        p = lf + 1;
    }
}

void count_text_end(LineScan& scan, LineCounts& counts) {
    if (scan.phase == LinePhase::line_start) return;
    if (scan.phase == LinePhase::blanks) scan.kind = LineKind{LineClass::blank_line, false};
    count_line(counts, scan.kind);
    scan.phase = LinePhase::line_start;
}

namespace {

// Every line of a stream that has its file, which it closes; false when that
// is a directory.
bool count_stream(TextStream& stream, LineCounts& counts) {
    LineScan scan;
    std::string_view bytes;
    while (text_read_block(stream, bytes)) count_text(scan, bytes, counts);
    count_text_end(scan, counts);
    text_close(stream);
    return !stream.is_directory;
}

}  // namespace

bool count_file_lines(const char* path, TextStream& stream, LineCounts& counts) {
    return text_open(stream, path, LineEnds::drop_every_cr) && count_stream(stream, counts);
}

bool count_opened_file(TextStream& stream, OpenedFile& file, LineCounts& counts) {
    text_start(stream, file, LineEnds::drop_every_cr);
    return count_stream(stream, counts);
}

namespace {

struct RowText {
    std::string base;
    std::string extension;
};

void print_row(const FileEntry& entry, const LineCounts& counts, RowText& text) {
    std::string_view name(entry.name);
    std::size_t dot = name.rfind('.');
    text.base.assign(name.substr(0, dot));
    text.extension.assign(dot == std::string_view::npos ? std::string_view()
                                                        : name.substr(dot + 1));
    out_printf(row_format, entry.dir, text.base.c_str(), text.extension.c_str(),
               wide(counts.total_lines), wide(counts.statements), wide(counts.comment_lines),
               wide(counts.commented_statements), wide(counts.blank_lines));
}

void count_alone(const FileList& list, LineCounts& total) {
    TextStream stream;  // one block for every file of the report
    std::string path;
    RowText text;
    for (const FileEntry* entry = list.head->next; entry->next != nullptr; entry = entry->next) {
        LineCounts counts;
        file_entry_path(*entry, path);
        if (!count_file_lines(path.c_str(), stream, counts)) continue;
        print_row(*entry, counts, text);
        add_counts(total, counts);
    }
}

// The same rows and problems in the same order, the files counted on every core.
bool count_on_workers(const FileList& list, LineCounts& total) {
    std::size_t workers = counting_workers(list);
    if (workers < 2) return false;
    ParallelCount count;
    if (!start_parallel_count(count, list, workers)) return false;
    RowText text;
    const FileEntry* entry;
    LineCounts counts;
    bool counted;
    while (next_counted(count, entry, counts, counted)) {
        if (!counted) continue;
        print_row(*entry, counts, text);
        add_counts(total, counts);
    }
    finish_parallel_count(count);
    return true;
}

}  // namespace

void report_line_counts(const FileList& list) {
    LineCounts total;
    out_text(header);
    if (!count_on_workers(list, total)) count_alone(list, total);
    out_printf(total_format, wide(total.total_lines), wide(total.statements),
               wide(total.comment_lines), wide(total.commented_statements),
               wide(total.blank_lines));
}

}  // namespace vimro
