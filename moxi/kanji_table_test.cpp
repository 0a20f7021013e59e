/*
 * Writes small correspondence files into a temporary tree, loads them by relative name and
 * compares the resulting records byte for byte. A list of cases shows where the 29-byte limit,
 * line ends, a 0x1A or a NUL cut the text. A second test covers files longer than the table,
 * numbers outside it and a file that is missing.
 */
#include "moxi/kanji_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/temp_tree.h"

namespace moxi {

namespace {

struct LoadCase {
    const char* label;
    std::string file;
    std::vector<std::string> records;  // the filled records, in order
};

std::string kanji(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\x8a\xbf";  // 漢
    return text;
}

class KanjiTableTest : public ::testing::Test {
  protected:
    TempTree tree;
    // Must stay below tree: members are built in declaration order, and this one needs the root
    // that tree has made.
    WorkingDirectory here{tree.root()};
};

TEST_F(KanjiTableTest, PiecesOfAtMost29BytesFillOneRecordEach) {
    const std::string b28(28, 'b'), b29(29, 'c'), b57(57, 'd'), b58(58, 'e');
    // A line's LF counts towards the 29 bytes. 28 bytes and the LF fit one piece; 29 bytes fill
    // it, so the LF becomes a piece of its own and leaves an empty record. Likewise 57 bytes split
    // into 29 + 28, and 58 into 29 + 29 + an empty one. The limit ignores characters: 15 kanji are
    // 30 bytes, so the last is cut in half.
    const LoadCase cases[] = {
        {"short lines", "AAA\nABC\nXYZ\n", {"AAA", "ABC", "XYZ"}},
        {"28 bytes", b28 + "\nx\n", {b28, "x"}},
        {"29 bytes", b29 + "\nxyz\n", {b29, "", "xyz"}},
        {"57 bytes", b57 + "\n", {b57.substr(0, 29), b57.substr(29)}},
        {"58 bytes", b58 + "\n", {b58.substr(0, 29), b58.substr(29), ""}},
        {"14 kanji", kanji(14) + "\n", {kanji(14)}},
        {"15 kanji", kanji(15) + "\n", {kanji(14) + "\x8a", "\xbf"}},
        {"empty line", "A\n\nB\n", {"A", "", "B"}},
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"lone CR", "A\rB\n", {"A\rB"}},
        {"Ctrl-Z",
         "A\nB\x1a"
         "C\nD\n",
         {"A", "B"}},
        {"NUL", std::string("A\0B\nC\n", 6), {"A", "C"}},
        {"no final line end", "A\nB", {"A", "B"}},
        {"empty file", "", {}},
    };
    for (const LoadCase& c : cases) {
        tree.write("T.TXT", c.file);
        auto table = std::make_unique<KanjiTable>();
        ASSERT_TRUE(load_kanji_table("T.TXT", *table)) << c.label;
        EXPECT_EQ(table->record_count, static_cast<std::int16_t>(c.records.size())) << c.label;
        for (std::size_t n = 0; n < c.records.size(); ++n) {
            EXPECT_EQ(record_text(*table, static_cast<int>(n)), c.records[n])
                << c.label << " " << n;
        }
        EXPECT_EQ(record_text(*table, static_cast<int>(c.records.size())), "") << c.label;
    }
}

TEST_F(KanjiTableTest, RecordsPastTheThousandthAreDropped) {
    std::string file;
    // Each line is at most 5 bytes and its LF, so line i is record i and r1000 to r1004 find no
    // room.
    for (int i = 0; i < 1005; ++i) {
        file += 'r';
        file += std::to_string(i);
        file += '\n';
    }
    tree.write("T.TXT", file);
    auto table = std::make_unique<KanjiTable>();
    ASSERT_TRUE(load_kanji_table("T.TXT", *table));
    EXPECT_EQ(table->record_count, 1000);
    EXPECT_EQ(record_text(*table, 999), "r999");
    EXPECT_EQ(record_text(*table, 1000), "");
    EXPECT_EQ(record_text(*table, -1), "");
    EXPECT_FALSE(load_kanji_table("MISSING.TXT", *table));
}

}  // namespace

}  // namespace moxi
