#include "vimro/line_report.h"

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

// A row is "%-25s%-8s.%-3s" for the directory, base name and extension, whose
// fields the writer pads, then the counts.
const char counts_format[] = " %6lld %6lld %6lld %12lld %4lld\n";

long long wide(std::int64_t count) { return static_cast<long long>(count); }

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
    out_name_field(entry.dir, 25, true);
    out_name_field(text.base, 8, true);
    out_write(".", 1);
    out_name_field(text.extension, 3, true);
    out_printf(counts_format, wide(counts.total_lines), wide(counts.statements),
               wide(counts.comment_lines), wide(counts.commented_statements),
               wide(counts.blank_lines));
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
