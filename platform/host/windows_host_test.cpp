/*
 * Checks the Windows host helpers against fixed values: conversion between code page 932 and wide
 * text in both directions, error codes mapped to errno numbers, and the prefix for long paths.
 */
#include "platform/host/windows_host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>

namespace {

TEST(WindowsHost, CodePage932BothWaysWithoutBestFit) {
    std::wstring wide;
    // Two double-byte characters, 0x92 0x6C and 0x83 0x4A, whose second bytes are the letters l
    // and J, then the single byte 0xB1. It is an ASSERT because the way back starts from wide.
    ASSERT_TRUE(cp932_to_wide("\x92l\x83J\xb1", wide));  // 値, カ, half-width ｱ
    EXPECT_EQ(wide, L"\u5024\u30ab\uff71");
    std::string text;
    EXPECT_TRUE(wide_to_cp932(wide, text));
    EXPECT_EQ(text, "\x92l\x83J\xb1");
    // A lead byte without its second byte is no character.
    EXPECT_FALSE(cp932_to_wide("A\x92", wide));
    // Best fit would give "e" and "a": the used-default check refuses both.
    EXPECT_FALSE(wide_to_cp932(L"caf\u00e9", text));
    // A refused conversion still leaves the part before the refused character.
    EXPECT_EQ(text.substr(0, 3), "caf");
    EXPECT_FALSE(wide_to_cp932(L"\u0101", text));
    EXPECT_TRUE(wide_to_cp932(L"", text));
    EXPECT_EQ(text, "");
}

TEST(WindowsHost, ErrorsTakeThePosixReasonsWhereOneMatches) {
    struct Case {
        unsigned long code;
        // 0 where no errno matches, as for ERROR_INVALID_PARAMETER.
        int error_number;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EACCES},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_INVALID_HANDLE, EBADF},
        {ERROR_NO_DATA, EPIPE},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_CRC, EIO},
        {ERROR_INVALID_PARAMETER, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(errno_of_windows_error(c.code), c.error_number) << c.code;
}

TEST(WindowsHost, LongPathsTakeTheVerbatimForm) {
    EXPECT_EQ(long_path(L"C:\\SRC"), L"\\\\?\\C:\\SRC");
    // A path that has the prefix already comes back unchanged.
    EXPECT_EQ(long_path(L"\\\\?\\C:\\SRC"), L"\\\\?\\C:\\SRC");
}

}  // namespace
