// ZEB run as a user runs it, and MOXI after it: the source must come back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// Runs ZEB on Shift-JIS and UTF-8 sources, and in many tests hands the result to MOXI, which must
// give the source back. Both programs run in the root of the same tree, so the table file named by
// the first argument ties the two runs together: ZEB writes it, and ZEB's standard output becomes
// MOXI's input. The other tests cover the usage text, how the table's path is found, and refusals,
// where the status is 1, standard output stays empty and an existing table keeps its contents.
RunResult zeb(const TempTree& tree, const std::vector<std::string>& arguments,
              const std::string& input) {
    return run_in(tree.root(), ZEB_PATH, arguments, input);
}

RunResult moxi(const TempTree& tree, const std::vector<std::string>& arguments,
               const std::string& input) {
    return run_in(tree.root(), MOXI_PATH, arguments, input);
}

// Takes a host path in its exact spelling, so callers build it with tree.path.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// One line on standard error for a host problem, whatever the path's wording.
void expect_one_problem(const RunResult& result, const std::string& reason) {
    // rfind from position 0 can match only at the start, which makes this a test of the prefix.
    EXPECT_EQ(result.err.rfind("ZEB: ", 0), 0u) << result.err;
    // The first line feed is also the last character, hence a single line. For an empty text both
    // sides would be npos and agree; the prefix check above fails then.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find(": " + reason + "\n"), std::string::npos) << result.err;
}

TEST(Zeb, WithoutArgumentWritesTheUsageText) {
    TempTree tree;
    // The input is there to show that it is not converted when no table is named.
    RunResult result = zeb(tree, {}, sjis("値\r\n"));
    EXPECT_EQ(result.status, 0);
    // Standard output is no terminal here: a note says where the text went.
    EXPECT_EQ(result.err.rfind("ZEB: no table named: the usage text went ", 0), 0u) << result.err;
    EXPECT_EQ(result.out,
              crlf(sjis("これは、ｿｰｽﾌｧｲﾙの漢字変数を _KNJ_ と番号に置き換えて、漢字変数対応ﾌｧｲﾙを\n"
                        "作るﾌﾟﾛｸﾞﾗﾑです。MOXI.EXEで元のﾌｧｲﾙに戻せます。\n\n使用法\n"
                        "ZEB  漢字変数対応ﾌｧｲﾙ名 < ZEB変換前ﾌｧｲﾙ名 > ZEB変換後ﾌｧｲﾙ名\n"
                        "MOXI  漢字変数対応ﾌｧｲﾙ名 < ZEB変換後ﾌｧｲﾙ名 > ZEB変換前ﾌｧｲﾙ名\n")));
}

TEST(Zeb, WritesTheConvertedSourceAndTheTableThatRestoresIt) {
    TempTree tree;
    const std::string source =
        crlf(sjis("; 漢字の識別子\n"
                  "合計値\tdw\t0\t\t; 合計値\n"
                  "開始:\tmov\tax,合計値\n"
                  "\tdb\t'表示する',\"値\"\n"
                  "\tcall\t表示する\n"
                  "\tend\t開始\n"));
    // A second argument is noted on standard error but does not change the status.
    RunResult result = zeb(tree, {"KANJI.TXT", "ignored"}, source);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "ZEB: only the table KANJI.TXT is read, ignored 1 more argument: ignored\n");
    // Numbers follow first appearance, and a name met again keeps its number: 合計値 is 000 both
    // times, 開始 001, 表示する 002. Comments and quoted strings stay as they are, even where they hold
    // the same names.
    EXPECT_EQ(result.out, crlf(sjis("; 漢字の識別子\n"
                                    "_KNJ_000\tdw\t0\t\t; 合計値\n"
                                    "_KNJ_001:\tmov\tax,_KNJ_000\n"
                                    "\tdb\t'表示する',\"値\"\n"
                                    "\tcall\t_KNJ_002\n"
                                    "\tend\t_KNJ_001\n")));
    // The names stand in the order of their numbers, counted from 0; a placeholder finds its name
    // by this position.
    EXPECT_EQ(read_file(tree.path("KANJI.TXT")), crlf(sjis("合計値\n開始\n表示する\n")));
    EXPECT_EQ(moxi(tree, {"KANJI.TXT"}, result.out).out, source);
}

TEST(Zeb, AUtf8SourceIsConvertedByUtf8CharactersAndSaidSo) {
    TempTree tree;
    // The table's records cut the long name inside a character; MOXI
    // restores bytes, and so gives it back whole.
    const std::string source =
        "; 合計を求める\r\n"
        "合計\tdw\t0\r\n"
        "開始:\tmov\tax,合計+１\r\n"
        "\tcall\t十進数で画面の左上に表示する\r\n"
        "\tdb\t`表示`,'値'\r\n";
    RunResult result = zeb(tree, {"U8.TXT"}, source);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "ZEB: the source is UTF-8: its identifiers are read as UTF-8, and the table is "
              "UTF-8\n");
    // The last name is 14 characters of 3 bytes, 42 bytes, and takes two placeholders, 003 and
    // 004, though it is one line in the table. The full-width １ counts as an identifier, and text
    // in backquotes is left alone like other strings.
    EXPECT_EQ(result.out,
              "; 合計を求める\r\n"
              "_KNJ_000\tdw\t0\r\n"
              "_KNJ_001:\tmov\tax,_KNJ_000+_KNJ_002\r\n"
              "\tcall\t_KNJ_003_KNJ_004\r\n"
              "\tdb\t`表示`,'値'\r\n");
    EXPECT_EQ(read_file(tree.path("U8.TXT")),
              "合計\r\n開始\r\n１\r\n十進数で画面の左上に表示する\r\n");
    EXPECT_EQ(moxi(tree, {"U8.TXT"}, result.out).out, source);
}

// Shift-JIS sources as a generator makes them: identifiers of every kind and
// length, comments and strings that hold them, ASCII around them.
std::string generated_source(unsigned seed) {
    // The standard fixes the sequence of mt19937, so a seed that fails gives the same source again
    // on another host.
    std::mt19937 random(seed);
    // A plain remainder, because the results of the library's distributions differ between
    // implementations. n must not be 0.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // In Shift-JIS the second byte of 表 is 0x5C, the code of the backslash, so a converter that
    // looks at single bytes would go wrong on it.
    const std::vector<std::string> parts = {sjis("合計"), sjis("かうんと"),
                                            sjis("ｶｳﾝﾀ"), sjis("データ"),
                                            sjis("々"),   "_",
                                            "x",          "1",
                                            "$",          "@",
                                            "?",          sjis("Ａ"),
                                            sjis("α"),    sjis("Я"),
                                            "\xfa\x40",   sjis("表示する")};
    const std::vector<std::string> separators = {" ",        "\t",       ",",       "+",
                                                 "[",        "]",        ":",       sjis("、"),
                                                 sjis("　"), sjis("（"), sjis("①"), "\x84\x9f"};
    std::string source;
    int lines = 1 + static_cast<int>(pick(60));
    for (int line = 0; line < lines; ++line) {
        int words = static_cast<int>(pick(8));
        for (int w = 0; w < words; ++w) {
            std::string word;
            // About one word in ten may have up to 40 parts, the others up to 4; the long ones
            // give names that need more than one record.
            int length = 1 + static_cast<int>(pick(pick(10) == 0 ? 40 : 4));
            for (int k = 0; k < length; ++k) word += parts[pick(parts.size())];
            switch (pick(10)) {
                case 0:
                    source += "'" + word + "'";
                    break;
                case 1:
                    // About half of these strings are never closed, so the line ends inside the
                    // quotes.
                    source += "\"" + word + (pick(2) ? "\"" : "");
                    break;
                default:
                    source += word;
            }
            source += separators[pick(separators.size())];
        }
        // The comment also carries a quote that nothing closes.
        if (pick(4) == 0) source += "; " + parts[pick(parts.size())] + " 'x";
        source += "\r\n";
    }
    return source;
}

TEST(Zeb, GeneratedSourcesComeBackThroughMoxiByteForByte) {
    TempTree tree;
    int with_long_identifiers = 0;
    // Under Wine a process starts in a quarter of a second: fewer seeds there.
    unsigned seeds = posix_host() ? 60 : 16;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::string source = generated_source(seed);
        // Every fourth with LF line ends: noted, and given back with CR LF.
        std::string expected = source;
        // expected was copied before this and keeps its CR LF, which is what MOXI writes whatever
        // the converted source has.
        if (seed % 4 == 0) std::erase(source, '\r');
        const std::string name = "T" + std::to_string(seed) + ".TXT";
        RunResult converted = zeb(tree, {name}, source);
        ASSERT_EQ(converted.status, 0) << seed << ": " << converted.err;
        // A note must appear for each fourth seed and for no other.
        EXPECT_EQ(converted.err.empty(), seed % 4 != 0) << converted.err;
        std::string table = read_file(tree.path(name));
        // Counts the table's lines of more than 29 bytes, the CR included. The search starts again
        // behind each line feed.
        for (std::size_t at = 0, lf; (lf = table.find('\n', at)) != std::string::npos; at = lf + 1)
            if (lf - at > 29) ++with_long_identifiers;
        RunResult restored = moxi(tree, {name}, converted.out);
        EXPECT_EQ(restored.status, 0);
        EXPECT_EQ(restored.out, expected) << seed;
    }
    // Guards the generator: if it made no long names, the loop above would pass without trying
    // them.
    EXPECT_GT(with_long_identifiers, 0);
}

TEST(Zeb, AThousandRecordsComeBackThroughMoxi) {
    TempTree tree;
    std::string source;
    // 997 different names, which take the numbers 0 to 996.
    for (int i = 0; i < 997; ++i) source += "\tdw\t" + sjis("値") + std::to_string(i) + "\r\n";
    std::string long_name = sjis("十進数で画面の左上に表示する長い名前");  // 36 bytes: two records
    source += long_name + ":\tret\r\n\tcall\t" + long_name + "\r\n" + sjis("最後") + "\r\n";
    RunResult converted = zeb(tree, {"T.TXT"}, source);
    ASSERT_EQ(converted.status, 0) << converted.err;
    // The long name takes 997 and 998 and the last one 999, exactly the 1000 records MOXI holds.
    // The call is the long name's second use and gets the same pair.
    EXPECT_NE(converted.out.find("\tcall\t_KNJ_997_KNJ_998\r\n_KNJ_999\r\n"), std::string::npos);
    EXPECT_EQ(moxi(tree, {"T.TXT"}, converted.out).out, source);
}

TEST(Zeb, TheDifferencesMoxiMakesOnPurposeAreNotedAndTheConversionGoesOn) {
    TempTree tree;
    const std::string source = sjis("値\nx 値\n合計\x1a");
    RunResult result = zeb(tree, {"T.TXT"}, source);
    EXPECT_EQ(result.status, 0);
    // ZEB itself passes the line ends and the 0x1A through unchanged; it is MOXI that alters them,
    // as the notes say.
    EXPECT_EQ(result.out, "_KNJ_000\nx _KNJ_000\n_KNJ_001\x1a");
    EXPECT_EQ(result.err,
              "ZEB: line 1: LF line end (2 lines), MOXI gives back CR LF\n"
              "ZEB: line 3: the last line has no line end, MOXI gives it one\n"
              "ZEB: line 3: the 0x1A at the end marks the end of the file, MOXI leaves it out\n");
    EXPECT_EQ(moxi(tree, {"T.TXT"}, result.out).out, crlf(sjis("値\nx 値\n合計\n")));

    // As an editor of DOS ends a file: the mark, then a line end.
    const std::string dos_end = sjis("合計\tdw\t0\r\n\x1a\r\n");
    // A table of its own, so the numbers start at 000 again.
    result = zeb(tree, {"DOS.TXT"}, dos_end);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "_KNJ_000\tdw\t0\r\n\x1a\r\n");
    EXPECT_EQ(result.err,
              "ZEB: line 2: the 0x1A marks the end of the file, MOXI leaves it and the 2 bytes "
              "after it out\n");
    EXPECT_EQ(moxi(tree, {"DOS.TXT"}, result.out).out, sjis("合計\tdw\t0\r\n"));

    // An old disk's last sector: NUL bytes after the mark. Text after them
    // is still refused.
    const std::string padded("a:\r\n\x1a\0\0", 7);
    result = zeb(tree, {"OLD.TXT"}, padded);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, padded);
    EXPECT_EQ(result.err,
              "ZEB: line 2: the 0x1A marks the end of the file, MOXI leaves it and the 2 bytes "
              "after it out\n");
    EXPECT_EQ(moxi(tree, {"OLD.TXT"}, result.out).out, "a:\r\n");
    result = zeb(tree, {"OLD.TXT"}, padded + "x");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "ZEB: line 2: a 0x1A before the end of the source, where MOXI stops reading\n");
}

TEST(Zeb, WhatMoxiCouldNotUndoIsRefusedAndNothingIsWritten) {
    std::string many;
    // One name more than the 1000 that MOXI holds.
    for (int i = 0; i < 1001; ++i) many += sjis("値") + std::to_string(i) + "\r\n";
    struct Case {
        std::string source;
        std::string message;
    };
    const Case cases[] = {
        {sjis("値\r\nmov ax,_KNJ_001\r\n"),
         "ZEB: line 2: the source holds \"_KNJ_\", which MOXI would take for a placeholder\n"},
        {many,
         "ZEB: line 1001: the table holds 0 records and the source needs 1001 more, MOXI holds "
         "1000\n"},
        {sjis("値\r\n\r\n\x1a値\r\n"),
         "ZEB: line 3: a 0x1A before the end of the source, where MOXI stops reading\n"},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.write("OLD.TXT", "kept\r\n");
        RunResult result = zeb(tree, {"NEW.TXT"}, c.source);
        EXPECT_EQ(result.status, 1);
        // In each case the first line alone could be converted, yet nothing comes out: the whole
        // source has to be checked before the first byte is written.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(exists(tree.path("NEW.TXT")));
        // The same refusal with a table that exists, found though its name is given in lower case.
        result = zeb(tree, {"old.txt"}, c.source);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(read_file(tree.path("OLD.TXT")), "kept\r\n");
    }
}

TEST(Zeb, TheTableIsNamedAsMoxiNamesIt) {
    TempTree tree;
    tree.make_dir("Src");
    tree.write("Src/kanji.txt", "old\r\n");
    // POSIX only: every drive is rooted at the working directory.
    const char* kanji = posix_host() ? "a:\\SRC\\KANJI.TXT" : "\\SRC\\KANJI.TXT";
    RunResult result = zeb(tree, {kanji}, sjis("値\r\n"));
    EXPECT_EQ(result.status, 0);
    // New names are added behind the old ones, so numbers given out earlier still lead to the same
    // names.
    EXPECT_EQ(read_file(tree.path("Src/kanji.txt")), sjis("old\r\n値\r\n"));
    // The directory is found as Src whatever the case, while the new file is created as New.Txt,
    // in the spelling given.
    result = zeb(tree, {"src/New.Txt"}, sjis("合計\r\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(tree.path("Src/New.Txt")), sjis("合計\r\n"));
    // MOXI reaches the same file by a backslash and capitals.
    EXPECT_EQ(moxi(tree, {"SRC\\NEW.TXT"}, result.out).out, sjis("合計\r\n"));
    // The host's own path is accepted as a table name as well.
    result = zeb(tree, {tree.path("Src/HOST.TXT")}, sjis("値\r\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(tree.path("Src/HOST.TXT")), sjis("値\r\n"));
}

TEST(Zeb, ATableThatCannotBeWrittenIsOneLineAndStatusOne) {
    TempTree tree;
    tree.make_dir("DIR");
    // The directory does not exist, and ZEB does not create it.
    RunResult result = zeb(tree, {"NOWHERE\\T.TXT"}, sjis("値\r\n"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    expect_one_problem(result, "No such file or directory");
    // The name leads to the directory DIR, which cannot serve as a table.
    result = zeb(tree, {"dir"}, sjis("値\r\n"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    expect_one_problem(result, "not a regular file");
}

TEST(Zeb, AReadOnlyDirectoryKeepsItsOldTable) {
    if (!permissions_can_be_tested()) GTEST_SKIP() << "no unprivileged user to run as";
    TempTree tree;
    tree.write("RO/T.TXT", "old\r\n");
    // Anyone may write the file, so the refusal below comes from the directory and not from the
    // file's own mode.
    tree.chmod("RO/T.TXT", 0666);
    // Comes last, since the file has to be created in the directory beforehand.
    tree.chmod("RO", 0555);
    RunOptions options;
    options.working_directory = tree.root();
    options.unprivileged = true;
    options.input = sjis("値\r\n");
    RunResult result = run_program(ZEB_PATH, {"RO\\T.TXT"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    expect_one_problem(result, "Permission denied");
    EXPECT_EQ(read_file(tree.path("RO/T.TXT")), "old\r\n");
    // Removing a file needs write permission on its directory, so the mode is put back before the
    // tree is cleared away.
    tree.chmod("RO", 0755);
}

// A standard input that cannot be read converts nothing: no table, no output.
}  // namespace
