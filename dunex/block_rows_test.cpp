#include "dunex/block_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunex/list_file_fixture.h"
#include "platform/std_output.h"
#include "platform/testing.h"

namespace dunex {

namespace {

// The rows the line writer makes, a line at a time, as the reference.
std::string reference_rows(const std::vector<std::string>& lines, LineNumber number,
                           bool numbered) {
    out_capture_begin();
    for (const std::string& line : lines) {
        if (numbered) {
            out_numbered_row(number, line.data(), line.size());
        } else {
            out_plain_row(line.data(), line.size());
        }
        line_number_raise(number);
    }
    return out_capture_end();
}

// Every carry of the number, in the words and past them, and a field that
// grows: the same prefixes as the line number's own.
TEST(BlockRows, NumbersRaiseAsTheLineNumberDoes) {
    const std::int64_t starts[] = {
        1,        8,         95,          9990,         99995,         9999995,
        99999995, 999999995, 99999999995, 999999999995, 99999999999995};
    std::vector<std::string> lines;
    std::string bytes;
    for (int k = 0; k < 12; ++k) {
        lines.push_back(std::string(static_cast<std::size_t>(k % 5), 'a'));
        bytes += lines.back() + (k % 2 == 0 ? "\r\n" : "\n");
    }
    for (std::int64_t start : starts) {
        LineNumber number;
        line_number_start(number, start);
        LineNumber own = number;
        std::int64_t listed = 0;
        out_capture_begin();
        std::size_t taken = write_block_rows(bytes, RowRules{}, own, listed, 1000);
        std::string rows = out_capture_end();
        EXPECT_EQ(taken, bytes.size()) << start;
        EXPECT_EQ(listed, 12) << start;
        EXPECT_EQ(rows, reference_rows(lines, number, true)) << start;
        // The number the rows end with is where the next line goes on.
        LineNumber expected = number;
        for (int k = 0; k < 12; ++k) line_number_raise(expected);
        EXPECT_EQ(
            std::string(own.prefix + own.first, sizeof own.prefix - own.first),
            std::string(expected.prefix + expected.first, sizeof expected.prefix - expected.first))
            << start;
    }
}

// Where the rows stop: at the first line that does not stand as it is, at
// the limit, and before a last line without LF.
TEST(BlockRows, StopAtTheFirstLineTheyDoNotTake) {
    struct Case {
        std::string bytes;
        RowRules rules;
        std::int64_t limit;
        std::size_t taken;
    };
    RowRules tabs;
    tabs.tabs_expand = true;
    RowRules narrow;
    narrow.widest = 3;
    const std::string a64(64, 'a');
    const Case cases[] = {
        {"ab\ncd\r\nef", RowRules{}, 100, 7},
        {"ab\nc\rd\nef\n", RowRules{}, 100, 3},
        {"ab\nc\0d\nef\n", RowRules{}, 100, 3},
        {"ab\n\r\r\n", RowRules{}, 100, 3},
        {"a\tb\nc\n", RowRules{}, 100, 6},
        {"ab\na\tb\nc\n", tabs, 100, 3},
        {"abc\r\nabcd\n", narrow, 100, 5},
        {"ab\ncd\nef\n", RowRules{}, 2, 6},
        {a64 + "\r\n" + a64 + "\rb\n", RowRules{}, 100, 66},
        {a64.substr(0, 63) + "\r\n" + "x\n", RowRules{}, 100, 67},
        {a64.substr(0, 62) + "\r" + "\rx\n", RowRules{}, 100, 0},
    };
    for (const Case& c : cases) {
        LineNumber number;
        line_number_start(number);
        std::int64_t listed = 0;
        out_capture_begin();
        std::size_t taken = write_block_rows(c.bytes, c.rules, number, listed, c.limit);
        out_capture_end();
        EXPECT_EQ(taken, c.taken) << c.bytes;
    }
}

class BlockRowsListing : public ListFileFixture {
  protected:
    // The listing with the rows assembled blockwise, and with every line
    // through the line writer: they must be the same bytes.
    void expect_as_the_line_writer(const std::string& text, const ListingOptions& options,
                                   const std::string& title) {
        state.block_rows = false;
        std::string reference = listing(text, options);
        state.block_rows = true;
        EXPECT_EQ(listing(text, options), reference) << title;
    }
};

TEST_F(BlockRowsListing, EveryOptionAndBlockSizeListsAsTheLineWriter) {
    std::string mixed = "\tmov\tax,bx\r\n; \x8c\x76\x8e\x5a\r\n\r\nlabel:\r\n";
    mixed += std::string(70, 'x') + "\r\n" + "cr\rinside\r\n" + "nul\0after\r\n";
    mixed += "tab\there\n" + std::string(300, 'y') + "\n" + "ends\r";
    mixed += "\r\nlast line without LF";
    std::string numbers;
    for (int k = 0; k < 10050; ++k) numbers += "n" + std::to_string(k % 7) + "\r\n";
    const std::string texts[] = {mixed,
                                 mixed + "\x1a" + "after the end\r\n",
                                 numbers,
                                 std::string("a\r\n\x1a"),
                                 std::string("\r\r\n\r"),
                                 ""};
    std::vector<ListingOptions> option_sets(12);
    option_sets[1].no_numbers = true;
    option_sets[2].lines_to_show = 0;
    option_sets[3].lines_to_show = 3;
    option_sets[4].fold_on = true;
    option_sets[4].fold_column = 5;
    option_sets[5].fold_on = true;
    option_sets[5].fold_column = 80;
    option_sets[6].fold_on = true;
    option_sets[6].fold_column = 0;
    option_sets[7].tab_width = 8;
    option_sets[8].tab_width = 4;
    option_sets[8].fold_on = true;
    option_sets[8].fold_column = 20;
    option_sets[8].no_numbers = true;
    option_sets[9].page_rows = 4;
    option_sets[10].lines_to_show = 10003;
    option_sets[11].fold_on = true;
    option_sets[11].fold_column = 70;
    option_sets[11].lines_to_show = 6;
    for (std::size_t block :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{63},
          std::size_t{64}, std::size_t{65}, std::size_t{100}, std::size_t{4096}}) {
        set_text_block_bytes(block);
        for (std::size_t t = 0; t < std::size(texts); ++t) {
            for (std::size_t o = 0; o < option_sets.size(); ++o) {
                expect_as_the_line_writer(texts[t], option_sets[o],
                                          "block " + std::to_string(block) + " text " +
                                              std::to_string(t) + " options " + std::to_string(o));
            }
        }
    }
    set_text_block_bytes(0);
}

}  // namespace

}  // namespace dunex
