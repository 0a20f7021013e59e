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
// directory 0x95 and ".ASM": its files are counted at every level. It is a
// name of a file here too, as a shell leaves an expanded pattern: noted.
TEST(TypedNames, AShiftJisPatternWithA5cIsCountedAtEveryLevel) {
    TempTree tree;
    const std::string table = sjis("表");
    tree.write(table + ".ASM", "\tnop\n");
    tree.write("SUB/" + table + ".ASM", "\tnop\n");
    tree.write(sjis("ソフト") + "/" + table + ".ASM", "\tnop\n");
    tree.write("SUB/OTHER.ASM", "\tnop\n");
    const std::string note = "vimro: " + table +
                             ".ASM names a file here; if the shell expanded a pattern, quote it: "
                             "vimro '*.asm'\n";
    RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"--json", table + ".ASM"});
    EXPECT_EQ(vimro.status, 0);
    EXPECT_EQ(vimro.err, note);
    json report = json::parse(vimro.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << vimro.out;
    EXPECT_EQ(report["total"]["files"], 3);
    // The designed report: every row's directory text as the walk built it.
    RunResult designed = run_in(tree.root(), VIMRO_PATH, {table + ".ASM"});
    EXPECT_EQ(designed.status, 0);
    EXPECT_EQ(designed.err, note);
    EXPECT_NE(designed.out.find("SUB\\"), std::string::npos);
    EXPECT_NE(designed.out.find(sjis("ソフト") + "\\"), std::string::npos);
    RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"-G", table + ".ASM"});
    EXPECT_EQ(dunex.status, 0);
    EXPECT_EQ(std::count(dunex.out.begin(), dunex.out.end(), '\f'), 3) << dunex.out;
}

// The characters at both ends of the lead-byte ranges (81, 9F, E0, FC), each
// with a second byte at an end of its ranges (40, 7E, 80, FC).
std::vector<std::string> range_end_characters() {
    std::vector<std::string> characters;
    for (char lead : {'\x81', '\x9f', '\xe0', '\xfc'}) {
        for (char trail : {'\x40', '\x7e', '\x80', '\xfc'}) {
            characters.push_back(std::string{lead, trail});
        }
    }
    return characters;
}

// Such a character is one character to "?" in a pattern ("?" also matches
// nothing once the name has ended), and to a literal character of it.
TEST(TypedNames, ACharacterAtARangeEndIsOneCharacterToAPattern) {
    SKIP_UNLESS_POSIX("names that code page 932 does not hold");
    for (const std::string& c : range_end_characters()) {
        TempTree tree;
        tree.write(c + ".ASM", "\tnop\n");
        tree.write("SUB/" + c + "X.ASM", "\tnop\n");
        tree.write("XX.ASM", "\tnop\n");
        for (const auto& [pattern, files] : std::vector<std::pair<std::string, int>>{
                 {"?.ASM", 1}, {"??.ASM", 3}, {c + "?.ASM", 2}}) {
            RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"--json", pattern});
            EXPECT_EQ(vimro.status, 0) << hex(c) << " " << hex(pattern) << ": " << vimro.err;
            json report = json::parse(vimro.out, nullptr, false);
            ASSERT_FALSE(report.is_discarded()) << vimro.out;
            EXPECT_EQ(report["total"]["files"], files) << hex(c) << " " << hex(pattern);
            RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"-G", pattern});
            EXPECT_EQ(std::count(dunex.out.begin(), dunex.out.end(), '\f'), files)
                << hex(c) << " " << hex(pattern);
        }
    }
}

// A directory whose name ends in a lead byte would join the separator after
// it as a pair: no path the programs build can name it again, so it is
// reported and left out, whichever lead byte it is.
TEST(TypedNames, ANameEndingInALeadByteAtARangeEndIsReported) {
    SKIP_UNLESS_POSIX("names that code page 932 does not hold");
    for (char lead : {'\x81', '\x9f', '\xe0', '\xfc'}) {
        TempTree tree;
        tree.write(std::string("X") + lead + "/A.ASM", "\tnop\n");
        tree.write("B.ASM", "\tnop\n");
        RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"--json", "*.ASM"});
        EXPECT_EQ(vimro.status, 1) << hex(std::string(1, lead));
        EXPECT_EQ(std::count(vimro.err.begin(), vimro.err.end(), '\n'), 1) << vimro.err;
        json report = json::parse(vimro.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << vimro.out;
        EXPECT_EQ(report["total"]["files"], 1) << hex(std::string(1, lead));
        RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"-G", "*.ASM"});
        EXPECT_EQ(dunex.status, 1) << hex(std::string(1, lead));
        EXPECT_EQ(std::count(dunex.out.begin(), dunex.out.end(), '\f'), 1);
    }
}

// A folded row never ends inside such a character: it folds as a kanji from
// the middle of the ranges (88 9F, 亜) folds.
TEST(TypedNames, AFoldedLineKeepsACharacterAtARangeEndWhole) {
    const std::string middle = "\x88\x9f";
    auto rows = [](const std::string& c, const char* column) {
        TempTree tree;
        tree.write("F.C", "AB" + c + "C" + c + c + "\r\n");
        RunResult dunex = run_in(tree.root(), DUNEX_PATH, {column, "F.C"});
        EXPECT_EQ(dunex.status, 0) << dunex.err;
        std::size_t header_end = dunex.out.find("\r\n");  // the form feed's header
        return header_end == std::string::npos ? dunex.out : dunex.out.substr(header_end + 2);
    };
    for (const char* column : {"-L1", "-L2", "-L3", "-L4", "-L5"}) {
        std::string expected = rows(middle, column);
        for (std::string::size_type at = expected.find(middle); at != std::string::npos;
             at = expected.find(middle, at + 2)) {
            expected[at] = '\0';  // marked, put back below
        }
        for (const std::string& c : range_end_characters()) {
            std::string want = expected;
            for (std::string::size_type at = want.find('\0'); at != std::string::npos;
                 at = want.find('\0', at + 2)) {
                want.replace(at, 2, c);
            }
            EXPECT_EQ(rows(c, column), want) << hex(c) << " " << column;
        }
    }
}

}  // namespace
