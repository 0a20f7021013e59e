/*
 * Checks that a table loaded from bytes in memory equals one loaded from a file holding those
 * bytes. Each case is written to T.TXT in a temporary tree that is also the working directory,
 * loaded both ways, then compared by record count and record by record.
 */
#include "moxi/table_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/temp_tree.h"

namespace moxi {

namespace {

// The bytes version must number records exactly as MOXI's loading of a file does.
TEST(TableBytes, FillsTheRecordsAsLoadingTheFileDoes) {
    TempTree tree;
    WorkingDirectory here(tree.root());
    std::string long_lines;
    // Lengths run from 0 to 60 so that lines fall below, on and above the 29-byte piece limit: 60
    // letters and an LF split into 29, 29 and 3 bytes.
    for (int i = 0; i < 1100; ++i)
        long_lines += std::string(static_cast<std::size_t>(i % 61), 'a') + "\r\n";
    const std::string cases[] = {
        "",
        "AAA\r\nABC\nXYZ",
        std::string(29, 'x') + "\r\nabc\r\n",
        std::string(57, 'x') + "\n" + std::string(58, 'y') + "\n\n",
        "a\rb\r\r\n\r",
        "one\r\ntwo\x1athree\r\n",
        std::string("nul\0inside\r\n", 12),
        std::string(28, 'z') + "\r",
        long_lines,
    };
    for (const std::string& bytes : cases) {
        tree.write("T.TXT", bytes);
        auto from_file = std::make_unique<KanjiTable>();
        std::memset(from_file.get(), 0, sizeof(KanjiTable));
        ASSERT_TRUE(load_kanji_table("T.TXT", *from_file));
        auto from_bytes = std::make_unique<KanjiTable>();
        // Filled with 0x55, not zeros, so that a record the loader fails to clear shows up as a
        // difference.
        std::memset(from_bytes.get(), 0x55, sizeof(KanjiTable));
        load_kanji_table_bytes(bytes, *from_bytes);
        EXPECT_EQ(from_bytes->record_count, from_file->record_count) << bytes.substr(0, 40);
        for (int n = 0; n < kanji_records; ++n) {
            ASSERT_EQ(record_text(*from_bytes, n), record_text(*from_file, n))
                << "record " << n << " of " << bytes.substr(0, 40);
        }
    }
}

}  // namespace

}  // namespace moxi
