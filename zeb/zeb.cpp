#include "zeb/zeb.h"

#include <string>

#include "platform/file_write.h"
#include "platform/filter_notes.h"
#include "platform/host_options.h"
#include "platform/process.h"
#include "platform/std_output.h"
#include "zeb/conversion.h"
#include "zeb/loaded_table.h"
#include "zeb/round_trip.h"

namespace zeb {

namespace {

const char help_text[] =
    "Usage: ZEB [--] TABLE < SOURCE > CONVERTED\n"
    "Converts kanji identifiers: copies an assembler source in Shift-JIS or UTF-8\n"
    "from standard input to standard output with every identifier that holds a\n"
    "kanji, kana or other non-ASCII letter replaced by a placeholder _KNJ_ and three\n"
    "digits, and writes the correspondence file TABLE, one identifier per line, which\n"
    "MOXI reads to restore them: MOXI TABLE < CONVERTED gives SOURCE back. Comments\n"
    "and the strings '...', \"...\" and `...` stay as they are; the leading @ of a\n"
    "name stay in front of its placeholder. A source that is valid UTF-8 is read as\n"
    "UTF-8, and its table is UTF-8. Nothing is written when MOXI could not give the\n"
    "source back byte for byte; the reason goes to standard error.\n"
    "An existing TABLE is extended: its identifiers keep their numbers, so that\n"
    "every source of a program shares one table. Runs side by side wait in turn.\n"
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

// Refused: one line on standard error, nothing written.
int refuse(const std::string& refusal) {
    write_note(refusal);
    return 1;
}

// Under the table's lock: the table as it stands, extended by what the source
// adds, written back only when the source adds something, so that a run on an
// unchanged source leaves the table's time stamp (and make) alone.
int convert_with_table(std::string_view source, FileUpdate& update) {
    LoadedTable table = load_table(update.bytes);
    if (table.refusal.empty()) table.refusal = table_encoding_refusal(update.bytes, source);
    if (!table.refusal.empty()) return refuse(update.path + ": " + table.refusal);
    Conversion conversion = convert_source(source, table);
    if (conversion.refusal.empty()) conversion.refusal = check_round_trip(source, conversion);
    if (!conversion.refusal.empty()) return refuse(conversion.refusal);
    if (conversion.encoding == SourceEncoding::utf8) {
        write_note(
            "the source is UTF-8: its identifiers are read as UTF-8, and the table is UTF-8");
    }
    for (const std::string& note : noted_differences(source)) write_note(note);
    bool adds = !update.exists || conversion.record_count > table.record_count;
    if (adds && !replace_updated_file(update, conversion.table)) return 1;
    write_standard_output(conversion.converted);
    return 0;
}

// Sources are small: read whole, so that nothing is written before the
// conversion is known to come back. The lock is taken after the read, so
// that a slow pipe holds up no other run.
int convert_standard_input(const char* table_name) {
    std::string source;
    if (!read_standard_input(source)) return 1;
    FileUpdate update;
    if (!begin_file_update(table_name, update)) return 1;
    int status = convert_with_table(source, update);
    end_file_update(update);
    return status;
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
