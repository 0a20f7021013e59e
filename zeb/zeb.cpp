#include "zeb/zeb.h"

#include <string>

#include "platform/file_write.h"
#include "platform/filter_notes.h"
#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/std_output.h"
#include "zeb/conversion.h"
#include "zeb/round_trip.h"

namespace zeb {

namespace {

const char help_text[] =
    "Usage: ZEB [--] TABLE < SOURCE > CONVERTED\n"
    "Converts kanji identifiers: copies a Shift-JIS assembler source from standard\n"
    "input to standard output with every identifier that holds a kanji, kana or\n"
    "other non-ASCII letter replaced by a placeholder _KNJ_ and three digits, and\n"
    "writes the correspondence file TABLE, one identifier per line, which MOXI\n"
    "reads to restore them: MOXI TABLE < CONVERTED gives SOURCE back. Comments and\n"
    "quoted strings stay as they are. Nothing is written when MOXI could not give\n"
    "the source back byte for byte; the reason goes to standard error.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual page: man ZEB (or man zeb)\n";

void show_usage() {
    // これは、ｿｰｽﾌｧｲﾙの漢字変数を _KNJ_ と番号に置き換えて、漢字変数対応ﾌｧｲﾙを
    write_line(
        "\x82\xb1\x82\xea\x82\xcd\x81\x41\xbf\xb0\xbd\xcc\xa7\xb2\xd9\x82\xcc\x8a\xbf\x8e\x9a\x95"
        "\xcf\x90\x94\x82\xf0 _KNJ_ "
        "\x82\xc6\x94\xd4\x8d\x86\x82\xc9\x92\x75\x82\xab\x8a\xb7\x82\xa6\x82\xc4\x81\x41\x8a\xbf"
        "\x8e\x9a\x95\xcf\x90\x94\x91\xce\x89\x9e\xcc\xa7\xb2\xd9\x82\xf0");
    // 作るﾌﾟﾛｸﾞﾗﾑです。MOXI.EXEで元のﾌｧｲﾙに戻せます。\n
    write_line(
        "\x8d\xec\x82\xe9\xcc\xdf\xdb\xb8\xde\xd7\xd1\x82\xc5\x82\xb7\x81\x42MOXI."
        "EXE\x82\xc5\x8c\xb3\x82\xcc\xcc\xa7\xb2\xd9\x82\xc9\x96\xdf\x82\xb9\x82\xdc\x82\xb7\x81"
        "\x42\n");
    // 使用法
    write_line("\x8e\x67\x97\x70\x96\x40");
    // ZEB  漢字変数対応ﾌｧｲﾙ名 < ZEB変換前ﾌｧｲﾙ名 > ZEB変換後ﾌｧｲﾙ名
    write_line(
        "ZEB  \x8a\xbf\x8e\x9a\x95\xcf\x90\x94\x91\xce\x89\x9e\xcc\xa7\xb2\xd9\x96\xbc < "
        "ZEB\x95\xcf\x8a\xb7\x91\x4f\xcc\xa7\xb2\xd9\x96\xbc > "
        "ZEB\x95\xcf\x8a\xb7\x8c\xe3\xcc\xa7\xb2\xd9\x96\xbc");
    // MOXI  漢字変数対応ﾌｧｲﾙ名 < ZEB変換後ﾌｧｲﾙ名 > ZEB変換前ﾌｧｲﾙ名
    write_line(
        "MOXI  \x8a\xbf\x8e\x9a\x95\xcf\x90\x94\x91\xce\x89\x9e\xcc\xa7\xb2\xd9\x96\xbc < "
        "ZEB\x95\xcf\x8a\xb7\x8c\xe3\xcc\xa7\xb2\xd9\x96\xbc > "
        "ZEB\x95\xcf\x8a\xb7\x91\x4f\xcc\xa7\xb2\xd9\x96\xbc");
}

// Sources are small: read whole, so that nothing is written before the
// conversion is known to come back.
int convert_standard_input(const char* table_name) {
    std::string source;
    if (!read_standard_input(source)) return 1;
    Conversion conversion = convert_source(source);
    if (conversion.refusal.empty()) conversion.refusal = check_round_trip(source, conversion);
    if (!conversion.refusal.empty()) {
        write_note(conversion.refusal);
        return 1;
    }
    for (const std::string& note : noted_differences(source)) write_note(note);
    if (!write_file(table_name, conversion.table)) return 1;
    write_standard_output(conversion.converted);
    return 0;
}

}  // namespace

int zeb_main(int argc, char** argv) {
    // No --utf8 or --sjis: ZEB's output is a source for the assembler, in the
    // source's own bytes, and its table is MOXI's input.
    HostCommandLine line = scan_host_options(argc, argv, {});
    if (!line.valid) return 1;
    if (answer_help_or_version(line, "ZEB", help_text)) return 0;
    if (line.designed_argc < 2) {
        show_usage();
        note_usage_not_shown();
        return 0;
    }
    note_ignored_after_table(line.designed_argc, line.designed_argv, 1);
    return convert_standard_input(line.designed_argv[1]);
}

}  // namespace zeb
