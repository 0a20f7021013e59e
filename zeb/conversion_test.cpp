/*
 * Feeds small assembler sources to zeb::convert_source and compares the results byte for byte.
 * Sources that convert go through a shared table of cases and one checking loop; notes, encodings,
 * refusals and the record limit have loops or checks of their own. A Japanese literal is UTF-8 as
 * it stands, and the same literal passed through sjis() is Shift-JIS, so that wrapper alone
 * decides which reading a case exercises. No test hands over a loaded table, so numbering starts
 * at _KNJ_000 in each conversion and the cases do not depend on their order.
 */
#include "zeb/conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sjis.h"

namespace {

// Each character takes two bytes in Shift-JIS, so kanji(14) is exactly 28 bytes, and an ASCII
// letter in front makes 29. The record limits below are reached this way.
std::string kanji(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += sjis("漢");
    return text;
}

// The label only identifies a failing case. The expected table has CR LF after each identifier
// whatever line ends the source uses, and is empty when the source has no kanji identifier.
struct Case {
    const char* label;
    std::string source;
    std::string converted;
    std::string table;
};

// The array size is deduced, so a case can be added without touching a count. The refusal is
// compared first because a refused source comes back with empty text, which would otherwise look
// like a conversion fault. EXPECT rather than ASSERT lets the remaining cases run after a failure.
template <std::size_t n>
void expect_conversions(const Case (&cases)[n]) {
    for (const Case& c : cases) {
        zeb::Conversion result = zeb::convert_source(c.source);
        EXPECT_EQ(result.refusal, "") << c.label;
        EXPECT_EQ(result.converted, c.converted) << c.label;
        EXPECT_EQ(result.table, c.table) << c.label;
    }
}

TEST(Conversion, ReplacesKanjiIdentifiersAndLeavesTheRest) {
    // Several cases guard byte handling. A lead byte before LF is not a pair, so the line end
    // survives. A literal holding NUL needs its length spelled out, or std::string would stop at
    // the NUL. A \x escape swallows any hex digits after it: the x after \x40 ends it, but a
    // letter from a to f would not. For record counts, 58 bytes take three numbers, so the next
    // identifier is _KNJ_003, while the table still has the long one on a single line.
    const Case cases[] = {
        {"kanji", sjis("合計\tdw\t0\r\n"), "_KNJ_000\tdw\t0\r\n", sjis("合計\r\n")},
        {"kana", sjis("\tcall\tかうんと\n"), "\tcall\t_KNJ_000\n", sjis("かうんと\r\n")},
        {"half-width katakana", sjis("ｶｳﾝﾀ:\tinc\tax"), "_KNJ_000:\tinc\tax", sjis("ｶｳﾝﾀ\r\n")},
        {"ASCII and kanji in one run", sjis("mov ax,値_1+cnt値2\r\n"),
         "mov ax,_KNJ_000+_KNJ_001\r\n", sjis("値_1\r\ncnt値2\r\n")},
        {"ASCII identifiers stay", "mov ax,count_1 ; total\r\n", "mov ax,count_1 ; total\r\n", ""},
        {"full-width punctuation ends a run", sjis("表示、合計。数（回数）\r\n"),
         sjis("_KNJ_000、_KNJ_001。_KNJ_002（_KNJ_003）\r\n"),
         sjis("表示\r\n合計\r\n数\r\n回数\r\n")},
        {"marks inside a word", sjis("データ々〇\r\n"), "_KNJ_000\r\n", sjis("データ々〇\r\n")},
        {"a comment stays", sjis("値 ; 値を「合計」に\r\n"), sjis("_KNJ_000 ; 値を「合計」に\r\n"),
         sjis("値\r\n")},
        {"both strings stay", sjis("db '値;x', \"合計\", 値\r\n"),
         sjis("db '値;x', \"合計\", _KNJ_000\r\n"), sjis("値\r\n")},
        {"an open quote runs to the line end", sjis("db '値\r\n値\r\n"),
         sjis("db '値\r\n_KNJ_000\r\n"), sjis("値\r\n")},
        {"the other quote inside a string", sjis("db \"it's 値\" ,値\r\n"),
         sjis("db \"it's 値\" ,_KNJ_000\r\n"), sjis("値\r\n")},
        {"the same identifier twice", sjis("値 合計 値\r\n合計\r\n"),
         "_KNJ_000 _KNJ_001 _KNJ_000\r\n_KNJ_001\r\n", sjis("値\r\n合計\r\n")},
        {"28 bytes: one record", kanji(14) + " " + sjis("次"), "_KNJ_000 _KNJ_001",
         kanji(14) + "\r\n" + sjis("次\r\n")},
        {"29 bytes: two records", "a" + kanji(14) + " " + sjis("次"), "_KNJ_000_KNJ_001 _KNJ_002",
         "a" + kanji(14) + "\r\n" + sjis("次\r\n")},
        {"57 bytes: two records", "a" + kanji(28) + " " + sjis("次"), "_KNJ_000_KNJ_001 _KNJ_002",
         "a" + kanji(28) + "\r\n" + sjis("次\r\n")},
        {"58 bytes: three records", kanji(29) + " " + sjis("次") + " " + kanji(29),
         "_KNJ_000_KNJ_001_KNJ_002 _KNJ_003 _KNJ_000_KNJ_001_KNJ_002",
         kanji(29) + "\r\n" + sjis("次\r\n")},
        {"a double-byte non-letter keeps its second byte", "\x81\x40x\x81\x51_",
         "\x81\x40x\x81\x51_", ""},
        {"a stray lead byte", "\x88\n\x88", "\x88\n\x88", ""},
        {"NUL and CR pass", std::string("\0a\r", 3) + sjis("値") + "\r\r\n",
         std::string("\0a\r", 3) + "_KNJ_000\r\r\n", sjis("値\r\n")},
    };
    expect_conversions(cases);
}

TEST(Conversion, KeepsTheAssemblersSyntax) {
    // Outside strings, text is read by characters, so a second byte of 0x60 opens nothing; within
    // backquotes it is read by bytes, as nasm does. In the case with ソ and a backslash, the bytes
    // 83 5C 5C 60 make the first 5C escape the second, so 60 closes the string and the 値 after it
    // is converted. A backslash before the line end does not carry the string onto the next line.
    // Leading @ and dots stay outside the name, so @値 and 値 share one record, whereas an @ inside
    // a run belongs to it.
    const Case cases[] = {
        {"a backquote string stays", sjis("db `表示`,値\r\n"), sjis("db `表示`,_KNJ_000\r\n"),
         sjis("値\r\n")},
        {"a backslash escapes a backquote", sjis("db `\\`値`,値"), sjis("db `\\`値`,_KNJ_000"),
         sjis("値\r\n")},
        {"an escaped backslash before the closing backquote", sjis("db `\\\\`,値"),
         sjis("db `\\\\`,_KNJ_000"), sjis("値\r\n")},
        // ソ is 83 5C: nasm takes its second byte for a backslash, which
        // escapes the closing backquote, and the string runs to the line end.
        {"ソ before a closing backquote", sjis("db `ソ`,値\r\n値\r\n"),
         sjis("db `ソ`,値\r\n_KNJ_000\r\n"), sjis("値\r\n")},
        {"ソ and an escaped backslash", sjis("db `ソ\\`,値"), sjis("db `ソ\\`,_KNJ_000"),
         sjis("値\r\n")},
        // チ is 83 60: within backquotes its second byte closes the string,
        // and the backquote after it opens another one.
        {"チ within backquotes", sjis("db `チ`,値\r\n"), sjis("db `チ`,値\r\n"), ""},
        {"チ outside strings opens none", sjis("チェック:\tdb\t'x',値\r\n"),
         "_KNJ_000:\tdb\t'x',_KNJ_001\r\n", sjis("チェック\r\n値\r\n")},
        {"a second byte 0x60 of a non-letter", "\x81\x60" + sjis("値 ; `"),
         "\x81\x60" + sjis("_KNJ_000 ; `"), sjis("値\r\n")},  // 〜
        {"a backslash before the line end", sjis("db `x\\\r\n値"), sjis("db `x\\\r\n_KNJ_000"),
         sjis("値\r\n")},
        {"a quote within backquotes", sjis("db `'`,値,'`'"), sjis("db `'`,_KNJ_000,'`'"),
         sjis("値\r\n")},
        {"TASM's local label", sjis("@@ループ:\r\n\tjmp\t@@ループ\r\n"),
         "@@_KNJ_000:\r\n\tjmp\t@@_KNJ_000\r\n", sjis("ループ\r\n")},
        {"nasm's macro-local label", sjis("..@局所: jmp ..@局所"), "..@_KNJ_000: jmp ..@_KNJ_000",
         sjis("局所\r\n")},
        {"nasm's local label", sjis(".ループ: jmp .ループ"), "._KNJ_000: jmp ._KNJ_000",
         sjis("ループ\r\n")},
        {"one @ and none share the name", sjis("@値 値"), "@_KNJ_000 _KNJ_000", sjis("値\r\n")},
        {"@ inside a run, $ and ? anywhere", sjis("a@値 $値? @@"), "_KNJ_000 _KNJ_001 @@",
         sjis("a@値\r\n$値?\r\n")},
        {"the end mark and CR LF after it", sjis("値\r\n\x1a\r\n"), "_KNJ_000\r\n\x1a\r\n",
         sjis("値\r\n")},
        {"end marks and line ends after the last line", sjis("値\x1a\x1a\n\r\x1a"),
         "_KNJ_000\x1a\x1a\n\r\x1a", sjis("値\r\n")},
        // An old disk's last sector: NUL bytes fill it after the mark.
        {"the end mark and a sector's padding", sjis("値:\r\n") + std::string("\x1a\0\0\r\0", 5),
         "_KNJ_000:\r\n" + std::string("\x1a\0\0\r\0", 5), sjis("値\r\n")},
    };
    expect_conversions(cases);
}

TEST(Conversion, MasmCommentBlocksStayAsTheyAre) {
    // The delimiter is the first character past the blanks after the word, and the block lasts to
    // the end of the line where that delimiter comes again. So in the first case the 値 after the
    // second ! stays too, and conversion resumes on the next line. When the word stands alone on
    // its line no block opens, and the 値 below it is converted.
    const Case cases[] = {
        {"one line", sjis("COMMENT !値を 合計! 値\r\n値\r\n"),
         sjis("COMMENT !値を 合計! 値\r\n_KNJ_000\r\n"), sjis("値\r\n")},
        {"several lines, any case, blanks in front",
         sjis("\t comment\t*\r\n値を求める\r\n合計 *\r\n合計\r\n"),
         sjis("\t comment\t*\r\n値を求める\r\n合計 *\r\n_KNJ_000\r\n"), sjis("合計\r\n")},
        {"code after the closing delimiter stays too",
         sjis("Comment ~\r\n値\r\n~ mov ax,値\r\nmov 値,ax\r\n"),
         sjis("Comment ~\r\n値\r\n~ mov ax,値\r\nmov _KNJ_000,ax\r\n"), sjis("値\r\n")},
        // A double-byte delimiter is one character; 表 (95 5C) does not end a
        // block whose delimiter is a backslash.
        {"a double-byte delimiter", sjis("COMMENT ※ 値\r\n値※\r\n値"),
         sjis("COMMENT ※ 値\r\n値※\r\n_KNJ_000"), sjis("値\r\n")},
        {"the second byte of a pair is no delimiter", sjis("COMMENT \\ 表\r\n値 \\\r\n値"),
         sjis("COMMENT \\ 表\r\n値 \\\r\n_KNJ_000"), sjis("値\r\n")},
        {"no closing delimiter: to the end", sjis("COMMENT /\r\n値\r\n"),
         sjis("COMMENT /\r\n値\r\n"), ""},
        // Not the directive: not the first word, a longer word, no delimiter.
        {"not the first word", sjis("db comment !値!\r\n"), sjis("db comment !_KNJ_000!\r\n"),
         sjis("値\r\n")},
        {"a longer word", sjis("COMMENTS 値\r\n"), sjis("COMMENTS _KNJ_000\r\n"), sjis("値\r\n")},
        {"no delimiter on its line", sjis("comment\r\n値 comment\r\n"),
         sjis("comment\r\n_KNJ_000 comment\r\n"), sjis("値\r\n")},
    };
    expect_conversions(cases);
}

TEST(Conversion, ASecondByteThatNasmTakesForABackslashIsNoted) {
    // The part common to both expected notes. It ends inside an open parenthesis, which each case
    // closes after giving its own bytes with the backslash doubled.
    const std::string advice =
        " in a backquote string: nasm reads its 0x5C as a backslash that escapes the next byte, "
        "so the string assembles to other bytes; write one backslash after the character (";
    const struct {
        std::string source;
        std::vector<std::string> notes;
    } cases[] = {
        {sjis("db `表示`,0\r\n\r\ndb `xソ`\r\n"),
         {"line 1: the character 95 5C" + advice +
              "95 5C 5C, which nasm reads as 95 5C), or use a quoted string",
          "line 3: the character 83 5C" + advice +
              "83 5C 5C, which nasm reads as 83 5C), or use a quoted string"}},
        // Already followed by a backslash, in quotes, in a comment, in UTF-8: nothing.
        {sjis("db `表\\示`,'表',\"ソ\" ; `表`\r\n"), {}},
        {"db `表ソ`\r\n", {}},
        // The pair after an escape and after another pair is told apart.
        {"db `\x95\x95\\`", {}},
    };
    // The refusal is checked as well, so that an empty list of notes cannot come from a source
    // that was turned down.
    for (const auto& c : cases) {
        zeb::Conversion result = zeb::convert_source(c.source);
        EXPECT_EQ(result.refusal, "");
        EXPECT_EQ(result.notes, c.notes) << c.source;
    }
}

TEST(Conversion, ReadsAUtf8SourceByUtf8Characters) {
    std::string ten_kanji;  // 30 bytes: two records, the first cut inside a character
    for (int i = 0; i < 10; ++i) ten_kanji += "漢";
    // Runs here are decided by character class and not by CP932 membership: Hangul, é and Ⅻ make
    // identifiers, while ★, ①, 仝 and the emoji end a run and stay in the text. 〃 counts as part of
    // a word although 仝 does not.
    const Case cases[] = {
        {"kanji", "合計\tdw\t0\r\n", "_KNJ_000\tdw\t0\r\n", "合計\r\n"},
        {"kana and half-width katakana",
         "\tcall\tかうんと\nｶｳﾝﾀ:", "\tcall\t_KNJ_000\n_KNJ_001:", "かうんと\r\nｶｳﾝﾀ\r\n"},
        {"full-width letters and digits", "Ａ９値 ＡＢＣ,x", "_KNJ_000 _KNJ_001,x",
         "Ａ９値\r\nＡＢＣ\r\n"},
        {"marks inside a word", "データ々〇〃 ゝヽー", "_KNJ_000 _KNJ_001",
         "データ々〇〃\r\nゝヽー\r\n"},
        {"symbols and punctuation end a run", "表示、合計。数（回数）値★値①値　値─値仝",
         "_KNJ_000、_KNJ_001。_KNJ_002（_KNJ_003）_KNJ_004★_KNJ_004①_KNJ_004　_KNJ_004─_KNJ_004仝",
         "表示\r\n合計\r\n数\r\n回数\r\n値\r\n"},
        {"4-byte characters", "𠀋𠀋:\tjmp\t𠀋𠀋😀値", "_KNJ_000:\tjmp\t_KNJ_000😀_KNJ_001",
         "𠀋𠀋\r\n値\r\n"},
        {"letters outside CP932", "한글 é1 Ⅻ", "_KNJ_000 _KNJ_001 _KNJ_002", "한글\r\né1\r\nⅫ\r\n"},
        {"comments and strings stay", "値 ; 値\r\ndb '値',`値`,\"値\"",
         "_KNJ_000 ; 値\r\ndb '値',`値`,\"値\"", "値\r\n"},
        {"@ in front", "@@ループ: ..@局所", "@@_KNJ_000: ..@_KNJ_001", "ループ\r\n局所\r\n"},
        {"30 bytes: two records", ten_kanji + " " + ten_kanji, "_KNJ_000_KNJ_001 _KNJ_000_KNJ_001",
         ten_kanji + "\r\n"},
    };
    expect_conversions(cases);
    // The helper keeps no result, so each source is converted again to check its encoding. A case
    // added to this list needs a byte past ASCII, or it would be judged Shift-JIS and fail here.
    for (const Case& c : cases) {
        EXPECT_EQ(zeb::convert_source(c.source).encoding, zeb::SourceEncoding::utf8) << c.label;
    }
}

TEST(Conversion, TheEncodingIsJudgedOnTheWholeSource) {
    using zeb::SourceEncoding;
    // Empty and plain ASCII text count as Shift-JIS: being valid UTF-8 is not enough without a
    // byte past ASCII.
    EXPECT_EQ(zeb::judged_encoding(""), SourceEncoding::shift_jis);
    EXPECT_EQ(zeb::judged_encoding("mov ax,1\r\n"), SourceEncoding::shift_jis);
    EXPECT_EQ(zeb::judged_encoding("合計\r\n"), SourceEncoding::utf8);
    EXPECT_EQ(zeb::judged_encoding(sjis("合計\r\n")), SourceEncoding::shift_jis);
    // One byte that is no UTF-8, at the very end: the whole is Shift-JIS.
    std::string mostly_utf8 = "合計\r\n" + std::string(5000, 'x') + "\x88";
    EXPECT_EQ(zeb::judged_encoding(mostly_utf8), SourceEncoding::shift_jis);
    // The table takes the source's bytes unchanged, so its first identifier begins with the three
    // UTF-8 bytes of 合 even though they were read as Shift-JIS.
    zeb::Conversion read_as_sjis = zeb::convert_source(mostly_utf8);
    EXPECT_EQ(read_as_sjis.encoding, SourceEncoding::shift_jis);
    EXPECT_EQ(read_as_sjis.table.substr(0, 3), "\xe5\x90\x88");  // 合 cut into Shift-JIS pairs
    // ﾐｶ in Shift-JIS is D0 B6, which is ж in UTF-8.
    EXPECT_EQ(zeb::judged_encoding(sjis("ﾐｶ")), SourceEncoding::utf8);
}

TEST(Conversion, ASourceWithIdentifiersInTheTablesOtherEncodingIsRefused) {
    struct TableCase {
        std::string table;
        std::string source;
        std::string refusal;
    };
    const std::string why =
        "), so that the same kanji would get two numbers: UTF-8 sources need a build folder and "
        "a table of their own, restored by a MOXI run of their own";
    const std::string why_sjis =
        "), so that the same kanji would get two numbers: Shift-JIS sources need a build folder "
        "and a table of their own, restored by a MOXI run of their own";
    const TableCase cases[] = {
        {"abc\r\n" + sjis("値\r\n"), "mov ax,1\r\n合計 dw 0\r\n",
         "line 2: a UTF-8 identifier, and the table T.TXT is Shift-JIS (its line 2" + why},
        {"x\r\n合計\r\n", sjis("値\r\n"),
         "line 1: a Shift-JIS identifier, and the table T.TXT is UTF-8 (its line 2" + why_sjis},
        // Judged whole: a first line that happens to be UTF-8 (ﾐｶ) does not
        // make a Shift-JIS table UTF-8; the line named is the first that is not.
        {sjis("ﾐｶ\r\n値\r\n"), "合計",
         "line 1: a UTF-8 identifier, and the table T.TXT is Shift-JIS (its line 2" + why},
        {sjis("値\r\n"), sjis("合計\r\n"), ""},
        {"値\r\n", "合計\r\n", ""},
        {"abc\r\n", "合計\r\n", ""},
        {"abc\r\n", sjis("合計\r\n"), ""},
        {"", "合計", ""},
        // No kanji identifier: nothing to add, whatever the comments and
        // strings hold and whatever the table's encoding.
        {sjis("値\r\n"), "mov ax,1 ; 合計を求める\r\ndb '表示'\r\n", ""},
        {"値\r\n", sjis("mov ax,1 ; 合計を求める\r\ndb '表示'\r\n"), ""},
        {sjis("値\r\n"), "mov ax,1\r\n", ""},
    };
    for (const TableCase& c : cases) {
        // The source is converted without the table, which is then compared only by its bytes. The
        // check needs from the conversion its encoding and the line of its first kanji identifier.
        zeb::Conversion conversion = zeb::convert_source(c.source);
        EXPECT_EQ(zeb::table_encoding_refusal(c.table, "T.TXT", conversion), c.refusal)
            << c.table << " " << c.source;
    }
}

// Identifiers of two kanji each, distinct: the nth is sjis("漢") + a kana.
std::string identifiers(int count) {
    std::string source;
    // Each line is 値 and three letters that count in base 26, the last one fastest: 0 gives 値AAA,
    // 27 gives 値ABB, 999 gives 値BML. The names stay distinct up to 17576 lines. At five bytes each
    // takes one record, so count is also the number of records, and the nth identifier stands on
    // line n.
    for (int i = 0; i < count; ++i) {
        source += sjis("値");
        source += static_cast<char>('A' + i / 26 / 26 % 26);
        source += static_cast<char>('A' + i / 26 % 26);
        source += static_cast<char>('A' + i % 26);
        source += "\r\n";
    }
    return source;
}

TEST(Conversion, ExactlyAThousandRecordsFitOneMoreIsRefused) {
    // Numbers run from 000 to 999, so the thousandth identifier gets the last three-digit
    // placeholder.
    zeb::Conversion full = zeb::convert_source(identifiers(1000));
    EXPECT_EQ(full.refusal, "");
    EXPECT_EQ(full.record_count, 1000);
    EXPECT_NE(full.converted.find("_KNJ_999\r\n"), std::string::npos);

    zeb::Conversion over = zeb::convert_source(identifiers(1001));
    EXPECT_EQ(
        over.refusal,
        "line 1001: the table holds 0 records and the source needs 1001 more, MOXI holds 1000");
    // Past the limit nothing is handed over, not even the thousand identifiers that would have
    // fitted.
    EXPECT_EQ(over.converted, "");
    EXPECT_EQ(over.table, "");

    // Two records for the last identifier where one is left.
    zeb::Conversion long_last = zeb::convert_source(identifiers(999) + kanji(15));
    // kanji(15) is 30 bytes and takes two records: 999 + 2 = 1001. The line named is where the
    // limit was passed, here 1000 because the long identifier follows 999 full lines.
    EXPECT_EQ(
        long_last.refusal,
        "line 1000: the table holds 0 records and the source needs 1001 more, MOXI holds 1000");
}

TEST(Conversion, RefusesWhatMoxiWouldNotGiveBack) {
    struct Refused {
        std::string source;
        std::string refusal;
    };
    // The prefix is looked for in the raw bytes, so a comment, the middle of a run or a second
    // byte of 0x5F does not exempt it. For 0x1A the line named is that of the first one. A single
    // space or tab after it already counts as text, unlike the CR, LF, NUL and further 0x1A bytes
    // that pass as padding in the syntax cases.
    const Refused cases[] = {
        {"x\r\n; see _KNJ_001\r\n",
         "line 2: the source holds \"_KNJ_\", which MOXI would take for a placeholder"},
        {sjis("値") + "_KNJ_",
         "line 1: the source holds \"_KNJ_\", which MOXI would take for a placeholder"},
        // The second byte of ＿ (0x8151) does not hide a prefix from MOXI.
        {"\r\n\r\n\x81\x5fKNJ_",
         "line 3: the source holds \"_KNJ_\", which MOXI would take for a placeholder"},
        {"a\n\x1a\nb", "line 2: a 0x1A before the end of the source, where MOXI stops reading"},
        {"\x1a\x1a ", "line 1: a 0x1A before the end of the source, where MOXI stops reading"},
        {"\x1a\r\n\t\r\n", "line 1: a 0x1A before the end of the source, where MOXI stops reading"},
    };
    for (const Refused& c : cases) {
        zeb::Conversion result = zeb::convert_source(c.source);
        EXPECT_EQ(result.refusal, c.refusal) << c.source;
        // Both stay empty even when an identifier was met before the refusal, as 値 is in the
        // second case.
        EXPECT_EQ(result.converted, "");
        EXPECT_EQ(result.table, "");
    }
}

// The expected counts fit bytes / 29 + 1 in whole numbers: 28 gives 0 + 1, 29 gives 1 + 1, 57
// still gives 1 + 1, and 58 gives 2 + 1. Both sides of each step are tested, since a count one off
// would shift the number of every later identifier.
TEST(Conversion, RecordsAsMoxiLoadsALineOfThatLength) {
    EXPECT_EQ(zeb::records_for(1), 1);
    EXPECT_EQ(zeb::records_for(28), 1);
    EXPECT_EQ(zeb::records_for(29), 2);
    EXPECT_EQ(zeb::records_for(57), 2);
    EXPECT_EQ(zeb::records_for(58), 3);
}

}  // namespace
