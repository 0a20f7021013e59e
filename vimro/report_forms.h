// The report for programs to read: the same files, in the same order, with
// the same counts as the designed report, written as JSON or as CSV in UTF-8,
// without the progress line and the Japanese labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_problem.h"
#include "vimro/file_list.h"
#include "vimro/line_count.h"

namespace vimro {

enum class ReportForm { designed, json, csv };

// --json and --csv name their forms; every other argument is the designed one's.
ReportForm report_form_named(std::string_view argument);

struct FormError {
    ProblemKind kind = ProblemKind::file;
    std::string path;  // UTF-8
    std::string reason;
};

// The report as JSON: the rows stream; the errors, which JSON lists after
// the total, wait for it.
struct JsonReport {
    std::int64_t rows = 0;
    std::vector<FormError> errors;
    std::string text;  // one row, reused from row to row
};

// The report as CSV: a header and the rows only; standard error tells of the
// files that could not be read.
struct CsvReport {
    std::string text;  // one row, reused from row to row
};

// Called in list order, as the designed report prints (by report_line_counts):
// the header, a row for each file that opened (host_path as the platform
// names it), an error for each host problem of the run (those of the walk
// first, then each file that could not be opened or whose reading failed),
// and the total.
// A name split at its last dot, as the designed report's row shows it and
// the forms give it. The forms judge the name UTF-8 or not as a whole first:
// a converted text keeps every dot it had.
struct NameParts {
    std::string_view base;
    std::string_view extension;
};
NameParts split_name(std::string_view name);

void form_header(JsonReport& report);
void form_row(JsonReport& report, const FileEntry& entry, const LineCounts& counts,
              std::string_view host_path);
void form_error(JsonReport& report, std::string_view host_path, std::string_view reason,
                ProblemKind kind = ProblemKind::file);
void form_total(JsonReport& report, const LineCounts& total);

void form_header(CsvReport& report);
void form_row(CsvReport& report, const FileEntry& entry, const LineCounts& counts,
              std::string_view host_path);
void form_error(CsvReport& report, std::string_view host_path, std::string_view reason,
                ProblemKind kind = ProblemKind::file);
void form_total(CsvReport& report, const LineCounts& total);

// A text as JSON writes it: in quotes, with the quote, the backslash and the
// control characters escaped. The text is UTF-8.
void append_json_string(std::string_view text, std::string& out);

// A field as CSV writes it: in quotes, a quote doubled, when it holds a comma,
// a quote, a CR or an LF; as it is otherwise.
void append_csv_field(std::string_view text, std::string& out);

// A directory text in UTF-8, each of its components judged UTF-8 or not on
// its own, as each name is: a tree of UTF-8 names may hold a Shift-JIS one,
// and the text still shows the others as they are.
void append_directory_as_utf8(std::string_view text, std::string& out);

// Every byte as two lower-case hex digits.
void append_hex(std::string_view bytes, std::string& out);

}  // namespace vimro
