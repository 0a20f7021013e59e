#include "zeb/zeb.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/allocation_failure.h"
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

const std::string changed_source =
    crlf(sjis("開始:\tmov\tax,合計値\n\tcall\t表示\n\tjmp\t開始\n終わり:\tret\n"));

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
    for (auto change : {change_last_line, append_line}) {
        TempTree tree;
        tree.write("SRC.ASM", changed_source);
        RunOptions options;
        options.working_directory = tree.root();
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

}  // namespace
