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

// The designed report: the header, the rows, an empty line and the total
// row. A file that could not be read has no row; standard error tells of it.
struct DesignedReport {};

void form_header(DesignedReport&) { out_text(header); }

void form_row(DesignedReport&, const FileEntry& entry, const LineCounts& counts, std::string_view) {
    print_row(entry, counts);
}

void form_error(DesignedReport&, std::string_view, std::string_view,
                ProblemKind = ProblemKind::file) {}

void form_total(DesignedReport&, const LineCounts& total) {
    out_printf(total_format, wide(total.total_lines), wide(total.statements),
               wide(total.comment_lines), wide(total.commented_statements),
               wide(total.blank_lines));
}

// Whether a form names the host path of every file, or only of one that was
// not read: building a path costs, and the designed report shows none.
constexpr bool names_every_host_path(const DesignedReport&) { return false; }
constexpr bool names_every_host_path(const JsonReport&) { return true; }
constexpr bool names_every_host_path(const CsvReport&) { return true; }

template <typename Report>
void write_report(Report& report, const FileList& list,
                  const std::vector<HostProblem>& walk_problems, FileCounting& counting) {
    form_header(report);
    for (const HostProblem& problem : walk_problems) {
        form_error(report, problem.path, problem.reason, problem.kind);
    }
    counting.host_paths = names_every_host_path(report);
    start_rows(counting, list);
    LineCounts total;
    CountedFile file;
    while (next_counted(counting, file)) {
        if (file.counted) {
            form_row(report, *file.entry, file.counts, file.host_path);
            add_counts(total, file.counts);
        }
        if (!file.counted || !file.reason.empty()) {
            form_error(report, file.host_path, file.reason);
        }
    }
    finish_counting(counting);
    form_total(report, total);
}

}  // namespace

// The form is chosen here, once: each form's writer is a record of its own
// with its header, row, error and total, and a new form that lacks one of
// them does not compile.
void report_line_counts(const FileList& list, ReportForm form,
                        const std::vector<HostProblem>& walk_problems, FileCounting* counting) {
    FileCounting own;
    if (counting == nullptr) {
        counting = &own;
        start_counting(own);
    }
    switch (form) {
        case ReportForm::designed: {
            DesignedReport report;
            write_report(report, list, walk_problems, *counting);
            return;
        }
        case ReportForm::json: {
            JsonReport report;
            write_report(report, list, walk_problems, *counting);
            return;
        }
        case ReportForm::csv: {
            CsvReport report;
            write_report(report, list, walk_problems, *counting);
            return;
        }
    }
}

}  // namespace vimro
