#include "vimro/vimro.h"

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/start_directory.h"
#include "platform/std_output.h"
#include "vimro/file_collection.h"
#include "vimro/file_list.h"
#include "vimro/line_report.h"
#include "vimro/report_forms.h"

namespace vimro {

namespace {

// ファイル名抽出中・・・
const char collecting[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x92\x8a\x8f\x6f\x92\x86\x81\x45\x81\x45\x81\x45";

const char help_text[] =
    "Usage: vimro [--json | --csv] [--utf8 | --sjis] [--] PATTERN\n"
    "Counts the lines of assembler sources: every file that matches PATTERN in\n"
    "its directory and in all directories below it gets a row with its total\n"
    "lines, statements, comment lines, statements with a comment and blank\n"
    "lines, and a total row follows.\n"
    "\n"
    "PATTERN is a DOS path whose last part may hold the wildcards * and ?, such\n"
    "as 'src\\*.asm'. Quote it, so that the shell does not expand it: only one\n"
    "pattern is counted.\n"
    "\n"
    "The options go in front of PATTERN, in any order; -- ends them.\n"
    "  --json     write the report as JSON for programs to read: UTF-8, one\n"
    "             object with the files, the total and the directories and\n"
    "             files that could not be read, no progress line\n"
    "  --csv      write the rows as CSV: a header row, then one row per file,\n"
    "             UTF-8 with CR LF line ends\n"
    "  --utf8     write the report in UTF-8 with the host's line ends\n"
    "  --sjis     write the report in Shift-JIS with CR LF line ends\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Without --utf8 or --sjis the report is Shift-JIS with CR LF line ends, and\n"
    "a terminal whose locale is UTF-8 shows it in UTF-8. The manual page: man vimro\n";

constexpr HostOption host_options[] = {{"--json"}, {"--csv"}, utf8_option, sjis_option};

// The pattern is counted by the first argument alone, as designed; a shell
// that expanded an unquoted pattern is the usual reason for more.
void note_ignored_arguments(int ignored) {
    if (ignored <= 0) return;
    std::string text = "counted by the first argument only, ignored " + std::to_string(ignored) +
                       (ignored == 1 ? " more argument" : " more arguments") +
                       "; quote the pattern so that the shell does not expand it: vimro '*.asm'";
    write_note(text);
}

}  // namespace

// メモリが足りません
const char out_of_memory_message[] =
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

namespace {

void show_usage() {
    // アセンブラソースカウントプログラム\n
    write_line(
        "\x83\x41\x83\x5a\x83\x93\x83\x75\x83\x89\x83\x5c\x81\x5b\x83\x58\x83\x4a\x83\x45\x83\x93"
        "\x83\x67\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\n");
    // 使用法\n
    write_line("\x8e\x67\x97\x70\x96\x40\n");
    // ｖｉｍｒｏ  ファイル名\n
    write_line(
        "\x82\x96\x82\x89\x82\x8d\x82\x92\x82\x8f  \x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\n");
    // 例\n
    write_line("\x97\xe1\n");
    write_line("    vimro a:\\*.asm");
}

}  // namespace

int vimro_main(int argc, char** argv) {
    HostCommandLine line = scan_host_options(argc, argv, host_options);
    if (!line.valid) return 1;
    if (answer_help_or_version(line, "vimro", help_text)) return 0;
    set_output_form(output_form_given(line));
    // --json or --csv: the same report for programs; the last one given counts.
    ReportForm form = report_form_named(last_given(line, {"--json", "--csv"}));
    if (line.designed_argc < 2) {
        show_usage();
        return 0;
    }
    const char* argument = line.designed_argv[1];
    note_ignored_arguments(line.designed_argc - 2);
    // A Shift-JIS line would break the UTF-8 of the forms: the line on standard
    // error and the status tell of it there.
    if (form != ReportForm::designed) set_out_of_memory_line(nullptr);
    FileList list;
    if (!start_file_list(list)) end_out_of_memory();
    ArgumentSplit split = split_argument(argument);
    std::vector<HostProblem> walk_problems;  // --json lists them with the files' own
    bool start_exists = check_start_directory(split.dir_text + split.file_pattern, &walk_problems);
    if (form == ReportForm::designed) write_line(collecting);
    if (!collect_files(split.dir_text, split.file_pattern, list, &walk_problems)) {
        end_out_of_memory();
    }
    if (start_exists && list.head->size == 0) note_no_match(argument);
    report_line_counts(list, form, walk_problems);
    return 0;
}

}  // namespace vimro
