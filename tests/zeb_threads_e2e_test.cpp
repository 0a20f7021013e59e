// A source changed while ZEB reads it, whichever reading and thread meets the
// change: converted whole, or refused with a valid table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The source rewritten in place, one identifier for another of the same
// size, at a time that moves through the run: ZEB converts one version
// whole, or refuses with status 1; a table it wrote is one version's whole
// table, and the text it wrote then the start of that version's.
TEST(ZebThreads, ASourceChangedWhileZebRunsIsConvertedWholeOrRefused) {
    const std::string piece = crlf(sjis("開始:\tmov\tax,合計値 ; 合計値を\n\tdb\t'表示'\n"));
    const std::string before = repeated(piece, 200'000) + crlf(sjis("\tcall\t甲\n")) +
                               repeated(piece, 100'000) + crlf(sjis("\tcall\t乙\n"));
    std::string after = before;
    const std::size_t changed_at = after.find(sjis("甲"));
    after.replace(changed_at, 2, sjis("丙"));
    TempTree tree;
    RunResult whole_before = run_in(tree.root(), ZEB_PATH, {"B.TXT"}, before);
    RunResult whole_after = run_in(tree.root(), ZEB_PATH, {"A.TXT"}, after);
    ASSERT_EQ(whole_before.status, 0);
    ASSERT_EQ(whole_after.status, 0);
    const std::string table_before = read_file(tree.path("B.TXT"));
    const std::string table_after = read_file(tree.path("A.TXT"));
    const std::string changed = sjis("丙");
    int refused = 0;
    for (int delay_ms = 0; delay_ms < 120; delay_ms += 6) {
        tree.write("SRC.ASM", before);
        unlink(tree.path("T.TXT").c_str());
        RunOptions options;
        options.working_directory = tree.root();
        options.stdout_path = tree.path("OUT.ZEB");
        options.input_fd = open(tree.path("SRC.ASM").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(options.input_fd, 0);
        std::thread editor([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            int fd = open(tree.path("SRC.ASM").c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                (void)!pwrite(fd, changed.data(), changed.size(), static_cast<off_t>(changed_at));
                close(fd);
            }
        });
        RunResult run = run_program(ZEB_PATH, {"T.TXT"}, options);
        editor.join();
        close(options.input_fd);
        const std::string out = read_file(tree.path("OUT.ZEB"));
        const std::string table = exists(tree.path("T.TXT")) ? read_file(tree.path("T.TXT")) : "";
        const std::string when = "after " + std::to_string(delay_ms) + " ms: " + run.err;
        if (run.status == 0) {
            EXPECT_TRUE((out == whole_before.out && table == table_before) ||
                        (out == whole_after.out && table == table_after))
                << when;
            continue;
        }
        ++refused;
        EXPECT_EQ(run.status, 1) << when;
        EXPECT_NE(run.err.find("the source changed"), std::string::npos) << when;
        if (!exists(tree.path("T.TXT"))) {
            EXPECT_EQ(out, "") << when;
        } else if (table == table_before) {
            EXPECT_EQ(whole_before.out.compare(0, out.size(), out), 0) << when;
        } else {
            EXPECT_EQ(table, table_after) << when;
            EXPECT_EQ(whole_after.out.compare(0, out.size(), out), 0) << when;
        }
    }
    // Any count of refusals is right: how many depends on the machine's speed.
    (void)refused;
}

}  // namespace
