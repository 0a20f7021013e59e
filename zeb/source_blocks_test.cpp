/*
 * Checks that reading a source in blocks gives the same result as handling it whole. A table of
 * sample sources is converted three ways, and each way is boiled down to an Outcome that can be
 * compared field by field: in one piece, block by block with a second reading, and once with the
 * text staged in scratch files. The block size is shared state that start_blocks picks up, so a
 * test sets it before a reader starts, and the fixture resets it afterwards. Further tests pin
 * down where blocks end, how the encoding is judged, and that the samples really reach the
 * refusals and notes they stand for.
 */
#include "zeb/source_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"
#include "zeb/conversion.h"
#include "zeb/round_trip.h"

namespace {

class SourceBlocksTest : public ::testing::Test {
  protected:
    // Declared before the working directory, which is built from its root: members are initialised
    // in this order and destroyed in reverse, so the directory is left before the tree goes.
    TempTree tree;
    WorkingDirectory here{tree.root()};

    void TearDown() override {
        set_source_block_bytes(0);
        reset_platform_state();
    }

    // The source as a file of the tree, opened as ZEB opens a source.
    void open(const std::string& bytes, SourceFile& file) {
        // The same name is written for every case, so a test closes its file before it opens the
        // next source.
        tree.write("S.ASM", bytes);
        // A failed ASSERT in a helper returns from the helper alone; the test that called it runs
        // on with a file that is not open.
        ASSERT_TRUE(open_named_source("S.ASM", file));
    }
};

std::vector<std::string> blocks_of(SourceFile& file) {
    // Copies, since a block is a view into the reader's buffer and the next call moves or
    // overwrites those bytes.
    std::vector<std::string> blocks;
    zeb::SourceBlocks reader;
    zeb::start_blocks(reader, file);
    std::string_view block;
    while (zeb::next_block(reader, block)) blocks.emplace_back(block);
    // next_block returns false at the end and on a failed read alike; this tells the two apart.
    EXPECT_FALSE(reader.failed);
    return blocks;
}

TEST_F(SourceBlocksTest, BlocksAreWholeLinesAndALongerLineGrowsTheBlock) {
    set_source_block_bytes(8);
    SourceFile file;
    open("ab\ncd\nefghijklmnop\nq\nrs", file);
    // The first 8 bytes are "ab\ncd\nef": the block ends at the second LF and "ef" is carried. Six
    // more bytes make "efghijkl" without an LF, so the buffer doubles to 16 and fills up to the
    // "r"; the block ends after "q\n" and "r" is carried. The last read adds "s" and comes up
    // short, which marks the end, so "rs" is given without an LF.
    EXPECT_EQ(blocks_of(file), (std::vector<std::string>{"ab\ncd\n", "efghijklmnop\nq\n", "rs"}));
    close_source(file);
    open("", file);
    // An empty source gives no block at all, not one empty block.
    EXPECT_EQ(blocks_of(file), std::vector<std::string>{});
    close_source(file);
}

TEST_F(SourceBlocksTest, EncodingIsJudgedOnTheWholeSource) {
    // Smaller than most of the lines below, so that the judgement has to be put together from
    // several blocks.
    set_source_block_bytes(4);
    struct Case {
        std::string source;
        zeb::SourceEncoding encoding;
    };
    // Pure ASCII counts as Shift-JIS, since UTF-8 needs a byte of 0x80 or above. The last case is
    // Shift-JIS by origin, but its half-width kana are the bytes D0 B6, which also form a valid
    // two-byte UTF-8 sequence, so it is judged UTF-8.
    const Case cases[] = {
        {"mov ax,1\r\n", zeb::SourceEncoding::shift_jis},
        {"x\r\n合計\r\n", zeb::SourceEncoding::utf8},
        // A source of UTF-8 lines with one Shift-JIS line last is Shift-JIS.
        {"合計\r\n値\r\nmov\r\n" + sjis("値\r\n"), zeb::SourceEncoding::shift_jis},
        {sjis("ﾐｶ\r\n"), zeb::SourceEncoding::utf8},
    };
    for (const Case& c : cases) {
        SourceFile file;
        open(c.source, file);
        // Starts as the value the Shift-JIS cases do not expect, so that they pass only if the
        // function sets it.
        zeb::SourceEncoding encoding = zeb::SourceEncoding::utf8;
        EXPECT_TRUE(zeb::judge_source_encoding(file, encoding));
        EXPECT_EQ(encoding, c.encoding) << c.source;
        EXPECT_EQ(encoding, zeb::judged_encoding(c.source)) << c.source;
        close_source(file);
    }
}

// Identifiers of two kanji each, distinct.
std::string identifiers(int count) {
    std::string source;
    for (int i = 0; i < count; ++i) {
        // A name is one kanji and three letters that count in base 26: 0 gives 値AAA, 27 gives
        // 値ABB, 1000 gives 値BMM. They stay distinct up to 26 * 26 * 26 = 17576 names.
        source += sjis("値");
        source += static_cast<char>('A' + i / 26 / 26 % 26);
        source += static_cast<char>('A' + i / 26 % 26);
        source += static_cast<char>('A' + i % 26);
        source += "\r\n";
    }
    return source;
}

struct Source {
    const char* label;
    // May hold NUL bytes; a literal with a NUL in it needs its length given, or the string would
    // stop there.
    std::string bytes;
    std::string table;  // the table there already
};

// The order counts: TheCasesReachEveryRefusalAndNote picks the cases at index 2 and 5 by position,
// so new ones belong after those.
std::vector<Source> sources() {
    return {
        {"names, strings, comments",
         crlf(sjis("開始:\tmov ax,合計 ; 合計を\n\tdb '値', \"表\"\n合計 "
                   "dw 値\n@@ループ: jmp @@ループ\n")),
         ""},
        {"LF lines and no last line end", sjis("値\n合計\r\nx 値\n最後"), ""},
        {"a COMMENT block over many lines",
         crlf(sjis("値\nCOMMENT 漢 始め\n値 合計\n; x\n終わり 漢 after\n合計\n")), ""},
        {"a COMMENT block that is never closed", crlf(sjis("値\ncomment * 値\n合計\n表\n")), ""},
        {"a one-line COMMENT and COMMENTS", crlf(sjis("COMMENT #値# 合計\nCOMMENTS 値\n")), ""},
        {"backquotes with a 0x5C second byte",
         crlf(sjis("値\n\tdb `ソ`, 0\n\tdb `表\\\\`\n合計 db `ソx`\n")), ""},
        {"an end mark and an old disk's padding",
         sjis("値\r\n合計\r\n") + std::string("\x1a\0\0\r\n\0\0\0\0\x1a\0\0\0", 14), ""},
        {"an end mark within a line", sjis("値\r\nmov 合計\x1a"), ""},
        {"text after a 0x1A", sjis("値\r\n\x1a\r\n合計\r\n"), ""},
        {"_KNJ_ after the end mark's line", sjis("値\r\n表\r\n; _KNJ_001\r\n合計\r\n"), ""},
        {"a NUL in a line", sjis("値\r\n") + std::string("a\0b ", 4) + sjis("合計\r\n"), ""},
        {"UTF-8", "合計 dw 値\r\n; 合計\r\n表\n", ""},
        {"names of the table keep their numbers", crlf(sjis("新 合計\n値 新\n")),
         sjis("合計\r\n値")},
        {"a table of the other encoding", sjis("値\r\n"), "合計\r\n"},
        {"past 1000 records", "x\r\n" + identifiers(1001), ""},
    };
}

// What one block of the whole source gives, as ZEB gave it when it read its
// source whole.
struct Outcome {
    std::string converted;
    std::string table;
    std::string refusal;
    std::vector<std::string> notes;
    int first_name_line = 0;
};

// Refusals are looked for in the order read_first uses: the source itself, then the table's
// encoding, then the round trip. A source with two faults would otherwise be refused for different
// reasons here and there.
Outcome whole(const Source& source) {
    zeb::LoadedTable table = zeb::load_table(source.table);
    zeb::Conversion conversion = zeb::convert_source(source.bytes, table);
    if (conversion.refusal.empty()) {
        conversion.refusal = zeb::table_encoding_refusal(source.table, "T.TXT", conversion);
    }
    if (conversion.refusal.empty()) {
        conversion.refusal = zeb::check_round_trip(source.bytes, conversion);
    }
    Outcome outcome{conversion.converted, conversion.table, conversion.refusal, conversion.notes,
                    conversion.first_name_line};
    if (outcome.refusal.empty()) {
        for (std::string& note : zeb::noted_differences(source.bytes)) {
            outcome.notes.push_back(note);
        }
    } else {
        // A refused outcome carries the refusal alone, as in blockwise and read_once, so that text
        // converted before the refusal does not count as a difference.
        outcome = Outcome{"", "", conversion.refusal, {}, 0};
    }
    return outcome;
}

Outcome blockwise(const Source& source, SourceFile& file) {
    zeb::LoadedTable table = zeb::load_table(source.table);
    zeb::SourceEncoding encoding;
    EXPECT_TRUE(zeb::judge_source_encoding(file, encoding));
    zeb::FirstReading reading;
    zeb::read_first(reading, file, encoding, table, "T.TXT");
    EXPECT_TRUE(reading.read);
    // A reference to the live result, not a copy: during the second reading below it shows the
    // converted text and notes of the block just converted.
    const zeb::Conversion& first = reading.conversion.result;
    if (!first.refusal.empty()) return Outcome{"", "", first.refusal, {}, 0};
    // The table is copied here, before the second reading, so that the comparison at the end can
    // show that reading left it as it was.
    Outcome outcome{"", first.table, "", {}, first.first_name_line};
    // The second reading, as ZEB writes it, with the notes of each block:
    // the same state from the start again, which adds no identifier.
    const std::vector<std::string> last_notes =
        zeb::noted_differences(reading.round_trip, reading.conversion);
    const std::size_t names = reading.conversion.names.size();
    zeb::restart_conversion(reading.conversion);
    // The buffer goes back to its first size and grows at the same lines again. Block borders
    // therefore fall where they did before, without which the hashes could not be compared by
    // index.
    zeb::restart_blocks(reading.blocks);
    std::string_view block;
    std::size_t count = 0;
    while (zeb::next_block(reading.blocks, block)) {
        // A block too many makes at() throw; a block too few shows in the count after the loop.
        EXPECT_EQ(zeb::block_hash(block), reading.block_hashes.at(count++));
        zeb::convert_block(reading.conversion, block);
        outcome.converted += first.converted;
        for (const std::string& note : first.notes) outcome.notes.push_back(note);
    }
    outcome.notes.insert(outcome.notes.end(), last_notes.begin(), last_notes.end());
    EXPECT_EQ(count, reading.block_hashes.size());
    EXPECT_EQ(first.table, outcome.table);
    EXPECT_EQ(reading.conversion.names.size(), names);
    // The notes on the whole source were taken before the restart, as ZEB takes them; converting
    // again must not change what they are made from.
    EXPECT_EQ(zeb::noted_differences(reading.round_trip, reading.conversion), last_notes);
    return outcome;
}

// What a staging file holds, read back as ZEB reads it.
std::string staged_bytes(SourceFile& staged) {
    std::string bytes(staged.staged_bytes, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(read_source_at(staged, 0, bytes.data(), bytes.size(), got));
    EXPECT_EQ(got, bytes.size());
    return bytes;
}

// A source read once, as a pipe is past the block that tells its encoding:
// the converted text and the notes of each block staged as they come, no
// block hash kept.
Outcome read_once(const Source& source, SourceFile& file) {
    zeb::LoadedTable table = zeb::load_table(source.table);
    zeb::SourceEncoding encoding;
    EXPECT_TRUE(zeb::judge_source_encoding(file, encoding));
    FileUpdate update;
    EXPECT_TRUE(find_file_update("T.TXT", update));
    zeb::StagedText staged;
    // read_first opens the notes file through this pointer when the first note comes, so the
    // update has to outlive the reading. The text file is opened by the caller.
    staged.update = &update;
    EXPECT_TRUE(open_scratch_file(update, staged.text));
    zeb::FirstReading reading;
    zeb::read_first(reading, file, encoding, table, "T.TXT", &staged);
    EXPECT_TRUE(reading.read);
    EXPECT_TRUE(reading.block_hashes.empty());
    const zeb::Conversion& first = reading.conversion.result;
    Outcome outcome{"", "", first.refusal, {}, 0};
    if (first.refusal.empty()) {
        outcome = Outcome{staged_bytes(staged.text), first.table, "", {}, first.first_name_line};
        // A handle of -1 means that no block had a note and the file was never opened.
        std::string notes = staged.notes.handle == -1 ? "" : staged_bytes(staged.notes);
        // Every staged note ends in an LF, so nothing is left over after the last one: "a\nb\n"
        // gives "a" and "b", and the search from 4 finds no more.
        for (std::size_t from = 0, end; (end = notes.find('\n', from)) != std::string::npos;
             from = end + 1) {
            outcome.notes.push_back(notes.substr(from, end - from));
        }
        for (const std::string& note :
             zeb::noted_differences(reading.round_trip, reading.conversion)) {
            outcome.notes.push_back(note);
        }
    }
    close_source(staged.text);
    close_source(staged.notes);
    end_file_update(update);
    return outcome;
}

// Blocks of every size from one byte (each line a block of its own) to more
// than the source give what the whole source gives: the converted text, the
// table, every refusal with its line, every note with its line; read twice
// as a file is, and read once with the converted text staged as a pipe is.
TEST_F(SourceBlocksTest, EveryBlockSizeGivesWhatTheWholeSourceGives) {
    for (const Source& source : sources()) {
        const Outcome expected = whole(source);
        for (std::size_t bytes : {1, 2, 3, 5, 8, 13, 21, 34, 64, 1 << 20}) {
            // Set before the readers start, since start_blocks takes the size once and keeps it
            // for the whole reading.
            set_source_block_bytes(bytes);
            SourceFile file;
            open(source.bytes, file);
            const Outcome twice = blockwise(source, file);
            close_source(file);
            open(source.bytes, file);
            const Outcome once = read_once(source, file);
            close_source(file);
            // Both ways are held against the same expected outcome; the address tells which one
            // the failure message should name.
            for (const Outcome* outcome : {&twice, &once}) {
                const Outcome& got = *outcome;
                const std::string where = std::string(source.label) + ", " + std::to_string(bytes) +
                                          (outcome == &once ? ", read once" : "");
                EXPECT_EQ(got.refusal, expected.refusal) << where;
                EXPECT_EQ(got.converted, expected.converted) << where;
                EXPECT_EQ(got.table, expected.table) << where;
                EXPECT_EQ(got.notes, expected.notes) << where;
                EXPECT_EQ(got.first_name_line, expected.first_name_line) << where;
            }
        }
    }
}

// The cases above reach what they are about: a refusal of each kind, notes
// with line numbers, a COMMENT block across blocks.
TEST_F(SourceBlocksTest, TheCasesReachEveryRefusalAndNote) {
    std::vector<std::string> refusals;
    for (const Source& source : sources()) refusals.push_back(whole(source).refusal);
    auto has = [&](const std::string& text) {
        for (const std::string& refusal : refusals) {
            if (refusal.find(text) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("line 2: a 0x1A before the end"));
    // The text is refused even though it stands in a comment.
    EXPECT_TRUE(has("line 3: the source holds \"_KNJ_\""));
    EXPECT_TRUE(has("line 1002: the table holds 0 records and the source needs 1001 more"));
    EXPECT_TRUE(has("line 1: a Shift-JIS identifier, and the table T.TXT is UTF-8"));
    Outcome comment = whole(sources()[2]);
    // 漢 is the COMMENT's delimiter, and the line with the second 漢 still belongs to the block. The
    // 合計 inside stays as it is and takes no number; the one after the block becomes _KNJ_001.
    EXPECT_EQ(comment.converted, crlf(sjis("_KNJ_000\nCOMMENT 漢 始め\n値 合計\n; x\n終わり 漢 "
                                           "after\n_KNJ_001\n")));
    Outcome backquotes = whole(sources()[5]);
    ASSERT_EQ(backquotes.notes.size(), 2u);
    EXPECT_EQ(backquotes.notes[0].rfind("line 2: the character 83 5C", 0), 0u);
    EXPECT_EQ(backquotes.notes[1].rfind("line 4: the character 83 5C", 0), 0u);
}

}  // namespace
