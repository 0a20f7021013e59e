/*
 * Turns the command line into one run of the filter and gives its exit status. Options are scanned
 * first, then help or version is answered, the output form set, and the table name taken from what
 * remains. Without --follow the table is loaded once before the input is restored, and a failed
 * load ends the run. With it a FollowedTable is used, which may start empty and gain records while
 * the input is restored.
 */
#include "moxi/moxi.h"

#include <memory>

#include "moxi/follow_input.h"
#include "moxi/followed_table.h"
#include "moxi/kanji_table.h"
#include "moxi/restore_input.h"
#include "platform/filter_notes.h"
#include "platform/host_options.h"
#include "platform/std_output.h"

namespace moxi {

namespace {

// The limit of 28 bytes comes from the pieces of 29 that the loader cuts, LF included. A first
// line of 40 bytes fills records 0 and 1, so the second line becomes record 2 and every later
// number shifts by one.
const char help_text[] =
    "Usage: MOXI [--follow] [--utf8 | --sjis] [--] TABLE < CONVERTED > RESTORED\n"
    "Restores kanji identifiers: copies standard input to standard output and\n"
    "replaces every placeholder _KNJ_ with three digits by the text that the\n"
    "correspondence file TABLE holds under that number (record n is line n+1\n"
    "for lines of up to 28 bytes).\n"
    "\n"
    "The options go in front of TABLE, in any order; -- ends them.\n"
    "  --follow   run beside the build that writes TABLE and the input: TABLE\n"
    "             need not be there yet, and is read again, when it has changed,\n"
    "             for a number that has no record yet; each line is written as\n"
    "             it comes; a note at the end counts the placeholders left\n"
    "             without a record. With bash, keeping the build's status:\n"
    "               set -o pipefail; make -j 2>&1 | MOXI --follow build/KANJI.TXT\n"
    "  --utf8     write the restored text in UTF-8 with the host's line ends,\n"
    "             for reading it (never redirect that into a source)\n"
    "  --sjis     write it in Shift-JIS with CR LF line ends\n"
    "  --help     show this help and exit (also -h, -? or /? alone)\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual page: man MOXI (or man moxi)\n";

constexpr HostOption follow_option{"--follow"};
// An option has to stand in this list for the scan to be given it; follow_option has its own name
// because moxi_main asks for it again.
constexpr HostOption host_options[] = {follow_option, utf8_option, sjis_option};

void show_usage() {
    // これは、ZEB.EXEによって変換したﾌｧｲﾙを、漢字変数対応ﾌｧｲﾙにより
    write_line(
        "\x82\xb1\x82\xea\x82\xcd\x81\x41ZEB.EXE\x82\xc9\x82\xe6\x82\xc1\x82\xc4\x95\xcf\x8a\xb7"
        "\x82\xb5\x82\xbd\xcc\xa7\xb2\xd9\x82\xf0\x81\x41\x8a\xbf\x8e\x9a\x95\xcf\x90\x94\x91\xce"
        "\x89\x9e\xcc\xa7\xb2\xd9\x82\xc9\x82\xe6\x82\xe8");
    // 元のﾌｧｲﾙに戻すﾌﾟﾛｸﾞﾗﾑです。\n
    write_line(
        "\x8c\xb3\x82\xcc\xcc\xa7\xb2\xd9\x82\xc9\x96\xdf\x82\xb7\xcc\xdf\xdb\xb8\xde\xd7\xd1\x82"
        "\xc5\x82\xb7\x81\x42\n");
    // 使用法
    write_line("\x8e\x67\x97\x70\x96\x40");
    // MOXI  漢字変数対応ﾌｧｲﾙ名 < ZEB変換後ﾌｧｲﾙ名 > ZEB変換前ﾌｧｲﾙ名
    write_line(
        "MOXI  \x8a\xbf\x8e\x9a\x95\xcf\x90\x94\x91\xce\x89\x9e\xcc\xa7\xb2\xd9\x96\xbc < ZEB\x95"
        "\xcf\x8a\xb7\x8c\xe3\xcc\xa7\xb2\xd9\x96\xbc > ZEB\x95\xcf\x8a\xb7\x91\x4f\xcc\xa7\xb2\xd9"
        "\x96\xbc");
}

// The table of a build that is still running: it need not be there yet.
int follow(const HostCommandLine& line) {
    // On the heap, as it holds a table of some 30 KB.
    auto followed = std::make_unique<FollowedTable>();
    // A missing table passes here; only a name that is there but no regular file ends the run.
    if (!start_following(*followed, line.designed_argv[1])) return 1;
    note_ignored_after_table(line, 1);
    restore_input_following(*followed);
    // Also the status when placeholders were left without a record: end_following only notes them.
    return 0;
}

}  // namespace

int moxi_main(int argc, char** argv) {
    HostCommandLine line = scan_host_options(argc, argv, host_options);
    if (!line.valid) return 1;
    if (answer_help_or_version(line, "MOXI", help_text)) return 0;
    // Set before the usage, the messages and the restored text, which all go to standard output.
    set_output_form(output_form_given(line));
    argc = line.designed_argc;
    argv = line.designed_argv;
    if (argc < 2) {
        show_usage();
        note_usage_not_shown();
        return 0;
    }
    // Past the argc check, so follow can rely on designed_argv[1].
    if (!last_given(line, {follow_option.name}).empty()) return follow(line);
    KanjiTable table{};  // every record zero until loaded
    if (!load_kanji_table(argv[1], table)) {
        // %s はありません。\n
        out_name(argv[1]);
        out_text(" \x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42\n");
        // 漢字変数対応ﾌｧｲﾙ名を正しく入力して下さい。\n
        out_text(
            "\x8a\xbf\x8e\x9a\x95\xcf\x90\x94\x91\xce\x89\x9e\xcc\xa7\xb2\xd9\x96\xbc\x82\xf0\x90"
            "\xb3\x82\xb5\x82\xad\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x42"
            "\n");
        // Standard input has not been restored at this point, so the output holds only the
        // message.
        return 1;
    }
    note_ignored_after_table(line, 1);
    restore_input(table);
    return 0;
}

}  // namespace moxi
