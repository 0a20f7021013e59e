// Typed arguments split by their own encoding, never at a byte inside a
// character: directories of every kind of name, typed to vimro and to dunex.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

using json = nlohmann::json;

struct NameCase {
    const char* title;
    std::string name;        // the directory's name, its bytes as stored
    bool posix_only = true;  // Windows stores only names that code page 932 holds
};

std::vector<NameCase> name_cases() {
    return {
        {"ASCII", "SRC", false},
        {"Shift-JIS, second byte 0x5C", sjis("ソフト"), false},
        {"Shift-JIS kanji and 0x5C", sjis("表示"), false},
        {"UTF-8 ending in a lead-byte value (ド: 89)", "サウンド"},
        {"UTF-8 ending in a lead-byte value (〜: 9C)", "波〜"},
        {"UTF-8 ○ (its last byte 8B)", "○"},
        {"half-width kana, Shift-JIS", sjis("ｻｳﾝﾄﾞ"), false},
        {"half-width kana, UTF-8", "ｻｳﾝﾄﾞ"},
        {"Greek, Shift-JIS", sjis("αβ"), false},
        {"Greek, UTF-8", "αβ"},
        {"UTF-8 without a CP932 form", "Ärger\xf0\x9f\x98\x80"},
        {"neither encoding", "\x80\xfd"},
    };
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

TEST(TypedNames, EachDirectoryIsSearchedByBothSplits) {
    for (const NameCase& c : name_cases()) {
        if (c.posix_only && !posix_host()) continue;
        TempTree tree;
        tree.write(c.name + "/A.ASM", "\tnop\n");
        tree.write(c.name + "/SUB/B.ASM", "\tnop\n\tnop\n");
        tree.write("OUT.ASM", "\tnop\n");  // what a split at the wrong byte might find
        const std::string argument = c.name + "\\*.ASM";

        RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"--json", argument});
        EXPECT_EQ(vimro.status, 0) << c.title;
        EXPECT_EQ(vimro.err, "") << c.title;
        json report = json::parse(vimro.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << c.title << "\n" << vimro.out;
        ASSERT_EQ(report["files"].size(), 2u) << c.title;
        // The whole path on Windows ("N:\\..." as the host names the tree), below
        // the working directory on POSIX.
        std::string path_bytes = report["files"][0]["path_bytes"];
        std::string expected =
            posix_host() ? hex("./" + c.name + "/A.ASM") : hex(c.name + "\\A.ASM");
        EXPECT_EQ(
            path_bytes.substr(path_bytes.size() - std::min(path_bytes.size(), expected.size())),
            expected)
            << c.title;
        if (posix_host()) {
            EXPECT_EQ(path_bytes, expected) << c.title;
        }
        EXPECT_EQ(report["total"]["total_lines"], 3) << c.title;

        RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"-G", argument});
        EXPECT_EQ(dunex.status, 0) << c.title;
        // At most the one note of a run that counts the names written as stored
        // into the Shift-JIS stream; no problem, no missing directory.
        EXPECT_TRUE(dunex.err.empty() || (dunex.err.find('\n') == dunex.err.size() - 1 &&
                                          dunex.err.find(" name") != std::string::npos &&
                                          dunex.err.find("No such file") == std::string::npos &&
                                          dunex.err.find("not reachable") == std::string::npos))
            << c.title << ": " << dunex.err;
        // The file bytes pass unchanged, whatever the names' form.
        std::size_t first = dunex.out.find("\\A.ASM\r\n   \tnop\r\n");
        std::size_t second = dunex.out.find("\\SUB\\B.ASM\r\n   \tnop\r\n\tnop\r\n");
        EXPECT_NE(first, std::string::npos) << c.title << "\n" << dunex.out;
        EXPECT_NE(second, std::string::npos) << c.title << "\n" << dunex.out;
        EXPECT_LT(first, second) << c.title;
        EXPECT_EQ(std::count(dunex.out.begin(), dunex.out.end(), '\f'), 2) << c.title;
    }
}

// A Shift-JIS 表 (95 5C) typed as the whole pattern is a pattern, not a
// directory 0x95 and ".ASM": its files are counted at every level.
TEST(TypedNames, AShiftJisPatternWithA5cIsCountedAtEveryLevel) {
    TempTree tree;
    const std::string table = sjis("表");
    tree.write(table + ".ASM", "\tnop\n");
    tree.write("SUB/" + table + ".ASM", "\tnop\n");
    tree.write(sjis("ソフト") + "/" + table + ".ASM", "\tnop\n");
    tree.write("SUB/OTHER.ASM", "\tnop\n");
    RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"--json", table + ".ASM"});
    EXPECT_EQ(vimro.status, 0);
    EXPECT_EQ(vimro.err, "");
    json report = json::parse(vimro.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << vimro.out;
    EXPECT_EQ(report["total"]["files"], 3);
    // The designed report: every row's directory text as the walk built it.
    RunResult designed = run_in(tree.root(), VIMRO_PATH, {table + ".ASM"});
    EXPECT_EQ(designed.status, 0);
    EXPECT_EQ(designed.err, "");
    EXPECT_NE(designed.out.find("SUB\\"), std::string::npos);
    EXPECT_NE(designed.out.find(sjis("ソフト") + "\\"), std::string::npos);
    RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"-G", table + ".ASM"});
    EXPECT_EQ(dunex.status, 0);
    EXPECT_EQ(std::count(dunex.out.begin(), dunex.out.end(), '\f'), 3) << dunex.out;
}

}  // namespace
