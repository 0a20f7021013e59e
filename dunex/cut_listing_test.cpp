/*
 * Checks that listing a file in pieces on several threads gives the same bytes as listing it on
 * one. Each test writes F.C, lists it once with cutting forbidden to get the expected bytes, then
 * again with cutting forced at chosen piece sizes, and compares the captured output. The piece
 * size and the read hook are set through free functions and the cutting mode lives in the
 * fixture's state, so a listing sets them beforehand and puts them back afterwards. A counter fed
 * by the hook proves that the forced runs really took the path through pieces, as equal output
 * alone would not show it.
 */
#include "dunex/cut_listing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "dunex/list_file_fixture.h"
#include "platform/std_output.h"
#include "platform/testing.h"

namespace dunex {

namespace {

// Atomic because the hook may run on several workers at once.
std::atomic<std::size_t> pieces_read{0};

void count_piece_read(std::uint64_t) { ++pieces_read; }

class CutListing : public ListFileFixture {
  protected:
    // The piece size outlives the fixture object, so it is put back here too, for a test that is
    // left in the middle of a listing.
    void TearDown() override { set_text_piece_bytes(0); }
    // F.C, as written last, listed in pieces of piece bytes or on one thread.
    std::string listing_of(const ListingOptions& options, bool host_form, std::size_t piece) {
        state.cutting = piece > 0 ? ListingState::Cutting::always : ListingState::Cutting::never;
        // A listing piece is a quarter of the text piece, hence the factor: for pieces of 16 bytes
        // 64 is set, and the check below confirms that 16 comes back.
        set_text_piece_bytes(4 * piece);
        if (piece > 0) {
            EXPECT_EQ(listing_piece_bytes(), piece);
        }
        if (host_form) {
            out_capture_as_terminal_begin();
        } else {
            out_capture_begin();
        }
        set_piece_read_hook(count_piece_read);
        // Zeroed for every listing, or the count of an earlier run would satisfy the check below.
        pieces_read = 0;
        list_file("", "F.C", options, state);
        set_piece_read_hook(nullptr);
        std::string listing = out_capture_end();
        // Pieces were read, unless nothing is listed at all.
        EXPECT_EQ(pieces_read > 0, piece > 0 && options.lines_to_show > 0);
        set_text_piece_bytes(0);
        state.cutting = ListingState::Cutting::when_large;
        return listing;
    }
    void expect_as_one_thread(const ListingOptions& options, const std::vector<std::size_t>& pieces,
                              const std::string& title) {
        // The one-thread listing is taken anew for each output form, since the two forms may
        // differ in their bytes.
        for (bool host : {false, true}) {
            std::string whole = listing_of(options, host, 0);
            for (std::size_t piece : pieces) {
                EXPECT_EQ(listing_of(options, host, piece), whole)
                    << title << (host ? " host" : " sjis") << " piece " << piece;
            }
        }
    }
};

// A negative fold means no folding, while 0 turns folding on with column 0, a case of its own that
// the tests use.
ListingOptions options_of(bool no_numbers, std::int64_t lines, std::int64_t fold, std::int64_t tabs,
                          std::int64_t page) {
    ListingOptions options;
    options.no_numbers = no_numbers;
    options.lines_to_show = lines;
    options.fold_on = fold >= 0;
    options.fold_column = fold >= 0 ? fold : 0;
    options.tab_width = tabs;
    options.page_rows = page;
    return options;
}

// Spells the options much as they are typed, so that a failure can be repeated by hand: text 0
// with options_of(true, 7, 5, 3, 4) gives "text 0 -G -7 -L5 --tabs 3 --page 4".
std::string title_of(const ListingOptions& o, std::size_t text) {
    return "text " + std::to_string(text) + (o.no_numbers ? " -G" : "") + " -" +
           std::to_string(o.lines_to_show) +
           (o.fold_on ? " -L" + std::to_string(o.fold_column) : "") + " --tabs " +
           std::to_string(o.tab_width) + " --page " + std::to_string(o.page_rows);
}

// Every option that shapes rows, on texts whose CRs, 0x1A, NULs, kanji, tabs
// and line ends fall on every side of every piece boundary: a piece of one
// byte, of a few, and of about a line.
TEST_F(CutListing, EveryOptionListsAsOneThreadAtEveryPieceBoundary) {
    std::string mixed = "\tmov\tax,bx\r\n; \x8c\x76\x8e\x5a\r\n\r\nlabel:\r\n";
    mixed += std::string(70, 'x') + "\r\n" + "cr\rinside\r\n" + "nul\0after\r\n";
    mixed += "tab\there\n" + std::string(30, 'y') + "\n" + "ends\r";
    mixed += "\r\n\xe8\xa1\xa8\xe8\xa1\xa8 utf8\nab\x82 xyz\r\nlast line without LF";
    // Lines of 3, 4, 5 and 6 bytes in turn, 18 bytes every four lines, so their ends drift by two
    // against pieces of 16. The first 50 bytes, used below, stop inside a line, after "la".
    std::string lines;
    for (int k = 0; k < 40; ++k)
        lines += "l" + std::string(static_cast<std::size_t>(k % 4), 'a') + "\r\n";
    const std::string texts[] = {
        mixed,
        mixed + "\n",
        lines + "\x1a" + lines,
        lines.substr(0, 50) + "x\x1a" + "y\r\n" + lines,
        "\r\n\r\n\n\r\r\n",
        lines + "\x82",
    };
    // The set with 0 lines is the one where no piece may be read. With the 16 sets added by the
    // loops there are 22, each run on six texts in two forms.
    std::vector<ListingOptions> combinations = {
        options_of(false, 1, -1, 0, 0),   options_of(false, 32767, 0, 0, 1),
        options_of(true, 32767, 0, 3, 1), options_of(false, 0, -1, 0, 0),
        options_of(true, 7, 5, 3, 4),     options_of(true, 32767, -1, 0, 0)};
    for (std::int64_t lines_shown : {std::int64_t{32767}, std::int64_t{7}}) {
        for (std::int64_t fold : {std::int64_t{-1}, std::int64_t{5}}) {
            for (std::int64_t tabs : {std::int64_t{0}, std::int64_t{3}}) {
                for (std::int64_t page : {std::int64_t{0}, std::int64_t{4}}) {
                    combinations.push_back(options_of(false, lines_shown, fold, tabs, page));
                }
            }
        }
    }
    for (std::size_t t = 0; t < std::size(texts); ++t) {
        tree.write("F.C", texts[t]);
        for (const ListingOptions& options : combinations) {
            expect_as_one_thread(options, {1, 3, 16}, title_of(options, t));
        }
    }
}

// Lines longer than a piece and its tail, read on in blocks: one with its
// rows handed out in chunks, a 0x1A and a NUL inside them; numbers that grow a
// field across pieces; pages of folded rows that pieces end inside.
TEST_F(CutListing, LongLinesAndManyLinesListAsOneThread) {
    std::string numbers;
    // Five bytes a line, 60000 in all. The limit of 10003 lines below ends the listing near byte
    // 50015, about twelve pieces of 4096 in and just after the numbers reach five digits.
    for (int k = 0; k < 12000; ++k) numbers += "n" + std::to_string(k % 7) + "\t\r\n";
    std::string long_lines = "a\r\n" + std::string(300000, 'L') + "\r\n" + "b\n";
    // In Shift-JIS 0x82 can be either the first or the second byte of a character, so within this
    // run only the count from the line's start tells which it is. The NUL is added as a char,
    // which keeps it in the string.
    long_lines += std::string(100000, '\x82') + "\n" + std::string(70000, 'm') + '\0' +
                  std::string(70000, 'n') + "\r\nend";
    std::string huge = "first\r\n" + std::string(5 * 1024 * 1024, 'H') + "\r\n" + "after\r\n";
    std::string ended = "x\r\n" + std::string(200000, 'E') + "\x1a" + std::string(100000, 'F');
    const std::vector<ListingOptions> option_sets = {
        options_of(false, 32767, -1, 0, 0), options_of(false, 10003, -1, 0, 0),
        options_of(true, 32767, 80, 8, 60), options_of(false, 32767, 7, 0, 3),
        options_of(false, 2, 80, 0, 0),
    };
    // Holds a reference, so the strings above must outlive the array; each text brings piece sizes
    // that suit its length.
    struct Text {
        const std::string& bytes;
        std::vector<std::size_t> pieces;
    };
    const Text texts[] = {{numbers, {64, 4096}}, {long_lines, {1000, 65536}}, {ended, {4096}}};
    for (std::size_t t = 0; t < std::size(texts); ++t) {
        tree.write("F.C", texts[t].bytes);
        for (const ListingOptions& options : option_sets) {
            expect_as_one_thread(options, texts[t].pieces, title_of(options, t));
        }
    }
    // One line of 5 MiB, as long as 1280 pieces of 4096 bytes or 80 of 65536; folded at 1000 it
    // gives over five thousand rows, spread over pages of five.
    tree.write("F.C", huge);
    expect_as_one_thread(options_of(false, 32767, -1, 0, 0), {4096}, "huge");
    expect_as_one_thread(options_of(false, 32767, 1000, 0, 5), {65536}, "huge folded");
}

}  // namespace

}  // namespace dunex
