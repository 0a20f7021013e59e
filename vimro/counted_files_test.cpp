#include "vimro/counted_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/walk_rules.h"
#include "tests/temp_tree.h"
#include "vimro/file_collection.h"
#include "vimro/line_report.h"

namespace vimro {

namespace {

std::vector<std::string> swaps_done;

struct Report {
    std::string out;
    std::string err;
};

// The report of a run, its files counted as the walk finds them (on the
// workers, where the host has more than one CPU) or each in its row's turn
// by its path, as on one thread.
Report report_of(const std::vector<std::string_view>& patterns, bool as_found) {
    reset_platform_state();
    swaps_done.clear();
    testing::internal::CaptureStderr();
    out_capture_begin();
    {
        FileList list;
        EXPECT_TRUE(start_file_list(list));
        WalkRules excludes;
        FileCounting counting;
        start_counting(counting);
        EXPECT_TRUE(collect_pattern_files(patterns, excludes, list, nullptr,
                                          as_found ? &counting : nullptr));
        report_line_counts(list, ReportForm::designed, {}, as_found ? &counting : nullptr);
    }
    Report report;
    report.out = out_capture_end();
    report.err = testing::internal::GetCapturedStderr();
    heap_release_all();
    return report;
}

const TempTree* swap_tree = nullptr;

const char* const swapped[] = {"Z/ASWAP.ASM", "B/ZSWAP.ASM"};

// Two files become FIFOs between the search and the open: the walk meets the
// one in B first, the list has the one in Z first. Each is swapped once, when
// the file pass finds it: the directory pass finds it again, while a worker
// may be opening it.
void swap_two_for_fifos(const SearchRecord& record) {
    for (const char* path : swapped) {
        std::string name(path);
        if (record.name != name.substr(2)) continue;
        if (std::find(swaps_done.begin(), swaps_done.end(), name) != swaps_done.end()) continue;
        swaps_done.push_back(name);
        swap_tree->remove(name);
        swap_tree->fifo(name);
    }
}

// Rows in list order, while the files are counted in the walk's order, in
// batches that span directories: equal names in several directories, a
// directory of more files than a batch, problems met in one order and
// written in the other.
TEST(CountedFiles, RowsAndProblemsComeInListOrderAsWhenCountedOneByOne) {
    SKIP_UNLESS_POSIX("FIFOs");
    TempTree tree;
    for (const char* directory : {"Z", "B", "M/N"}) {
        for (int file = 0; file < 70; ++file) {
            char name[32];
            std::snprintf(name, sizeof name, "%s/%c%02d.ASM", directory, file % 2 == 0 ? 'A' : 'Z',
                          file / 2);
            tree.write(name, std::string(static_cast<std::size_t>(file % 5), '\n') + "\tnop\n");
        }
        tree.write(std::string(directory) + "/SAME.ASM", "; same\n");
    }
    for (const char* path : swapped) tree.write(path, "\n");
    WorkingDirectory here(tree.root());
    swap_tree = &tree;
    set_found_hook(swap_two_for_fifos);
    Report as_found = report_of({"*.ASM", "Z\\*.ASM"}, true);
    for (const char* path : swapped) {
        tree.remove(path);
        tree.write(path, "\n");
    }
    Report one_by_one = report_of({"*.ASM", "Z\\*.ASM"}, false);
    set_found_hook(nullptr);
    EXPECT_EQ(as_found.out, one_by_one.out);
    EXPECT_EQ(as_found.err, one_by_one.err);
    EXPECT_EQ(as_found.err,
              "dos: ./Z/ASWAP.ASM: not a regular file, skipped\n"
              "dos: ./B/ZSWAP.ASM: not a regular file, skipped\n");
}

}  // namespace

}  // namespace vimro
