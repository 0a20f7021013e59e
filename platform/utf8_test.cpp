#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/host/terminal.h"
#include "platform/std_output.h"
#include "platform/testing.h"

namespace {

const std::string fffd = "\xef\xbf\xbd";

TEST(Utf8, ValidUtf8PassesAndAnythingElseIsReadAsCp932) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"plain ASCII \\ ~ \f\r\n", "plain ASCII \\ ~ \f\r\n"},
        {"\xe8\xa1\xa8 UTF-8", "\xe8\xa1\xa8 UTF-8"},
        {"\x95\x5c\x8e\xa6", "表示"},          // a 0x5C second byte stays in its kanji
        {"\xba\xd2\xdd\xc4\r\n", "ｺﾒﾝﾄ\r\n"},  // half-width katakana
        {"\x87\x40\xed\x40\xfa\x40", "①纊ⅰ"},  // the Microsoft additions
        {"a\x80-\xa0-\xfd\xfe\xff", "a" + fffd + "-" + fffd + "-" + fffd + fffd + fffd},
        {"\x85\x40\x81\xad", fffd + fffd + fffd + fffd},  // unassigned codes, both bytes
        {"\x82\n-", fffd + "\n-"},                        // a lead byte without its second byte
        {"\x82\xa0\x82", "あ" + fffd},                    // cut by the end of the text
        {"\xe8\xa1\x95\x5c", "\xe8\xa1\x95\x5c"},         // both readings fit: valid UTF-8 wins
    };
    for (const Case& c : cases) EXPECT_EQ(as_utf8(c.bytes), c.shown) << c.bytes;

    std::string out = "kept ";
    append_as_utf8("\x82\xa0", out);
    EXPECT_EQ(out, "kept あ");
}

TEST(Utf8, PiecesLeaveACutLeadByteForTheNextPiece) {
    std::string out;
    EXPECT_EQ(append_cp932_as_utf8("x\x82\xa0\x82", out, false), 3u);
    EXPECT_EQ(out, "xあ");
    EXPECT_EQ(append_cp932_as_utf8("\x82\xa2", out, false), 2u);
    EXPECT_EQ(append_cp932_as_utf8("\x82", out, true), 1u);
    EXPECT_EQ(out, "xあい" + fffd);
}

TEST(Utf8, TheStartOfALineIsJudgedWithoutTheSequenceItsEndCuts) {
    EXPECT_TRUE(starts_as_utf8(""));
    EXPECT_TRUE(starts_as_utf8("ab\xe8"));
    EXPECT_TRUE(starts_as_utf8("ab\xe8\xa1"));
    EXPECT_TRUE(starts_as_utf8("\xf0\x9f\x98"));
    EXPECT_FALSE(starts_as_utf8("\xe0\x80"));      // overlong even when cut
    EXPECT_FALSE(starts_as_utf8("\xed\xa0"));      // a surrogate
    EXPECT_FALSE(starts_as_utf8("\x95\x5c\xe8"));  // Shift-JIS before the cut
    EXPECT_FALSE(starts_as_utf8("ab\x82"));
}

// Each LF as the host's line end (CR LF on Windows).
std::string host_lines(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += host_line_end();
        } else {
            out += c;
        }
    }
    return out;
}

// What a UTF-8 terminal is sent for the lines of a file, handed to the writer
// as the listing does: the bytes of each line, then its end.
std::string shown_on_terminal(const std::string& written) {
    out_capture_as_terminal_begin();
    std::size_t at = 0;
    while (at < written.size()) {
        std::size_t lf = written.find('\n', at);
        std::size_t end = lf == std::string::npos ? written.size() : lf;
        out_plain(written.data() + at, end - at);
        if (lf == std::string::npos) break;
        out_line_end();
        at = lf + 1;
    }
    return out_capture_end();
}

TEST(TerminalOutput, EveryLineIsJudgedOnItsOwn) {
    EXPECT_EQ(shown_on_terminal("\x83\x74\x83\x40\n\xe8\xa1\xa8\n\f   \n"),
              host_lines("ファ\n\xe8\xa1\xa8\n\f   \n"));
    EXPECT_EQ(shown_on_terminal("no line end \x82\xa0"), "no line end あ");
    EXPECT_EQ(shown_on_terminal("cut at the end \x82"), "cut at the end " + fffd);
}

TEST(TerminalOutput, OwnTextsAreShiftJisAndNamesKeepTheirUtf8) {
    out_capture_as_terminal_begin();
    write_line("\x83\x74\x83\x40\x83\x43\x83\x8b");  // ファイル
    out_byte('\x95');                                // 表, a byte at a time
    out_byte('\x5c');
    out_printf(" %s|%-4d|\n", "\x8e\xa6", 7);
    EXPECT_EQ(out_capture_end(), host_lines("ファイル\n表 示|7   |\n"));

    out_capture_as_terminal_begin();
    out_name("\xe8\xa1\xa8\\\x95\x5c/\x88\x9f\xff");  // UTF-8, Shift-JIS, neither
    out_line_end();
    // Windows names are CP932 whole.
    EXPECT_EQ(out_capture_end(), names_are_cp932() ? host_lines("陦ｨ\\表/亜" + fffd + "\n")
                                                   : host_lines("表\\表/亜" + fffd + "\n"));
}

TEST(TerminalOutput, LinesCutByTheBufferAreJudgedWholeAndCharactersCarried) {
    // Output is buffered in 128 KiB blocks; these lines cross block borders.
    std::string sjis_line;
    while (sjis_line.size() < 200000) sjis_line += "a\x82\xa0";
    std::string utf8_line;
    while (utf8_line.size() < 200000) utf8_line += "あb";
    std::string short_line = std::string(131070, 'x') + "あ\n";
    std::string expected_sjis;
    while (expected_sjis.size() < sjis_line.size() * 4 / 3) expected_sjis += "aあ";
    std::string shown = shown_on_terminal(short_line + sjis_line + "\n" + utf8_line + "\n");
    std::string expected =
        host_lines(std::string(131070, 'x') + "あ\n" + expected_sjis + "\n" + utf8_line + "\n");
    auto differ = std::mismatch(shown.begin(), shown.end(), expected.begin(), expected.end());
    EXPECT_TRUE(shown == expected) << "sizes " << shown.size() << " and " << expected.size()
                                   << ", first difference at " << differ.first - shown.begin();
}

TEST(TerminalOutput, ALongLineIsJudgedOnItsFirst64KiB) {
    std::string line = std::string(65536, 'x') + "\x82\xa0\n";
    EXPECT_EQ(shown_on_terminal(line), host_lines(std::string(65536, 'x') + "\x82\xa0\n"));
    line = std::string(65535, 'x') + "\x82\xa0\n";
    EXPECT_EQ(shown_on_terminal(line), host_lines(std::string(65535, 'x') + "あ\n"));
}

TEST(TerminalOutput, FilesAndPipesGetTheBytes) {
    out_capture_begin();
    out_text("\x82\xa0\n");
    EXPECT_EQ(out_capture_end(), "\x82\xa0\r\n");
}

TEST(Utf8, ValidLineHeadsAndACharacterCutAtTheEnd) {
    EXPECT_TRUE(is_utf8_line_head("", false));
    EXPECT_TRUE(is_utf8_line_head("ascii", false));
    EXPECT_TRUE(is_utf8_line_head("\xe4\xba\x9c\xc3\xa9\xf0\x9f\x98\x80", false));
    EXPECT_FALSE(is_utf8_line_head("\x88\x9f", false));
    EXPECT_FALSE(is_utf8_line_head("a\xe4\xba", false));
    EXPECT_TRUE(is_utf8_line_head("a\xe4\xba", true));
    EXPECT_TRUE(is_utf8_line_head("a\xf0", true));
    EXPECT_FALSE(
        is_utf8_line_head("a\xe4"
                          "b",
                          true));
    EXPECT_FALSE(is_utf8_line_head("\xe0\x80\x80", false));  // overlong
    EXPECT_FALSE(is_utf8_line_head("\xed\xa0\x80", false));  // a surrogate
    EXPECT_FALSE(is_utf8_line_head("\xe0\x80", true));
}

}  // namespace
