/*
 * Runs the path parser over a table of texts and compares validity, host root, directories and
 * last component with what each row expects. The directories are joined into one bracketed string,
 * so that a row can state them as a single literal.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The brackets keep the component boundaries visible: "[SRC][SUB]" differs from "[SRCSUB]", and no
// directories at all give an empty string.
std::string directories_of(const ParsedPath& parsed) {
    std::string joined;
    for (std::string_view d : parsed.directories) {
        joined += '[';
        joined += d;
        joined += ']';
    }
    return joined;
}

struct PathCase {
    const char* path;
    bool valid;
    bool host;
    const char* directories;
    const char* last;
};

TEST(ParseDosPath, SplitsAtBothSeparatorsAndKnowsDrives) {
    // A digit is no drive letter, so the colon of "1:\x" falls in the first component and is
    // refused, while the one in "dir\a:b.asm" comes after a separator and stays in the name.
    const PathCase cases[] = {
        {"A:\\SRC\\*.ASM", true, false, "[SRC]", "*.ASM"},
        {"a:SRC\\*.ASM", true, false, "[SRC]", "*.ASM"},
        {"\\SRC\\*.ASM", true, false, "[SRC]", "*.ASM"},
        {"SRC/SUB\\x.c", true, false, "[SRC][SUB]", "x.c"},
        {"SRC\\\\.\\SUB\\", true, false, "[SRC][SUB]", ""},
        {"..\\*.C", true, false, "[..]", "*.C"},
        {"/usr/include/*.h", true, true, "[usr][include]", "*.h"},
        {"A:/usr/x", true, false, "[usr]", "x"},
        {"A:", true, false, "", ""},
        {"AB:\\x", false, false, "", ""},
        {"1:\\x", false, false, "", ""},
        {"dir\\a:b.asm", true, false, "[dir]", "a:b.asm"},
        // 表 (0x95 0x5C) in a Shift-JIS text is one character, no separator.
        {"A:\\\x95\x5c\\x", true, false, "[\x95\x5c]", "x"},
        {"\x95\x5c", true, false, "", "\x95\x5c"},
        // In valid UTF-8 every 0x5C separates.
        {"\xe8\xa1\xa8\\x", true, false, "[\xe8\xa1\xa8]", "x"},
    };
    for (const PathCase& c : cases) {
        ParsedPath parsed = parse_dos_path(c.path);
        EXPECT_EQ(parsed.valid, c.valid) << c.path;
        // An invalid result carries no parts, so only its validity is compared.
        if (!parsed.valid) continue;
        EXPECT_EQ(parsed.from_host_root, c.host) << c.path;
        EXPECT_EQ(directories_of(parsed), c.directories) << c.path;
        EXPECT_EQ(parsed.last, c.last) << c.path;
    }
}

}  // namespace
