#include "zeb/zeb.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/allocation_failure.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// Every allocation comes before the writing: a run that runs out of memory
// leaves standard output empty and writes no table.
TEST(Zeb, EveryFailedAllocationEndsTheRunBeforeAnythingIsWritten) {
    TempTree tree;
    tree.make_dir("Sub");
    RunOptions options;
    options.working_directory = tree.root();
    options.input = crlf(sjis("開始:\tmov\tax,合計値 ; 合計値\n\tdb\t'表示'\n")) +
                    std::string(40, 'a') + sjis("長い名前の識別子は二つの記録になる") + "\r\n";
    const LinkedProgram zeb{zeb::zeb_main, "ZEB", nullptr};
    std::vector<std::string> outputs =
        expect_every_allocation_failure_ends_the_run(zeb, {"SUB\\T.TXT"}, options);
    ASSERT_FALSE(outputs.empty());
    for (const std::string& out : outputs) EXPECT_EQ(out, "");
}

// Its first lines a block each, more than the worker of the second reading
// reads ahead while the table is written.
const std::string changed_source =
    crlf(sjis("開始:\tmov\tax,合計値\n開始:\tmov\tax,合計値\n開始:\tmov\tax,合計値\n"
              "開始:\tmov\tax,合計値\n\tcall\t表示\n\tjmp\t開始\n終わり:\tret\n"));

// As an editor might leave the source while ZEB writes the table: its last
// line changed, with the same size and time of change.
void change_last_line(FileWriteStep step) {
    if (step != FileWriteStep::renaming) return;
    struct stat before;
    int fd = open("SRC.ASM", O_WRONLY);
    if (fd < 0 || fstat(fd, &before) != 0) _exit(120);
    const std::string last = crlf(sjis("別名:\tret\n"));
    if (pwrite(fd, last.data(), last.size(),
               static_cast<off_t>(changed_source.size() - last.size())) !=
        static_cast<ssize_t>(last.size())) {
        _exit(121);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    futimens(fd, times);
    close(fd);
}

// Or grown by a line.
void append_line(FileWriteStep step) {
    if (step != FileWriteStep::renaming) return;
    int fd = open("SRC.ASM", O_WRONLY | O_APPEND);
    const std::string more = crlf(sjis("\tcall\t新しい\n"));
    if (fd < 0 || write(fd, more.data(), more.size()) != static_cast<ssize_t>(more.size())) {
        _exit(121);
    }
    close(fd);
}

// A source that changed between the two readings: status 1 and the reason;
// the table, written already, holds the first reading's names, and the
// converted text stops before the first block that changed.
TEST(Zeb, ASourceChangedBetweenItsTwoReadingsIsRefused) {
    const LinkedProgram zeb{zeb::zeb_main, "ZEB", nullptr};
    // With the worker that converts the second reading, and on one CPU alone.
    using Change = void (*)(FileWriteStep);
    struct Case {
        Change change;
        std::vector<int> cpus;
    };
    const std::vector<int> one = {first_usable_cpu()};
    const Case cases[] = {
        {change_last_line, {}}, {append_line, {}}, {change_last_line, one}, {append_line, one}};
    for (const auto& [change, cpus] : cases) {
        SCOPED_TRACE(cpus.empty() ? "every CPU" : "one CPU");
        TempTree tree;
        tree.write("SRC.ASM", changed_source);
        RunOptions options;
        options.working_directory = tree.root();
        options.cpus = cpus;
        options.input_fd = open(tree.path("SRC.ASM").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(options.input_fd, 0);
        RunResult whole = run_linked(zeb, {"WHOLE.TXT"}, options, -1);
        ASSERT_EQ(whole.status, 0) << whole.err;
        set_source_block_bytes(32);
        set_file_write_hook(change);
        RunResult changed = run_linked(zeb, {"T.TXT"}, options, -1);
        set_file_write_hook(nullptr);
        set_source_block_bytes(0);
        close(options.input_fd);
        EXPECT_EQ(changed.status, 1);
        EXPECT_EQ(changed.err,
                  "ZEB: the source changed between ZEB's two readings of it: the table is "
                  "extended and valid, the converted text is cut short; run ZEB again\n");
        EXPECT_EQ(read_file(tree.path("T.TXT")), read_file(tree.path("WHOLE.TXT")));
        // The lines before the last, each a block of its own.
        const std::size_t kept = whole.out.rfind("\r\n", whole.out.size() - 3) + 2;
        EXPECT_EQ(changed.out, whole.out.substr(0, kept));
    }
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

struct Outcome {
    RunResult run;
    std::string table;
};

// ZEB linked into the test, so that its blocks are the size the test sets,
// on the CPUs given (one: no worker), from a file.
Outcome run_zeb(TempTree& tree, const std::string& source, const std::vector<int>& cpus) {
    tree.write("SRC.ASM", source);
    unlink(tree.path("T.TXT").c_str());
    RunOptions options;
    options.working_directory = tree.root();
    options.cpus = cpus;
    options.input_fd = open(tree.path("SRC.ASM").c_str(), O_RDONLY | O_CLOEXEC);
    const LinkedProgram zeb{zeb::zeb_main, "ZEB", nullptr};
    Outcome outcome{run_linked(zeb, {"T.TXT"}, options, -1), ""};
    close(options.input_fd);
    outcome.table = read_file(tree.path("T.TXT"));
    return outcome;
}

// Blocks from a line each to many lines, each converted by the worker while
// the one before is written: COMMENT blocks, strings and backquotes across
// their ends, notes, LF lines, the end mark, and refusals in the last block.
TEST(ZebThreads, TheWorkerWritesWhatOneThreadWrites) {
    const std::string lines =
        crlf(sjis("開始:\tmov\tax,合計値 ; 合計値を\n\tdb\t'表示', \"値\", `ソ`\n"
                  "@@ループ:\tcall\t表示する\nCOMMENT # 値\n 合計 #\n\tjmp\t@@ループ\n"));
    struct Case {
        const char* label;
        std::string source;
    };
    const Case cases[] = {
        {"names, strings, comments and notes", repeated(lines, 300)},
        {"a COMMENT block over many blocks", repeated(lines, 50) + crlf(sjis("comment * 値\n")) +
                                                 repeated(crlf(sjis("合計 値\n")), 500) +
                                                 crlf(sjis("*\n")) + repeated(lines, 50)},
        {"LF lines, no last line end", repeated(sjis("値\n合計 dw 1\r\n"), 1000) + sjis("最後")},
        {"an end mark and padding", repeated(lines, 200) + std::string("\x1a\0\0\r\n\0\0\x1a", 8)},
        {"_KNJ_ in the last line", repeated(lines, 300) + "; _KNJ_001\r\n"},
        {"text after a 0x1A at the end", repeated(lines, 300) + "\x1a\r\nmov\r\n"},
    };
    TempTree tree;
    const std::vector<int> one = {first_usable_cpu()};
    for (std::size_t bytes : {7, 64, 1000, 4096}) {
        set_source_block_bytes(bytes);
        for (const Case& c : cases) {
            const std::string where = std::string(c.label) + ", " + std::to_string(bytes);
            Outcome alone = run_zeb(tree, c.source, one);
            Outcome beside = run_zeb(tree, c.source, {});
            EXPECT_EQ(beside.run.status, alone.run.status) << where;
            EXPECT_TRUE(beside.run.out == alone.run.out) << where;
            EXPECT_EQ(beside.run.err, alone.run.err) << where;
            EXPECT_EQ(beside.table, alone.table) << where;
        }
    }
    set_source_block_bytes(0);
}

}  // namespace
