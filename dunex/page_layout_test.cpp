#include "dunex/page_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "dunex/list_file_fixture.h"
#include "dunex/numbered_display.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace dunex {

namespace {

ListingOptions layout(std::int64_t page_rows, std::int64_t tab_width, std::int64_t fold = 0,
                      bool no_numbers = false) {
    ListingOptions options;
    options.page_rows = page_rows;
    options.tab_width = tab_width;
    options.fold_on = fold != 0;
    options.fold_column = fold;
    options.no_numbers = no_numbers;
    return options;
}

// A page's header as the file's first one, with its number: LF shown.
std::string page(int k) { return "\f   \n\\F.C page " + std::to_string(k) + "\n   "; }

class PageLayoutTest : public ListFileFixture {};

struct PageCase {
    const char* what;
    std::string bytes;
    ListingOptions options;
    std::string listed;  // LF shown
};

TEST_F(PageLayoutTest, PagesHoldTheirRowsAndRepeatTheHeader) {
    const std::string five = "a\nb\nc\nd\ne\n";
    const PageCase cases[] = {
        {"the last page short", five, layout(2, 0),
         "   1: a\n   2: b\n" + page(2) + "   3: c\n   4: d\n" + page(3) + "   5: e\n"},
        {"a full last page opens none after it", "a\nb\nc\nd\n", layout(2, 0),
         "   1: a\n   2: b\n" + page(2) + "   3: c\n   4: d\n"},
        {"one row a page", "a\nb\nc\n", layout(1, 0),
         "   1: a\n" + page(2) + "   2: b\n" + page(3) + "   3: c\n"},
        {"a page longer than the file", five, layout(10, 0),
         "   1: a\n   2: b\n   3: c\n   4: d\n   5: e\n"},
        {"without numbers", "a\nb\nc\n", layout(2, 0, 0, true), "a\nb\n" + page(2) + "c\n"},
        // The folded rows count: the third row of line 1 opens page 2, and the
        // number and the indentation go on as if there were no break.
        {"folding across a page end", "ABCDEFGHIJKL\nxy\n", layout(2, 0, 5),
         "   1: ABCDE\n      FGHIJ\n" + page(2) + "      KL\n   2: xy\n"},
        {"folding without numbers", "ABCDEFG\nxy\n", layout(1, 0, 5, true),
         "ABCDE\n" + page(2) + "FG\n" + page(3) + "xy\n"},
        {"an empty file", "", layout(1, 0), ""},
        {"the line limit ends the last page", five,
         [] {
             ListingOptions o = layout(2, 0);
             o.lines_to_show = 3;
             return o;
         }(),
         "   1: a\n   2: b\n" + page(2) + "   3: c\n"},
    };
    for (const PageCase& c : cases) {
        EXPECT_EQ(listing(c.bytes, c.options), crlf(c.listed)) << c.what;
    }
}

TEST_F(PageLayoutTest, EachFileStartsOnItsFirstPage) {
    EXPECT_EQ(listing("a\nb\nc\n", layout(2, 0)),
              crlf("   1: a\n   2: b\n" + page(2) + "   3: c\n"));
    EXPECT_EQ(listing("x\n", layout(2, 0)), crlf("   1: x\n"));
}

TEST_F(PageLayoutTest, TabsExpandToTheNextMultipleBeforeFolding) {
    const PageCase cases[] = {
        {"columns of the text, after the number", "a\tb\n\tc\nabcd\te\n", layout(0, 4),
         "   1: a   b\n   2:     c\n   3: abcd    e\n"},
        {"width 1 makes every tab a blank", "a\t\tb\n", layout(0, 1), "   1: a  b\n"},
        {"without numbers", "ab\tc\n", layout(0, 8, 0, true), "ab      c\n"},
        // The tab stands at the fold column: its blanks fill the next row whole.
        {"a tab at the fold column", "ABCDEFGH\tX\n", layout(0, 8, 8),
         "   1: ABCDEFGH\n              \n      X\n"},
        {"a tab that ends the row", "ABCDEFG\tX\n", layout(0, 8, 8), "   1: ABCDEFG \n      X\n"},
        // A Shift-JIS character after a tab stands in two columns, whole.
        {"Shift-JIS after a tab", sjis("\t表示\n"), layout(0, 8, 11),
         sjis("   1:         表\n      示\n")},
        {"Shift-JIS before a tab counts two", sjis("表\tx\n"), layout(0, 4), sjis("   1: 表  x\n")},
        {"without tabs the line is as it stands", "plain\n", layout(0, 8, 3),
         "   1: pla\n      in\n"},
        {"a NUL ends the shown text before a tab", std::string("a\0\tb\n", 5), layout(0, 4),
         "   1: a\n"},
    };
    for (const PageCase& c : cases) {
        EXPECT_EQ(listing(c.bytes, c.options), crlf(c.listed)) << c.what;
    }
}

TEST_F(PageLayoutTest, PagesAndTabsListAsWhenWholeInAnyBlocks) {
    const std::string text = "\tshort\n" + std::string(20, 'a') + "\t\x88\x9f\tb\n" +
                             std::string("x\0\ty\n", 5) + "\xe4\xba\x9c\t\xc3\xa9\n" + "last\t";
    const ListingOptions option_sets[] = {layout(1, 8), layout(2, 3, 5), layout(3, 8, 7, true),
                                          layout(2, 0, 4)};
    for (const ListingOptions& options : option_sets) {
        set_text_block_bytes(0);
        const std::string whole = listing(text, options);
        for (std::size_t block = 1; block < 12; ++block) {
            set_text_block_bytes(block);
            EXPECT_EQ(listing(text, options), whole)
                << "block " << block << " page " << options.page_rows << " tabs "
                << options.tab_width;
        }
    }
    set_text_block_bytes(0);
}

// On a UTF-8 terminal the first page has no form feed before it, every later
// page has one, and a Shift-JIS line folded across a page end is shown in
// UTF-8 on both pages, as the line was judged.
TEST_F(PageLayoutTest, PagesOnAUtf8Terminal) {
    tree.write("F.C", sjis("表示表示\nab\n"));
    out_capture_as_terminal_begin();
    write_file_header("", "F.C");
    list_file("", "F.C", layout(1, 0, 4), state);
    // Every line ends with the host's line end.
    const std::string shown =
        "   \n\\F.C\n      1: 表示\n\f   \n\\F.C page 2\n         表示\n"
        "\f   \n\\F.C page 3\n      2: ab\n";
    EXPECT_EQ(out_capture_end(), posix_host() ? shown : crlf(shown));
}

TEST(TabExpansion, AWideTabComesInPartsOfBlanksAndCostsNoCopy) {
    TabExpansion tabs;
    std::string_view piece = "ab\tc";
    std::string_view part;
    std::string shown;
    int parts = 0;
    while (next_shown_part(tabs, piece, 1000, part)) {
        shown.append(part);
        ++parts;
    }
    EXPECT_EQ(shown, "ab" + std::string(998, ' ') + "c");
    EXPECT_GT(parts, 3);
    EXPECT_EQ(tabs.column, 1001);
}

}  // namespace

}  // namespace dunex
