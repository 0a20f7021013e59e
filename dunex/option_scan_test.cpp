/*
 * Runs scan_options over a table of command lines and compares the options it fills in, then the
 * arguments from the index it returns. Each row has its own ListingOptions and argv, so no option
 * carries over to the next. The rows mix repeated options, options after names, unknown letters,
 * signs, blanks and numbers around the largest 64-bit value.
 */
#include "dunex/option_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dunex {

namespace {

struct ScanCase {
    std::vector<std::string> arguments;  // after the program name
    std::int64_t lines_to_show;
    bool fold_on;
    std::int64_t fold_column;
    bool no_numbers;
    // What stands from the returned index on, which need not be the names: for X.C then -30 one
    // option counts, the index is 2, and -30 remains.
    std::vector<std::string> file_arguments;
};

// Expected both where the count keeps its default and where a number is cut to the largest value.
constexpr std::int64_t all = no_limit;

TEST(ScanOptions, EveryArgumentIsScannedAndTheFileRangeIsCounted) {
    const ScanCase cases[] = {
        {{"-30"}, 30, false, 0, false, {}},
        {{"-10", "-20", "X.C"}, 20, false, 0, false, {"X.C"}},
        {{"-G", "X.C"}, all, false, 0, true, {"X.C"}},
        {{"X.C", "-30"}, 30, false, 0, false, {"-30"}},
        {{"*.C", "-L80"}, all, true, 80, false, {"-L80"}},
        {{"-x", "X.C"}, all, false, 0, false, {"-x", "X.C"}},
        {{"-x", "-5", "X.C"}, 5, false, 0, false, {"-5", "X.C"}},
        {{"-", "X.C"}, all, false, 0, false, {"-", "X.C"}},
        {{"-0", "X.C"}, 0, false, 0, false, {"X.C"}},
        {{"-32768", "X.C"}, 32768, false, 0, false, {"X.C"}},
        {{"-40000", "X.C"}, 40000, false, 0, false, {"X.C"}},
        {{"-65536", "X.C"}, 65536, false, 0, false, {"X.C"}},
        {{"-32767x", "X.C"}, 32767, false, 0, false, {"X.C"}},
        {{"-9223372036854775807", "X.C"}, all, false, 0, false, {"X.C"}},
        {{"-9223372036854775806", "X.C"}, all - 1, false, 0, false, {"X.C"}},
        {{"-9223372036854775808", "X.C"}, all, false, 0, false, {"X.C"}},
        {{"-99999999999999999999", "X.C"}, all, false, 0, false, {"X.C"}},
        {{"-L-40", "X.C"}, all, true, 40, false, {"X.C"}},
        {{"-Lx", "X.C"}, all, true, 0, false, {"X.C"}},
        {{"-L", "X.C"}, all, true, 0, false, {"X.C"}},
        {{"-L 12", "X.C"}, all, true, 12, false, {"X.C"}},
        {{"-L+7", "X.C"}, all, true, 7, false, {"X.C"}},
        {{"-L32768", "X.C"}, all, true, 32768, false, {"X.C"}},
        {{"-L65541", "X.C"}, all, true, 65541, false, {"X.C"}},
        {{"-L-65536", "X.C"}, all, true, 65536, false, {"X.C"}},
        {{"-L99999999999999999999", "X.C"}, all, true, all, false, {"X.C"}},
        {{"-L0", "X.C"}, all, true, 0, false, {"X.C"}},
        {{"-l80", "-Gxyz", "X.C"}, all, true, 80, true, {"X.C"}},
        {{"-g", "X.C", "Y.C"}, all, false, 0, true, {"X.C", "Y.C"}},
    };
    for (const ScanCase& c : cases) {
        // argv needs writable characters and the cases are const, hence the copy; storage must not
        // grow while argv points into it.
        std::vector<std::string> storage = c.arguments;
        std::vector<char*> argv{const_cast<char*>("dunex")};
        for (std::string& a : storage) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(argv.size()) - 1;
        ListingOptions options;
        int first = scan_options(argc, argv.data(), options);
        std::string label = c.arguments.empty() ? "" : c.arguments[0];
        EXPECT_EQ(options.lines_to_show, c.lines_to_show) << label;
        EXPECT_EQ(options.fold_on, c.fold_on) << label;
        EXPECT_EQ(options.fold_column, c.fold_column) << label;
        EXPECT_EQ(options.no_numbers, c.no_numbers) << label;
        // Stops before the closing null pointer, from which no std::string may be built. An
        // argument counts once at most, so first never passes argc and the range cannot run
        // backwards.
        std::vector<std::string> files(argv.begin() + first, argv.end() - 1);
        EXPECT_EQ(files, c.file_arguments) << label;
    }
}

}  // namespace

}  // namespace dunex
