// ZEB on a project of several sources that share one table, side by side as
// make -j runs them, and the table written where it was found and nowhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_write.h"
#include "platform/testing.h"
#include "tests/piped_program.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

RunResult zeb(const TempTree& tree, const std::vector<std::string>& arguments,
              const std::string& input) {
    return run_in(tree.root(), ZEB_PATH, arguments, input);
}

RunResult moxi(const TempTree& tree, const std::vector<std::string>& arguments,
               const std::string& input) {
    return run_in(tree.root(), MOXI_PATH, arguments, input);
}

std::filesystem::file_time_type modified(const std::string& path) {
    return std::filesystem::last_write_time(std::filesystem::u8path(path));
}

// The file's time stamp put an hour back, so that a rewrite cannot hide in
// the clock's resolution.
void make_old(const std::string& path) {
    std::filesystem::last_write_time(std::filesystem::u8path(path),
                                     modified(path) - std::chrono::hours(1));
}

const std::string defs = crlf(sjis("画面幅\tequ\t80\n行数\tequ\t25\n"));
const std::string main_source =
    crlf(sjis("%include \"defs.inc\"\n"
              "開始:\tmov\tax,画面幅\n"
              "\tcall\t合計\n"
              "合計:\tmov\tbx,行数\n"
              "\tret\n"));

TEST(ZebTable, EverySourceOfAProjectExtendsOneTable) {
    TempTree tree;
    RunResult first = zeb(tree, {"KANJI.TXT"}, defs);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "_KNJ_000\tequ\t80\r\n_KNJ_001\tequ\t25\r\n");
    RunResult second = zeb(tree, {"kanji.txt"}, main_source);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out,
              "%include \"defs.inc\"\r\n"
              "_KNJ_002:\tmov\tax,_KNJ_000\r\n"
              "\tcall\t_KNJ_003\r\n"
              "_KNJ_003:\tmov\tbx,_KNJ_001\r\n"
              "\tret\r\n");
    const std::string table = crlf(sjis("画面幅\n行数\n開始\n合計\n"));
    EXPECT_EQ(read_file(tree.path("KANJI.TXT")), table);
    // The first file still comes back with the table as it is now.
    EXPECT_EQ(moxi(tree, {"KANJI.TXT"}, first.out).out, defs);
    EXPECT_EQ(moxi(tree, {"KANJI.TXT"}, second.out).out, main_source);

    // Nothing new: the table is not written again, its time stamp stays.
    make_old(tree.path("KANJI.TXT"));
    auto stamp = modified(tree.path("KANJI.TXT"));
    for (const std::string* source : {&main_source, &defs}) {
        RunResult again = zeb(tree, {"KANJI.TXT"}, *source);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out, source == &defs ? first.out : second.out);
    }
    EXPECT_EQ(read_file(tree.path("KANJI.TXT")), table);
    EXPECT_EQ(modified(tree.path("KANJI.TXT")), stamp);
}

TEST(ZebTable, OldLinesStayByteForByteAndALastLineGetsItsLineEnd) {
    // LF and CR LF, a line of 15 kanji (two records), one that stands twice,
    // an empty line, and no line end at the end.
    std::string long_name;
    for (int i = 0; i < 15; ++i) long_name += sjis("長");
    const std::string old = sjis("値\n") + long_name + sjis("\r\n値\r\n\r\n合計");
    TempTree tree;
    tree.write("T.TXT", old);
    const std::string source = sjis("新 値 合計 ") + long_name + "\r\n";
    RunResult result = zeb(tree, {"T.TXT"}, source);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "_KNJ_006 _KNJ_000 _KNJ_005 _KNJ_001_KNJ_002\r\n");
    EXPECT_EQ(read_file(tree.path("T.TXT")), old + sjis("\r\n新\r\n"));
    EXPECT_EQ(moxi(tree, {"T.TXT"}, result.out).out, source);
}

TEST(ZebTable, ATableZebCannotExtendIsRefusedWithItsLineAndKept) {
    std::string records_999;
    for (int i = 0; i < 999; ++i) records_999 += "x" + std::to_string(i) + "\r\n";
    struct Case {
        std::string table;
        std::string source;
        std::string message;
    };
    const Case cases[] = {
        {records_999, sjis("x1 値\r\n合計\r\n"),
         "ZEB: line 2: the table holds 999 records and the source needs 2 more, MOXI holds "
         "1000\n"},
        {std::string("a\r\nb\0\r\n", 6), sjis("値\r\n"),
         "ZEB: T.TXT: line 2 of the table: a NUL byte, where MOXI cuts the line short\n"},
        {"a\r\n\x1a", sjis("値\r\n"),
         "ZEB: T.TXT: line 2 of the table: a 0x1A, where MOXI stops reading the table\n"},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.write("T.TXT", c.table);
        RunResult result = zeb(tree, {"T.TXT"}, c.source);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(read_file(tree.path("T.TXT")), c.table);
    }
    // One record left: one new identifier fits.
    TempTree tree;
    tree.write("T.TXT", records_999);
    RunResult last = zeb(tree, {"T.TXT"}, sjis("x1 値\r\n"));
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(last.out, "x1 _KNJ_999\r\n");
    EXPECT_EQ(moxi(tree, {"T.TXT"}, last.out).out, sjis("x1 値\r\n"));
}

TEST(ZebTable, AStandardStreamThatIsTheTableIsRefusedBeforeAnythingIsWritten) {
    TempTree tree;
    const std::string old = sjis("値\r\n");
    struct Case {
        const char* label;
        bool append;  // ">>" rather than ">"
        bool as_input;
    };
    for (const Case& c :
         {Case{"> T", false, false}, Case{">> T", true, false}, Case{"< T", false, true}}) {
        // Windows: the test runs its children with standard input from memory only.
        if (c.as_input && !posix_host()) continue;
        tree.write("T.TXT", old);
        tree.write("OUT", "");
        RunOptions options;
        options.working_directory = tree.root();
        options.stdout_path = tree.path(c.as_input ? "OUT" : "T.TXT");
        options.append_stdout = c.append;
        if (c.as_input) {
            options.input = "";
        } else {
            options.input = sjis("合計\r\n");
        }
        FILE* input = nullptr;
        if (c.as_input) {
            input = std::fopen(tree.path("T.TXT").c_str(), "rb");
            ASSERT_NE(input, nullptr);
            options.input_fd = fileno(input);
        }
        RunResult result = run_program(ZEB_PATH, {"t.txt"}, options);
        if (input != nullptr) std::fclose(input);
        EXPECT_EQ(result.status, 1) << c.label;
        EXPECT_EQ(result.err,
                  "ZEB: t.txt: the file is also standard input or output; nothing written\n")
            << c.label;
        // ">" emptied it before ZEB ran; nothing else touched it.
        EXPECT_EQ(read_file(tree.path("T.TXT")), c.append || c.as_input ? old : "") << c.label;
        EXPECT_EQ(read_file(tree.path("OUT")), "") << c.label;
    }
}

// What stands where the table or its lock file is to be and is no regular
// file is refused by its own path, the reason in words; nothing is written.
TEST(ZebTable, ALinkOrAnotherKindOfFileWhereTheTableOrItsLockStandsIsRefusedByItsPath) {
    struct Case {
        std::string table;
        std::string message;  // POSIX: the whole of standard error
    };
    const std::string link = ": is a symbolic link: ZEB writes no table through a link\n";
    std::vector<Case> cases = {
        {"DIR", "ZEB: ./DIR: not a regular file\n"},
        {"LOCKDIR\\T.TXT", "ZEB: ./LOCKDIR/.dostools.lock: not a regular file\n"},
    };
    if (posix_host()) {
        cases.push_back({"LOCKCASE\\T", "ZEB: ./lockcase/.dostools.lock" + link});
        cases.push_back({"LOCKFILE\\T", "ZEB: ./LOCKFILE/.dostools.lock" + link});
        cases.push_back({"LINK.TXT", "ZEB: ./LINK.TXT" + link});
        cases.push_back({"DANGLING.TXT", "ZEB: ./DANGLING.TXT" + link});
        cases.push_back({"FIFO.TXT", "ZEB: ./FIFO.TXT: not a regular file\n"});
        cases.push_back({"/dev/null", "ZEB: /dev/null: not a regular file\n"});
    }
    TempTree tree;
    tree.make_dir("DIR");
    tree.make_dir("LOCKDIR/.dostools.lock");
    if (posix_host()) {
        tree.write("ELSEWHERE/T", "kept\r\n");
        tree.make_dir("lockcase");
        tree.symlink(tree.path("ELSEWHERE/LOCK"), "lockcase/.dostools.lock");
        tree.make_dir("LOCKFILE");
        tree.symlink("../ELSEWHERE/T", "LOCKFILE/.dostools.lock");
        tree.symlink("ELSEWHERE/T", "LINK.TXT");
        tree.symlink("ELSEWHERE/NONE", "DANGLING.TXT");
        tree.fifo("FIFO.TXT");
    }
    for (const Case& c : cases) {
        RunResult result = zeb(tree, {c.table}, sjis("値\r\n"));
        EXPECT_EQ(result.status, 1) << c.table;
        EXPECT_EQ(result.out, "") << c.table;
        if (posix_host()) {
            EXPECT_EQ(result.err, c.message);
        } else {
            std::string tail =
                c.message.substr(c.message.find(c.table == "DIR" ? "DIR" : ".dostools"));
            EXPECT_NE(result.err.find(tail), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(names_in(tree.path("DIR")), "");
    EXPECT_EQ(names_in(tree.path("LOCKDIR")), ".dostools.lock ");
    if (posix_host()) {
        EXPECT_EQ(names_in(tree.path("ELSEWHERE")), "T ");
        EXPECT_EQ(read_file(tree.path("ELSEWHERE/T")), "kept\r\n");
        EXPECT_EQ(names_in(tree.path("lockcase")), ".dostools.lock ");
        EXPECT_EQ(names_in(tree.path("LOCKFILE")), ".dostools.lock ");
    }
}

TEST(ZebTable, ATableDeeperThanAPathCanBeIsWrittenAndRead) {
    SKIP_UNLESS_POSIX("directories made through descriptors below PATH_MAX's reach");
    TempTree tree;
    constexpr int levels = 2100;
    tree.deep_tree("D", levels, "X", "", levels + 1);
    std::string path;
    for (int i = 0; i < levels; ++i) path += "D\\";
    path += "T.TXT";
    const std::string source = sjis("値 合計\r\n");
    RunResult result = zeb(tree, {path}, source);
    ASSERT_EQ(result.status, 0) << result.err.substr(0, 300);
    EXPECT_EQ(result.out, "_KNJ_000 _KNJ_001\r\n");
    RunResult again = zeb(tree, {path}, sjis("新 値\r\n"));
    ASSERT_EQ(again.status, 0) << again.err.substr(0, 300);
    EXPECT_EQ(again.out, "_KNJ_002 _KNJ_000\r\n");
    EXPECT_EQ(moxi(tree, {path}, result.out + again.out).out, source + sjis("新 値\r\n"));
}

TEST(ZebTable, ARunWaitsForTheLockAndSaysSoAfterTwoSeconds) {
    TempTree tree;
    WorkingDirectory here(tree.root());
    ASSERT_TRUE(hold_directory_lock("T.TXT"));
    RunResult result;
    std::thread run([&] { result = zeb(tree, {"T.TXT"}, sjis("値\r\n")); });
    // Past the 2 s from the child's start, which takes a second or more under Wine.
    std::this_thread::sleep_for(std::chrono::milliseconds(posix_host() ? 2600 : 6000));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(tree.path("T.TXT"))));
    release_directory_lock();
    run.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "_KNJ_000\r\n");
    EXPECT_EQ(result.err, "ZEB: T.TXT: waiting for .dostools.lock, which another run holds\n");
    EXPECT_EQ(read_file(tree.path("T.TXT")), sjis("値\r\n"));
}

// Every source shares some identifiers with the others and has some of its own.
std::string project_source(int n) {
    const char* shared[] = {"画面", "行数", "合計", "開始", "終了", "表示"};
    std::string source;
    for (int i = 0; i < 6; ++i) {
        source += sjis(shared[(n + i) % 6]) + ":\tcall\t" + sjis("処理") + std::to_string(n) + "_" +
                  std::to_string(i) + "\r\n";
    }
    return source;
}

TEST(ZebTable, TwelveRunsAtOnceOnOneTableAllComeBack) {
    TempTree tree;
    WorkingDirectory here(tree.root());
    constexpr int runs = 12;
    std::vector<RunResult> results(runs);
    std::vector<std::thread> threads;
    // Held while they start, so that they meet at the lock for certain.
    tree.make_dir("build");
    ASSERT_TRUE(hold_directory_lock("build\\KANJI.TXT"));
    for (int n = 0; n < runs; ++n) {
        // Two names of one table, as two Makefile rules might spell it.
        const char* name = n % 2 == 0 ? "build\\KANJI.TXT" : "BUILD/kanji.txt";
        threads.emplace_back([&, n, name] { results[n] = zeb(tree, {name}, project_source(n)); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    release_directory_lock();
    for (std::thread& thread : threads) thread.join();

    // One table, under the name the first run to get the lock gave it.
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::u8path(tree.path("build")))) {
        names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 2u);
    std::string name = names[0] == ".dostools.lock" ? names[1] : names[0];
    EXPECT_TRUE(name == "KANJI.TXT" || name == "kanji.txt") << name;
    std::string table = read_file(tree.path("build/" + name));
    std::set<std::string> lines;
    int line_count = 0;
    for (std::size_t at = 0, lf; (lf = table.find("\r\n", at)) != std::string::npos; at = lf + 2) {
        lines.insert(table.substr(at, lf - at));
        ++line_count;
    }
    EXPECT_EQ(line_count, static_cast<int>(lines.size())) << "an identifier stands twice";
    EXPECT_EQ(line_count, 6 + runs * 6);
    for (int n = 0; n < runs; ++n) {
        ASSERT_EQ(results[n].status, 0) << results[n].err;
        EXPECT_EQ(moxi(tree, {"build\\KANJI.TXT"}, results[n].out).out, project_source(n)) << n;
    }
}

}  // namespace

namespace {

// A source of some MB, far more than a pipe holds, with fifty names of its own.
std::string large_source(const char* name) {
    std::string source;
    for (int i = 0; source.size() < 3 * 1024 * 1024; ++i) {
        source += sjis(name) + std::to_string(i % 50) + ":\tmov\tax," + sjis("画面幅") + "\r\n";
    }
    return source;
}

// The two outputs read in turn, a block of one and then a block of the
// other, as cmp or paste read them: each turn waits for its block. False
// when a turn waits 30 s in vain.
bool read_in_turn(PipedProgram& first, PipedProgram& second) {
    PipedProgram* turns[] = {&first, &second};
    for (int turn = 0; !first.ended() || !second.ended(); turn ^= 1) {
        PipedProgram& program = *turns[turn];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::size_t before = program.read_bytes();
        while (program.read_some(100) && program.read_bytes() == before) {
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
    }
    return true;
}

}  // namespace

// Two runs whose outputs one reader takes in turn: neither holds the lock
// while it waits on the reader, so that the other gets it and both go on.
TEST(ZebTable, TwoRunsIntoOneReaderThatTakesThemInTurnBothEnd) {
    const std::string sources[] = {large_source("開始"), large_source("終了")};
    for (bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "from pipes" : "from files");
        TempTree tree;
        std::unique_ptr<PipedProgram> runs[2];
        for (int n = 0; n < 2; ++n) {
            runs[n] = piped ? std::make_unique<PipedProgram>(
                                  ZEB_PATH, std::vector<std::string>{"T"}, tree.root())
                            : std::make_unique<PipedProgram>(
                                  ZEB_PATH, std::vector<std::string>{"T"}, tree.root(), sources[n]);
        }
        std::vector<std::thread> feeders;
        if (piped) {
            for (int n = 0; n < 2; ++n) {
                feeders.emplace_back([&, n] {
                    try {
                        runs[n]->write(sources[n]);
                    } catch (const std::exception&) {
                        // A run ended by its time limit: the reading says why.
                    }
                    runs[n]->close_input();
                });
            }
        }
        EXPECT_TRUE(read_in_turn(*runs[0], *runs[1]))
            << "a turn waited in vain: one run held the lock while it waited on the reader";
        for (std::thread& feeder : feeders) feeder.join();
        for (int n = 0; n < 2; ++n) {
            RunResult result = runs[n]->finish();
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.err, "");
            // Each output holds the numbers the table keeps for its names.
            RunResult back = moxi(tree, {"T"}, result.out);
            EXPECT_EQ(back.status, 0);
            EXPECT_TRUE(back.out == sources[n]) << "run " << n << " does not come back";
        }
    }
}
