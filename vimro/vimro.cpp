#include "vimro/vimro.h"

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host_options.h"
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
    "Usage: vimro PATTERN\n"
    "       vimro --json PATTERN\n"
    "       vimro --csv PATTERN\n"
    "Counts the lines of assembler sources: every file that matches PATTERN in\n"
    "its directory and in all directories below it gets a row with its total\n"
    "lines, statements, comment lines, statements with a comment and blank\n"
    "lines, and a total row follows.\n"
    "\n"
    "PATTERN is a DOS path whose last part may hold the wildcards * and ?, such\n"
    "as 'src\\*.asm'. Quote it, so that the shell does not expand it: only one\n"
    "pattern is counted.\n"
    "\n"
    "  --json     write the report as JSON for programs to read: UTF-8, one\n"
    "             object with the files, the total and the directories and\n"
    "             files that could not be read, no progress line\n"
    "  --csv      write the rows as CSV: a header row, then one row per file,\n"
    "             UTF-8 with CR LF line ends\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The report is Shift-JIS with CR LF line ends; a UTF-8 terminal shows it in\n"
    "UTF-8. The manual page: man vimro\n";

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
    if (answer_help_or_version(argc, argv, "vimro", help_text)) return 0;
    // --json or --csv in front of the pattern: the same report for programs.
    ReportForm form = argc >= 2 ? report_form_named(argv[1]) : ReportForm::designed;
    int pattern_index = form == ReportForm::designed ? 1 : 2;
    if (argc <= pattern_index) {
        show_usage();
        return 0;
    }
    note_ignored_arguments(argc - pattern_index - 1);
    // A Shift-JIS line would break the UTF-8 of the forms: the line on standard
    // error and the status tell of it there.
    if (form != ReportForm::designed) set_out_of_memory_line(nullptr);
    FileList list;
    if (!start_file_list(list)) end_out_of_memory();
    ArgumentSplit split = split_argument(argv[pattern_index]);
    if (form == ReportForm::designed) write_line(collecting);
    std::vector<HostProblem> walk_problems;  // --json lists them with the files' own
    if (!collect_files(split.dir_text, split.file_pattern, list, &walk_problems)) {
        end_out_of_memory();
    }
    report_line_counts(list, form, walk_problems);
    return 0;
}

}  // namespace vimro
