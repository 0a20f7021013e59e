#include "moxi/restore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/std_output.h"
#include "platform/testing.h"

namespace moxi {

namespace {

std::unique_ptr<KanjiTable> sample_table() {
    auto table = std::make_unique<KanjiTable>();
    const char* texts[] = {"AAA", "ABC", "XYZ", "", "", "FIVE",   "",
                           "",    "",    "",    "", "", "TWELVE", "_KNJ_000"};
    int n = 0;
    for (const char* text : texts) std::strcpy(table->records[n++], text);
    table->record_count = 10;
    return table;
}

struct RestoreCase {
    std::string line;
    std::string restored;
};

TEST(RestoreLine, EveryPlaceholderIsReplacedByItsRecord) {
    auto table = sample_table();
    const RestoreCase cases[] = {
        {"no placeholder", "no placeholder"},
        {"_KNJ_000", "AAA"},
        {"x=_KNJ_001 _KNJ_002;", "x=ABC XYZ;"},
        {"_KNJ_001_KNJ_002", "ABCXYZ"},
        {"_KNJ_0012", "ABC2"},
        {"_KNJ_abc!", "AAA!"},
        {"_KNJ_ 12", "TWELVE"},
        {"_KNJ_\t12", "TWELVE"},
        {"_KNJ_+05", "FIVE"},
        {"_KNJ_500.", "."},
        {"_KNJ_-01.", "."},
        {"_knj_001", "_knj_001"},
        {"_KNJ_013", "_KNJ_000"},  // a replacement text is never searched
        {"__KNJ_001", "_ABC"},
        {"\x83_KNJ_001",
         "\x83"
         "ABC"},  // no stepping over double-byte characters
        {"end _KNJ_01", "end ABC"},
        {"end _KNJ_", "end AAA"},
        {"\r_KNJ_002\r", "\rXYZ\r"},
        {std::string("a\0_KNJ_001\0b", 12), std::string("a\0ABC\0b", 7)},
    };
    std::string output;
    for (const RestoreCase& c : cases) {
        restore_line(c.line, find_placeholder(c.line, 0), *table, output);
        EXPECT_EQ(output, c.restored) << c.line;
    }
}

TEST(PlaceholderNumber, OnlyTheThreeBytesAfterThePrefixCount) {
    EXPECT_EQ(placeholder_number("_KNJ_999", 0), 999);
    EXPECT_EQ(placeholder_number("_KNJ_0123", 0), 12);
    EXPECT_EQ(placeholder_number("_KNJ_-12", 0), -12);
    EXPECT_EQ(placeholder_number("_KNJ_  7", 0), 7);
    EXPECT_EQ(placeholder_number("_KNJ_   7", 0), 0);
    EXPECT_EQ(placeholder_number("_KNJ_1", 0), 1);
    EXPECT_EQ(placeholder_number("x_KNJ_042", 1), 42);
}

// Standard input as the reader cooks it for lines: a CR directly before an LF
// dropped, a CR at the very end kept.
std::string cooked(const std::string& raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += raw[i];
    }
    return text;
}

// Inputs for the streaming restore: CRs and LFs around placeholders, cut
// placeholders, and lines longer than the 16 bytes scanned at once, so that
// every kind of byte meets a chunk's first and last place.
const std::string stream_inputs[] = {
    "x=_KNJ_001 _KNJ_002;\n__KNJ_0012\n_KNJ_0\n_KNJ\n_KNJ_KNJ_\nend _KNJ_01",
    "_KN_KNJ_002\n\n_KNJ_+05_KNJ_\n_KNJ_",
    "a\r\n_KNJ_1\r\n_KNJ_12\r\r\n_KNJ_\r\nx\ry\r_KNJ_1\r",
    "\r\r\n_KNJ_1\rX\n_KNJ_002\r",
    "_",
    "_KNJ_00",
    "plain\nlast",
    "\r",
    "\tmov\tax,_KNJ_001\t; _tmp_KNJ_999\r\n\n_KNJ_12x\r\r\nab_c\r\n_KNJ_002_KNJ_003\n"
    "\r\n\r\n\n\n_____KNJ_004\r_KNJ_005\r\n0123456789abcdef_KNJ_006\n\r",
    "0123456789abcde\r\n0123456789abcd\r\n_KNJ_0070123456_KNJ_0080123456789_KNJ_00",
    "_KNJ_-01 _KNJ_-1\r\n_KNJ_0\r_KNJ__KNJ_012",
};

// The cooked lines of an input, one at a time.
template <typename Take>
void for_each_cooked_line(const std::string& input, Take take) {
    const std::string text = cooked(input);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        take(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
}

// The streaming restore of the raw input against restore_line on the cooked
// lines, the input cut at every place: a placeholder cut by a block's end is
// carried.
TEST(RestoreText, EveryCutGivesTheLinesRestoredWhole) {
    auto table = sample_table();
    for (const std::string& input : stream_inputs) {
        std::string whole, output;
        for_each_cooked_line(input, [&](std::string_view line) {
            restore_line(line, find_placeholder(line, 0), *table, output);
            whole += output + "\r\n";
        });
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            for (std::size_t second = cut; second <= input.size(); ++second) {
                RestoreScan scan;
                out_capture_begin();
                restore_text(scan, std::string_view(input).substr(0, cut), *table);
                restore_text(scan, std::string_view(input).substr(cut, second - cut), *table);
                restore_text(scan, std::string_view(input).substr(second), *table);
                restore_text_end(scan, *table);
                EXPECT_EQ(out_capture_end(), whole) << input << " cut " << cut << "/" << second;
            }
        }
    }
}

// Asked before each piece is restored, the placeholders without a record are
// those that restore_line meets on the whole lines, each counted once, however
// the pieces cut the input.
TEST(UnrecordedPlaceholders, EveryCutCountsThePlaceholdersOfTheWholeLines) {
    auto table = sample_table();
    for (int loaded : {0, 3, 10}) {
        for (const std::string& input : stream_inputs) {
            std::size_t expected = 0;
            bool awaited = false;
            for_each_cooked_line(input, [&](std::string_view line) {
                for (std::size_t p = find_placeholder(line, 0); p != std::string_view::npos;
                     p = find_placeholder(line, p + 8)) {
                    int n = placeholder_number(line, p);
                    if (n >= 0 && n < loaded) continue;
                    ++expected;
                    awaited = awaited || n >= 0;
                }
            });
            for (std::size_t cut = 0; cut <= input.size(); ++cut) {
                RestoreScan scan;
                std::size_t counted = 0;
                bool any_awaited = false;
                auto restore = [&](std::string_view bytes, bool at_end) {
                    UnrecordedPlaceholders found =
                        unrecorded_placeholders(scan, bytes, at_end, loaded);
                    counted += found.count;
                    any_awaited = any_awaited || found.awaited;
                    out_capture_begin();
                    if (at_end) {
                        restore_text_end(scan, *table);
                    } else {
                        restore_text(scan, bytes, *table);
                    }
                    out_capture_end();
                };
                restore(std::string_view(input).substr(0, cut), false);
                restore(std::string_view(input).substr(cut), false);
                restore(std::string_view(), true);
                EXPECT_EQ(counted, expected) << input << " cut " << cut << " loaded " << loaded;
                EXPECT_EQ(any_awaited, awaited) << input << " cut " << cut;
            }
        }
    }
}

}  // namespace

}  // namespace moxi
