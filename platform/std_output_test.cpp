#include "platform/std_output.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/host/terminal.h"
#include "platform/testing.h"

namespace {

TEST(StdOutput, LineFeedsGoOutAsCrLfAndCrPasses) {
    out_capture_begin();
    out_text("a\nb\rc\n");
    out_byte('\n');
    write_line("line");
    // write_line adds its own line end even after a trailing LF, so this gives two of them.
    write_line("ends\n");
    EXPECT_EQ(out_capture_end(), "a\r\nb\rc\r\n\r\nline\r\nends\r\n\r\n");
}

TEST(StdOutput, FormatsAsPrintfDoes) {
    out_capture_begin();
    // -32768 fills its six columns exactly, while 12345 widens the four-column field rather than
    // losing a digit.
    out_printf("%-25s|%-8s.%-3s|%6d|%12d|%4d\n", "a:\\", "MAIN", "", -32768, 0, 12345);
    out_printf("%4d: %s\n", 7, "text");
    out_printf("%s %c%%\n", "a long field wider than its width", 'x');
    out_printf("%6lld|%4lld|%d\n", 1234567890123LL, -5LL, -1);
    EXPECT_EQ(out_capture_end(),
              "a:\\                      |MAIN    .   "
              "|-32768|           0|12345\r\n"
              "   7: text\r\n"
              "a long field wider than its width x%\r\n"
              "1234567890123|  -5|-1\r\n");
}

TEST(StdOutput, LongWritesPassWhole) {
    std::string big(300000, 'x');
    big[100000] = '\n';
    out_capture_begin();
    out_text(big);
    std::string out = out_capture_end();
    ASSERT_EQ(out.size(), big.size() + 1);
    // The LF at index 100000 becomes a CR there and an LF at 100001, so the output is one byte
    // longer and this slice shows both neighbours.
    EXPECT_EQ(out.substr(99999, 4), "x\r\nx");
}

// The digits are raised in place; the prefix widens as "%4d: " does.
TEST(StdOutput, LineNumbersRaisedInPlace) {
    struct Case {
        std::int64_t start;
        int raises;
        std::string prefix;
    };
    // The cases cross the carries: 9 to 10 uses up a padding space, 9999 to 10000 pushes the
    // prefix past four columns.
    const Case cases[] = {
        {1, 0, "   1: "},      {1, 8, "   9: "},
        {1, 9, "  10: "},      {9998, 1, "9999: "},
        {9999, 1, "10000: "},  {32767, 1, "32768: "},
        {65535, 1, "65536: "}, {99999, 1, "100000: "},
        {12345, 0, "12345: "}, {999'999'999'999, 1, "1000000000000: "},
    };
    for (const Case& c : cases) {
        LineNumber number;
        line_number_start(number, c.start);
        for (int i = 0; i < c.raises; ++i) line_number_raise(number);
        out_capture_begin();
        out_number_prefix(number);
        // Both calls write the prefix, hence c.prefix twice in the expected text.
        out_numbered_row(number, "row", 3);
        EXPECT_EQ(out_capture_end(), c.prefix + c.prefix + "row\r\n") << c.start;
    }
    out_capture_begin();
    out_plain("a\rb", 3);
    out_line_end();
    out_plain_row("c", 1);
    EXPECT_EQ(out_capture_end(), "a\rb\r\nc\r\n");
}

// In Shift-JIS every name reads back as CP932: a UTF-8 component in CP932 by
// character, exactly where it can be, a component that is not UTF-8 as
// stored but for bytes that begin no character; Windows names are CP932
// already.
TEST(StdOutput, NamesInShiftJisOneComponentAtATime) {
    struct Case {
        std::string stored;
        std::string written;  // on POSIX
        bool approximate;
    };
    const std::string geta = "\x81\xac";
    const Case cases[] = {
        {"A:\\SRC\\MAIN.ASM", "A:\\SRC\\MAIN.ASM", false},
        {"\xe3\x82\xb5\xe3\x83\x89\\\xe3\x83\x89", "\x83\x54\x83\x68\\\x83\x68", false},  // サド\ド
        {"\x95\x5c\\\xe8\xa1\xa8/x", "\x95\x5c\\\x95\x5c/x", false},  // Shift-JIS 表, UTF-8 表
        {"\xef\xbd\x9e", "\x81\x60", false},                          // ～ U+FF5E, CP932's own
        {"\xe3\x80\x9c", "\x81\x60", true},                           // 〜 U+301C, JIS's
        {"\xe2\x80\x96\xe2\x88\x92\xe2\x80\x94", "\x81\x61\x81\x7c\x81\x5c", true},  // ‖−—
        {"\xc2\xa2\xc2\xa3\xc2\xac", "\x81\x91\x81\x92\x81\xca", true},              // ¢£¬
        {"\xc2\xa5\xe2\x80\xbe", geta + geta, true},  // ¥‾: never 5C or 7E
        {"caf\xc3\xa9\\\xe8\xa1\xa8", "caf" + geta + "\\\x95\x5c", true},
        {"cafe\xcc\x81", "cafe" + geta, true},  // NFD: a combining mark
        {"\xed\x95\x9c\xf0\x9f\x98\x80\xe4\xb8\x82", geta + geta + geta, true},  // 한😀丂
        {"caf\xe9.asm", "caf" + geta + ".asm", true},                            // Latin-1
        {"\x88\x9f\xff", "\x88\x9f" + geta, true},
        {"\x80\xa0\xfd\xfe/\x82", geta + geta + geta + geta + "/" + geta, true},
        {"\x85\x40\x82\x20", geta + geta + " ", true},  // unassigned; no second byte
        {"\xb6\xc5\xf0\x40\xfa\x5c\\x", "\xb6\xc5\xf0\x40\xfa\x5c\\x", false},
    };
    for (const Case& c : cases) {
        out_capture_begin();
        out_name(c.stored);
        std::size_t counted = out_names_shown_approximately();
        EXPECT_EQ(out_capture_end(), names_are_cp932() ? c.stored : c.written) << c.stored;
        EXPECT_EQ(counted, !names_are_cp932() && c.approximate ? 1u : 0u) << c.stored;
    }
    // A field is padded by the bytes written: 表 and 〜 take two, é two, 😀 two.
    out_capture_begin();
    out_name_field("\xe8\xa1\xa8", 4, true);
    out_name_field("AB", 4, false);
    out_name_field("\xe3\x80\x9c\xc3\xa9", 5, true);
    out_name_field("\xf0\x9f\x98\x80", 3, false);
    EXPECT_EQ(out_capture_end(), names_are_cp932()
                                     ? "\xe8\xa1\xa8   AB\xe3\x80\x9c\xc3\xa9\xf0\x9f\x98\x80"
                                     : "\x95\x5c    AB\x81\x60\x81\xac  \x81\xac");
}

// What a thread writes into a buffer of its own is what it would have written
// to the stream, in either form: own texts, names, rows longer than the
// stream's buffer, a file's line cut between calls. Buffers written on
// threads at once and handed in order make the stream's bytes.
void write_sample(int k) {
    out_text("head \x95\x5c\n");
    out_name("SUB\\\xe8\xa1\xa8");
    LineNumber number;
    line_number_start(number, 9998 + k);
    const std::string long_row(300000 + k, 'r');
    out_numbered_row(number, long_row.data(), long_row.size());
    out_plain("\x82", 1);
    out_plain("\xa0 cut", 5);
    out_line_end();
    out_plain_row("plain", 5);
    out_page_break();
    out_printf("%4d|%s\n", k, "end");
}

TEST(StdOutput, BuffersWrittenApartMakeTheStreamsBytes) {
    for (bool terminal : {false, true}) {
        auto begin = [terminal] {
            if (terminal) {
                out_capture_as_terminal_begin();
            } else {
                out_capture_begin();
            }
            out_choose_form();
        };
        begin();
        for (int k = 0; k < 3; ++k) write_sample(k);
        std::string direct = out_capture_end();
        begin();
        std::vector<std::string> buffers(3);
        std::vector<std::thread> threads;
        for (int k = 0; k < 3; ++k) {
            threads.emplace_back([&buffers, k] {
                out_divert_begin(buffers[k]);
                write_sample(k);
                EXPECT_GT(out_diverted_size(), 300000u);
                out_divert_end();
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (const std::string& buffer : buffers) out_write_buffer(buffer);
        EXPECT_EQ(out_capture_end(), direct) << terminal;
    }
}

// Threads that write buffers come and go, a few at a time, each converting
// names too long to stay inside their strings: the writers they used are
// kept for the next, never undone as a thread ends, and the bytes are those
// one thread writes.
TEST(StdOutput, BuffersOfThreadsThatComeAndGoMakeTheStreamsBytes) {
    const std::string name = "\xe8\xa1\xa8-a-directory-name-longer-than-a-string-holds\\SUB";
    auto sample = [&name](int k) {
        out_name(name + std::to_string(k));
        out_text("\n");
        out_plain_row("row", 3);
    };
    out_capture_as_terminal_begin();
    out_choose_form();
    for (int k = 0; k < 6; ++k) sample(k);
    std::string direct = out_capture_end();
    for (int round = 0; round < 12; ++round) {
        out_capture_as_terminal_begin();
        out_choose_form();
        std::vector<std::string> buffers(6);
        std::vector<std::thread> threads;
        for (int k = 0; k < 6; ++k) {
            threads.emplace_back([&buffers, &sample, k] {
                out_divert_begin(buffers[static_cast<std::size_t>(k)]);
                sample(k);
                out_divert_end();
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (const std::string& buffer : buffers) out_write_buffer(buffer);
        EXPECT_EQ(out_capture_end(), direct) << round;
    }
}

}  // namespace
