#include "vimro/vimro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"
#include "tests/allocation_failure.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace vimro {

namespace {

TEST(Vimro, EveryFailedAllocationWritesItsMessageAndEndsWithStatusOne) {
    TempTree tree;
    tree.write("A.ASM", "\tnop\n; note\n\n");
    tree.write("SUB/A.ASM", "x\n");
    tree.write("SUB/DEEP/B.ASM", "\tmov\tax,1\t; one\n");
    tree.write("SUB/NOTE.TXT", "not counted\n");
    std::string large;  // large enough to be counted by a worker
    for (int i = 0; i < 2000; ++i) large += "\tnop\n";
    tree.write("SUB/LARGE.ASM", large);
    const LinkedProgram vimro{vimro_main, "vimro", out_of_memory_message};
    const std::string collecting = crlf(sjis("ファイル名抽出中・・・\n"));
    const std::string no_memory = crlf(sjis("メモリが足りません\n"));
    // On every CPU a failure may meet a worker counting a file; on one alone
    // the files are counted without workers.
    for (bool one_cpu : {false, true}) {
        RunOptions options;
        options.working_directory = tree.root();
        if (one_cpu) options.cpus = {first_usable_cpu()};
        std::vector<std::string> outputs =
            expect_every_allocation_failure_ends_the_run(vimro, {"*.ASM"}, options);
        ASSERT_FALSE(outputs.empty());
        EXPECT_EQ(outputs.front(), no_memory);  // the head sentinel
        // During the walk, and during the report, after some of its rows.
        EXPECT_NE(std::find(outputs.begin(), outputs.end(), collecting + no_memory), outputs.end());
        EXPECT_GT(outputs.back().size(), collecting.size() + no_memory.size());
    }
}

// Files large enough to be cut into pieces for every thread (pieces of 1000
// bytes read in blocks of 100 here): the rows are those of one thread, a 0x1A
// in a later piece ends the text there, lines cross the cuts, a CR stands
// before many of them, and a long line spans several pieces. Out of memory,
// a cut file is counted whole by the main thread, or the run ends as usual.
TEST(Vimro, LargeFilesCutIntoPiecesCountAsOnOneThread) {
    TempTree tree;
    const std::string five_lines = "\tmov ax,1 ; c\r\n; comment\r\n\r\n  \t\r\nlabel:\r\n";
    std::string cut;
    for (int i = 0; i < 250; ++i) cut += five_lines;
    cut += std::string(2500, 'x') + "\r\n";
    for (int i = 0; i < 250; ++i) cut += five_lines;
    tree.write("A.ASM", cut);  // 2501 lines in 23 pieces
    std::string ended;
    for (int i = 0; i < 400; ++i) ended += five_lines;
    ended += "\x1a";
    for (int i = 0; i < 2000; ++i) ended += "x\r\n";
    tree.write("B.ASM", ended);  // 2000 lines, then in piece 16 of 22 the 0x1A
    tree.write("C.ASM", "\tnop\n");
    const LinkedProgram vimro{vimro_main, "vimro", out_of_memory_message};
    set_text_piece_bytes(1000);
    set_text_block_bytes(100);
    RunOptions options;
    options.working_directory = tree.root();
    RunResult every_cpu = run_linked(vimro, {"*.ASM"}, options, -1);
    RunOptions one_cpu = options;
    one_cpu.cpus = {first_usable_cpu()};
    RunResult one = run_linked(vimro, {"*.ASM"}, one_cpu, -1);
    std::vector<std::string> outputs =
        expect_every_allocation_failure_ends_the_run(vimro, {"*.ASM"}, options);
    set_text_block_bytes(0);
    set_text_piece_bytes(0);

    EXPECT_EQ(every_cpu.status, 0);
    EXPECT_EQ(every_cpu.err, "");
    EXPECT_EQ(every_cpu.out, one.out);
    const std::string rows =
        "                         A       .ASM   2501   1001    500          500 1000\r\n"
        "                         B       .ASM   2000    800    400          400  800\r\n"
        "                         C       .ASM      1      1      0            0    0\r\n";
    EXPECT_NE(every_cpu.out.find(rows), std::string::npos) << every_cpu.out;
    EXPECT_FALSE(outputs.empty());
}

// The shapes that stress how the files are handed to the threads: a sparse
// tree (a file or none in each of many nested directories, some large enough
// to be cut), many tiny files, and a few files cut into many pieces. Every
// CPU gives the rows and the messages of one.
TEST(Vimro, EveryShapeOfTreeCountsAsOnOneThread) {
    const std::string lines = "\tmov ax,1 ; c\r\n; comment\r\n\r\nlabel:\r\n";
    auto text = [&](int repeats) {
        std::string made;
        for (int i = 0; i < repeats; ++i) made += lines;
        return made;
    };
    const LinkedProgram vimro{vimro_main, "vimro", out_of_memory_message};
    set_text_piece_bytes(1000);
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        TempTree tree;
        if (shape == 0) {
            std::vector<std::string> directories{""};
            for (int d = 0; d < 600; ++d) {
                // Nested 1 to 4 levels: below a directory 4 deep, a new one
                // starts at the top.
                std::string parent = directories[static_cast<std::size_t>(d * 7 % (d + 1))];
                if (std::count(parent.begin(), parent.end(), '/') >= 4) parent.clear();
                directories.push_back(parent + "D" + std::to_string(d) + "/");
            }
            for (int f = 0; f < 480; ++f) {
                tree.write(directories[static_cast<std::size_t>(f * 13 % 600 + 1)] + "F" +
                               std::to_string(f) + ".ASM",
                           text(f % 40 == 0 ? 300 : 1 + f % 30));
            }
        } else if (shape == 1) {
            for (int f = 0; f < 3000; ++f) {
                tree.write("D" + std::to_string(f / 25) + "/F" + std::to_string(f) + ".ASM",
                           "\tnop\n");
            }
        } else {
            for (int f = 0; f < 4; ++f) tree.write("F" + std::to_string(f) + ".ASM", text(2000));
        }
        RunOptions options;
        options.working_directory = tree.root();
        RunResult every_cpu = run_linked(vimro, {"*.ASM"}, options, -1);
        RunOptions one_cpu = options;
        one_cpu.cpus = {first_usable_cpu()};
        RunResult one = run_linked(vimro, {"*.ASM"}, one_cpu, -1);
        EXPECT_EQ(every_cpu.status, 0);
        EXPECT_EQ(every_cpu.err, one.err);
        EXPECT_EQ(every_cpu.out, one.out);
        EXPECT_GT(every_cpu.out.size(), 400u);
    }
    set_text_piece_bytes(0);
}

const TempTree* changing_tree = nullptr;
std::string changed_to;
std::atomic<bool> change_done{false};

// Once, when a piece past the first two is about to be read: the file is
// written again, in place, to its new version.
void change_the_cut_file(std::uint64_t offset) {
    if (offset < 2000 || change_done.exchange(true)) return;
    changing_tree->write("A.ASM", changed_to);
}

// A file that changes while its pieces are read, grown with other lines or cut
// short, is counted again whole by one thread: its row is that of the version
// it ends as, never a mix of the pieces of two.
TEST(Vimro, AFileChangedUnderItsPiecesIsCountedFromOneVersion) {
    TempTree tree;
    std::string statements;
    for (int i = 0; i < 800; ++i) statements += "\tnop\r\n";  // 4800 bytes, 4 pieces
    std::string comments;
    for (int i = 0; i < 1200; ++i) comments += "; c\r\n";
    const LinkedProgram vimro{vimro_main, "vimro", out_of_memory_message};
    RunOptions options;
    options.working_directory = tree.root();
    for (const std::string& version : {comments, statements.substr(0, 1500)}) {
        tree.write("A.ASM", version);
        RunResult undisturbed = run_linked(vimro, {"*.ASM"}, options, -1);
        tree.write("A.ASM", statements);
        changing_tree = &tree;
        changed_to = version;
        change_done = false;
        set_text_piece_bytes(1000);
        set_piece_read_hook(change_the_cut_file);
        RunResult changed = run_linked(vimro, {"*.ASM"}, options, -1);
        set_piece_read_hook(nullptr);
        set_text_piece_bytes(0);
        EXPECT_EQ(changed.status, 0) << changed.err;
        EXPECT_EQ(changed.err, "");
        EXPECT_EQ(changed.out, undisturbed.out);
    }
}

// As main.cpp starts vimro, with its own out-of-memory line: the forms must
// take it back.
int vimro_with_its_line(int argc, char** argv) {
    set_out_of_memory_line(out_of_memory_message);
    return vimro_main(argc, argv);
}

TEST(Vimro, TheFormsRunningOutOfMemoryEndWithoutTheShiftJisLine) {
    TempTree tree;
    tree.write("A.ASM", "\tnop\n; note\n\n");
    tree.write("SUB/B.ASM", "x\n");
    RunOptions options;
    options.working_directory = tree.root();
    const LinkedProgram vimro{vimro_with_its_line, "vimro", nullptr};
    for (const char* form : {"--json", "--csv"}) {
        std::vector<std::string> outputs =
            expect_every_allocation_failure_ends_the_run(vimro, {form, "*.ASM"}, options);
        EXPECT_FALSE(outputs.empty()) << form;
    }
}

const TempTree* swap_tree = nullptr;

void make_fifo_of_found_file(const SearchRecord& record) {
    if (record.name != "F.ASM") return;
    swap_tree->remove("F.ASM");
    swap_tree->fifo("F.ASM");
}

// One file does not open (swapped for a FIFO once found), the reading of
// another fails after two blocks of four bytes: both are reported on standard
// error and listed under errors; the second keeps its row, with what was read.
TEST(Vimro, TheFormsListFilesThatDidNotOpenOrFailedMidway) {
    TempTree tree;
    tree.write("A.ASM", "\tnop\n; c\n\nx\n");
    tree.write("G.ASM", "\tnop\n");
    RunOptions options;
    options.working_directory = tree.root();
    const LinkedProgram vimro{vimro_main, "vimro", out_of_memory_message};
    swap_tree = &tree;
    set_found_hook(make_fifo_of_found_file);
    set_text_block_bytes(4);
    const std::string err =
        "vimro: ./A.ASM: Input/output error\nvimro: ./F.ASM: not a regular file, skipped\n";
    RunResult runs[2];
    const char* forms[] = {"--json", "--csv"};
    for (int k = 0; k < 2; ++k) {
        tree.write("F.ASM", "f\n");
        fail_text_read_after(2, EIO);
        runs[k] = run_linked(vimro, {forms[k], "*.ASM"}, options, -1);
        tree.remove("F.ASM");
    }
    fail_text_read_after(-1, 0);
    set_text_block_bytes(0);
    set_found_hook(nullptr);

    EXPECT_EQ(runs[0].status, 1);
    EXPECT_EQ(runs[0].err, err);
    nlohmann::json report = nlohmann::json::parse(runs[0].out);
    ASSERT_EQ(report["files"].size(), 2u);
    const nlohmann::json& a = report["files"][0];
    EXPECT_EQ(a["path"], "./A.ASM");
    EXPECT_EQ(a["total_lines"], 2);  // "\tnop\n" and "; c", then the failure
    EXPECT_EQ(a["statements"], 1);
    EXPECT_EQ(a["comment_lines"], 1);
    EXPECT_EQ(report["files"][1]["path"], "./G.ASM");
    EXPECT_EQ(report["total"]["files"], 2);
    EXPECT_EQ(report["total"]["total_lines"], 3);
    const char* errors = R"([
        {"kind": "file", "path": "./A.ASM", "reason": "Input/output error"},
        {"kind": "file", "path": "./F.ASM", "reason": "not a regular file, skipped"}])";
    EXPECT_EQ(report["errors"], nlohmann::json::parse(errors));
    EXPECT_EQ(runs[1].status, 1);
    EXPECT_EQ(runs[1].err, err);
    EXPECT_EQ(runs[1].out,
              "directory,name,extension,total_lines,statements,comment_lines,commented_statements,"
              "blank_lines\r\n,A,ASM,2,1,1,0,0\r\n,G,ASM,1,1,0,0,0\r\n");
}

// The files and directories outside the tree that the links below point to:
// with these counts a row that read them could not pass for another.
void write_outside(const TempTree& tree) {
    tree.write("OUT/F.ASM", "\tnop\n\tnop\n\tnop\n; out\n");
    tree.write("OUT/X.ASM", "\tnop\n\tnop\n\tnop\n; out\n");
}

const std::string& outside_counts() {
    static const std::string counts = "      4      3      1            0    0\r\n";
    return counts;
}

void make_link_of_found_file(const SearchRecord& record) {
    if (record.name != "F.ASM") return;
    std::string found = swap_tree->path("IN/F.ASM");
    if (std::filesystem::is_symlink(found)) return;  // the directory pass finds it again
    swap_tree->remove("IN/F.ASM");
    swap_tree->symlink("../OUT/F.ASM", "IN/F.ASM");
}

// A file swapped for a link to one outside the tree between its search and
// its open is not followed: it is reported, and nothing outside is counted,
// on every CPU (its open on a worker) and on one (on the walking thread).
TEST(Vimro, AFileSwappedForALinkOnceFoundIsNotFollowed) {
    SKIP_UNLESS_POSIX("symbolic links");
    TempTree tree;
    write_outside(tree);
    tree.write("IN/A.ASM", "\tnop\n");
    const LinkedProgram vimro{vimro_main, "vimro", out_of_memory_message};
    swap_tree = &tree;
    set_found_hook(make_link_of_found_file);
    for (bool one_cpu : {false, true}) {
        tree.write("IN/F.ASM", "x\n");
        RunOptions options;
        options.working_directory = tree.path("IN");
        if (one_cpu) options.cpus = {first_usable_cpu()};
        for (const char* form : {"--json", ""}) {
            std::vector<std::string> arguments{"*.ASM"};
            if (*form != '\0') arguments.insert(arguments.begin(), form);
            RunResult run = run_linked(vimro, arguments, options, -1);
            EXPECT_EQ(run.err, "vimro: ./F.ASM: Too many levels of symbolic links\n") << one_cpu;
            EXPECT_EQ(run.out.find(outside_counts()), std::string::npos) << run.out;
            if (*form != '\0') {
                EXPECT_EQ(run.status, 1);
                nlohmann::json report = nlohmann::json::parse(run.out);
                ASSERT_EQ(report["files"].size(), 1u) << run.out;
                EXPECT_EQ(report["files"][0]["path"], "./A.ASM");
                EXPECT_EQ(report["total"]["total_lines"], 1);
            }
            tree.remove("IN/F.ASM");
            tree.write("IN/F.ASM", "x\n");
        }
        tree.remove("IN/F.ASM");
    }
    set_found_hook(nullptr);
    EXPECT_EQ(names_in(tree.path("OUT")), "F.ASM X.ASM ");
}

// Once, as a thread that reads ahead of the walk is about to open SUB: SUB
// goes, and a link to a directory outside the tree takes its name.
void make_link_of_listed_directory(std::string_view name) {
    if (name != "SUB") return;
    std::string sub = swap_tree->path("IN/SUB");
    if (std::filesystem::is_symlink(sub)) return;
    std::filesystem::rename(sub, swap_tree->path("GONE"));
    swap_tree->symlink("../OUT", "IN/SUB");
}

// A directory swapped for a link after the listing above it was read, while
// its own is read ahead of the walk: neither the reader nor the walk follows
// it. The walk reports it as a directory it cannot read, and counts nothing
// outside.
TEST(Vimro, ADirectorySwappedForALinkWhileReadAheadIsNotFollowed) {
    SKIP_UNLESS_POSIX("symbolic links");
    if (usable_cpu_count() < 2) GTEST_SKIP() << "nothing is read ahead on one CPU";
    TempTree tree;
    write_outside(tree);
    tree.write("IN/A.ASM", "\tnop\n");
    tree.write("IN/SUB/B.ASM", "\tnop\n");
    tree.write("IN/SUB/DEEP/C.ASM", "\tnop\n");
    tree.write("IN/Z/D.ASM", "\tnop\n");
    const LinkedProgram vimro{vimro_main, "vimro", out_of_memory_message};
    swap_tree = &tree;
    set_listing_ahead_hook(make_link_of_listed_directory);
    RunOptions options;
    options.working_directory = tree.path("IN");
    RunResult run = run_linked(vimro, {"--json", "*.ASM"}, options, -1);
    set_listing_ahead_hook(nullptr);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vimro: ./SUB: Not a directory\n");
    nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["files"].size(), 2u) << run.out;
    EXPECT_EQ(report["files"][0]["path"], "./A.ASM");
    EXPECT_EQ(report["files"][1]["path"], "./Z/D.ASM");
    EXPECT_TRUE(std::filesystem::is_symlink(tree.path("IN/SUB")));  // the hook ran
}

}  // namespace

}  // namespace vimro
