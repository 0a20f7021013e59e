/*
 * Checks the line counts in two ways: against tables of expected values, and by counting the same
 * bytes along different routes that must agree. The fixture writes each text to one file and
 * counts it whole; other tests cut a text into pieces or cuts and compare the sums with the whole.
 * The block size set by set_text_block_bytes outlives a single count, so the tests that change it
 * set it back to 0 when their loops are done.
 */
#include "vimro/line_count.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "tests/line_by_line_count.h"
#include "tests/temp_tree.h"

namespace vimro {

namespace {

// The line is a std::string rather than a C string so that it can hold a NUL. commented marks a
// statement with a ";" after its code; a comment line has it false, even with a second ";" in it.
struct ClassifyCase {
    std::string line;
    LineClass line_class;
    bool commented;
};

// A NUL ends what is looked at: two spaces, a NUL and "; x" make a blank line, and the ";" after
// "nop" and a NUL does not make the statement commented. Those two cases give their length of 7,
// since a string built from the bare literal would stop at the NUL.
TEST(ClassifyLine, ByTheFirstNonBlankByte) {
    const ClassifyCase cases[] = {
        {"\tmov ax,1\n", LineClass::statement, false},
        {"\tmov ax,1 ; one\n", LineClass::statement, true},
        {"\tdb ';', 0 ; two\n", LineClass::statement, true},
        {"\tdb ';'\n", LineClass::statement, true},  // no quotes are recognised
        {"label:", LineClass::statement, false},
        {"; comment\n", LineClass::comment_line, false},
        {" \t ; indented comment; with more\n", LineClass::comment_line, false},
        {"\n", LineClass::blank_line, false},
        {"", LineClass::blank_line, false},
        {" \t \n", LineClass::blank_line, false},
        {" \t ", LineClass::blank_line, false},
        {"\fpage\n", LineClass::statement, false},
        {"\x81\x40x\n", LineClass::statement, false},  // a full-width space is no blank
        {std::string("  \0; x\n", 7), LineClass::blank_line, false},
        {std::string("nop\0;x\n", 7), LineClass::statement, false},
        {"\x83\x5c;x\n", LineClass::statement, true},  // ソ ends in 0x5C, ";" still counts
    };
    for (const ClassifyCase& c : cases) {
        LineKind kind = classify_line(c.line.c_str(), c.line.size());
        EXPECT_EQ(kind.line_class, c.line_class) << c.line;
        EXPECT_EQ(kind.commented, c.commented) << c.line;
    }
}

class LineCountTest : public ::testing::Test {
  protected:
    // The text stays behind as F.ASM after the call, which the test of the pieces relies on when
    // it opens that file itself.
    LineCounts count(const std::string& bytes) {
        tree.write("F.ASM", bytes);
        LineCounts counts;
        TextStream stream;
        EXPECT_TRUE(count_file_lines("F.ASM", stream, counts));
        return counts;
    }
    // Declared before here, whose initializer needs its root; members are destroyed in reverse
    // order, so here goes before the tree does.
    TempTree tree;
    WorkingDirectory here{tree.root()};
};

struct CountCase {
    std::string bytes;
    LineCounts counts;  // total, statements, comments, commented statements, blank
};

// Statements, comments and blank lines add up to the total, while commented statements are a part
// of the statements. All five parameters have one type, so the compiler does not notice two that
// are swapped.
LineCounts counts_of(std::int64_t total, std::int64_t statements, std::int64_t comments,
                     std::int64_t commented, std::int64_t blank) {
    return LineCounts{total, statements, comments, commented, blank};
}

// EXPECT rather than ASSERT, so one wrong count does not hide the other four; the label tells
// which case of a loop failed.
void expect_counts(const LineCounts& got, const LineCounts& wanted, const std::string& label) {
    EXPECT_EQ(got.total_lines, wanted.total_lines) << label;
    EXPECT_EQ(got.statements, wanted.statements) << label;
    EXPECT_EQ(got.comment_lines, wanted.comment_lines) << label;
    EXPECT_EQ(got.commented_statements, wanted.commented_statements) << label;
    EXPECT_EQ(got.blank_lines, wanted.blank_lines) << label;
}

std::string repeated(const std::string& line, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += line;
    return all;
}

// A line of any length counts once, classified as a whole, also where it
// crosses the reader's blocks.
TEST_F(LineCountTest, ALineOfAnyLengthCountsOnce) {
    const std::string x1022(1022, 'x');
    const std::string x1023(1023, 'x');
    const CountCase cases[] = {
        {x1022 + "\n", counts_of(1, 1, 0, 0, 0)},
        {x1023 + "\n", counts_of(1, 1, 0, 0, 0)},
        {";" + std::string(2499, 'x') + "\n", counts_of(1, 0, 1, 0, 0)},
        {"\t" + std::string(2400, 'x') + " ; far\n", counts_of(1, 1, 0, 1, 0)},
        {std::string(3000, ' ') + "\n", counts_of(1, 0, 0, 0, 1)},
        {std::string(3000, '\t') + "x", counts_of(1, 1, 0, 0, 0)},
        {"nop" + std::string(3000, 'x') + std::string("\0;\n", 3), counts_of(1, 1, 0, 0, 0)},
        {std::string(2000, ' ') + std::string("\0 x;\n", 5), counts_of(1, 0, 0, 0, 1)},
        {repeated("ab\r", 600), counts_of(1, 1, 0, 0, 0)},  // CR alone: one long line
    };
    // With blocks of 1, 7 or 1000 bytes the 3000-byte lines span several blocks, so what is known
    // of a line (its first non-blank byte, a ";" seen, a NUL met) has to carry over from one block
    // to the next.
    for (std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        set_text_block_bytes(block);
        for (const CountCase& c : cases) {
            expect_counts(count(c.bytes), c.counts,
                          c.bytes.substr(0, 20) + " block " + std::to_string(block));
        }
    }
    // Back to 0 first, so the long line is read at the 64 KiB that count_file_lines asks for; 10
    // MiB is 160 times that.
    set_text_block_bytes(0);
    expect_counts(count(std::string(10 * 1024 * 1024, 'x') + "\n;\n"), counts_of(2, 1, 1, 0, 0),
                  "10 MiB line");
}

TEST_F(LineCountTest, CtrlZAndCrLf) {
    // Three lines stand before the 0x1A: a statement, a CR LF alone that counts as blank, and a
    // comment. The 0x1A at the start of the fourth adds no line, and nothing after it is counted.
    expect_counts(count("a\r\n\r\n;c\r\n\x1a"
                        "more\nlines\n"),
                  counts_of(3, 1, 1, 0, 1), "ctrl-z");
    // The literal is split because a hex escape takes in every hex digit that follows, and "a" is
    // one.
    expect_counts(count("\x1a"
                        "a\n"),
                  counts_of(0, 0, 0, 0, 0), "ctrl-z first");
}

// 32768 and 65536 are one past the largest signed and unsigned 16-bit values. The doubled total of
// 8,000,000,000 also lies beyond 32 bits, so add_counts must sum in 64.
TEST_F(LineCountTest, CountersAreExactPast16Bits) {
    const std::string lines = repeated("x\n", 32768);
    EXPECT_EQ(count(lines).total_lines, 32768);
    EXPECT_EQ(count(lines + lines).total_lines, 65536);
    LineCounts big{4'000'000'000, 3'000'000'000, 600'000'000, 70'000, 400'000'000};
    LineCounts total;
    add_counts(total, big);
    add_counts(total, big);
    expect_counts(total,
                  counts_of(8'000'000'000, 6'000'000'000, 1'200'000'000, 140'000, 800'000'000),
                  "totals");
}

// A file cut into pieces of every size up to past its length, each piece read
// in blocks of several sizes: the pieces' counts, added up to the one whose
// text ended, are the file's counts read whole. Lines cross the cuts, a CR
// stands before many cuts, a long line spans several pieces, and the 0x1A
// stands late, so that the pieces after it count nothing.
TEST_F(LineCountTest, PiecesOfAFileAddUpToItsCounts) {
    const std::string texts[] = {
        "	mov ax,1 ; one\r\n  \r\n;c\r\n\tdb ';'\r\n" + std::string(40, 'x') +
            "\n  \n\n \t\r\r\nx\0;\r\n;\n \x1a" + "more\n; lines\n",
        std::string("\n\n x\r\n") + std::string(30, ' ') + "\r\n\t; c\n  ",
        std::string(25, 'y') + "\r\r\n\r\n\x1a",
    };
    for (const std::string& text : texts) {
        // Counted before the file is opened below, as this call is what writes F.ASM.
        const LineCounts whole = count(text);
        TextStream file;
        ASSERT_TRUE(text_open(file, "F.ASM", LineEnds::keep_every_byte));
        TextStream reader;
        for (std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
            set_text_block_bytes(block);
            // With pieces of one byte, a piece counts a line only if the byte before it is an LF,
            // or if it is the first; it then reads that line through its LF. The other pieces
            // count nothing.
            for (std::uint64_t piece = 1; piece <= text.size() + 1; ++piece) {
                LineCounts counts;
                for (std::uint64_t begin = 0; begin < text.size() + 1; begin += piece) {
                    // The last piece also takes the remainder that is too short for a piece of its
                    // own: of 10 bytes in pieces of 3, the ranges are 0 to 3, 3 to 6, and 6 to the
                    // end.
                    bool last = begin + 2 * piece > text.size();
                    BlockCounts block_counts;
                    bool ended = false;
                    bool cut_short = false;
                    ASSERT_TRUE(count_piece(reader, file, begin, last ? to_the_end : begin + piece,
                                            text.size(), block_counts, ended, cut_short));
                    ASSERT_FALSE(cut_short);
                    add_block_counts(counts, block_counts);
                    // A piece whose text ended makes all later ones void, so adding them would
                    // give too much.
                    if (ended || last) break;
                }
                expect_counts(counts, whole,
                              "piece " + std::to_string(piece) + " block " + std::to_string(block));
            }
        }
        set_text_block_bytes(0);
    }
}

// The streaming count against classify_line on whole lines, the text cut at
// every place.
TEST(CountText, EveryCutGivesTheCountsOfTheWholeLines) {
    static const char bytes[] = "\tmov ax,1 ; one\n  \n;c\n\tdb ';'\nx\0;\n \0\n  ; x\nlast";
    // The size comes from the array, less its closing NUL, because the text holds NULs of its own.
    const std::string text(bytes, sizeof bytes - 1);
    LineCounts whole;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        // Each line keeps its LF; "last" has none and runs to the end of the text.
        std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        count_line(whole, classify_line(text.data() + at, end - at));
        at = end;
    }
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        // Starting at cut makes the middle part empty at first, and a cut at 0 or at the text's
        // end gives an empty first or last part. Empty input must change nothing.
        for (std::size_t second = cut; second <= text.size(); second += 3) {
            // One scan goes through all three calls, as it holds the line left open at a cut;
            // count_text_end then counts "last", which no LF closes.
            LineScan scan;
            LineCounts counts;
            count_text(scan, std::string_view(text).substr(0, cut), counts);
            count_text(scan, std::string_view(text).substr(cut, second - cut), counts);
            count_text(scan, std::string_view(text).substr(second), counts);
            count_text_end(scan, counts);
            expect_counts(counts, whole, std::to_string(cut) + "/" + std::to_string(second));
        }
    }
}

}  // namespace

}  // namespace vimro
