#include "vimro/vimro.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/argument_notes.h"
#include "platform/dir_search.h"
#include "platform/host_options.h"
#include "platform/process.h"
#include "platform/start_directory.h"
#include "platform/std_output.h"
#include "platform/walk_rules.h"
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
    "Usage: vimro [--json | --csv] [--exclude DIRECTORY]... [--max-depth N]\n"
    "             [--utf8 | --sjis] [--] PATTERN...\n"
    "Counts the lines of assembler sources: every file that matches a PATTERN in\n"
    "its directory and in all directories below it gets a row with its total\n"
    "lines, statements, comment lines, statements with a comment and blank\n"
    "lines, and a total row over all of them follows.\n"
    "\n"
    "A PATTERN is a DOS path whose last part may hold the wildcards * and ?, such\n"
    "as 'src\\*.asm'. Quote it, so that the shell does not expand it. Every\n"
    "argument is a pattern, and all of them make one sorted list, in which a\n"
    "file that two patterns find stands once: vimro '*.ASM' '*.INC' '*.MAC'\n"
    "\n"
    "The options go in front of the patterns, in any order; -- ends them. A\n"
    "value follows its option, or an \"=\" in it (--exclude=OBJ); a bad value is\n"
    "refused, one line each, and nothing is counted. Notes on standard error\n"
    "tell of each pattern that found no file, of a host option typed after a\n"
    "pattern (it is taken as a pattern), and of patterns that name files here,\n"
    "as a shell that expanded an unquoted pattern leaves them.\n"
    "  --json     write the report as JSON for programs to read: UTF-8, one\n"
    "             object with the files, the total and the directories and\n"
    "             files that could not be read, no progress line\n"
    "  --csv      write the rows as CSV: a header row, then one row per file,\n"
    "             UTF-8 with CR LF line ends\n"
    "  --exclude DIRECTORY\n"
    "             do not enter a directory of that name, at any level below a\n"
    "             pattern's own; DOS wildcards (OBJ, V1.*, BACKUP*.*; BACKUP*\n"
    "             does not match BACKUP.OLD, as on DOS), or a DOS path for one\n"
    "             directory (SRC\\OLD); repeatable:\n"
    "             vimro --exclude OBJ --exclude 'BACKUP*.*' '*.ASM' '*.INC'\n"
    "  --max-depth N\n"
    "             enter at most N levels of directories below a pattern's own\n"
    "             (0: that directory alone, as find -maxdepth 1); an --exclude\n"
    "             path deeper than that matches no directory\n"
    "  --utf8     write the report in UTF-8 with the host's line ends\n"
    "  --sjis     write the report in Shift-JIS with CR LF line ends\n"
    "  --help     show this help and exit (also -h, -? or /? alone)\n"
    "  --version  show the version and exit\n"
    "\n"
    "Without --utf8 or --sjis the report is Shift-JIS with CR LF line ends, and\n"
    "a terminal whose locale is UTF-8 shows it in UTF-8. Shift-JIS shows a name\n"
    "approximately where it lacks a character (a note says so); --utf8, --json\n"
    "and --csv show every name exactly. The manual page: man vimro\n";

constexpr HostOption host_options[] = {{"--json"},       {"--csv"},   exclude_option,
                                       max_depth_option, utf8_option, sjis_option};

// A name as the shell leaves it: no wildcard, no directory in front (a 0x5C
// inside a character is none).
bool is_plain_name(std::string_view argument) {
    return argument.find_first_of("*?") == std::string_view::npos &&
           split_argument(argument).dir_text.empty();
}

// Whether the argument names a file of the working directory, as the DOS
// search finds it: the listing read for it serves the walk after.
bool names_file_here(std::string_view argument) {
    TransferArea* previous = get_transfer_area();
    TransferArea area;
    set_transfer_area(&area);
    bool found = find_first(argument, 0);
    set_transfer_area(previous);
    return found;
}

// Every argument is a pattern, searched in every directory below its own. A
// shell that expanded an unquoted pattern leaves names of files here instead,
// which then count only those names: say so, for the tree may have been meant.
// Nothing tells the two apart, so the note says what it sees, not what happened.
void note_expanded_patterns(const std::vector<std::string_view>& patterns,
                            const std::vector<bool>& misplaced) {
    std::vector<std::string_view> names;
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        if (misplaced[k + 1]) continue;
        if (!is_plain_name(patterns[k]) || !names_file_here(patterns[k])) return;
        names.push_back(patterns[k]);
    }
    note_names_of_files_here(names, "vimro '*.asm'");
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
    WalkRules rules = walk_rules_given(line);
    if (line.designed_argc < 2) {
        show_usage();
        return 0;
    }
    // A Shift-JIS line would break the UTF-8 of the forms: the line on standard
    // error and the status tell of it there.
    if (form != ReportForm::designed) set_out_of_memory_line(nullptr);
    std::vector<std::string_view> patterns(line.designed_argv + 1,
                                           line.designed_argv + line.designed_argc);
    std::vector<bool> misplaced = misplaced_options(line);
    note_misplaced_options(line, misplaced, "a pattern is taken as a pattern");
    note_expanded_patterns(patterns, misplaced);
    FileList list;
    if (!start_file_list(list)) end_out_of_memory();
    std::vector<HostProblem> walk_problems;  // --json lists them with the files' own
    std::vector<bool> start_exists;
    for (std::string_view pattern : patterns) {
        ArgumentSplit split = split_argument(pattern);
        start_exists.push_back(
            check_start_directory(split.dir_text + split.file_pattern, &walk_problems));
    }
    if (form == ReportForm::designed) write_line(collecting);
    // The walk's rules hold for the listings read ahead too.
    set_read_ahead(true);
    FileCounting counting;
    start_counting(counting);
    std::vector<bool> matched;
    if (!collect_pattern_files(patterns, rules, list, &walk_problems, &counting, &matched)) {
        end_out_of_memory();
    }
    note_unmatched_excludes(rules);
    // Each pattern whose directory is there and whose searches found no file,
    // also one whose files another pattern found first.
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        if (start_exists[k] && !matched[k] && !misplaced[k + 1]) note_no_match(patterns[k]);
    }
    report_line_counts(list, form, walk_problems, &counting);
    return 0;
}

}  // namespace vimro
