/*
 * Runs split_path over a table of arguments and compares the drive, directory, name and extension
 * it returns with the expected four, using both DOS and slash-separated paths.
 */
#include "numlist/file_search.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* argument;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

TEST(SplitPath, IntoDriveDirectoryNameAndExtension) {
    const SplitCase cases[] = {
        {"A:\\????2.C", "A:", "", "????2", "C"},
        {"A:\\SUB\\*.C", "A:", "\\SUB", "*", "C"},
        {"SUB\\*.C", "", "SUB", "*", "C"},
        {"*.C", "", "", "*", "C"},
        {"A:*.C", "A:", "", "*", "C"},
        {"..\\*.C", "", "..", "*", "C"},
        {"README", "", "", "README", ""},
        {"D.X\\F", "", "D.X", "F", ""},
        {"A:\\\x95\x5c", "A:", "", "\x95\x5c", ""},  // 表: its 0x5C is no separator
        {"\x95\x5c\\\x95\x5c.C", "", "\x95\x5c", "\x95\x5c", "C"},
        {"src/sub/*.c", "", "src/sub", "*", "c"},
        {"A:\\SUB\\", "A:", "\\SUB", "", ""},
        {"/usr/include/*.h", "", "/usr/include", "*", "h"},
        {"averylongname.extension", "", "", "averylongname", "extension"},
        {"a.b.c", "", "", "a.b", "c"},
    };
    for (const SplitCase& c : cases) {
        PathParts parts = split_path(c.argument);
        EXPECT_EQ(parts.drive, c.drive) << c.argument;
        EXPECT_EQ(parts.directory, c.directory) << c.argument;
        EXPECT_EQ(parts.name, c.name) << c.argument;
        EXPECT_EQ(parts.extension, c.extension) << c.argument;
    }
}

}  // namespace
