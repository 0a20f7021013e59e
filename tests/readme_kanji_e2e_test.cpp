// The README's kanji workflow as it stands there: its round trips and its
// Makefile with MOXI beside the build, run by the shell on the README's own
// text with the built ZEB and MOXI first on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host_tools.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

const std::string code_indent = "      ";

std::vector<std::string> readme_lines() {
    std::string text = read_file(EXAMPLES_PATH "/../README.md");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// The README's example lines that begin with the text, unindented.
std::vector<std::string> readme_examples(const std::string& start) {
    std::vector<std::string> examples;
    for (const std::string& line : readme_lines()) {
        if (line.rfind(code_indent + start, 0) == 0)
            examples.push_back(line.substr(code_indent.size()));
    }
    return examples;
}

std::string programs_directory() {
    std::string zeb = ZEB_PATH;
    return zeb.substr(0, zeb.rfind('/'));
}

// The command line as bash runs it in the directory, ZEB and MOXI found
// on PATH as a user who installed them finds them.
RunResult run_shell(const std::string& directory, const std::string& command) {
    const char* path = std::getenv("PATH");
    RunOptions options;
    options.working_directory = directory;
    return run_program("/usr/bin/env",
                       {"PATH=" + programs_directory() + ":" + (path ? path : "/usr/bin:/bin"),
                        "bash", "-c", command},
                       options);
}

std::string without_crs(std::string text) {
    std::string kept;
    for (char c : text) {
        if (c != '\r') kept += c;
    }
    return kept;
}

TEST(ReadmeRoundTrip, TheShownFormGivesAnLfSourceBackAndCrLfComparesAsItStands) {
    std::vector<std::string> examples = readme_examples("ZEB T < ");
    ASSERT_FALSE(examples.empty());
    TempTree tree;
    // The DOS source as DOS editors write it, and the same text with LF
    // line ends, as editors on Linux write it and as the README's a.asm is.
    std::string dos_source = read_file(EXAMPLES_PATH "/kanji/PROG.ASM");
    ASSERT_NE(dos_source.find("\r\n"), std::string::npos);
    tree.write("work dir/PROG.ASM", dos_source);
    tree.write("work dir/a.asm", without_crs(dos_source));
    struct Case {
        std::string command;
        int status;
    };
    std::vector<Case> cases;
    for (const std::string& example : examples) cases.push_back({example, 0});
    // MOXI writes CR LF: the plain comparison holds for the CR LF source
    // and fails for the LF one.
    cases.push_back({"ZEB T < PROG.ASM > PROG.ZEB && MOXI T < PROG.ZEB | cmp - PROG.ASM", 0});
    cases.push_back({"ZEB T < a.asm > a.zeb && MOXI T < a.zeb | cmp - a.asm", 1});
    for (const Case& c : cases) {
        RunResult result = run_shell(tree.path("work dir"), c.command);
        EXPECT_EQ(result.status, c.status) << c.command << "\n" << result.out << result.err;
        tree.remove("work dir/T");
    }
}

}  // namespace
