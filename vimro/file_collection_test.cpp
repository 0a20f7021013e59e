/*
 * Checks the splitting of arguments against a table, then collects real temporary trees and reads
 * back the list or the printed report. The tests that collect work inside the tree, so an empty
 * directory text means its root. Each list lives in an inner block that closes before the heap is
 * released.
 */
#include "vimro/file_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "platform/heap.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "tests/temp_tree.h"
#include "vimro/line_report.h"

namespace vimro {

namespace {

struct SplitCase {
    const char* argument;
    const char* dir_text;
    const char* file_pattern;
};

TEST(SplitArgument, AtTheRightmostBackslashOrColon) {
    const SplitCase cases[] = {
        {"a:\\*.asm", "a:\\", "*.asm"},
        {"a:*.asm", "a:\\", "*.asm"},
        {"a:\\src\\*.asm", "a:\\src\\", "*.asm"},
        {"a:src\\*.asm", "a:src\\", "*.asm"},
        {"\\*.asm", "\\", "*.asm"},
        {"a:\\src\\", "a:\\src\\", ""},
        {"a:", "a:\\", ""},
        {"*.asm", "", "*.asm"},
        {"src/*.asm", "src/", "*.asm"},
        {"/usr/src/*.s", "/usr/src/", "*.s"},
        {"a:\\src/x.asm", "a:\\", "src/x.asm"},
        // Never inside a character: a Shift-JIS 表 (its second byte 0x5C) stays
        // whole, in a name and in a directory.
        {"\x95\x5c.asm", "", "\x95\x5c.asm"},
        {"\x95\x5c\\*.asm", "\x95\x5c\\", "*.asm"},
        {"a:\\\x83\x5c\x83\x74\x83\x67\\\x95\x5c.asm", "a:\\\x83\x5c\x83\x74\x83\x67\\",
         "\x95\x5c.asm"},
        // UTF-8: ド ends in 0x89, a Shift-JIS lead byte, and the "\" after it still splits.
        {"\xe3\x82\xb5\xe3\x82\xa6\xe3\x83\xb3\xe3\x83\x89\\*.ASM",
         "\xe3\x82\xb5\xe3\x82\xa6\xe3\x83\xb3\xe3\x83\x89\\", "*.ASM"},
    };
    // The argument is printed with a failure, since every case runs through the same two checks.
    for (const SplitCase& c : cases) {
        ArgumentSplit split = split_argument(c.argument);
        EXPECT_EQ(split.dir_text, c.dir_text) << c.argument;
        EXPECT_EQ(split.file_pattern, c.file_pattern) << c.argument;
    }
}

// The tree mixes files that must be collected with ones that must not: a hidden file, a hidden
// directory and a name with another extension. B.asm shows that the pattern *.ASM matches without
// regard to case.
class CollectFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.write("A.ASM", "");
        tree.write("B.asm", "");
        tree.write(".dot.ASM", "");
        tree.write("SUB/A.ASM", "");
        tree.write("SUB/DEEP/C.ASM", "");
        tree.write("SUB/NOTE.TXT", "");
        tree.write(".HID/X.ASM", "");
        tree.write("DIR.EXT/Y.ASM", "");
        tree.make_dir("EMPTY");
    }
    // The tree stands before the working directory, which needs its root; members are destroyed in
    // reverse, so the directory is left before the tree goes.
    TempTree tree;
    WorkingDirectory here{tree.root()};
};

// Directories with a dot in their name are entered too; hidden ones are not.
TEST_F(CollectFilesTest, WalksDepthFirstIntoEveryVisibleDirectory) {
    std::vector<std::string> order;
    {
        FileList list;
        ASSERT_TRUE(start_file_list(list));
        ASSERT_TRUE(collect_files("", "*.ASM", list));
        // Starts after the head and stops at the tail, the one node whose next is null; neither
        // sentinel has a directory text to build a string from.
        for (FileEntry* e = list.head->next; e->next != nullptr; e = e->next) {
            order.push_back(std::string(e->dir) + "|" + e->name);
        }
        EXPECT_EQ(list.head->size, 5u);
    }
    // The index takes its nodes from this heap, so the list must be gone by now; order holds
    // copies and stays valid.
    heap_release_all();
    // The list is ordered by name, not by walk: SUB\A.ASM is found after the A.ASM of the root and
    // so stands in front of it.
    EXPECT_EQ(order, (std::vector<std::string>{"SUB\\|A.ASM", "|A.ASM", "|B.asm",
                                               "SUB\\DEEP\\|C.ASM", "DIR.EXT\\|Y.ASM"}));
}

}  // namespace

namespace {

// The hook takes only the record, so the tree reaches it through this pointer.
const TempTree* swap_tree = nullptr;

// Runs once the search has matched the file, so the entry is still collected, but what stands
// under its name at the open is a FIFO. The old file is removed first to free the name.
void make_fifo_of_found_file(const SearchRecord& record) {
    if (record.name != "F.ASM") return;
    swap_tree->remove("F.ASM");
    swap_tree->fifo("F.ASM");
}

// A file swapped for a FIFO after the search is reported and skipped: opening it
// never blocks.
TEST(CollectAndReport, AFileSwappedForAFifoIsSkipped) {
    SKIP_UNLESS_POSIX("FIFOs");
    TempTree tree;
    tree.write("F.ASM", "f\n");
    tree.write("G.ASM", "g\n");
    WorkingDirectory here(tree.root());
    swap_tree = &tree;
    set_found_hook(make_fifo_of_found_file);
    testing::internal::CaptureStderr();
    out_capture_begin();
    {
        FileList list;
        ASSERT_TRUE(start_file_list(list));
        ASSERT_TRUE(collect_files("", "*.ASM", list));
        // Both files are counted in the list, the swapped one too: it drops out only when the
        // report opens it.
        EXPECT_EQ(list.head->size, 2u);
        report_line_counts(list, ReportForm::designed);
    }
    std::string out = out_capture_end();
    std::string err = testing::internal::GetCapturedStderr();
    // The hook is taken out while the tree it points to still exists, so no later search can call
    // it with a dead pointer.
    set_found_hook(nullptr);
    heap_release_all();
    EXPECT_EQ(err, "dos: ./F.ASM: not a regular file, skipped\n");
    // The report pads a name to eight columns, so F is followed by seven spaces before its
    // extension.
    EXPECT_EQ(out.find("F       .ASM"), std::string::npos);
    EXPECT_NE(out.find("G       .ASM      1"), std::string::npos);
}

}  // namespace

}  // namespace vimro
