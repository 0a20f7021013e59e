#include "platform/text_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_report.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace {

// The block size in force while no test has set another. The boundary tests place a CR at offset
// block - 1, so they reach the border only while this equals the stream's own size.
constexpr std::size_t block = 128 * 1024;

// Reads with text_read_line until it returns 0. The limit counts the terminating NUL, so a piece
// has at most limit - 1 characters and line[length] stays inside the buffer.
std::vector<std::string> pieces(const std::string& path, LineEnds line_ends, int limit) {
    TextStream stream;
    std::vector<std::string> result;
    if (!text_open(stream, path, line_ends)) return {"<not opened>"};
    std::vector<char> line(static_cast<std::size_t>(limit));
    int length;
    while ((length = text_read_line(stream, line.data(), limit)) > 0) {
        EXPECT_EQ(line[static_cast<std::size_t>(length)], '\0');
        // The length is passed along because the text may hold NUL bytes, at which a plain C
        // string would end.
        result.emplace_back(line.data(), static_cast<std::size_t>(length));
    }
    text_close(stream);
    return result;
}

// The cooked text, block by block, cut after each LF.
std::vector<std::string> whole_lines(const std::string& path, LineEnds line_ends) {
    TextStream stream;
    if (!text_open(stream, path, line_ends)) return {"<not opened>"};
    std::string text;
    std::string_view bytes;
    while (text_read_block(stream, bytes)) text.append(bytes);
    text_close(stream);
    std::vector<std::string> result;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t lf = text.find('\n', at);
        // Text after the last LF becomes an entry of its own without an LF; a text that ends in LF
        // adds no empty entry.
        std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        result.push_back(text.substr(at, end - at));
        at = end;
    }
    return result;
}

std::vector<std::string> blocks(const std::string& path, LineEnds line_ends) {
    TextStream stream;
    std::vector<std::string> result;
    if (!text_open(stream, path, line_ends)) return {"<not opened>"};
    std::string_view bytes;
    while (text_read_block(stream, bytes)) result.emplace_back(bytes);
    text_close(stream);
    return result;
}

class TextStreamTest : public ::testing::Test {
  protected:
    TempTree tree;
    // Declared after tree because it needs the root, and members are destroyed in reverse order,
    // so this one goes before the tree does.
    WorkingDirectory here{tree.root()};
    using Lines = std::vector<std::string>;
};

TEST_F(TextStreamTest, BothLineEndDisciplines) {
    tree.write("F", "a\r\nb\rc\r\r\nd\r");
    // Only the CR directly before an LF goes: of "c\r\r\n" one CR stays, and so does the CR of
    // "b\rc" and the one that ends the file.
    EXPECT_EQ(pieces("F", LineEnds::drop_cr_before_lf, 100), (Lines{"a\n", "b\rc\r\n", "d\r"}));
    EXPECT_EQ(pieces("F", LineEnds::drop_every_cr, 100), (Lines{"a\n", "bc\n", "d"}));
    EXPECT_EQ(whole_lines("F", LineEnds::drop_cr_before_lf), (Lines{"a\n", "b\rc\r\n", "d\r"}));
}

TEST_F(TextStreamTest, CtrlZEndsTheStreamAndNulBytesAreDelivered) {
    // The length is given because the text holds a NUL: 10 bytes, counting the 0x1A as one. The
    // literal is split so that "ef" is not read as more digits of the hex escape.
    tree.write("F", std::string("ab\nc\0d\x1a"
                                "ef\n",
                                10));
    EXPECT_EQ(pieces("F", LineEnds::drop_every_cr, 100), (Lines{"ab\n", std::string("c\0d", 3)}));
    tree.write("G", std::string("x\r\x1a", 3));
    // The stream ends at the 0x1A, so no LF can follow the CR and it counts as text.
    EXPECT_EQ(pieces("G", LineEnds::drop_cr_before_lf, 100), (Lines{"x\r"}));
    tree.write("H",
               "\x1a"
               "abc\n");
    EXPECT_EQ(pieces("H", LineEnds::drop_every_cr, 100), Lines{});
}

TEST_F(TextStreamTest, TheLimitSplitsLongLines) {
    tree.write("F", "abcdefgh\nij\n");
    // A limit of 5 leaves four characters a piece. The eight letters fill two pieces exactly, so
    // their LF comes alone as a third.
    EXPECT_EQ(pieces("F", LineEnds::drop_every_cr, 5), (Lines{"abcd", "efgh", "\n", "ij\n"}));
}

TEST_F(TextStreamTest, CrLfAcrossABlockBoundary) {
    // The CR is the last byte of the first block, its LF the first of the next.
    std::string first(block - 1, 'a');
    tree.write("F", first + "\r\nz\r\n");
    EXPECT_EQ(whole_lines("F", LineEnds::drop_cr_before_lf), (Lines{first + "\n", "z\n"}));
    EXPECT_EQ(whole_lines("F", LineEnds::drop_every_cr), (Lines{first + "\n", "z\n"}));
    // A CR held back at the block's end that no LF follows is text.
    tree.write("G", first + "\rz\n");
    EXPECT_EQ(whole_lines("G", LineEnds::drop_cr_before_lf), (Lines{first + "\rz\n"}));
    EXPECT_EQ(whole_lines("G", LineEnds::drop_every_cr), (Lines{first + "z\n"}));
    // At the very end of the file the held CR is delivered.
    tree.write("H", first + "\r");
    EXPECT_EQ(whole_lines("H", LineEnds::drop_cr_before_lf), (Lines{first + "\r"}));
}

TEST_F(TextStreamTest, PiecesAndWholeLinesSpanBlocks) {
    std::string long_line(3 * block + 17, 'q');
    tree.write("F", long_line + "\nend");
    EXPECT_EQ(whole_lines("F", LineEnds::drop_every_cr), (Lines{long_line + "\n", "end"}));
    Lines split = pieces("F", LineEnds::drop_every_cr, 1024);
    // Rounds up: 393233 letters and the LF make 393234 bytes, which at 1023 a piece give 384 full
    // pieces and one of 402 bytes. The last 1 counts "end", so 386 in all.
    ASSERT_EQ(split.size(), (long_line.size() + 1 + 1022) / 1023 + 1);
    EXPECT_EQ(split[0], std::string(1023, 'q'));
    EXPECT_EQ(split.back(), "end");
}

TEST_F(TextStreamTest, BlocksHandOutEveryCookedByteOnce) {
    tree.write("F",
               "a\r\nb\rc\x1a"
               "d\n");
    EXPECT_EQ(blocks("F", LineEnds::drop_every_cr), Lines{"a\nbc"});
    EXPECT_EQ(blocks("F", LineEnds::keep_every_cr), Lines{"a\r\nb\rc"});
    EXPECT_EQ(blocks("F", LineEnds::keep_every_byte), Lines{"a\r\nb\rc\x1a"
                                                            "d\n"});
    // Blocks of two bytes cut the file as "a\r", "\nb", "\rc" and a last one that starts with
    // 0x1A. Dropped CRs leave a block shorter; they are not made up from the next.
    set_text_block_bytes(2);
    EXPECT_EQ(blocks("F", LineEnds::drop_every_cr), (Lines{"a", "\nb", "c"}));
    // A CR at a block's end waits for the next block.
    EXPECT_EQ(blocks("F", LineEnds::drop_cr_before_lf), (Lines{"a", "\nb", "\rc"}));
    // Zero brings back the default size, which the first block of the next file then confirms.
    set_text_block_bytes(0);
    std::string big(3 * block + 5, 'q');
    tree.write("G", big);
    Lines got = blocks("G", LineEnds::drop_every_cr);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].size(), block);
    EXPECT_EQ(got[3], "qqqqq");
}

// The bytes of F as a stream started with size delivers them, and the
// problem of the stream: a read after the file's known end would fail.
std::string sized_text(std::uint64_t size) {
    OpenedFile file;
    if (!text_open_file(file, "F")) return "<not opened>";
    TextStream stream;
    text_start_sized(stream, file, LineEnds::keep_every_byte, size);
    std::string text;
    std::string_view bytes;
    while (text_read_block(stream, bytes)) text.append(bytes);
    text_close(stream);
    return text + "|" + stream.problem;
}

TEST_F(TextStreamTest, ASizedStartReadsUpToItsSizeAndNoFurther) {
    tree.write("F", "ab\ncd\nef\n");
    struct Case {
        std::size_t block;
        std::uint64_t size;
        long reads;  // the reads the size takes: one more would fail; -1: not tried
        std::string text;
    };
    // Grown since its size was taken: as it stood. Shrunk: to its end. 0: a
    // host may give 0 for a file that holds bytes, read to its end.
    for (const Case& c : {Case{0, 9, 1, "ab\ncd\nef\n"}, Case{0, 4, 1, "ab\nc"},
                          Case{4, 9, 3, "ab\ncd\nef\n"}, Case{4, 6, 2, "ab\ncd\n"},
                          Case{0, 50, -1, "ab\ncd\nef\n"}, Case{4, 0, -1, "ab\ncd\nef\n"}}) {
        SCOPED_TRACE(c.size);
        set_text_block_bytes(c.block);
        fail_text_read_after(c.reads, EIO);
        EXPECT_EQ(sized_text(c.size), c.text + "|");
        fail_text_read_after(-1, 0);
    }
    set_text_block_bytes(0);
}

TEST_F(TextStreamTest, OpeningResolvesCaseAndRefusesDirectories) {
    tree.write("SUB/ReadMe.Txt", "hello\n");
    reset_platform_state();
    EXPECT_EQ(pieces("sub\\README.TXT", LineEnds::drop_every_cr, 100), Lines{"hello\n"});
    // POSIX only: every drive is rooted at the working directory.
    if (posix_host()) {
        EXPECT_EQ(pieces("A:\\SUB\\readme.txt", LineEnds::drop_every_cr, 100), Lines{"hello\n"});
    }
    EXPECT_EQ(host_problem_count(), 0);
    TextStream stream;
    // A directory is refused with or without a trailing backslash, and neither refusal counts as a
    // host problem.
    EXPECT_FALSE(text_open(stream, "SUB", LineEnds::drop_every_cr));
    EXPECT_FALSE(text_open(stream, "SUB\\", LineEnds::drop_every_cr));
    EXPECT_FALSE(text_open(stream, "MISSING", LineEnds::drop_every_cr, WhenMissing::quiet));
    EXPECT_EQ(host_problem_count(), 0);
    // Without WhenMissing::quiet the same missing name is counted, so the count goes from 0 to 1.
    EXPECT_FALSE(text_open(stream, "MISSING", LineEnds::drop_every_cr));
    EXPECT_EQ(host_problem_count(), 1);
}

}  // namespace
