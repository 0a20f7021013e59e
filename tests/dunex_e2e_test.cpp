// dunex run as a user runs it, in fixture trees made for each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// Runs dunex in fixture trees and compares its standard output with listings built from header()
// and the expected rows. Each test fills a tree of its own, so the paths, line numbers and folds
// expected follow from the few files written there. The later tests add what a plain comparison
// does not reach: trees that could keep a walk from ending, numbers past 16 bits, and listings
// checked against iconv and expand.
RunResult dunex(const TempTree& tree, const std::vector<std::string>& arguments) {
    return run_in(tree.root(), DUNEX_PATH, arguments);
}

// The three blanks at the end belong to the file's first row, which is indented by three more than
// the rows after it: with "   1: b" the line reads six blanks and then "1: b". They stand there
// under -G too, and remain when no row follows.
std::string header(const std::string& path) { return "\f   \r\n" + path + "\r\n   "; }

TEST(Dunex, WithoutArgumentsWritesTheUsageText) {
    TempTree tree;
    RunResult result = dunex(tree, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              crlf(sjis("\n\n使い方（ワイルドカードも使えます）\n\n"
                        "dunex ［－表示行数 －L復改する桁数 －G］ ﾌｧｲﾙ名 ﾌｧｲﾙ名 ・・・ <CR>\n\n"
                        "        -G を指定すると行番号をつけません\n\n"
                        "例  dunex A:\\????2.C\n\n"
                        "    dunex -30 A:\\*.H E:\\*.H F:\\*.H\n\n"
                        "    dunex -L80 *.C\n\n"
                        "    dunex -G -L50 S?????.ASM\n\n")));
    EXPECT_EQ(dunex(tree, {"-30"}).out, "");
}

// GoogleTest makes a new object for each TEST_F, so every test gets its own tree, filled by SetUp
// before the body runs.
class DunexTree : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.write("TEST2.C", "int main;\r\nreturn 0;\r\n");
        tree.write("B.C", "b\n");
        tree.write("SUB/TEST2.C", "sub\n");
        tree.write("SUB/DEEP/X.C", "x1\nx2\nx3\n");
        tree.write("SUB/NOTE.TXT", "note\n");
        // A directory whose name matches *.C: it must not be listed as a file.
        tree.make_dir("DIR.C");
        tree.write("README", "readme\n");
        tree.write("README.TXT", "not this\n");
    }
    TempTree tree;
};

TEST_F(DunexTree, ListsEveryMatchingFileDepthFirstAfterItsHeader) {
    // A directory's files come before those of its subdirectories, and B.C before TEST2.C although
    // it was written later, so the order is not that of creation.
    const std::string all = header("\\B.C") + "   1: b\r\n" + header("\\TEST2.C") +
                            "   1: int main;\r\n   2: return 0;\r\n" + header("\\SUB\\TEST2.C") +
                            "   1: sub\r\n" + header("\\SUB\\DEEP\\X.C") +
                            "   1: x1\r\n   2: x2\r\n   3: x3\r\n";
    EXPECT_EQ(dunex(tree, {"*.C"}).out, all);
    EXPECT_EQ(dunex(tree, {"\\*.C"}).out, all);
    // POSIX only: every drive is rooted at the working directory.
    if (posix_host()) {
        // The header keeps the drive as it was typed, "a:", but the names as they are stored,
        // although the pattern is in lower case.
        EXPECT_EQ(dunex(tree, {"a:*.c"}).out,
                  header("a:\\B.C") + "   1: b\r\n" + header("a:\\TEST2.C") +
                      "   1: int main;\r\n   2: return 0;\r\n" + header("a:\\SUB\\TEST2.C") +
                      "   1: sub\r\n" + header("a:\\SUB\\DEEP\\X.C") +
                      "   1: x1\r\n   2: x2\r\n   3: x3\r\n");
    }
    EXPECT_EQ(dunex(tree, {"README"}).out, header("\\README") + "   1: readme\r\n");
    // Two patterns that find the same file list it twice. The directory part is shown as typed,
    // slash included, and joined to the stored name by a backslash.
    EXPECT_EQ(dunex(tree, {"SUB\\DEEP\\X.C", "sub/deep/x.c"}).out,
              header("SUB\\DEEP\\X.C") + "   1: x1\r\n   2: x2\r\n   3: x3\r\n" +
                  header("sub/deep\\X.C") + "   1: x1\r\n   2: x2\r\n   3: x3\r\n");
    EXPECT_EQ(dunex(tree, {"SUB\\"}).out, "");
    EXPECT_EQ(dunex(tree, {"NOSUCH\\*.C"}).out, "");
}

TEST_F(DunexTree, OptionsApplyToEveryFile) {
    // The limit counts anew for each file: the one line of TEST2.C does not shorten X.C, which is
    // cut from three lines to two.
    EXPECT_EQ(dunex(tree, {"-2", "-G", "SUB\\*.C"}).out,
              header("SUB\\TEST2.C") + "sub\r\n" + header("SUB\\DEEP\\X.C") + "x1\r\nx2\r\n");
    // Lines of exactly two bytes fit a width of 2, so no empty continuation row follows them.
    EXPECT_EQ(dunex(tree, {"-L2", "SUB\\DEEP\\*.C"}).out,
              header("SUB\\DEEP\\X.C") + "   1: x1\r\n   2: x2\r\n   3: x3\r\n");
    // The option letter may be lower case. At width 1, "x1" becomes two rows, and six blanks take
    // the place of "   1: " before the second.
    EXPECT_EQ(dunex(tree, {"-l1", "SUB\\DEEP\\*.C"}).out,
              header("SUB\\DEEP\\X.C") +
                  "   1: x\r\n      1\r\n   2: x\r\n      2\r\n   3: x\r\n      3\r\n");
    // Zero is a limit like any other, not "no limit": the header is left without rows.
    EXPECT_EQ(dunex(tree, {"-0", "B.C"}).out, header("\\B.C"));
    // The range of file arguments is counted: here it holds only "-30".
    EXPECT_EQ(dunex(tree, {"B.C", "-30"}).out, "");
}

TEST(Dunex, HostileTreesEndAndListTheRest) {
    SKIP_UNLESS_POSIX("FIFOs and symbolic links");
    TempTree tree;
    tree.write("GOOD.C", "good\n");
    // Opening a FIFO for reading waits for a writer, so a run that tried to list this one would
    // not end.
    tree.fifo("PIPE.C");
    // The link leads back to the root of the tree; a walk that followed it would find the same
    // files again and again.
    tree.symlink(".", "LOOP");
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "D/";
    tree.write(deep + "DEEP.C", "deep\n");
    tree.write("LONG.C", std::string(10 * 1024 * 1024, 'x') + "\n");
    tree.write("BIN.C", std::string("\0\xff\x1b\n\xff\0z\n", 8));
    RunResult plain = dunex(tree, {"*.C"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_NE(plain.out.find(header("\\BIN.C") + "   1: \r\n   2: \xff\r\n"), std::string::npos);
    EXPECT_NE(plain.out.find(header("\\GOOD.C") + "   1: good\r\n"), std::string::npos);
    std::string deep_dos = "\\" + deep + "DEEP.C";
    for (char& c : deep_dos) {
        if (c == '/') c = '\\';
    }
    EXPECT_NE(plain.out.find(header(deep_dos) + "   1: deep\r\n"), std::string::npos);
    EXPECT_EQ(plain.out.find("PIPE"), std::string::npos);
    EXPECT_EQ(plain.out.find("LOOP"), std::string::npos);
    // A line of any length is one line, shown whole.
    EXPECT_NE(
        plain.out.find(header("\\LONG.C") + "   1: " + std::string(10 * 1024 * 1024, 'x') + "\r\n"),
        std::string::npos);
    RunResult folded = dunex(tree, {"-L80", "LONG.C"});
    EXPECT_EQ(folded.status, 0);
    EXPECT_NE(
        folded.out.find("   1: " + std::string(80, 'x') + "\r\n      " + std::string(80, 'x')),
        std::string::npos);
}

TEST(Dunex, NumbersAndLimitsAreExactPast16Bits) {
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 40010; ++i) lines += "x\n";
    tree.write("BIG.C", lines);
    RunResult all = dunex(tree, {"BIG.C"});
    // 32767 is the largest signed 16-bit number; one more line shows that the count does not wrap
    // to a negative one.
    EXPECT_NE(all.out.find("32767: x\r\n32768: x\r\n"), std::string::npos);
    EXPECT_TRUE(all.out.ends_with("40010: x\r\n"));
    RunResult limited = dunex(tree, {"-40000", "BIG.C"});
    EXPECT_TRUE(limited.out.ends_with("39999: x\r\n40000: x\r\n"));
    // Twenty digits exceed even 64 bits; such a limit must act as a very large one, not wrap to a
    // small one that cuts the listing.
    EXPECT_EQ(dunex(tree, {"-99999999999999999999", "BIG.C"}).out, all.out);
}

// The README's pipe: a folded Shift-JIS listing converts to UTF-8 without error,
// since no row ends inside a character.
TEST(Dunex, AFoldedShiftJisListingConvertsWithIconv) {
    SKIP_UNLESS_POSIX("the iconv program");
    TempTree tree;
    tree.write("KANJI.ASM", sjis("; 漢字の識別子を使うプログラム\n合計値\tdw\t0\t\t; 合計\n"
                                 "開始:\tmov\tax,合計値 ; ｶｳﾝﾀ\n"));
    // Kanji take two bytes in Shift-JIS, so odd widths would cut through some of them, and -L1 is
    // narrower than any. iconv reports a cut character by its status.
    for (const char* column : {"-L1", "-L2", "-L3", "-L5", "-L7"}) {
        RunResult listing = dunex(tree, {column, "KANJI.ASM"});
        ASSERT_EQ(listing.status, 0);
        RunResult converted =
            run_in(tree.root(), "/usr/bin/iconv", {"-f", "CP932", "-t", "UTF-8"}, listing.out);
        EXPECT_EQ(converted.status, 0) << column << ": " << converted.err;
        // One character is searched for, not a word, since a fold may fall between any two.
        EXPECT_NE(converted.out.find("識"), std::string::npos) << column;
    }
}

// The host options for paper stand in front of the designed arguments and
// are gone before dunex's own scan; every file's pages count from 1.
TEST(Dunex, PagesAndTabsForPaper) {
    TempTree tree;
    tree.write("A.ASM", "a1\n\tmov\tax,1\nABCDEFGH\tX\n");
    tree.write("SUB/B.ASM", "b1\nb2\nb3\n");
    auto page = [](const std::string& path, int k) {
        return "\f   \r\n" + path + " page " + std::to_string(k) + "\r\n   ";
    };
    RunResult paged = dunex(tree, {"--tabs", "4", "--page", "2", "-L8", "*.ASM"});
    EXPECT_EQ(paged.status, 0);
    EXPECT_EQ(paged.err, "");
    EXPECT_EQ(paged.out, header("\\A.ASM") + "   1: a1\r\n   2:     mov \r\n" + page("\\A.ASM", 2) +
                             "      ax,1\r\n   3: ABCDEFGH\r\n" + page("\\A.ASM", 3) + "      " +
                             "    X\r\n" + header("\\SUB\\B.ASM") + "   1: b1\r\n   2: b2\r\n" +
                             page("\\SUB\\B.ASM", 2) + "   3: b3\r\n");
    // In any order, and "--" ends them: -G after it keeps its designed meaning.
    EXPECT_EQ(dunex(tree, {"--page", "2", "--tabs", "4", "-L8", "*.ASM"}).out, paged.out);
    EXPECT_EQ(dunex(tree, {"--page", "1", "--", "-G", "SUB\\B.ASM"}).out,
              header("SUB\\B.ASM") + "b1\r\n" + page("SUB\\B.ASM", 2) + "b2\r\n" +
                  page("SUB\\B.ASM", 3) + "b3\r\n");
    // Without them, the listing as designed: a tab is one byte.
    EXPECT_EQ(dunex(tree, {"-L8", "A.ASM"}).out,
              header("\\A.ASM") +
                  "   1: a1\r\n   2: \tmov\tax,\r\n      1\r\n   3: ABCDEFGH\r\n"
                  "      \tX\r\n");
    // Also as --page=2, the value after the first "=".
    EXPECT_EQ(dunex(tree, {"--page=2", "--tabs=4", "-L8", "*.ASM"}).out, paged.out);
}

// --tabs with -G lists each line as expand shows it: the columns a printer
// shows, for ASCII and for Shift-JIS, where bytes are columns.
TEST(Dunex, TabsExpandAsExpandDoes) {
    SKIP_UNLESS_POSIX("the expand program");
    TempTree tree;
    const std::string text = sjis("ラベル:\tmov\tax,合計値\t; 合計\n\t\tdw\t0\nx\ty\tz\n");
    tree.write("T.ASM", text);
    for (const char* width : {"1", "3", "8"}) {
        RunResult listed = dunex(tree, {"--tabs", width, "-G", "T.ASM"});
        RunResult expanded = run_in(tree.root(), "/usr/bin/expand", {"-t", width, "T.ASM"});
        ASSERT_EQ(expanded.status, 0) << expanded.err;
        // Under -G only the header's three blanks stand before the text, so the output of expand,
        // given CR LF line ends, can follow directly.
        EXPECT_EQ(listed.out, header("\\T.ASM") + crlf(expanded.out)) << width;
    }
}

// On every CPU the files are listed on workers into buffers of their own and
// written in the order found; on one they are listed as they are found. The
// bytes are the same for every option, in either form, with files of every
// shape among a tree's many: empty, a 0x1A, a NUL, CRs anywhere, tabs,
// Shift-JIS and UTF-8 lines, a line longer than a block, one too large for a
// buffer, names found by two patterns.
TEST(Dunex, OnEveryCpuTheListingIsThatOfOneCpu) {
    TempTree tree;
    const std::string shapes[] = {
        "",
        "\tmov\tax,bx\r\n\tint\t21h\r\n",
        "a\x1a"
        "after the end\n",
        std::string("nul\0cut\nnext\n", 14),
        "cr\rin\rthe\rmiddle\r\r\n\r",
        "\x8a\xbf\x8e\x9a\tkanji\r\n\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\n",
        "\xe6\xbc\xa2\xe5\xad\x97\tutf-8\n\xe3\x81\x82\xe3\x81\x84\n",
        std::string(200 * 1024, 'l') + "\nshort\n",
        "no line end",
    };
    // Too large for a buffer by its bound: listed in its turn from its open.
    std::string big;
    for (int line = 0; line < 100000; ++line) big += "\tnop\t\t; line\r\n";
    tree.write("D0/BIG.ASM", big);
    for (int directory = 0; directory < 6; ++directory) {
        for (int file = 0; file < 30; ++file) {
            std::string name = "D" + std::to_string(directory) + (file % 4 == 0 ? "/SUB/F" : "/F") +
                               std::to_string(file) + (file % 5 == 0 ? ".INC" : ".ASM");
            std::string bytes = shapes[(directory + file) % std::size(shapes)];
            for (int repeat = 0; repeat < file % 7; ++repeat) bytes += shapes[1];
            tree.write(name, bytes);
        }
    }
    const std::vector<std::vector<std::string>> cases = {
        {"*.ASM"},
        {"-L7", "*.ASM", "*.INC"},
        {"-G", "-L5", "*.*"},
        {"-3", "*.ASM", "D1\\*.ASM", "F1*.*"},
        {"--page", "4", "--tabs", "8", "-L9", "*.ASM"},
        {"--utf8", "--page", "60", "--tabs", "8", "-L80", "*.ASM", "*.INC"},
        {"--utf8", "-L3", "*.*"},
        {"--sjis", "--exclude", "SUB", "-0", "*.ASM"},
    };
    RunOptions options;
    options.working_directory = tree.root();
    for (const std::vector<std::string>& arguments : cases) {
        RunResult every = run_program(DUNEX_PATH, arguments, options);
        options.cpus = {first_usable_cpu()};
        RunResult one = run_program(DUNEX_PATH, arguments, options);
        options.cpus.clear();
        EXPECT_EQ(every.status, 0) << arguments[0];
        EXPECT_EQ(every.err, "") << arguments[0];
        EXPECT_EQ(one.err, "") << arguments[0];
        // Megabytes each: where they part, not the whole of both.
        auto parted =
            std::mismatch(every.out.begin(), every.out.end(), one.out.begin(), one.out.end());
        EXPECT_TRUE(every.out == one.out)
            << arguments[0] << ": " << every.out.size() << " bytes against " << one.out.size()
            << ", first apart at " << parted.first - every.out.begin();
    }
}

}  // namespace
