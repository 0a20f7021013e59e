#include "vimro/line_report.h"

#include <string_view>

#include "platform/std_output.h"
#include "platform/text_stream.h"
#include "vimro/counted_files.h"
#include "vimro/report_forms.h"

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

void print_row(const FileEntry& entry, const LineCounts& counts) {
    NameParts parts = split_name(entry.name);
    out_name_field(entry.dir, 25, true);
    out_name_field(parts.base, 8, true);
    out_write(".", 1);
    out_name_field(parts.extension, 3, true);
    out_printf(counts_format, wide(counts.total_lines), wide(counts.statements),
               wide(counts.comment_lines), wide(counts.commented_statements),
               wide(counts.blank_lines));
}

// The form is chosen once: the designed report is written here, the forms
// for programs by report_forms, whose error list CSV and the designed report
// leave to standard error.
void write_header(FormWriter& writer) {
    if (writer.form == ReportForm::designed) {
        out_text(header);
    } else {
        form_header(writer);
    }
}

void write_file(FormWriter& writer, const CountedFile& file) {
    if (file.counted) {
        if (writer.form == ReportForm::designed) {
            print_row(*file.entry, file.counts);
        } else {
            form_row(writer, *file.entry, file.counts, file.host_path);
        }
    }
    if (!file.counted || !file.reason.empty()) form_error(writer, file.host_path, file.reason);
}

void write_total(FormWriter& writer, const LineCounts& total) {
    if (writer.form != ReportForm::designed) {
        form_total(writer, total);
        return;
    }
    out_printf(total_format, wide(total.total_lines), wide(total.statements),
               wide(total.comment_lines), wide(total.commented_statements),
               wide(total.blank_lines));
}

}  // namespace

void report_line_counts(const FileList& list, ReportForm form,
                        const std::vector<HostProblem>& walk_problems, FileCounting* counting) {
    FormWriter writer;
    writer.form = form;
    write_header(writer);
    for (const HostProblem& problem : walk_problems) {
        form_error(writer, problem.path, problem.reason, problem.kind);
    }
    FileCounting own;
    if (counting == nullptr) {
        counting = &own;
        start_counting(own);
    }
    // The designed report names a file's host path only when it was not read.
    counting->host_paths = form != ReportForm::designed;
    start_rows(*counting, list);
    LineCounts total;
    CountedFile file;
    while (next_counted(*counting, file)) {
        write_file(writer, file);
        if (file.counted) add_counts(total, file.counts);
    }
    finish_counting(*counting);
    write_total(writer, total);
}

}  // namespace vimro
