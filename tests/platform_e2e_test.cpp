// How the programs meet the host's own problems: a full disk, unreadable
// directories and files, and their own output file.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

TEST(HostProblems, AFailedWriteEndsTheProgramWithStatusOne) {
    TempTree tree;
    tree.write("A.ASM", "x\n");
    tree.write("T.TXT", "AAA\n");
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        const char* name;
    };
    const Case cases[] = {
        {VIMRO_PATH, {}, "vimro"},
        {VIMRO_PATH, {"*.ASM"}, "vimro"},
        {DUNEX_PATH, {"*.ASM"}, "dunex"},
        {MOXI_PATH, {"T.TXT"}, "MOXI"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.working_directory = tree.root();
        options.stdout_path = "/dev/full";
        options.input = "_KNJ_000\n";
        RunResult result = run_program(c.program, c.arguments, options);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, std::string(c.name) + ": write error: No space left on device\n");
    }
}

TEST(HostProblems, UnreadableDirectoriesAndFilesAreReportedAndTheRunGoesOn) {
    if (!permissions_can_be_tested()) GTEST_SKIP() << "no unprivileged user to run as";
    TempTree tree;
    tree.write("A.ASM", "a\n");
    tree.write("LOCKED/X.ASM", "x\n");
    tree.write("SHUT.ASM", "s\n");
    tree.write("Z/Z.ASM", "z\n");
    tree.chmod("LOCKED", 0);
    tree.chmod("SHUT.ASM", 0);
    RunOptions options;
    options.working_directory = tree.root();
    options.unprivileged = true;

    RunResult vimro = run_program(VIMRO_PATH, {"*.ASM"}, options);
    EXPECT_EQ(vimro.status, 1);
    EXPECT_EQ(vimro.err,
              "vimro: ./LOCKED: Permission denied\n"
              "vimro: ./SHUT.ASM: Permission denied\n");
    EXPECT_NE(vimro.out.find("A       .ASM      1"), std::string::npos);
    EXPECT_NE(vimro.out.find("Z       .ASM      1"), std::string::npos);
    EXPECT_EQ(vimro.out.find("SHUT"), std::string::npos);

    RunResult dunex = run_program(DUNEX_PATH, {"*.ASM"}, options);
    EXPECT_EQ(dunex.status, 1);
    EXPECT_EQ(dunex.err,
              "dunex: ./SHUT.ASM: Permission denied\n"
              "dunex: ./LOCKED: Permission denied\n");
    EXPECT_EQ(dunex.out,
              "\f   \r\n\\A.ASM\r\n      1: a\r\n"
              "\f   \r\n\\SHUT.ASM\r\n   "
              "\f   \r\n\\Z\\Z.ASM\r\n      1: z\r\n");
}

// A name that holds an LF, a tab or 0x7F is one line on standard error, its
// control bytes escaped and its backslashes as they are; standard output and
// the JSON names keep its bytes.
TEST(HostProblems, APathInAMessageShowsItsControlBytesEscaped) {
    SKIP_UNLESS_POSIX("names holding control bytes and backslashes");
    TempTree tree;
    tree.write("GOOD.ASM", "x\n");
    tree.write("x\\\n\t\x7f.ASM", "x\n");  // no DOS path carries it
    RunResult skipped = run_in(tree.root(), VIMRO_PATH, {"--json", "*.ASM"});
    EXPECT_EQ(skipped.status, 1);
    EXPECT_EQ(skipped.err,
              "vimro: ./x\\\\n\\t\\x7f.ASM: name not reachable by a DOS path, skipped\n");
    EXPECT_NE(skipped.out.find("{\"kind\": \"file\", \"path\": \"./x\\\\\\n\\t\x7f.ASM\""),
              std::string::npos)
        << skipped.out;

    if (!permissions_can_be_tested()) return;
    tree.write("A\nB\tC\x7f.ASM", "locked\n");
    tree.write("D\r\x01/Y.ASM", "y\n");
    tree.chmod("A\nB\tC\x7f.ASM", 0);
    tree.chmod("D\r\x01", 0);
    RunOptions options;
    options.working_directory = tree.root();
    options.unprivileged = true;
    RunResult dunex = run_program(DUNEX_PATH, {"*.ASM"}, options);
    EXPECT_EQ(dunex.status, 1);
    EXPECT_EQ(dunex.err,
              "dunex: ./x\\\\n\\t\\x7f.ASM: name not reachable by a DOS path, skipped\n"
              "dunex: ./A\\nB\\tC\\x7f.ASM: Permission denied\n"
              "dunex: ./D\\r\\x01: Permission denied\n");
    EXPECT_EQ(dunex.out,
              "\f   \r\n\\A\r\nB\tC\x7f.ASM\r\n   "
              "\f   \r\n\\GOOD.ASM\r\n      1: x\r\n");
}

// Known by device and inode on POSIX, by volume and file index on Windows.
TEST(HostProblems, TheProgramsOwnOutputFileIsNeverFound) {
    TempTree tree;
    tree.write("A.TXT", "a\n");
    RunOptions options;
    options.working_directory = tree.root();
    options.stdout_path = tree.path("LIST.TXT");
    RunResult result = run_program(DUNEX_PATH, {"*.TXT"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(tree.path("LIST.TXT")), "\f   \r\n\\A.TXT\r\n      1: a\r\n");
}

}  // namespace

namespace {

const std::string unreachable = ": name not reachable by a DOS path, skipped\n";

// The one note of a run whose Shift-JIS names hold bytes that begin no character.
std::string approximate_note(const std::string& program, const std::string& names) {
    return program + ": " + names + " no exact Shift-JIS form and " +
           (names.starts_with("1 ") ? "is" : "are") +
           " shown approximately (\u3013 where Shift-JIS has no character); " +
           (program == "vimro" ? "--utf8 and vimro --json show them" : "--utf8 shows them") +
           " exactly\n";
}

// Names the paths of a program would not name again are reported once and
// skipped; nothing makes the walk climb, loop or repeat.
TEST(HostileNames, NamesNoDosPathCanCarryAreReportedOnceAndSkipped) {
    SKIP_UNLESS_POSIX("names holding \\ or bytes no code page 932 name holds");
    TempTree tree;
    tree.write("x/y/IN.ASM", "in\n");
    tree.write("x\\y/OWN.ASM", "own\n");
    tree.write("\\/BACK.ASM", "back\n");
    tree.write("a/A.ASM", "a\n");
    tree.write("a\\../UP.ASM", "up\n");
    tree.write("caf\xe9/LEAD.ASM", "lead\n");
    tree.write("C:X.ASM", "drive\n");
    tree.write("C:/IN.ASM", "drive dir\n");
    tree.write("p\\q.ASM", "p\n");
    tree.write("p\\q.TXT", "not asked for\n");
    tree.write(
        "\xff"
        "A.ASM",
        "ff\n");
    tree.write("\xff", "ff alone\n");

    RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"*.ASM"});
    EXPECT_EQ(vimro.status, 1);
    EXPECT_EQ(vimro.err, "vimro: ./C:X.ASM" + unreachable + "vimro: ./p\\q.ASM" + unreachable +
                             "vimro: ./C:" + unreachable + "vimro: ./\\" + unreachable +
                             "vimro: ./a\\.." + unreachable + "vimro: ./caf\xe9" + unreachable +
                             "vimro: ./x\\y" + unreachable +
                             approximate_note("vimro", "1 name has"));
    // FF begins no character: the geta mark stands for it.
    const std::string rows[] = {
        "a\\                       A       .ASM      1",
        "x\\y\\                     IN      .ASM      1",
        "\x81\xac"
        "A     .ASM      1",
    };
    for (const std::string& row : rows) {
        EXPECT_NE(vimro.out.find(row), std::string::npos) << row;
    }
    EXPECT_NE(vimro.out.find("\r\n\r\n"), std::string::npos);
    EXPECT_NE(vimro.out.find("      3      3      0            0    0\r\n"), std::string::npos)
        << vimro.out;  // the total row: three files, each once

    // Once a run, whatever the number of patterns that meet the name.
    RunResult twice = run_in(tree.root(), DUNEX_PATH, {"*.ASM", "*.ASM"});
    EXPECT_EQ(twice.err, "dunex: ./p\\q.ASM" + unreachable + "dunex: ./\\" + unreachable +
                             "dunex: ./a\\.." + unreachable + "dunex: ./caf\xe9" + unreachable +
                             "dunex: ./x\\y" + unreachable +
                             approximate_note("dunex", "2 names have"));

    // dunex puts "\" in front of every name, so "C:" names no drive for it.
    RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"*.ASM"});
    EXPECT_EQ(dunex.status, 1);
    EXPECT_EQ(dunex.err, "dunex: ./p\\q.ASM" + unreachable + "dunex: ./\\" + unreachable +
                             "dunex: ./a\\.." + unreachable + "dunex: ./caf\xe9" + unreachable +
                             "dunex: ./x\\y" + unreachable +
                             approximate_note("dunex", "1 name has"));
    EXPECT_EQ(dunex.out,
              "\f   \r\n\\C:X.ASM\r\n      1: drive\r\n"
              "\f   \r\n\\\x81\xac"
              "A.ASM\r\n      1: ff\r\n"
              "\f   \r\n\\C:\\IN.ASM\r\n      1: drive dir\r\n"
              "\f   \r\n\\a\\A.ASM\r\n      1: a\r\n"
              "\f   \r\n\\x\\y\\IN.ASM\r\n      1: in\r\n");
}

TEST(HostileNames, ADeepTreeIsWalkedToItsEndOnASmallStack) {
    SKIP_UNLESS_POSIX("trees deeper than the host path limit and stack limits");
    TempTree tree;
    // 5000 levels of "D": 10 000 bytes of path, past PATH_MAX.
    tree.deep_tree("D", 5000, "F.ASM", "x\n", 1000);
    RunOptions options;
    options.working_directory = tree.root();
    options.stack_kib = 256;
    RunResult vimro = run_program(VIMRO_PATH, {"*.ASM"}, options);
    EXPECT_EQ(vimro.status, 0);
    EXPECT_EQ(vimro.err, "");
    EXPECT_NE(vimro.out.find("\r\n\r\n"), std::string::npos);
    EXPECT_NE(
        vimro.out.find("                                   5      5      0            0    0\r\n"),
        std::string::npos);
    RunResult dunex = run_program(DUNEX_PATH, {"F.ASM"}, options);
    EXPECT_EQ(dunex.status, 0);
    EXPECT_EQ(dunex.err, "");
    std::string deepest = "\\";
    for (int i = 0; i < 5000; ++i) deepest += "D\\";
    EXPECT_NE(dunex.out.find(deepest + "F.ASM\r\n      1: x\r\n"), std::string::npos);
    std::size_t listed = 0;
    for (std::size_t at = dunex.out.find('\f'); at != std::string::npos;
         at = dunex.out.find('\f', at + 1)) {
        ++listed;
    }
    EXPECT_EQ(listed, 5u);
}

// A host path reaches what the host reaches, links included; a link found by a
// search is never followed.
TEST(HostileNames, LinksAreFollowedOnlyWhereTheUserNamedThem) {
    SKIP_UNLESS_POSIX("symbolic links");
    TempTree tree;
    tree.write("REAL/T.TXT", "ZERO\n");
    tree.symlink("REAL/T.TXT", "LINK.TXT");
    tree.symlink("REAL", "LINKDIR");
    RunResult by_host_path =
        run_in(tree.root(), MOXI_PATH, {tree.path("LINKDIR/T.TXT")}, "_KNJ_000\n");
    EXPECT_EQ(by_host_path.status, 0);
    EXPECT_EQ(by_host_path.out, "ZERO\r\n");
    RunResult named = run_in(tree.root(), MOXI_PATH, {"LINK.TXT"}, "_KNJ_000\n");
    EXPECT_EQ(named.out, "ZERO\r\n");
    // /dev/stdin leads through two links to the input file, opened afresh as the
    // table; the filter then reads the same bytes from its own standard input.
    RunResult by_device = run_in(tree.root(), MOXI_PATH, {"/dev/stdin"}, "T\n");
    EXPECT_EQ(by_device.status, 0);
    EXPECT_EQ(by_device.out, "T\r\n");
    EXPECT_EQ(by_device.err, "");
    RunResult found = run_in(tree.root(), DUNEX_PATH, {"*.TXT"});
    EXPECT_EQ(found.out, "\f   \r\n\\REAL\\T.TXT\r\n      1: ZERO\r\n");
    EXPECT_EQ(found.err, "");
}

}  // namespace
