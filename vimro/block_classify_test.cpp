/*
 * Runs the same text through the blockwise classifier and through a line-by-line counter that
 * serves as the reference, and expects all five counts to agree. Fixed texts put special bytes at
 * window edges; seeded random ones mix them freely. One test calls each usable vector form
 * directly, one scan carrying the state from block to block; another reads the texts from files
 * through the stream. A third pins down that a scan stays ended after 0x1A.
 */
#include "vimro/block_classify.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/line_by_line_count.h"
#include "tests/temp_tree.h"
#include "vimro/line_count.h"

namespace vimro {

namespace {

// The line-by-line counter on the text as the stream used to cook it: every
// CR dropped, nothing from the first 0x1A on.
LineCounts counted_line_by_line(const std::string& raw) {
    std::string text;
    for (char byte : raw.substr(0, raw.find('\x1a'))) {
        if (byte != '\r') text += byte;
    }
    LineScan scan;
    LineCounts counts;
    count_text(scan, text, counts);
    count_text_end(scan, counts);
    return counts;
}

LineCounts classified_in_blocks(VectorForm form, const std::string& raw, std::size_t block) {
    BlockScan scan;
    BlockCounts counts;
    // One scan serves all blocks, so a line cut between two of them is still counted once; substr
    // shortens the last block to what is left.
    for (std::size_t at = 0; at < raw.size(); at += block) {
        if (!classify_block_as(form, scan, std::string_view(raw).substr(at, block), counts)) break;
    }
    classify_block_end(scan, counts);
    // The classifier keeps no count of statements: 3 lines with 1 comment line and 1 blank one
    // leave 1. Commented statements are not subtracted, as they are statements too.
    return LineCounts{
        static_cast<std::int64_t>(counts.lines),
        static_cast<std::int64_t>(counts.lines - counts.comment_lines - counts.blank_lines),
        static_cast<std::int64_t>(counts.comment_lines),
        static_cast<std::int64_t>(counts.commented_statements),
        static_cast<std::int64_t>(counts.blank_lines)};
}

void expect_same(const LineCounts& got, const LineCounts& wanted, const std::string& label) {
    EXPECT_EQ(got.total_lines, wanted.total_lines) << label;
    EXPECT_EQ(got.statements, wanted.statements) << label;
    EXPECT_EQ(got.comment_lines, wanted.comment_lines) << label;
    EXPECT_EQ(got.commented_statements, wanted.commented_statements) << label;
    EXPECT_EQ(got.blank_lines, wanted.blank_lines) << label;
}

std::string printable(const std::string& text) {
    std::string shown;
    for (char byte : text.substr(0, 40)) {
        unsigned char b = static_cast<unsigned char>(byte);
        shown += b >= 0x20 && b < 0x7f ? std::string(1, byte) : "<" + std::to_string(b) + ">";
    }
    return shown;
}

// A literal with its NUL bytes, without the terminator.
template <std::size_t size>
std::string bytes_of(const char (&text)[size]) {
    // The pointer alone would stop at the first NUL, and size counts the terminator: "\0;\n" has
    // size 4 and gives 3 bytes.
    return std::string(text, size - 1);
}

// Texts whose special bytes stand at every place of a window: before, at and
// after its edges, and lines far longer than a window.
std::vector<std::string> fixed_texts() {
    // After 63 bytes an LF takes bit 63, the last of its window, and the ";" behind it bit 0 of
    // the next, so the line start has to be carried over in the scan.
    const std::string x63(63, 'x');
    const std::string blanks64(64, ' ');
    std::vector<std::string> texts = {
        "",
        "\n",
        "\r",
        "\r\r\n\r",
        " ",
        "\t\r",
        "a\n\r",
        "a\n \r",
        "\tmov ax,1 ; one\r\n  \r\n;c\r\n\tdb ';'\r\nx",
        bytes_of("x\0;\n \0\n  ; x\n\0\nlast"),
        bytes_of("  \r\0;\n\t\r;\r\n\r\r\rx\r;\n"),
        "a\r\n\x1a;after\n",
        "\x1a;\n",
        "  \x1a",
        ";\x1a",
        x63 + "\n;" + x63 + "\n",
        x63 + ";",
        blanks64 + "\n" + blanks64 + blanks64 + ";\n" + blanks64 + "x;" + blanks64,
        blanks64 + blanks64,
        std::string(64, '\r') + std::string(64, '\r'),
        std::string(200, '\r') + " ",
        "nop" + std::string(130, 'x') + bytes_of("\0;\n"),
        std::string(127, ' ') + bytes_of("\0;\n") + "\t" + std::string(200, 'y') + ";",
        std::string(3000, ';') + "\n" + std::string(3000, '\n'),
        std::string(5000, 'x') + "\x1a" + std::string(100, ';'),
    };
    return texts;
}

// Random texts where LF, ";", blanks, CR, NUL and 0x1A are common.
std::vector<std::string> random_texts() {
    // Repeated bytes are drawn more often: LF fills 3 of the 15 places. The sizeof minus 1 below
    // drops the implicit terminator but keeps the written \0.
    const char alphabet[] = " \t\r\n;;xy\x81\x40\n\n  \0";
    std::mt19937 random(1983);
    std::vector<std::string> texts;
    for (int n = 0; n < 300; ++n) {
        std::size_t size = random() % (n < 200 ? 300 : 3000);
        std::string text;
        for (std::size_t i = 0; i < size; ++i) text += alphabet[random() % (sizeof alphabet - 1)];
        // 0x1A is not in the alphabet, so only these texts end early. An empty text is left alone,
        // since a remainder by 0 is undefined.
        if (n % 10 == 0 && size > 0) text[random() % size] = '\x1a';
        texts.push_back(text);
    }
    return texts;
}

// Every form this processor runs against the line-by-line counter, the text
// cut into blocks of every size the tests sweep and at the edges of a window.
TEST(ClassifyBlock, GivesTheCountsOfTheLineByLineCounter) {
    std::vector<std::string> texts = fixed_texts();
    for (const std::string& text : random_texts()) texts.push_back(text);
    // Blocks of 1 make every byte a window of its own; 65 leaves a tail of 1 byte after a full
    // window; 128 KiB exceeds the longest text, which is then classified in a single call.
    const std::size_t blocks[] = {1, 7, 63, 64, 65, 1000, 128 * 1024};
    const VectorForm forms[] = {VectorForm::portable, VectorForm::sse2, VectorForm::sse2_popcnt,
                                VectorForm::avx2, VectorForm::avx512};
    EXPECT_TRUE(vector_form_usable(best_vector_form()));
    for (VectorForm form : forms) {
        if (!vector_form_usable(form)) continue;
        for (const std::string& text : texts) {
            LineCounts wanted = counted_line_by_line(text);
            for (std::size_t block : blocks) {
                expect_same(classified_in_blocks(form, text, block), wanted,
                            printable(text) + " block " + std::to_string(block) + " form " +
                                std::to_string(static_cast<int>(form)));
            }
        }
    }
}

TEST(ClassifyBlock, NothingCountsAfterTheTextEnded) {
    BlockScan scan;
    BlockCounts counts;
    // The 0x1A at byte 3 shortens the window to ";a\n", which gives one line, a comment. The scan
    // is then marked as ended, so the next call returns false without counting ";c".
    EXPECT_FALSE(classify_block(scan, ";a\n\x1a;b\n", counts));
    EXPECT_FALSE(classify_block(scan, ";c\n", counts));
    classify_block_end(scan, counts);
    EXPECT_EQ(counts.lines, 1u);
    EXPECT_EQ(counts.comment_lines, 1u);
}

// Through the reader: files of these texts counted at the block sizes the
// line count tests sweep.
TEST(ClassifyBlock, FilesCountAsTheLineByLineCounterAtEveryBlockSize) {
    TempTree tree;
    WorkingDirectory here(tree.root());
    std::vector<std::string> texts = fixed_texts();
    std::vector<std::string> more = random_texts();
    texts.insert(texts.end(), more.begin(), more.begin() + 40);
    for (std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        set_text_block_bytes(block);
        for (const std::string& text : texts) {
            tree.write("F.ASM", text);
            TextStream stream;
            LineCounts counts;
            ASSERT_TRUE(count_file_lines("F.ASM", stream, counts));
            expect_same(counts, counted_line_by_line(text),
                        printable(text) + " block " + std::to_string(block));
        }
    }
    // The size set in the loop outlasts it; without this call later tests in the same process
    // would still use blocks of 1000.
    set_text_block_bytes(0);
}

}  // namespace

}  // namespace vimro
