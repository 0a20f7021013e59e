/*
 * Turns the counts of the files into JSON or CSV text in UTF-8. For either form the caller runs
 * form_header, then form_row for each file with counts, then form_total; a row is built whole in
 * the report's reused text buffer and written at once. JSON errors that arrive on the way are only
 * collected, because form_total writes them after the total. Names and paths may come in UTF-8 or
 * Shift-JIS, so they are converted first and quoted or escaped afterwards.
 */
#include "vimro/report_forms.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/dos_text.h"
#include "platform/std_output.h"
#include "platform/utf8.h"

namespace vimro {

namespace {

// The columns stand in the order in which csv_row and append_csv_counts write the fields; a change
// to one needs the same change to the others.
const char csv_header[] =
    "directory,name,extension,total_lines,statements,comment_lines,commented_statements,"
    "blank_lines\r\n";

// A file that did not open and whose reason the platform did not learn (its
// directory refused earlier, reported then).
const char unknown_reason[] = "could not be opened";

// The longest 64-bit value takes 20 characters, a minus sign and 19 digits, so to_chars has room
// in 24 and its error code needs no check. It writes no terminating null: result.ptr marks the
// end.
void append_number(std::int64_t value, std::string& out) {
    char digits[24];
    std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// A directory text's component ends at the first backslash or slash when
// what stands before it is valid UTF-8 (UTF-8 holds neither inside a
// character), else at the first one that is not the second byte of a
// Shift-JIS pair.
std::size_t component_end(std::string_view text) {
    std::size_t first = text.find_first_of("\\/");
    // Without a separator first is npos: substr then takes the whole text, and min turns npos into
    // its size.
    if (is_valid_utf8(text.substr(0, first))) return std::min(first, text.size());
    std::size_t at = 0;
    while (at < text.size() && text[at] != '\\' && text[at] != '/') {
        // A pair is stepped over whole. For the bytes 95 5C 5C, first is 1 and 95 alone is not
        // UTF-8, so the loop goes from 0 to 2 and ends the component at the second 5C.
        at += char_length(text, at, false);
    }
    return std::min(at, text.size());
}

// A host path: its separator, "/", is never part of a name.
void append_path_as_utf8(std::string_view path, std::string& out) {
    // Cutting at the slash before converting lets each name be judged by itself. Only "/" cuts, so
    // a 5C byte stays in its name. The last piece, which may be empty, has no slash after it and
    // ends the loop.
    for (;;) {
        std::size_t slash = path.find('/');
        append_as_utf8(path.substr(0, slash), out);
        if (slash == std::string_view::npos) return;
        out += '/';
        path.remove_prefix(slash + 1);
    }
}

// The text is converted before it is escaped: a 5C byte inside a Shift-JIS character would
// otherwise be doubled as a backslash. The caller lends converted as working space, and it is
// cleared because it may still hold the text before.
void append_json_path(std::string_view path, std::string& converted, std::string& out) {
    converted.clear();
    append_path_as_utf8(path, converted);
    append_json_string(converted, out);
}

void append_json_directory(std::string_view text, std::string& converted, std::string& out) {
    converted.clear();
    append_directory_as_utf8(text, converted);
    append_json_string(converted, out);
}

// The key is written without escaping, so it must be a plain word. The leading comma suits a value
// that follows another; json_end cuts it off where the counts come first.
void append_json_count(const char* key, std::int64_t value, std::string& out) {
    out += ", \"";
    out += key;
    out += "\": ";
    append_number(value, out);
}

// The five counts, each after ", ".
void append_json_counts(const LineCounts& counts, std::string& out) {
    append_json_count("total_lines", counts.total_lines, out);
    append_json_count("statements", counts.statements, out);
    append_json_count("comment_lines", counts.comment_lines, out);
    append_json_count("commented_statements", counts.commented_statements, out);
    append_json_count("blank_lines", counts.blank_lines, out);
}

void append_csv_counts(const LineCounts& counts, std::string& out) {
    const std::int64_t values[] = {counts.total_lines, counts.statements, counts.comment_lines,
                                   counts.commented_statements, counts.blank_lines};
    for (std::int64_t value : values) {
        out += ',';
        append_number(value, out);
    }
}

void json_row(const FileEntry& entry, const LineCounts& counts, std::string_view host_path,
              std::string& out) {
    // The parts are views into this converted string, which therefore has to live until both are
    // written.
    std::string name = as_utf8(entry.name);
    NameParts parts = split_name(name);
    std::string converted;
    out += "{\"directory\": ";
    append_json_directory(entry.dir, converted, out);
    out += ", \"name\": ";
    append_json_string(parts.base, out);
    out += ", \"extension\": ";
    append_json_string(parts.extension, out);
    out += ", \"path\": ";
    append_json_path(host_path, converted, out);
    // The path is given again as raw bytes, since the converted text need not lead a program back
    // to the file. Hex digits need no escaping, so the quotes are added by hand.
    out += ", \"path_bytes\": \"";
    append_hex(host_path, out);
    out += '"';
    append_json_counts(counts, out);
    out += '}';
}

void csv_row(const FileEntry& entry, const LineCounts& counts, std::string& out) {
    std::string name = as_utf8(entry.name);
    NameParts parts = split_name(name);
    std::string directory;
    append_directory_as_utf8(entry.dir, directory);
    append_csv_field(directory, out);
    out += ',';
    append_csv_field(parts.base, out);
    out += ',';
    append_csv_field(parts.extension, out);
    append_csv_counts(counts, out);
    out += "\r\n";
}

void json_end(const JsonReport& report, const LineCounts& total, std::string& out) {
    // Rows end without a line break, so one goes before the bracket; with no rows the list closes
    // on the header's line as [].
    out += report.rows == 0 ? "],\n" : "\n],\n";
    out += "\"total\": {";
    std::size_t first = out.size();
    append_json_counts(total, out);
    out.erase(first, 2);  // the first ", "
    // This is the number of rows written, so a file that was only reported as an error is not in
    // it.
    append_json_count("files", report.rows, out);
    out += "},\n\"errors\": [";
    for (std::size_t k = 0; k < report.errors.size(); ++k) {
        out += k == 0 ? "\n" : ",\n";
        out += "{\"kind\": ";
        out += report.errors[k].kind == ProblemKind::directory ? "\"directory\"" : "\"file\"";
        out += ", \"path\": ";
        append_json_string(report.errors[k].path, out);
        out += ", \"reason\": ";
        append_json_string(report.errors[k].reason, out);
        out += '}';
    }
    out += report.errors.empty() ? "]}\n" : "\n]}\n";
}

}  // namespace

// Both parts are views into the caller's text. A.B.ASM gives A.B and ASM, .ASM gives an empty
// base, and a name without a dot gives an empty extension, as does one that ends in its only dot.
NameParts split_name(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return NameParts{name, {}};
    return NameParts{name.substr(0, dot), name.substr(dot + 1)};
}

ReportForm report_form_named(std::string_view argument) {
    if (argument == "--json") return ReportForm::json;
    if (argument == "--csv") return ReportForm::csv;
    return ReportForm::designed;
}

void append_json_string(std::string_view text, std::string& out) {
    static const char hex_digits[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative, fail the test against 0x20
        // and index hex_digits out of range.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\u00";
            out += hex_digits[byte >> 4];
            out += hex_digits[byte & 0x0F];
        }
    }
    out += '"';
}

void append_csv_field(std::string_view text, std::string& out) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text.data(), text.size());
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_hex(std::string_view bytes, std::string& out) {
    static const char hex_digits[] = "0123456789abcdef";
    for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        out += hex_digits[byte >> 4];
        out += hex_digits[byte & 0x0F];
    }
}

void append_directory_as_utf8(std::string_view text, std::string& out) {
    while (!text.empty()) {
        std::size_t end = component_end(text);
        append_as_utf8(text.substr(0, end), out);
        // The last component may lack a separator. A text that ends in one leaves the loop at its
        // condition instead.
        if (end == text.size()) return;
        out += text[end];
        text.remove_prefix(end + 1);
    }
}

void form_header(JsonReport&) { out_host_bytes("{\"files\": ["); }

void form_row(JsonReport& report, const FileEntry& entry, const LineCounts& counts,
              std::string_view host_path) {
    report.text.clear();
    // The separator goes in front of a row because, while rows stream, none knows whether another
    // follows. The test needs the number of rows before this one, so rows is raised only at the
    // end.
    report.text += report.rows == 0 ? "\n" : ",\n";
    json_row(entry, counts, host_path, report.text);
    out_host_bytes(report.text);
    ++report.rows;
}

void form_error(JsonReport& report, std::string_view host_path, std::string_view reason,
                ProblemKind kind) {
    // The error keeps copies, not views: it is written only in form_total, and by then the caller
    // may have reused its strings.
    FormError error{kind, std::string(), as_utf8(reason.empty() ? unknown_reason : reason)};
    append_path_as_utf8(host_path, error.path);
    report.errors.push_back(std::move(error));
}

void form_total(JsonReport& report, const LineCounts& total) {
    report.text.clear();
    json_end(report, total, report.text);
    out_host_bytes(report.text);
}

void form_header(CsvReport&) { out_host_bytes(csv_header); }

void form_row(CsvReport& report, const FileEntry& entry, const LineCounts& counts,
              std::string_view) {
    report.text.clear();
    csv_row(entry, counts, report.text);
    out_host_bytes(report.text);
}

// CSV has rows only: standard error tells of the files not read.
void form_error(CsvReport&, std::string_view, std::string_view, ProblemKind) {}

// Nor has it a total: a spreadsheet sums the rows.
void form_total(CsvReport&, const LineCounts&) {}

}  // namespace vimro
