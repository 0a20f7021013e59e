#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(DosMatch, FollowsDosRulesForNamePartAndExtension) {
    const MatchCase cases[] = {
        {"*.*", "README", true},
        {"*.*", "A.ASM", true},
        {"*.*", "archive.tar.gz", true},
        {"*.", "README", true},
        {"*.", "A.ASM", false},
        {"*", "README", true},
        {"*", "A.ASM", false},
        {"????2.C", "2.C", false},
        {"????2.C", "AB2.C", false},
        {"????2.C", "ABCD2.C", true},
        {"????2.C", "ABCDE2.C", false},
        {"A?.C", "A.C", true},  // "?" matches nothing once the part has ended
        {"README", "README", true},
        {"README", "README.TXT", false},
        {"*.asm", "MAIN.ASM", true},
        {"*.ASM", "main.asm", true},
        {"*.asm", "main.asm.bak", false},
        {"A*B.C", "AXYZ.C", true},  // "*" ends the part, whatever follows it
        {"averylongname.text", "AVERYLONGNAME.TEXT", true},
        {"*.c", "a.cpp", false},
        {"", "A", false},
        // 表 is 0x95 0x5C: one character, and "?" takes both of its bytes.
        {"?.C", "\x95\x5c.C", true},
        {"\x95\x5c.C", "\x95\x5c.c", true},
        {"??.C", "\x95\x5c.C", true},
        // 亜 is 0x88 0x9F: a second byte above 0x7F is taken with its lead byte too.
        {"?.C", "\x88\x9f.C", true},
        // A Shift-JIS character whose second byte is a letter keeps its case.
        {"\x82\x61.C", "\x82\x41.C", false},
        // UTF-8 names: one sequence is one character.
        {"?.txt", "\xe8\xa1\xa8.txt", true},
        {"??.txt", "\xe8\xa1\xa8.txt", true},
        {"\xe8\xa1\xa8*.txt", "\xe8\xa1\xa8\xe7\xa4\xba.TXT", true},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(dos_match(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
    }
}

}  // namespace
