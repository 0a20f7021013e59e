// What only the Windows host has: names that code page 932 cannot hold,
// hidden and system attributes, reparse points, long paths, and drives with
// current directories of their own (the own output file, known by its file
// index here, is tested for every host in platform_e2e_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// The tree's root is ASCII; the name is wide, as only the wide calls can make it.
std::wstring wide_path(const TempTree& tree, const std::wstring& relative) {
    std::wstring wide = L"\\\\?\\";
    for (char c : tree.path("")) wide += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return wide + relative;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

RunResult vimro(const TempTree& tree, const std::vector<std::string>& arguments) {
    return run_in(tree.root(), VIMRO_PATH, arguments);
}

TEST(Windows, ANameCodePage932CannotHoldIsReportedOnceAndSkipped) {
    TempTree tree;
    tree.write("A.ASM", "nop\n");
    // "cafe" with an e acute: best fit would make it "cafe".
    // One the pattern asks for, one it does not: only the first is reported.
    for (const wchar_t* name : {L"caf\u00e9.ASM", L"caf\u00e9.TXT"}) {
        HANDLE file = CreateFileW(wide_path(tree, name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    RunResult result = vimro(tree, {"*.ASM"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.out, "A       .ASM      1")) << result.out;
    EXPECT_FALSE(contains(result.out, "caf")) << result.out;
    EXPECT_TRUE(contains(result.err, ": name not reachable by a DOS path, skipped\n"))
        << result.err;
    EXPECT_TRUE(contains(result.err, ".ASM: name not reachable")) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;  // once
}

TEST(Windows, AnArgumentCodePage932CannotHoldEndsTheProgram) {
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    options.utf8_arguments = true;
    RunResult result = run_program(VIMRO_PATH, {"caf\xc3\xa9*.ASM"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vimro: caf?*.ASM: argument not representable in code page 932\n");
    // A kanji argument is held: it reaches the program as its Shift-JIS bytes.
    result = run_program(DUNEX_PATH, {"\xe6\xbc\xa2*.TXT"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "dunex: no file matches \x8a\xbf*.TXT\n");
}

TEST(Windows, HiddenAndSystemEntriesAreNeverFound) {
    TempTree tree;
    tree.write("SHOWN.ASM", "nop\n");
    tree.write("HIDDEN.ASM", "nop\n");
    tree.write("SYSTEM.ASM", "nop\n");
    tree.write("HIDE/IN.ASM", "nop\n");
    tree.set_attributes("HIDDEN.ASM", FILE_ATTRIBUTE_HIDDEN);
    tree.set_attributes("SYSTEM.ASM", FILE_ATTRIBUTE_SYSTEM);
    tree.set_attributes("HIDE", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    RunResult result = vimro(tree, {"*.ASM"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(contains(result.out, "SHOWN   .ASM")) << result.out;
    EXPECT_FALSE(contains(result.out, "HIDDEN")) << result.out;
    EXPECT_FALSE(contains(result.out, "SYSTEM")) << result.out;
    EXPECT_FALSE(contains(result.out, "IN      .ASM")) << result.out;
    EXPECT_EQ(result.err, "");
}

TEST(Windows, AReparsePointIsNeverFollowed) {
    TempTree tree;
    tree.write("REAL/R.ASM", "nop\n");
    if (!CreateSymbolicLinkW(wide_path(tree, L"LINK").c_str(), wide_path(tree, L"REAL").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2 /* unprivileged */) ||
        (GetFileAttributesW(wide_path(tree, L"LINK").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) ==
            0) {
        GTEST_SKIP() << "this host makes no reparse point";
    }
    RunResult result = vimro(tree, {"*.ASM"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(contains(result.out, "REAL\\")) << result.out;
    EXPECT_FALSE(contains(result.out, "LINK")) << result.out;
}

TEST(Windows, APathLongerThanMaxPathIsWalkedAndOpened) {
    TempTree tree;
    std::string directory;
    for (int level = 0; level < 14; ++level)
        directory += "LONG_DIRECTORY_NAME_" + std::to_string(level) + "/";
    ASSERT_GT(tree.path(directory).size(), 300u);
    tree.write(directory + "DEEP.ASM", "nop\n; note\n");
    RunResult result = vimro(tree, {"*.ASM"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(contains(result.out, "DEEP    .ASM      2      1      1")) << result.out;
    EXPECT_EQ(result.err, "");
}

// A drive letter without a separator names the drive's current directory.
TEST(Windows, ADriveRelativePathStartsAtTheDrivesCurrentDirectory) {
    TempTree tree;
    if (tree.root().size() != 2) GTEST_SKIP() << "the test tree has no drive of its own";
    tree.write("IN/TOP.TXT", "top\n");
    tree.write("SRC/IN/LOW.TXT", "low\n");
    RunOptions options;
    options.working_directory = tree.path("SRC");
    std::string drive = tree.root();
    RunResult relative = run_program(DUNEX_PATH, {drive + "IN\\*.TXT"}, options);
    EXPECT_EQ(relative.status, 0);
    EXPECT_EQ(relative.out, "\f   \r\n" + drive + "IN\\LOW.TXT\r\n      1: low\r\n");
    RunResult rooted = run_program(DUNEX_PATH, {drive + "\\IN\\*.TXT"}, options);
    EXPECT_EQ(rooted.out, "\f   \r\n" + drive + "\\IN\\TOP.TXT\r\n      1: top\r\n");
    // "\" alone is the root of the current drive, ".." what Windows makes of it.
    RunResult root = run_program(DUNEX_PATH, {"\\IN\\*.TXT"}, options);
    EXPECT_EQ(root.out, "\f   \r\n\\IN\\TOP.TXT\r\n      1: top\r\n");
    RunResult up = run_program(DUNEX_PATH, {"..\\IN\\*.TXT"}, options);
    EXPECT_EQ(up.out, "\f   \r\n..\\IN\\TOP.TXT\r\n      1: top\r\n");
}

// A name the user gives may be a device, as on DOS; a found one never is.
TEST(Windows, ANamedFileMayBeADevice) {
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    options.input = "A_KNJ_000B\n";
    RunResult result = run_program(MOXI_PATH, {"NUL"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "AB\r\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
