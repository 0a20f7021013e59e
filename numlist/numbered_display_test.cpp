/*
 * Checks the listing at two levels with standard output captured: write_listing_line directly, for
 * numbering and folding, and list_file on files written to a temporary tree, for limits, piece
 * sizes and control bytes. Expected texts are written with LF and converted by crlf, since the
 * captured output has CR LF line ends.
 */
#include "numlist/numbered_display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"
#include "platform/std_output.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

ListingOptions folding(std::int16_t column, bool no_numbers) {
    ListingOptions options;
    options.fold_on = true;
    options.fold_column = column;
    options.no_numbers = no_numbers;
    return options;
}

// Captures one call's output; the capture must begin before the write and its end returns the
// text.
std::string row(const std::string& text, std::int16_t number, const ListingOptions& options) {
    out_capture_begin();
    write_listing_line(text.data(), text.size(), number, options);
    return out_capture_end();
}

struct RowCase {
    std::string text;
    std::int16_t number;
    ListingOptions options;
    std::string written;  // LF shown, written as CR LF
};

TEST(WriteListingLine, NumberedPlainAndFoldedRows) {
    // Folding counts bytes, so a tab counts as one and ABCDEFGHIJ at column 5 gives exactly two
    // rows with no empty third. An empty text still gives one row. The number is padded to four
    // places but never cut, as -32768 shows.
    const RowCase cases[] = {
        {"ABCDEFGHIJKL", 1, ListingOptions{}, "   1: ABCDEFGHIJKL\n"},
        {"ABCDEFGHIJKL", 1, folding(5, false), "   1: ABCDE\n      FGHIJ\n      KL\n"},
        {"ABCDEFGHIJKL", 1, folding(5, true), "ABCDE\nFGHIJ\nKL\n"},
        {"ABCDEFGHIJ", 12, folding(5, false), "  12: ABCDE\n      FGHIJ\n"},
        {"", 3, folding(5, false), "   3: \n"},
        {"", 3, folding(5, true), "\n"},
        {"ABCDEFGHIJKL", 1, folding(0, false), "   1: ABCDEFGHIJKL\n"},
        {"ABCDEFGHIJKL", 1, folding(-32768, false), "   1: ABCDEFGHIJKL\n"},
        {"ABCDEF", 1, folding(511, false), "   1: ABCDEF\n"},
        {"\tA\x88\x9f", 1, folding(2, false), "   1: \tA\n      \x88\x9f\n"},
        {"A\x88\x9f", 1, folding(2, true), "A\x88\n\x9f\n"},  // a kanji may split
        {"x", -32768, ListingOptions{}, "-32768: x\n"},
        {"x", 10000, ListingOptions{}, "10000: x\n"},
    };
    for (const RowCase& c : cases) {
        EXPECT_EQ(row(c.text, c.number, c.options), crlf(c.written)) << c.text;
    }
    ListingOptions plain;
    plain.no_numbers = true;
    EXPECT_EQ(row("text", 1, plain), "text\r\n");
}

class ListFileTest : public ::testing::Test {
  protected:
    // Rewrites F.C for each call, so a test can list several contents in turn.
    std::string listing(const std::string& bytes, const ListingOptions& options) {
        tree.write("F.C", bytes);
        out_capture_begin();
        list_file("", "F.C", options);
        return out_capture_end();
    }
    // The tree must stand before the working directory, whose initializer calls tree.root();
    // members are built in the order of their declaration and destroyed in reverse.
    TempTree tree;
    WorkingDirectory here{tree.root()};
};

TEST_F(ListFileTest, LimitsPiecesNulsAndCarriageReturns) {
    ListingOptions two;
    two.lines_to_show = 2;
    EXPECT_EQ(listing("a\nb\nc\n", two), crlf("   1: a\n   2: b\n"));
    ListingOptions none;
    // Numbering starts at 1, so a limit of 0 or below ends the listing before a line is read.
    none.lines_to_show = 0;
    EXPECT_EQ(listing("a\n", none), "");
    none.lines_to_show = -32768;
    EXPECT_EQ(listing("a\n", none), "");
    EXPECT_EQ(listing("", ListingOptions{}), "");
    // A 0x1A ends the text, so nothing after it is listed. The literal is split because the a that
    // follows would otherwise be read as part of the hex escape.
    EXPECT_EQ(listing("\x1a"
                      "a\n",
                      ListingOptions{}),
              "");
    // Every CR is dropped, also the one inside a line: b, CR, c becomes bc.
    EXPECT_EQ(listing("a\r\nb\rc\nlast", ListingOptions{}),
              crlf("   1: a\n   2: bc\n   3: last\n"));
    EXPECT_EQ(listing(std::string("ab\0cd\nef\n", 9), ListingOptions{}),
              crlf("   1: ab\n   2: ef\n"));
    // 511 bytes fill the line buffer beside its NUL, so the LF arrives as a piece of its own and
    // takes number 2 as an empty row.
    std::string full(511, 'x');
    EXPECT_EQ(listing(full + "\nz\n", ListingOptions{}),
              crlf("   1: " + full + "\n   2: \n   3: z\n"));
    // 600 bytes come as pieces of 511 and 89, each with its own number.
    EXPECT_EQ(listing(std::string(600, 'y') + "\n", ListingOptions{}),
              crlf("   1: " + std::string(511, 'y') + "\n   2: " + std::string(89, 'y') + "\n"));
}

TEST_F(ListFileTest, AFileGoneBeforeItsListingListsNothingAndIsReported) {
    out_capture_begin();
    list_file("", "GONE.C", ListingOptions{});
    EXPECT_EQ(out_capture_end(), "");
    // The failed open leaves no output and is counted once as a host problem.
    EXPECT_EQ(host_problem_count(), 1);
}

TEST_F(ListFileTest, NumbersGoOnFromMinus32768UnderTheDefaultLimit) {
    std::string lines;
    // 32767 lines take the numbers up to 32767, and the three that remain take -32768, -32767 and
    // -32766.
    for (int i = 0; i < 32770; ++i) lines += "x\n";
    std::string out = listing(lines, ListingOptions{});
    EXPECT_NE(out.find("32767: x\r\n-32768: x\r\n-32767: x\r\n-32766: x\r\n"), std::string::npos);
    // The last row must be the end of the output, which shows that the listing stopped with the
    // file and not sooner or later.
    EXPECT_EQ(out.size() - out.rfind("-32766"), std::string("-32766: x\r\n").size());
}

}  // namespace
