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
    tabs.tab_width = 8;
    tabs.widest = 10;
    RowRules wide_tabs;
    wide_tabs.tab_width = 5000;
    RowRules narrow;
    narrow.widest = 3;
    const std::string a64(64, 'a');
    const Case cases[] = {
        {"ab\ncd\r\nef", RowRules{}, 100, 7},
        {"ab\nc\rd\nef\n", RowRules{}, 100, 3},
        {"ab\nc\0d\nef\n", RowRules{}, 100, 3},
        {"ab\n\r\r\n", RowRules{}, 100, 3},
        {"a\tb\nc\n", RowRules{}, 100, 6},
        {"ab\na\tb\nc\n", tabs, 100, 9},
        {"ab\na\tbcd\nc\n", tabs, 100, 3},
        {"ab\na\tb\nc\n", wide_tabs, 100, 3},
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
    // F.C, as written last, listed.
    std::string listing_in(const ListingOptions& options, bool host_form) {
        if (host_form) {
            out_capture_as_terminal_begin();
        } else {
            out_capture_begin();
        }
        list_file("", "F.C", options, state);
        return out_capture_end();
    }
    // F.C listed into a buffer of the test's own, which already holds a byte,
    // then handed to standard output.
    std::string listing_through_buffer(const ListingOptions& options, bool host_form) {
        if (host_form) {
            out_capture_as_terminal_begin();
        } else {
            out_capture_begin();
        }
        out_choose_form();
        std::string buffer = "<";
        out_divert_begin(buffer);
        list_file("", "F.C", options, state);
        out_divert_end();
        EXPECT_EQ(buffer.substr(0, 1), "<");
        std::string_view rows(buffer);
        out_write_buffer(rows.substr(1));
        return out_capture_end();
    }
    // The listing with the rows assembled blockwise, and with every line
    // through the line writer, straight to standard output or through a
    // buffer: they must be the same bytes.
    void expect_as_the_line_writer(const ListingOptions& options, bool host_form,
                                   const std::string& title, bool through_buffer = true) {
        state.block_rows = false;
        std::string reference = listing_in(options, host_form);
        if (through_buffer) {
            EXPECT_EQ(listing_through_buffer(options, host_form), reference) << title << " buffer";
        }
        state.block_rows = true;
        EXPECT_EQ(listing_in(options, host_form), reference) << title;
        if (through_buffer) {
            EXPECT_EQ(listing_through_buffer(options, host_form), reference)
                << title << " blockwise, buffer";
        }
    }
};

// Every combination of the options that shape rows, in both forms.
std::vector<ListingOptions> every_option_combination() {
    std::vector<ListingOptions> combinations;
    for (bool no_numbers : {false, true}) {
        for (std::int64_t lines : {std::int64_t{32767}, std::int64_t{0}, std::int64_t{3}}) {
            for (std::int64_t fold : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{5},
                                      std::int64_t{20}, std::int64_t{80}}) {
                for (std::int64_t tabs :
                     {std::int64_t{0}, std::int64_t{1}, std::int64_t{3}, std::int64_t{8}}) {
                    for (std::int64_t page : {std::int64_t{0}, std::int64_t{1}, std::int64_t{4}}) {
                        ListingOptions options;
                        options.no_numbers = no_numbers;
                        options.lines_to_show = lines;
                        options.fold_on = fold >= 0;
                        options.fold_column = fold >= 0 ? fold : 0;
                        options.tab_width = tabs;
                        options.page_rows = page;
                        combinations.push_back(options);
                    }
                }
            }
        }
    }
    return combinations;
}

std::string title_of(const ListingOptions& o, std::size_t block, std::size_t text, bool host) {
    return "block " + std::to_string(block) + " text " + std::to_string(text) +
           (host ? " host" : " sjis") + (o.no_numbers ? " -G" : "") + " -" +
           std::to_string(o.lines_to_show) +
           (o.fold_on ? " -L" + std::to_string(o.fold_column) : "") + " --tabs " +
           std::to_string(o.tab_width) + " --page " + std::to_string(o.page_rows);
}

TEST_F(BlockRowsListing, EveryOptionAndBlockSizeListsAsTheLineWriter) {
    std::string mixed = "\tmov\tax,bx\r\n; \x8c\x76\x8e\x5a\r\n\r\nlabel:\r\n";
    mixed += std::string(70, 'x') + "\r\n" + "cr\rinside\r\n" + "nul\0after\r\n";
    mixed += "tab\there\n" + std::string(300, 'y') + "\n" + "ends\r";
    mixed += "\r\nlast line without LF";
    // Tabs on both sides of a window's end, a line whose tabs expand past any
    // row kept in the buffer, and one as wide as the rows.
    std::string tabbed = std::string(60, 'a') + "\tb\tc\r\n" + "\t\t\x82\xa0\t\r\n";
    tabbed += std::string(600, '\t') + "x\r\n" + std::string(62, 'z') + "\t\t" +
              std::string(70, 'w') + "\n" + "a\tb\tc\td\te\tf\r\n" + std::string(18, 'q') + "\t\n";
    const std::string texts[] = {mixed,
                                 mixed + "\x1a" + "after the end\r\n",
                                 tabbed,
                                 std::string("a\r\n\x1a"),
                                 std::string("\r\r\n\r"),
                                 ""};
    // Every combination on blocks that end inside windows and on them, a
    // few on blocks so small that each line is cut many times.
    const std::vector<ListingOptions> combinations = every_option_combination();
    std::vector<ListingOptions> few(5);
    few[1].no_numbers = true;
    few[1].lines_to_show = 3;
    few[2].tab_width = 8;
    few[2].page_rows = 4;
    few[3].fold_on = true;
    few[3].fold_column = 20;
    few[3].tab_width = 3;
    few[4].fold_on = true;
    few[4].fold_column = 5;
    for (std::size_t block :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{63},
          std::size_t{64}, std::size_t{65}, std::size_t{100}, std::size_t{4096}}) {
        set_text_block_bytes(block);
        const bool every = block == 0 || block == 65 || block == 100;
        for (std::size_t t = 0; t < std::size(texts); ++t) {
            tree.write("F.C", texts[t]);
            for (const ListingOptions& options : every ? combinations : few) {
                for (bool host : {false, true}) {
                    // Through a buffer too with a few options: the same calls (the
                    // pieces of a large file, in their own tests, take every one).
                    expect_as_the_line_writer(options, host, title_of(options, block, t, host),
                                              !every);
                }
            }
        }
    }
    set_text_block_bytes(0);
}

// Numbers that grow a field, and rows past the buffer's room, with the
// options that change the rows' lengths.
TEST_F(BlockRowsListing, ManyLinesListAsTheLineWriter) {
    std::string numbers;
    for (int k = 0; k < 10050; ++k) numbers += "n" + std::to_string(k % 7) + "\t\r\n";
    numbers += std::string(200000, 'L') + "\r\n" + "end\r\n";
    std::vector<ListingOptions> option_sets(5);
    option_sets[1].no_numbers = true;
    option_sets[2].lines_to_show = 10003;
    option_sets[3].tab_width = 8;
    option_sets[3].page_rows = 60;
    option_sets[4].fold_on = true;
    option_sets[4].fold_column = 80;
    option_sets[4].tab_width = 8;
    tree.write("F.C", numbers);
    for (std::size_t block : {std::size_t{0}, std::size_t{65}, std::size_t{4096}}) {
        set_text_block_bytes(block);
        for (const ListingOptions& options : option_sets) {
            for (bool host : {false, true}) {
                expect_as_the_line_writer(options, host, title_of(options, block, 0, host));
            }
        }
    }
    set_text_block_bytes(0);
}

}  // namespace

}  // namespace dunex
