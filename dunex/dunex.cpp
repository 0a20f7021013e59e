#include "dunex/dunex.h"

#include <string>
#include <string_view>
#include <vector>

#include "dunex/file_search.h"
#include "dunex/numbered_display.h"
#include "dunex/option_scan.h"
#include "platform/argument_notes.h"
#include "platform/host_options.h"
#include "platform/process.h"
#include "platform/start_directory.h"
#include "platform/std_output.h"
#include "platform/walk_rules.h"

namespace dunex {

namespace {

const char help_text[] =
    "Usage: dunex [--page N] [--tabs N] [--exclude DIRECTORY]... [--max-depth N]\n"
    "             [--utf8 | --sjis] [--] [-N] [-LN] [-G] PATTERN...\n"
    "Lists every file that matches each PATTERN in its directory and in all\n"
    "directories below it, each after a form feed and a header line, every line\n"
    "with its number in front.\n"
    "\n"
    "  -N         at most N lines of each file (-30)\n"
    "  -LN        fold lines into rows of N bytes (-L80; also -l)\n"
    "  -G         no line numbers (also -g)\n"
    "\n"
    "A PATTERN is a DOS path whose last part may hold the wildcards * and ?.\n"
    "Options go in front of the patterns (dunex -30 'src\\*.c'): the patterns are\n"
    "the arguments after as many places as options were counted.\n"
    "\n"
    "The host's options go first, in any order; -- ends them. A value follows\n"
    "its option, or an \"=\" in it (--page=60); a bad value is refused, one line\n"
    "each, and nothing is listed. A host option typed after the first other\n"
    "argument is one of dunex's words: a pattern, or skipped where the patterns\n"
    "start after it, with a note on standard error.\n"
    "  --page N   break each file's listing into pages of N rows (numbered and\n"
    "             folded rows alike); every page after the first starts with\n"
    "             the form feed and the header again, \"page K\" after the name\n"
    "  --tabs N   expand each tab to the next multiple of N columns of the\n"
    "             line's text before folding (bytes are columns)\n"
    "  --exclude DIRECTORY\n"
    "             do not enter a directory of that name, at any level below a\n"
    "             pattern's own; DOS wildcards (OBJ, BACKUP*.*), or a DOS path\n"
    "             for one directory (SRC\\OLD); repeatable\n"
    "  --max-depth N\n"
    "             enter at most N levels of directories below a pattern's own\n"
    "             (0: that directory alone, as find -maxdepth 1); an --exclude\n"
    "             path deeper than that matches no directory\n"
    "  --utf8     write the listing in UTF-8 with the host's line ends\n"
    "  --sjis     write the listing in Shift-JIS with CR LF line ends\n"
    "  --help     show this help and exit (also -h, -? or /? alone)\n"
    "  --version  show the version and exit\n"
    "\n"
    "Without --utf8 or --sjis the listing is Shift-JIS with CR LF line ends, and\n"
    "a terminal whose locale is UTF-8 shows it in UTF-8. Shift-JIS shows a name\n"
    "approximately where it lacks a character (a note says so); --utf8 shows it\n"
    "exactly. The files' bytes pass unchanged: UTF-8 sources need --utf8 on a\n"
    "route through iconv or paps.\n"
    "For paper: dunex --page 60 --tabs 8 -L80 '*.ASM' > LISTING.TXT\n"
    "The manual page: man dunex\n";

static_assert(largest_layout_value == largest_option_number);

// The patterns searched are counted from the options, not picked out, so an
// option after a pattern or an unknown one in front shifts them: say so, for
// then the listing is not what the command line seems to ask for. A host
// option typed late, and its value, have a note of their own.
void note_if_shifted(int argc, char** argv, int first_file_index,
                     const std::vector<bool>& misplaced) {
    std::vector<std::string_view> searched;
    std::vector<std::string_view> names;
    std::vector<std::string_view> skipped;
    for (int i = 1; i < argc; ++i) {
        if (misplaced[static_cast<std::size_t>(i)]) continue;
        std::string_view argument = argv[i];
        if (i >= first_file_index) searched.push_back(argument);
        if (argument.empty() || argument[0] != '-') {
            names.push_back(argument);
            if (i < first_file_index) skipped.push_back(argument);
        }
    }
    // Only counted options leave nothing to search, and then there is no name either.
    if (searched == names) return;
    note_shifted_patterns(searched, skipped);
}

// What a host option typed late is in dunex's reading, for its note: after
// a pattern, or after nothing but counted options; searched as a pattern, or
// skipped in front of the patterns where options after it were counted too.
std::vector<std::string_view> late_option_places(int argc, char** argv, int first_file_index,
                                                 const std::vector<bool>& misplaced) {
    std::vector<std::string_view> where(static_cast<std::size_t>(argc));
    bool after_pattern = false;
    for (int i = 1; i < argc; ++i) {
        bool searched = i >= first_file_index;
        if (after_pattern) {
            where[static_cast<std::size_t>(i)] =
                searched ? "a pattern is taken as a pattern" : "a pattern is skipped";
        } else {
            where[static_cast<std::size_t>(i)] =
                searched ? "a dunex option is taken as a pattern" : "a dunex option is skipped";
        }
        if (!misplaced[static_cast<std::size_t>(i)] && !is_counted_option(argv[i])) {
            after_pattern = true;
        }
    }
    return where;
}

void show_usage() {
    // \n\n使い方（ワイルドカードも使えます）\n
    write_line(
        "\n\n\x8e\x67\x82\xa2\x95\xfb\x81\x69\x83\x8f\x83\x43\x83\x8b\x83\x68\x83\x4a\x81\x5b\x83"
        "\x68\x82\xe0\x8e\x67\x82\xa6\x82\xdc\x82\xb7\x81\x6a\n");
    // dunex ［－表示行数 －L復改する桁数 －G］ ﾌｧｲﾙ名 ﾌｧｲﾙ名 ・・・ <CR>\n
    write_line(
        "dunex \x81\x6d\x81\x7c\x95\x5c\x8e\xa6\x8d\x73\x90\x94 \x81\x7cL\x95\x9c\x89\xfc\x82\xb7"
        "\x82\xe9\x8c\x85\x90\x94 \x81\x7cG\x81\x6e \xcc\xa7\xb2\xd9\x96\xbc "
        "\xcc\xa7\xb2\xd9\x96\xbc"
        " \x81\x45\x81\x45\x81\x45 <CR>\n");
    //         -G を指定すると行番号をつけません\n
    write_line(
        "        -G "
        "\x82\xf0\x8e\x77\x92\xe8\x82\xb7\x82\xe9\x82\xc6\x8d\x73\x94\xd4\x8d\x86\x82\xf0"
        "\x82\xc2\x82\xaf\x82\xdc\x82\xb9\x82\xf1\n");
    // 例  dunex A:\????2.C\n
    write_line("\x97\xe1  dunex A:\\????2.C\n");
    write_line("    dunex -30 A:\\*.H E:\\*.H F:\\*.H\n");
    write_line("    dunex -L80 *.C\n");
    write_line("    dunex -G -L50 S?????.ASM\n");
}

// The last value given of --page or --tabs; the scan checked them all.
void take_layout_value(const HostCommandLine& line, std::string_view name, std::int64_t& field) {
    std::vector<std::string_view> values = option_values(line, name);
    if (!values.empty()) field = option_number(values.back());
}

}  // namespace

int dunex_main(int argc, char** argv) {
    HostCommandLine line = scan_host_options(argc, argv, dunex_host_options);
    if (!line.valid) return 1;
    if (answer_help_or_version(line, "dunex", help_text)) return 0;
    set_output_form(output_form_given(line));
    ListingOptions options;
    take_layout_value(line, "--page", options.page_rows);
    take_layout_value(line, "--tabs", options.tab_width);
    WalkRules rules = walk_rules_given(line);
    // The design's own command line, as if the host's options had not been typed.
    int designed_argc = line.designed_argc;
    char** designed_argv = line.designed_argv;
    if (designed_argc < 2) {
        show_usage();
        return 0;
    }
    int first_file_index = scan_options(designed_argc, designed_argv, options);
    std::vector<bool> misplaced = misplaced_options(line);
    note_misplaced_options(
        line, misplaced,
        late_option_places(designed_argc, designed_argv, first_file_index, misplaced));
    note_if_shifted(designed_argc, designed_argv, first_file_index, misplaced);
    ListingState state;  // every file's listing shares its stream and buffers
    WalkedDirectories walked;
    FileListing listing;  // the files found, listed on the workers
    start_file_listing(listing, options, state);
    for (int i = first_file_index; i < designed_argc; ++i) {
        bool told = list_file_argument(designed_argv[i], options, state, &rules, &walked, &listing);
        if (!told && !misplaced[static_cast<std::size_t>(i)]) note_no_match(designed_argv[i]);
    }
    finish_file_listing(listing);
    note_unmatched_excludes(rules);
    return 0;
}

}  // namespace dunex
