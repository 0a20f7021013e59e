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

// The README's example block that begins with the text, up to the next
// line of prose, unindented.
std::string readme_block(const std::string& start) {
    std::vector<std::string> lines = readme_lines();
    std::string block;
    bool inside = false;
    for (const std::string& line : lines) {
        if (!inside && line.rfind(code_indent + start, 0) != 0) continue;
        inside = true;
        if (line.empty()) {
            block += "\n";
        } else if (line.rfind(code_indent, 0) == 0) {
            block += line.substr(code_indent.size()) + "\n";
        } else {
            break;
        }
    }
    while (block.size() > 1 && block.compare(block.size() - 2, 2, "\n\n") == 0) block.pop_back();
    return block;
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

class ReadmeMakefile : public testing::Test {
  protected:
    void SetUp() override {
        std::string make, nasm;
        FIND_HOST_TOOL(make, "make", "make");
        FIND_HOST_TOOL(nasm, "nasm", "nasm");
        std::string makefile = readme_block("SOURCES := ");
        ASSERT_NE(makefile.find("ZEB --add"), std::string::npos) << makefile;
        std::vector<std::string> recipes = readme_examples("set -o pipefail; make");
        ASSERT_FALSE(recipes.empty());
        recipe_ = recipes[0];
        for (const std::string& recipe : recipes) EXPECT_EQ(recipe, recipe_);  // one recipe
        tree_.write(project_ + "Makefile", makefile);
        // The nasm example's sources, in upper-case DOS names, and an old
        // copy of the include file beside the Makefile, which nasm must
        // never take for the converted one.
        for (const char* name : {"MAIN.ASM", "DEFS.INC"}) {
            tree_.write(project_ + "src/" + name,
                        read_file(std::string(EXAMPLES_PATH "/nasm/") + name));
        }
        tree_.write(project_ + "DEFS.INC", read_file(EXAMPLES_PATH "/nasm/DEFS.INC"));
    }

    // The source with one call to a procedure that no source defines: a name
    // that this build adds to the table, which nasm's error then names.
    void call_an_undefined_procedure() const {
        std::string path = project_ + "src/MAIN.ASM";
        std::string source = read_file(tree_.path(path));
        std::string call = sjis("\tcall\t和を求める\r\n");
        std::size_t at = source.find(call);
        ASSERT_NE(at, std::string::npos);
        source.replace(at, call.size(), sjis("\tcall\t和を求めた\r\n"));
        tree_.write(path, source);
    }

    RunResult build() const { return run_shell(tree_.path(project_), recipe_); }

    void expect_the_undefined_procedure_named() const {
        RunResult result = build();
        EXPECT_EQ(result.status, 2) << result.out << result.err;  // make's, not MOXI's
        EXPECT_NE(result.out.find(sjis("error: symbol `和を求めた' not defined")),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find("_KNJ_"), std::string::npos) << result.out;
    }

    TempTree tree_;
    const std::string project_ = "my project/";
    std::string recipe_;
};

TEST_F(ReadmeMakefile, FromAFreshTreeItBuildsAndShowsTheMessagesInKanji) {
    RunResult result = build();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_GT(read_file(tree_.path(project_ + "build/PROG.COM")).size(), 50u);
    // make's own lines, and the map that nasm writes on standard output.
    EXPECT_NE(result.out.find("ZEB --add build/KANJI.TXT src/DEFS.INC src/MAIN.ASM\r\n"),
              std::string::npos)
        << result.out;
    for (const char* name : {"  開始\r\n", "  十進表示.割る\r\n", "  合計値\r\n"}) {
        EXPECT_NE(result.out.find(sjis(name)), std::string::npos) << name << "\n" << result.out;
    }
    EXPECT_EQ(result.out.find("_KNJ_"), std::string::npos) << result.out;

    // Nothing changed: make runs neither ZEB nor nasm again.
    RunResult again = build();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out.find("ZEB"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("nasm"), std::string::npos) << again.out;
}

// Every source, of either case, converted under make -j with one table that
// gives each of them back byte for byte.
TEST_F(ReadmeMakefile, EverySourceOfEitherCaseComesBackFromTheOneTable) {
    // Assembled with the others, though no source includes it.
    const std::string lower = crlf(sjis("文字列:\tdb\t'ok$'\t; 表示する文字列\n"));
    tree_.write(project_ + "src/text.inc", lower);
    RunResult result = build();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    for (const char* name : {"MAIN.ASM", "DEFS.INC", "text.inc"}) {
        std::string source = read_file(tree_.path(project_ + "src/" + name));
        RunResult restored =
            run_shell(tree_.path(project_), std::string("MOXI build/KANJI.TXT < build/") + name);
        EXPECT_EQ(restored.status, 0) << name;
        EXPECT_EQ(restored.out, source) << name;
    }
}

TEST_F(ReadmeMakefile, AFailedBuildOfAFreshTreeShowsTheNameInKanjiAndEndsWithMakesStatus) {
    call_an_undefined_procedure();
    expect_the_undefined_procedure_named();
}

TEST_F(ReadmeMakefile, ANameThatTheSameBuildAddsToTheTableIsShownInKanji) {
    RunResult first = build();
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    call_an_undefined_procedure();
    expect_the_undefined_procedure_named();
}

}  // namespace
