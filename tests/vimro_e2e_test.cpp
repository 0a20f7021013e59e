// vimro run as a user runs it, in fixture trees made for each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

const std::string header = std::string(38, ' ') + "総行数 実行文 ｺﾒﾝﾄ行 ｺﾒﾝﾄ付実行文 空行\n";

// Every run twice: counting on every CPU the test may use, and on one alone
// (no worker threads); both must write exactly the same.
RunResult vimro(const TempTree& tree, const std::vector<std::string>& arguments,
                bool unprivileged = false) {
    RunOptions options;
    options.working_directory = tree.root();
    options.unprivileged = unprivileged;
    return run_on_every_cpu_and_one(VIMRO_PATH, arguments, options);
}

TEST(Vimro, WithoutArgumentWritesTheUsageText) {
    TempTree tree;
    RunResult result = vimro(tree, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, crlf(sjis("アセンブラソースカウントプログラム\n\n使用法\n\n"
                                    "ｖｉｍｒｏ  ファイル名\n\n例\n\n    vimro a:\\*.asm\n")));
    EXPECT_EQ(result.err, "");
}

TEST(Vimro, ReportsEveryMatchingFileOfTheTreeInNameOrder) {
    SKIP_UNLESS_POSIX(
        "every drive is rooted at the working directory (on Windows drives are the real ones)");
    TempTree tree;
    tree.write("SRC/MAIN.ASM",
               "; main program\r\n"
               "start:\tmov\tax,1\t; one\r\n"
               "\r\n"
               "\tdb\t';'\r\n"
               "  \t\r\n"
               "\tend");
    tree.write("SRC/LIB/MAIN.ASM", "\tnop\n");
    tree.write("SRC/LIB/A.ASM", "");
    tree.write("SRC/NOEXT", "x\n");
    tree.write("SRC/README.TXT", "not counted\n");
    tree.write("SRC/.HIDDEN.ASM", "x\n");
    tree.write("SRC/.GIT/X.ASM", "x\n");
    tree.write("SRC/OBJ.D/X.ASM", "x\n");
    tree.write("SRC/A_VERY_LONG_DIRECTORY_NAME/LONGFILENAME.ASM", "x\n");
    RunResult result = vimro(tree, {"a:src\\*.ASM"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(
        result.out,
        crlf(sjis(
            "ファイル名抽出中・・・\n" + header +
            "a:src\\LIB\\               A       .ASM      0      0      0            0    0\n"
            "a:src\\A_VERY_LONG_DIRECTORY_NAME\\LONGFILENAME.ASM      1      1      0"
            "            0    0\n"
            "a:src\\LIB\\               MAIN    .ASM      1      1      0            0    0\n"
            "a:src\\                   MAIN    .ASM      6      3      1            2    2\n"
            "a:src\\OBJ.D\\             X       .ASM      1      1      0            0    0\n"
            "\nトータル                                   9      6      1            2    2\n")));
    RunResult no_extension = vimro(tree, {"src/NOEXT"});
    EXPECT_EQ(no_extension.out.substr(no_extension.out.find("\r\n", 30) + 2, 44),
              "src/                     NOEXT   .         1");
}

TEST(Vimro, EmptyListAndMissingStartDirectory) {
    TempTree tree;
    const std::string empty = crlf(
        sjis("ファイル名抽出中・・・\n" + header +
             "\nトータル                                   0      0      0            0    0\n"));
    EXPECT_EQ(vimro(tree, {"*.ASM"}).out, empty);
    EXPECT_EQ(vimro(tree, {"NOSUCH\\*.ASM"}).out, empty);
    EXPECT_EQ(vimro(tree, {"a:"}).out, empty);
}

TEST(Vimro, HostileTreesEndAndReportTheRest) {
    SKIP_UNLESS_POSIX("FIFOs, sockets and symbolic links");
    TempTree tree;
    tree.write("GOOD.ASM", "a\n");
    tree.fifo("PIPE.ASM");
    tree.socket("SOCK.ASM");
    tree.symlink(".", "LOOP");
    tree.symlink("LOOP", "LOOP2");
    tree.symlink("GOOD.ASM", "LINK.ASM");
    tree.symlink("NOWHERE.ASM", "BROKEN.ASM");
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "D/";
    tree.write(deep + "DEEP.ASM", "deep\n");
    tree.write("LONG.ASM", std::string(10 * 1024 * 1024, 'x') + "\n");
    tree.write("BIN.ASM", std::string("\0\xff\x1b;\n\xff\0\n", 8));
    tree.write("\x88\x9f\xff.ASM", "kanji\n");
    RunResult result = vimro(tree, {"*.ASM"});
    EXPECT_EQ(result.status, 0);
    // FF begins no character: the geta mark stands for it, and a note says so.
    EXPECT_EQ(result.err.find("vimro: 1 name has no exact Shift-JIS form"), 0u) << result.err;
    const std::string rows[] = {
        "BIN     .ASM      2      1      0            0    1",
        deep + "DEEP    .ASM      1      1      0            0    0",
        "GOOD    .ASM      1      1      0            0    0",
        "LONG    .ASM      1      1      0            0    0",
        "\x88\x9f\x81\xac" + std::string(4, ' ') + ".ASM      1      1      0            0    0",
    };
    for (const std::string& row : rows) {
        std::string wanted = row;
        for (char& c : wanted) {
            if (c == '/') c = '\\';
        }
        EXPECT_NE(result.out.find(wanted), std::string::npos) << wanted.substr(0, 60);
    }
    EXPECT_EQ(result.out.find("PIPE"), std::string::npos);
    EXPECT_EQ(result.out.find("SOCK"), std::string::npos);
    EXPECT_EQ(result.out.find("BROKEN"), std::string::npos);
    EXPECT_EQ(result.out.find("LINK"), std::string::npos);  // a link is never followed
    EXPECT_EQ(result.out.find("LOOP"), std::string::npos);
}

TEST(Vimro, CountsAreExactPast16Bits) {
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 70000; ++i) lines += i % 2 == 0 ? "\tnop\t; x\n" : "\n";
    tree.write("BIG.ASM", lines);
    tree.write("SUB/BIG.ASM", lines);
    RunResult result = vimro(tree, {"*.ASM"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("BIG     .ASM  70000  35000      0        35000 35000\r\n"),
              std::string::npos);
    EXPECT_NE(result.out.find(sjis("トータル") + std::string(30, ' ') +
                              "140000  70000      0        70000 70000\r\n"),
              std::string::npos);
}

// More files than the workers hold at once, of every size, some of which cannot
// be opened: the rows and the problems come in list order all the same.
TEST(Vimro, FilesCountedOnEveryCoreKeepTheirOrder) {
    if (!permissions_can_be_tested()) GTEST_SKIP() << "no unprivileged user to run as";
    TempTree tree;
    std::string rows;
    std::string problems;
    std::int64_t lines_in_all = 0;
    for (int n = 0; n < 300; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "F%03d.ASM", n);
        std::string directory = n % 3 == 0 ? "" : "D" + std::to_string(n % 5) + "/";
        int lines = n % 50 == 7 ? 40000 : n % 11;  // a few files span many blocks
        std::string text;
        for (int line = 0; line < lines; ++line) text += line % 2 == 0 ? "\tnop\n" : "; c\n";
        tree.write(directory + name, text);
        if (n % 37 == 5) {
            tree.chmod(directory + name, 0);
            problems += "vimro: ./" + directory + name + ": Permission denied\n";
            continue;
        }
        char row[128];
        std::snprintf(row, sizeof row, "%-25s%-8.4s.ASM %6d %6d %6d %12d %4d\r\n",
                      directory.c_str(), name, lines, (lines + 1) / 2, lines / 2, 0, 0);
        rows += row;
        lines_in_all += lines;
    }
    for (char& c : rows) {
        if (c == '/') c = '\\';
    }
    RunResult result = vimro(tree, {"*.ASM"}, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, problems);
    std::size_t first_row = result.out.find(sjis("空行"));
    ASSERT_NE(first_row, std::string::npos);
    first_row = result.out.find("\r\n", first_row) + 2;
    EXPECT_EQ(result.out.substr(first_row, rows.size()), rows);
    EXPECT_NE(
        result.out.find(sjis("トータル") + std::string(30, ' ') + std::to_string(lines_in_all)),
        std::string::npos);
}

// The rows of files of one statement line each, in order, and the total row.
std::string report_of(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out = sjis("ファイル名抽出中・・・\n" + header);
    int total = 0;
    for (const auto& [directory, name] : files) {
        int lines = name[0] - 'A' + 1;  // A.ASM has one line, B.INC two, ...
        std::string base = name.substr(0, name.find('.'));
        char row[128];
        std::snprintf(row, sizeof row, "%-25s%-8s.%-3s%7d%7d%7d%13d%5d\n", directory.c_str(),
                      base.c_str(), name.substr(name.find('.') + 1).c_str(), lines, lines, 0, 0, 0);
        out += row;
        total += lines;
    }
    char total_row[128];
    std::snprintf(total_row, sizeof total_row, "%7d%7d%7d%13d%5d\n", total, total, 0, 0, 0);
    out += "\n" + sjis("トータル") + std::string(29, ' ') + total_row;
    return crlf(out);
}

// Every argument is a pattern, split and searched as the one pattern is, into
// one list: a file found twice is counted once, where it was found first.
TEST(Vimro, SeveralPatternsMakeOneReport) {
    TempTree tree;
    const char* files[] = {"A.ASM", "SUB/A.ASM", "B.INC",    "SUB/D.INC",
                           "C.MAC", "F.TXT",     "SRC/E.ASM"};
    for (const char* file : files) {
        std::string name = std::string(file).substr(std::string(file).rfind('/') + 1);
        std::string text;
        for (char c = 'A'; c <= name[0]; ++c) text += "\tnop\n";
        tree.write(file, text);
    }
    using Files = std::vector<std::pair<std::string, std::string>>;
    const Files asm_files = {{"SUB\\", "A.ASM"}, {"", "A.ASM"}, {"SRC\\", "E.ASM"}};
    const struct {
        std::vector<std::string> arguments;
        Files rows;
        std::string err = "";
    } cases[] = {
        {{"*.ASM"}, asm_files},
        {{"*.ASM", "*.INC"},
         {{"SUB\\", "A.ASM"},
          {"", "A.ASM"},
          {"", "B.INC"},
          {"SUB\\", "D.INC"},
          {"SRC\\", "E.ASM"}}},
        {{"*.INC", "*.ASM", "*.MAC"},
         {{"SUB\\", "A.ASM"},
          {"", "A.ASM"},
          {"", "B.INC"},
          {"", "C.MAC"},
          {"SUB\\", "D.INC"},
          {"SRC\\", "E.ASM"}}},
        // Overlapping patterns: the second finds every A.ASM again.
        {{"*.ASM", "A.*"}, asm_files},
        {{"*.ASM", "*.ASM"}, asm_files},
        // SUB\A.ASM found first keeps its place, and A.ASM of the top
        // directory, found after it, stands in front of it as equal names do.
        {{"SUB\\*.ASM", "*.ASM"}, {{"", "A.ASM"}, {"SUB\\", "A.ASM"}, {"SRC\\", "E.ASM"}}},
        // The same file however its directory is spelled: the first spelling stays.
        {{"sub\\*.asm", "*.ASM"}, {{"", "A.ASM"}, {"sub\\", "A.ASM"}, {"SRC\\", "E.ASM"}}},
        {{"*.ASM", "SUB\\*.*"},
         {{"SUB\\", "A.ASM"}, {"", "A.ASM"}, {"SUB\\", "D.INC"}, {"SRC\\", "E.ASM"}}},
        // Patterns that match nothing add nothing, and each is noted in turn.
        {{"*.ASM", "*.ZZZ", "SUB\\*.ZZZ", "-x"},
         asm_files,
         "vimro: no file matches *.ZZZ\nvimro: no file matches SUB\\*.ZZZ\n"
         "vimro: no file matches -x\n"},
        // Nothing at all: each pattern is noted, as the one pattern is.
        {{"*.ZZZ", "SUB\\*.ZZZ"},
         {},
         "vimro: no file matches *.ZZZ\nvimro: no file matches SUB\\*.ZZZ\n"},
    };
    for (const auto& c : cases) {
        RunResult result = vimro(tree, c.arguments);
        std::string what = c.arguments[0] + " " + c.arguments.back();
        EXPECT_EQ(result.status, 0) << what;
        EXPECT_EQ(result.err, c.err) << what;
        EXPECT_EQ(result.out, report_of(c.rows)) << what;
    }
    // POSIX only: a path from the host's root reaches the same files by
    // another way; they are the same files all the same.
    if (posix_host()) {
        EXPECT_EQ(vimro(tree, {"*.ASM", tree.root() + "/SUB/*.ASM"}).out, report_of(asm_files));
    }
}

}  // namespace
