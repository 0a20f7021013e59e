#include "zeb/zeb.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_write.h"
#include "platform/filter_notes.h"
#include "platform/host_options.h"
#include "platform/process.h"
#include "platform/std_output.h"
#include "zeb/conversion.h"
#include "zeb/converted_ahead.h"
#include "zeb/loaded_table.h"
#include "zeb/round_trip.h"
#include "zeb/source_blocks.h"

namespace zeb {

namespace {

const char help_text[] =
    "Usage: ZEB [--] TABLE < SOURCE > CONVERTED\n"
    "       ZEB --add TABLE SOURCE...\n"
    "Converts kanji identifiers: copies an assembler source in Shift-JIS or UTF-8\n"
    "from standard input to standard output with every identifier that holds a\n"
    "kanji, kana or other non-ASCII letter replaced by a placeholder _KNJ_ and three\n"
    "digits, and writes the correspondence file TABLE, one identifier per line, which\n"
    "MOXI reads to restore them: MOXI TABLE < CONVERTED gives SOURCE back. Comments,\n"
    "MASM's COMMENT blocks and the strings '...', \"...\" and `...` stay as they are;\n"
    "the leading @ of a name stay in front of its placeholder. A source that is valid\n"
    "UTF-8 is read as UTF-8, and its table is UTF-8. Nothing is written when MOXI\n"
    "could not give the source back byte for byte; the reason goes to standard error.\n"
    "An existing TABLE is extended: its identifiers keep their numbers, so that\n"
    "every source of a program shares one table. Runs side by side wait in turn.\n"
    "A source without kanji identifiers goes with a table of either encoding; one\n"
    "whose identifiers are in the other encoding is refused: sources of each\n"
    "encoding need a build folder and a table of their own, and a MOXI run of their\n"
    "own. Notes on standard error say where MOXI or nasm would read other bytes than\n"
    "the source shows (LF line ends, the 0x1A mark, a second byte 0x5C of a\n"
    "character in a `...` string).\n"
    "\n"
    "  --add      add the identifiers of every SOURCE, in the order given, to TABLE,\n"
    "             and write no converted text: the same numbers from every build\n"
    "  --help     show this help and exit (also -h, -? or /? alone)\n"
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

// Written back only when something is added, so that a run that adds nothing
// leaves the table's time stamp (and make) alone; a table not there yet is
// made, even empty.
// The lock goes as soon as the table is written or found to need nothing, so
// that no run holds it while it waits on whoever reads its converted text (two
// runs into one reader, as cmp or paste read them, would wait on each other):
// the converted text needs only this run's own table, whose numbers a later
// run keeps and only appends to.
bool write_table_if_added(FileUpdate& update, std::string_view table, bool adds) {
    bool written = !(adds || !update.exists) || replace_updated_file(update, table);
    unlock_file_update(update);
    return written;
}

const char changed_refusal[] = "the source changed while ZEB read it; nothing written";

// Whether the source stands as its reading began: its size, time of change
// and identity; a failure to tell is reported.
bool unchanged(const SourceFile& source, const SourceIdentity& before, bool& same) {
    SourceIdentity now;
    if (!source_identity(source, now)) return false;
    same = now == before;
    return true;
}

// The second reading: the blocks converted again, each written (with its
// notes) once its hash is the first reading's, so that a source changed
// between the readings stops the converted text before its first changed
// block.
int write_converted(ConvertedAhead& ahead, FirstReading& first,
                    const std::vector<std::string>& last_notes) {
    switch (write_converted_ahead(ahead, first)) {
        case SecondReading::same:
            break;
        case SecondReading::changed:
            return refuse(
                "the source changed between ZEB's two readings of it: the table is extended and "
                "valid, the converted text is cut short; run ZEB again");
        case SecondReading::failed:
            return 1;
    }
    for (const std::string& note : last_notes) write_note(note);
    return 0;
}

// A source read once: the staged notes, one a line, and the staged text,
// each read back a block at a time.
bool write_staged(StagedText& staged, const std::vector<std::string>& last_notes) {
    std::string block(source_block_bytes(), '\0');
    std::string line;
    for (std::uint64_t at = 0; at < staged.notes.staged_bytes;) {
        std::size_t got = 0;
        if (!read_source_at(staged.notes, at, block.data(), block.size(), got)) return false;
        at += got;
        for (std::size_t from = 0; from < got;) {
            std::size_t end = std::string_view(block.data(), got).find('\n', from);
            if (end == std::string_view::npos) {
                line.append(block, from, got - from);
                break;
            }
            line.append(block, from, end - from);
            write_note(line);
            line.clear();
            from = end + 1;
        }
    }
    for (std::uint64_t at = 0; at < staged.text.staged_bytes;) {
        std::size_t got = 0;
        if (!read_source_at(staged.text, at, block.data(), block.size(), got)) return false;
        if (got == 0) return false;
        at += got;
        write_standard_output(std::string_view(block.data(), got));
    }
    for (const std::string& note : last_notes) write_note(note);
    return true;
}

// Under the table's lock: the table as it stands, extended by what the source
// adds, written before the converted text, which is written after the lock
// has gone. A source read once has its converted text staged by the first
// reading; any other is read again.
int convert_with_table(SourceFile& source, SourceEncoding encoding, const SourceIdentity& identity,
                       FileUpdate& update, StagedText* staged) {
    const bool once = staged != nullptr;
    LoadedTable table = load_table(update.bytes);
    const std::string table_name = path_for_message(update.path);
    if (!table.refusal.empty()) return refuse(table_name + ": " + table.refusal);
    FirstReading first;
    if (once && !open_scratch_file(update, staged->text)) return 1;
    read_first(first, source, encoding, table, table_name, staged);
    if (!first.read) return 1;
    const Conversion& conversion = first.conversion.result;
    if (!conversion.refusal.empty()) return refuse(conversion.refusal);
    bool same = true;
    if (!once && !unchanged(source, identity, same)) return 1;
    if (!same) return refuse(changed_refusal);
    if (conversion.encoding == SourceEncoding::utf8 && conversion.first_name_line != 0) {
        write_note(
            "the source is UTF-8: its identifiers are read as UTF-8, and the table is UTF-8");
    }
    // The notes of each block come with its second reading, so that none is
    // held; those on the whole source after the last. What the second
    // reading needs is there before the table is written: it allocates no
    // more (the same blocks again, every identifier known).
    const std::vector<std::string> last_notes =
        noted_differences(first.round_trip, first.conversion);
    const bool adds = conversion.record_count > table.record_count;
    if (once) {
        if (!write_table_if_added(update, conversion.table, adds)) return 1;
        return write_staged(*staged, last_notes) ? 0 : 1;
    }
    // A worker converts the second reading while this thread writes the
    // table and then each block before the worker's next.
    // The worker's conversion is its own from its start: the table is
    // written from a copy.
    const std::string grown = conversion.table;
    restart_conversion(first.conversion);
    restart_blocks(first.blocks);
    ConvertedAhead ahead;
    start_converting_ahead(ahead, first);
    if (!write_table_if_added(update, grown, adds)) {
        stop_converting_ahead(ahead);
        return 1;
    }
    return write_converted(ahead, first, last_notes);
}

// The source is read in blocks, twice: once to find every refusal before
// anything is written, once to write the converted text. A pipe is staged
// in the table's directory as it is read, up to the first block that tells
// its encoding; from there on it is read once, with its converted text
// staged (a pipe that ends first is read twice from its staging file). The
// lock is taken once the encoding is judged, so that a pipe that is slow to
// tell it holds up no other run.
int convert_standard_input(const char* table_name) {
    FileUpdate update;
    if (!find_file_update(table_name, update)) return 1;
    SourceFile source;
    SourceIdentity identity;
    SourceEncoding encoding = SourceEncoding::shift_jis;
    StagedText staged;
    staged.update = &update;
    int status = 1;
    if (open_standard_source(update, source) && source_identity(source, identity) &&
        judge_source_encoding(source, encoding)) {
        const bool once = source.piped && !source.pipe_ended;
        source.staging = false;
        // A pipe staged whole is a file of its own from here on.
        if ((source.piped && !source_identity(source, identity)) || !lock_file_update(update)) {
            status = 1;
        } else {
            status =
                convert_with_table(source, encoding, identity, update, once ? &staged : nullptr);
        }
    }
    close_source(staged.text);
    close_source(staged.notes);
    close_source(source);
    end_file_update(update);
    return status;
}

struct NamedSource {
    std::string_view name;  // as the user named it
    SourceIdentity identity;
    SourceEncoding encoding = SourceEncoding::shift_jis;
};

// Opened, and its encoding judged: before the lock, one source at a time.
bool judge_named_source(NamedSource& source) {
    SourceFile file;
    bool judged = open_named_source(source.name, file) && source_identity(file, source.identity) &&
                  judge_source_encoding(file, source.encoding);
    close_source(file);
    return judged;
}

// Every source's identifiers in turn, each checked against the table as the
// sources before it left it, and found as it stood when it was judged; the
// table is written once, after the last.
int add_to_table(const std::vector<NamedSource>& sources, FileUpdate& update) {
    const std::string table_name = path_for_message(update.path);
    LoadedTable table = load_table(update.bytes);
    if (!table.refusal.empty()) return refuse(table_name + ": " + table.refusal);
    const int records_before = table.record_count;
    std::string grown(update.bytes);
    for (const NamedSource& source : sources) {
        SourceFile file;
        if (!open_named_source(source.name, file)) return 1;
        bool same = false;
        FirstReading reading;
        bool checked = unchanged(file, source.identity, same);
        if (checked && same) {
            read_first(reading, file, source.encoding, table, table_name);
            checked = reading.read && unchanged(file, source.identity, same);
        }
        close_source(file);
        if (!checked) return 1;
        if (!same) return refuse(path_for_message(source.name) + ": " + changed_refusal);
        Conversion& conversion = reading.conversion.result;
        if (!conversion.refusal.empty()) {
            return refuse(path_for_message(source.name) + ": " + conversion.refusal);
        }
        // The loaded table views the bytes it was loaded from: loaded anew.
        grown = std::move(conversion.table);
        table = load_table(grown);
    }
    return write_table_if_added(update, grown, table.record_count > records_before) ? 0 : 1;
}

// ZEB --add TABLE SOURCE...: every source is judged first, and then the lock
// is taken.
int add_sources(int argc, char** argv) {
    std::vector<NamedSource> sources(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        NamedSource& source = sources[static_cast<std::size_t>(i - 2)];
        source.name = argv[i];
        if (!judge_named_source(source)) return 1;
    }
    FileUpdate update;
    int status = 1;
    if (begin_file_update(argv[1], update)) status = add_to_table(sources, update);
    end_file_update(update);
    return status;
}

}  // namespace

int zeb_main(int argc, char** argv) {
    // No --utf8 or --sjis: ZEB's output is a source for the assembler, in the
    // source's own bytes, and its table is MOXI's input.
    static constexpr HostOption options[] = {{"--add"}};
    HostCommandLine line = scan_host_options(argc, argv, options);
    if (!line.valid) return 1;
    if (answer_help_or_version(line, "ZEB", help_text)) return 0;
    if (!last_given(line, {"--add"}).empty()) {
        if (line.designed_argc < 2) {
            reject_option_value("--add", "name the table, then the sources to add");
            return 1;
        }
        note_misplaced_options(line, misplaced_options(line), "the table is taken as a source");
        return add_sources(line.designed_argc, line.designed_argv);
    }
    if (line.designed_argc < 2) {
        show_usage();
        note_usage_not_shown();
        return 0;
    }
    note_ignored_after_table(line, 1);
    return convert_standard_input(line.designed_argv[1]);
}

}  // namespace zeb
