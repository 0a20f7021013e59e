#include "dunex/numbered_display.h"

#include <gtest/gtest.h>

#include <string>

#include "dunex/list_file_fixture.h"
#include "platform/host/host_report.h"
#include "platform/process.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/text_stream.h"
#include "platform/utf8.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace dunex {

namespace {

// A column of 0 still means no folding, although fold_on is set: the listing folds only when both
// say so.
ListingOptions folding(std::int64_t column, bool no_numbers = false) {
    ListingOptions options;
    options.fold_on = true;
    options.fold_column = column;
    options.no_numbers = no_numbers;
    return options;
}

// write_listing_line makes a fresh LineListing for each call, so no case depends on the one
// before; number is the one shown, not a count of lines.
std::string row(const std::string& text, std::int64_t number, const ListingOptions& options) {
    LineNumber line_number;
    line_number_start(line_number, number);
    out_capture_begin();
    write_listing_line(text, line_number, options);
    return out_capture_end();
}

struct RowCase {
    std::string text;
    std::int64_t number;
    ListingOptions options;
    std::string written;  // LF shown, written as CR LF
};

// Twelve letters at -L5 give rows of 5, 5 and 2 bytes, the later ones behind six blanks, as wide
// as the prefix of a number up to 9999. From 10000 on the prefix grows instead of cutting digits.
// The tab counts as one byte, for no tab width is set.
TEST(WriteListingLine, NumberedPlainAndFoldedRows) {
    const RowCase cases[] = {
        {"ABCDEFGHIJKL", 1, ListingOptions{}, "   1: ABCDEFGHIJKL\n"},
        {"ABCDEFGHIJKL", 1, folding(5), "   1: ABCDE\n      FGHIJ\n      KL\n"},
        {"ABCDEFGHIJKL", 1, folding(5, true), "ABCDE\nFGHIJ\nKL\n"},
        {"ABCDEFGHIJ", 12, folding(5), "  12: ABCDE\n      FGHIJ\n"},
        {"", 3, folding(5), "   3: \n"},
        {"", 3, folding(5, true), "\n"},
        {"ABCDEFGHIJKL", 1, folding(0), "   1: ABCDEFGHIJKL\n"},
        {"ABCDEF", 1, folding(511), "   1: ABCDEF\n"},
        {"ABCDEF", 1, folding(no_limit), "   1: ABCDEF\n"},
        {"\tABC", 1, folding(2), "   1: \tA\n      BC\n"},
        {"x", 9999, ListingOptions{}, "9999: x\n"},
        {"x", 10000, ListingOptions{}, "10000: x\n"},
        {"x", 32768, ListingOptions{}, "32768: x\n"},
        {"x", 65536, ListingOptions{}, "65536: x\n"},
        {"x", 9'223'372'036'854'775'807, ListingOptions{}, "9223372036854775807: x\n"},
    };
    for (const RowCase& c : cases) {
        EXPECT_EQ(row(c.text, c.number, c.options), crlf(c.written)) << c.text;
    }
    ListingOptions plain;
    plain.no_numbers = true;
    EXPECT_EQ(row("text", 1, plain), "text\r\n");
}

// A row breaks before a character that would not fit; one wider than the
// column stands alone. Shift-JIS 亜 is 88 9F; UTF-8 é is C3 A9, 亜 E4 BA 9C.
TEST(WriteListingLine, FoldingNeverCutsACharacter) {
    const std::string sjis_a = "\x88\x9f";
    const std::string utf8_e = "\xc3\xa9";
    const std::string utf8_a = "\xe4\xba\x9c";
    struct FoldCase {
        std::string text;
        std::int64_t column;
        std::string written;
    };
    // With 4 of 5 bytes used, a two-byte character would make 6, so it opens the next row, where E
    // still fits. At -L1 it goes on an empty row whole, and the row is then over its column, so B
    // breaks. 0x82 begins no UTF-8 character, which makes that line Shift-JIS, where C3 and A9 are
    // one byte each and share a row.
    const FoldCase cases[] = {
        {"A" + sjis_a + "B", 1, "A\n" + sjis_a + "\nB\n"},
        {"A" + sjis_a + "B", 2, "A\n" + sjis_a + "\nB\n"},
        {sjis_a + "B", 3, sjis_a + "B\n"},
        {"AB" + sjis_a + sjis_a, 2, "AB\n" + sjis_a + "\n" + sjis_a + "\n"},
        {"ABCD" + sjis_a + "E", 5, "ABCD\n" + sjis_a + "E\n"},
        {"ABC" + sjis_a + "DE", 5, "ABC" + sjis_a + "\nDE\n"},
        {"AB\x88", 2, "AB\n\x88\n"},                      // a lone lead byte at the end
        {"A\x88 B", 2, "A\x88\n B\n"},                    // a lead byte without its trail
        {"\x82\xa0\xc3\xa9", 2, "\x82\xa0\n\xc3\xa9\n"},  // not UTF-8: Shift-JIS
        {"A" + utf8_e + "B", 1, "A\n" + utf8_e + "\nB\n"},
        {"A" + utf8_e + "B", 2, "A\n" + utf8_e + "\nB\n"},
        {"ABCD" + utf8_e, 5, "ABCD\n" + utf8_e + "\n"},
        {"ABC" + utf8_e + "D", 5, "ABC" + utf8_e + "\nD\n"},
        {"A" + utf8_a, 1, "A\n" + utf8_a + "\n"},
        {"A" + utf8_a + "B", 2, "A\n" + utf8_a + "\nB\n"},
        {utf8_a + utf8_a, 2, utf8_a + "\n" + utf8_a + "\n"},
        {"ABC" + utf8_a + "D", 5, "ABC\n" + utf8_a + "D\n"},
        {"AB" + utf8_a + "D", 5, "AB" + utf8_a + "\nD\n"},
        {"\xa9"
         "ABCDE",
         5,
         "\xa9"
         "ABCD\nE\n"},  // a lone byte of either is one character
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(row(c.text, 1, folding(c.column, true)), crlf(c.written))
            << c.text << " -L" << c.column;
    }
    // Neither prefix nor indent counts toward the column, or nothing would fit at -L1.
    EXPECT_EQ(row("A" + sjis_a + "B", 7, folding(1)),
              crlf("   7: A\n      " + sjis_a + "\n      B\n"));
}

class ListFileTest : public ListFileFixture {};

TEST_F(ListFileTest, LimitsLongLinesNulsAndCarriageReturns) {
    ListingOptions two;
    two.lines_to_show = 2;
    EXPECT_EQ(listing("a\nb\nc\n", two), crlf("   1: a\n   2: b\n"));
    ListingOptions none;
    none.lines_to_show = 0;
    // With a limit of 0 list_file opens the file but reads no block.
    EXPECT_EQ(listing("a\n", none), "");
    EXPECT_EQ(listing("", ListingOptions{}), "");
    // The literal is split because a hex escape would take the following a as a further digit.
    EXPECT_EQ(listing("\x1a"
                      "a\n",
                      ListingOptions{}),
              "");
    EXPECT_EQ(listing("a\r\nb\rc\nlast", ListingOptions{}),
              crlf("   1: a\n   2: bc\n   3: last\n"));
    // The length 9 keeps the NUL in the string. The bytes after it are dropped, but the LF still
    // ends the line, so ef is number 2.
    EXPECT_EQ(listing(std::string("ab\0cd\nef\n", 9), ListingOptions{}),
              crlf("   1: ab\n   2: ef\n"));
    const std::string x511(511, 'x');
    EXPECT_EQ(listing(x511 + "\nz\n", ListingOptions{}), crlf("   1: " + x511 + "\n   2: z\n"));
    const std::string y600(600, 'y');
    EXPECT_EQ(listing(y600 + "\n", ListingOptions{}), crlf("   1: " + y600 + "\n"));
    // 600 bytes at a column of 511 leave 89 for the second row.
    EXPECT_EQ(listing(y600 + "\n", folding(511)),
              crlf("   1: " + y600.substr(0, 511) + "\n      " + std::string(89, 'y') + "\n"));
}

TEST_F(ListFileTest, AFileGoneBeforeItsListingListsNothingAndIsReported) {
    out_capture_begin();
    list_file("", "GONE.C", ListingOptions{}, state);
    EXPECT_EQ(out_capture_end(), "");
    EXPECT_EQ(host_problem_count(), 1);
}

TEST_F(ListFileTest, NumbersAndLimitsAreExactPast16Bits) {
    std::string lines;
    for (int i = 0; i < 65540; ++i) lines += "x\n";
    std::string out = listing(lines, ListingOptions{});
    EXPECT_NE(out.find("32767: x\r\n32768: x\r\n32769: x\r\n"), std::string::npos);
    // The distance from the row 65536 to the end must be exactly five rows, so none is missing,
    // repeated or added.
    EXPECT_EQ(out.size() - out.rfind("65536: x"), std::string("65536: x\r\n65537: x\r\n65538: x\r\n"
                                                              "65539: x\r\n65540: x\r\n")
                                                      .size());
    // A limit kept in 16 bits would turn 65536 into 0 and 32768 negative.
    for (std::int64_t limit : {32768, 40000, 65536}) {
        ListingOptions options;
        options.lines_to_show = limit;
        out = listing(lines, options);
        std::string last = std::to_string(limit) + ": x\r\n";
        EXPECT_EQ(out.substr(out.size() - last.size()), last);
    }
}

// The same listing whatever the blocks the file arrives in: lines, characters
// and the first NUL of a line may all lie across a block's end.
TEST_F(ListFileTest, LinesAcrossBlocksListAsWhenWhole) {
    // The lines hold a Shift-JIS pair, a NUL, UTF-8 characters of three and two bytes, and at the
    // end a lone lead byte without LF.
    const std::string text = "short\n" + std::string(40, 'a') + "\x88\x9f" + "b\x88\x9f\n" +
                             std::string("ab\0cd\n", 6) + "\xe4\xba\x9c\xe4\xba\x9c\xc3\xa9x\n" +
                             "last\x88";
    const ListingOptions option_sets[] = {ListingOptions{}, folding(1), folding(2), folding(5),
                                          folding(3, true)};
    for (const ListingOptions& options : option_sets) {
        set_text_block_bytes(0);
        const std::string whole = listing(text, options);
        // Block 1 ends after every byte. When folding, such short lines are gathered in the head
        // until they end, and only then judged and folded.
        for (std::size_t block = 1; block < 12; ++block) {
            set_text_block_bytes(block);
            EXPECT_EQ(listing(text, options), whole)
                << "block " << block << " -L" << options.fold_column;
        }
    }
    set_text_block_bytes(0);
}

// The encoding is chosen on the line's first 64 KiB; a character the boundary
// cuts counts as valid.
TEST_F(ListFileTest, TheEncodingIsChosenOnTheFirst64KiB) {
    // At -L1 without numbers each character has its own row, so the last rows tell how the bytes
    // after the a's were divided. The size is compared first because the subtraction would wrap on
    // a shorter output.
    auto ends = [&](const std::string& text, const std::string& rows) {
        std::string out = listing(text + "\n", folding(1, true));
        return out.size() >= rows.size() && out.substr(out.size() - rows.size()) == rows;
    };
    // Two bytes short of 64 KiB, so that the boundary falls after the second byte of a character
    // put behind it.
    const std::string a65534(65534, 'a');
    // ASCII in the first 64 KiB: UTF-8, and later bytes that begin no UTF-8
    // character are one character each.
    EXPECT_TRUE(ends(std::string(65536, 'a') + "\x88\x9f", "a\r\n\x88\r\n\x9f\r\n"));
    EXPECT_TRUE(
        ends(a65534 + "\xe4\xba\x9c" + "\x88\x9f", "a\r\n\xe4\xba\x9c\r\n\x88\r\n\x9f\r\n"));
    // The whole text, 64 KiB, ends in half a character: Shift-JIS.
    EXPECT_TRUE(ends(a65534 + "\xe4\xba", "a\r\n\xe4\xba\r\n"));
    // Blocks of 1000 gather the head piece by piece, 65535 parts E4 from BA, and 65537 brings
    // enough at once to judge the b case without gathering.
    for (std::size_t block :
         {std::size_t{0}, std::size_t{1000}, std::size_t{65535}, std::size_t{65537}}) {
        set_text_block_bytes(block);
        // The b is byte 65537, so the text goes on past the boundary and the cut E4 BA passes as
        // UTF-8; folding then finds no character there and gives each byte a row. Without the b
        // the text ends at the boundary, and the two bytes are a Shift-JIS pair.
        EXPECT_TRUE(ends(a65534 + "\xe4\xba" + "b", "a\r\n\xe4\r\n\xba\r\nb\r\n")) << block;
        EXPECT_TRUE(ends(a65534 + "\xe4\xba", "a\r\n\xe4\xba\r\n")) << block;
    }
    set_text_block_bytes(0);
}

// The host form makes the rows of the Shift-JIS stream, each row then
// converted on its own: a byte that begins no character ends its row as
// U+FFFD, never the next row's first character.
TEST_F(ListFileTest, TheHostFormFoldsAsTheShiftJisStreamDoes) {
    const std::string text = std::string("abcdef\x82 xyz\n") + "ab\x82\n" +
                             "a\x88\x9f\x82\x88\x9f" + "b\n" + "\xff\x80\xa0x\x82\n" +
                             "\x88\x9f\x88\x9f\x88\x9f\x88\n";
    for (bool no_numbers : {false, true}) {
        for (std::int64_t column = 1; column <= 8; ++column) {
            const ListingOptions options = folding(column, no_numbers);
            std::string shift_jis = listing(text, options);
            std::string expected;
            for (std::size_t at = 0; at < shift_jis.size();) {
                std::size_t end = shift_jis.find("\r\n", at);
                append_cp932_as_utf8(std::string_view(shift_jis).substr(at, end - at), expected,
                                     true);
                expected += posix_host() ? "\n" : "\r\n";  // the host's line end
                at = end + 2;
            }
            tree.write("F.C", text);
            out_capture_as_terminal_begin();
            list_file("", "F.C", options, state);
            EXPECT_EQ(out_capture_end(), expected) << "-L" << column << (no_numbers ? " -G" : "");
        }
    }
}

}  // namespace

}  // namespace dunex
