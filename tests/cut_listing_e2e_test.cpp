// dunex on a file large enough to be cut into pieces listed on every CPU: the
// same bytes as on one CPU, into a pipe, into a file and on a terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pty_run.h"
#include "tests/run_program.h"
#include "tests/sanitizers.h"
#include "tests/temp_tree.h"

namespace {

// About 7 MiB: short lines, Shift-JIS and UTF-8 ones, CRs, tabs, a NUL, a line
// of 3 MiB (longer than a piece and what is read past it), and a last line
// without LF.
std::string large_source() {
    std::string bytes;
    int number = 0;
    while (bytes.size() < 3u << 20) {
        bytes += "\tmov\tax," + std::to_string(number++ % 97) + "\r\n";
        if (number % 1000 == 0) {
            bytes += "; \x8a\xbf\x8e\x9a\r\n\xe8\xa1\xa8 utf8\n";
            bytes += std::string("cr\rin\0nul\r\n", 11);
        }
    }
    bytes += std::string(3u << 20, 'L') + "\r\n";
    while (bytes.size() < 7u << 20) bytes += "\tnop\t; " + std::to_string(number++) + "\r\n";
    return bytes + "last";
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CutListing, ALargeFileListsAsOnOneCpuIntoAPipeAFileAndATerminal) {
    SKIP_UNLESS_POSIX("a pseudo-terminal");
    TempTree tree;
    tree.write("BIG.ASM", large_source());
    RunOptions options;
    options.working_directory = tree.root();
    const std::vector<std::vector<std::string>> option_sets = {
        {"BIG.ASM"},
        {"-L80", "BIG.ASM"},
        {"--page", "60", "--tabs", "8", "-L80", "BIG.ASM"},
        {"--tabs", "3", "-G", "BIG.ASM"},
        {"-150000", "BIG.ASM"},
        {"--utf8", "--page", "7", "-L5", "BIG.ASM"},
    };
    for (const std::vector<std::string>& arguments : option_sets) {
        RunResult piped = run_on_every_cpu_and_one(DUNEX_PATH, arguments, options);
        EXPECT_EQ(piped.status, 0) << arguments[0];
        EXPECT_EQ(piped.err, "") << arguments[0];
        RunOptions into_file = options;
        into_file.stdout_path = tree.path("OUT.TXT");
        RunResult filed = run_program(DUNEX_PATH, arguments, into_file);
        EXPECT_EQ(filed.status, 0) << arguments[0];
        EXPECT_TRUE(file_text(into_file.stdout_path) == piped.out) << arguments[0];
    }
    // A UTF-8 terminal gets the host form, as --utf8 writes it into a pipe.
    RunOptions one = options;
    one.cpus = {first_usable_cpu()};
    RunResult host = run_program(DUNEX_PATH, {"--utf8", "-L80", "BIG.ASM"}, one);
    PtySetup setup;
    setup.directory = tree.root();
    setup.program = DUNEX_PATH;
    setup.arguments = {"-L80", "BIG.ASM"};
    setup.locale = "C.UTF-8";
    PtyRun terminal = run_with_pty(setup);
    EXPECT_EQ(terminal.status, 0);
    EXPECT_EQ(terminal.terminal.size(), host.out.size());
    EXPECT_TRUE(terminal.terminal == host.out);
}

// Rows that expand fifty times over (tabs at 8 columns folded at one column,
// a row for each column) and empty lines (a number for each byte) hold no
// more memory than short lines do, on every CPU: a piece's rows that would
// outgrow its place leave it as they are made.
TEST(CutListing, RowsThatExpandKeepTheResidentPeakBounded) {
    SKIP_UNLESS_POSIX("the child's peak resident set");
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory and quarantine are resident too";
#endif
    TempTree tree;
    {
        std::string line = std::string(40, '\t');
        for (int k = 0; k < 20; ++k) line += "x\t";
        line += "\r\n";
        std::string tabs;
        while (tabs.size() < 12u << 20) tabs += line;
        tree.write("TABS.ASM", tabs);
        tree.write("EMPTY.ASM", std::string(8u << 20, '\n'));
    }
    RunOptions options;
    options.working_directory = tree.root();
    options.stdout_path = "/dev/null";
    const std::vector<std::vector<std::string>> option_sets = {
        {"--tabs", "8", "-L1", "TABS.ASM"},
        {"--utf8", "--page", "60", "--tabs", "8", "-L1", "TABS.ASM"},
        {"EMPTY.ASM"},
    };
    for (const std::vector<std::string>& arguments : option_sets) {
        RunResult result = run_program(DUNEX_PATH, arguments, options);
        EXPECT_EQ(result.status, 0) << arguments[0];
        EXPECT_EQ(result.err, "") << arguments[0];
        EXPECT_GT(result.peak_resident_kib, 0) << arguments[0];
        EXPECT_LT(result.peak_resident_kib, 48 * 1024) << arguments[0];
    }
}

}  // namespace
