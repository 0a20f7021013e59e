#include "dunex/listed_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dunex/file_search.h"
#include "platform/dir_search.h"
#include "platform/host/host_report.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace dunex {

namespace {

struct Changes {
    const TempTree* tree = nullptr;
    bool done[3] = {};
};
Changes changes;

// Between the search and the open, once each: F05.C goes, F17.C becomes a
// FIFO, and the directory SUB a link, which the walk then refuses to enter;
// the files of TOP are in flight meanwhile.
void change_what_was_found(const SearchRecord& record) {
    const TempTree& tree = *changes.tree;
    bool posix = posix_host();
    if (record.name == "F05.C" && !changes.done[0]) {
        tree.remove("TOP/F05.C");
        changes.done[0] = true;
    } else if (record.name == "F17.C" && posix && !changes.done[1]) {
        tree.remove("TOP/F17.C");
        tree.fifo("TOP/F17.C");
        changes.done[1] = true;
    } else if (record.name == "SUB" && posix && !changes.done[2]) {
        std::rename(tree.path("TOP/SUB").c_str(), tree.path("TOP/OLD").c_str());
        tree.symlink("../ELSE", "TOP/SUB");
        changes.done[2] = true;
    }
}

struct Listed {
    std::string out;
    std::string err;
};

// The lines on standard error without the host's path of the tree in front
// of TOP, which each run's tree has of its own on Windows.
std::string below_the_tree(const std::string& err) {
    std::string lines;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        std::string line = err.substr(at, end - at);
        at = end == std::string::npos ? err.size() : end + 1;
        std::size_t name = line.find(": ");
        std::size_t top = line.find("TOP");
        if (name != std::string::npos && top != std::string::npos)
            line.erase(name + 2, top - name - 2);
        lines += line + "\n";
    }
    return lines;
}

// The tree made anew, then listed with the files on workers or each as it is found.
Listed list_tree(const ListingOptions& options, bool on_workers, bool as_terminal) {
    TempTree tree;
    for (int file = 0; file < 40; ++file) {
        char name[32];
        std::snprintf(name, sizeof name, "TOP/F%02d.C", file);
        std::string lines;
        for (int line = 0; line <= file % 9; ++line) {
            lines += "\tmov\tax,\x8a\xbf" + std::string(static_cast<std::size_t>(line * 7), 'x') +
                     "\t; " + name + "\r\n";
        }
        tree.write(name, lines);
    }
    for (const char* name : {"TOP/SUB/S.C", "TOP/TAIL/T1.C", "TOP/TAIL/T2.C", "TOP/E.C"}) {
        tree.write(name, std::string(name) + "\n\n");
    }
    tree.write("TOP/TAIL/EMPTY.C", "");
    tree.write("ELSE/SECRET.C", "secret\n");
    WorkingDirectory here(tree.root());
    reset_platform_state();
    changes = Changes{&tree, {}};
    set_found_hook(change_what_was_found);
    testing::internal::CaptureStderr();
    if (as_terminal) {
        out_capture_as_terminal_begin();
    } else {
        out_capture_begin();
    }
    ListingState state;
    FileListing listing;
    start_file_listing(listing, options, state, on_workers ? 3 : 0);
    list_file_argument("TOP\\*.C", options, state, nullptr, nullptr, &listing);
    list_file_argument("TOP\\T*.C", options, state, nullptr, nullptr, &listing);
    finish_file_listing(listing);
    Listed listed;
    listed.out = out_capture_end();
    listed.err = below_the_tree(testing::internal::GetCapturedStderr());
    set_found_hook(nullptr);
    return listed;
}

// The workers list what one thread lists, each file in the order found, and
// the problems come on standard error in the order one thread meets them:
// a file's, then the walk's after it, though the file was listed meanwhile.
TEST(ListedFiles, OnWorkersTheListingAndItsProblemsAreThoseOfOneThread) {
    ListingOptions paged;
    paged.fold_on = true;
    paged.fold_column = 9;
    paged.page_rows = 4;
    ListingOptions tabs;
    tabs.tab_width = 4;
    tabs.no_numbers = true;
    tabs.lines_to_show = 3;
    ListingOptions none;
    none.lines_to_show = 0;
    for (const ListingOptions& options : {ListingOptions(), paged, tabs, none}) {
        for (bool as_terminal : {false, true}) {
            Listed alone = list_tree(options, false, as_terminal);
            Listed workers = list_tree(options, true, as_terminal);
            EXPECT_TRUE(workers.out == alone.out) << options.page_rows << as_terminal;
            EXPECT_EQ(workers.err, alone.err);
            if (!posix_host()) continue;
            EXPECT_EQ(alone.err,
                      "dos: TOP/F05.C: No such file or directory\n"
                      "dos: TOP/F17.C: not a regular file, skipped\n"
                      "dos: TOP/SUB: Not a directory\n");
        }
    }
    forget_host_problems();
}

}  // namespace

}  // namespace dunex
