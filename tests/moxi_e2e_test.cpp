// MOXI run as a user runs it: a correspondence file, standard input, standard output.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// Every run twice: restoring on every CPU the test may use, and on one alone
// (no worker threads); both must write exactly the same.
RunResult moxi(const TempTree& tree, const std::vector<std::string>& arguments,
               const std::string& input) {
    RunOptions options;
    options.working_directory = tree.root();
    options.input = input;
    return run_on_every_cpu_and_one(MOXI_PATH, arguments, options);
}

TEST(Moxi, WithoutArgumentWritesTheUsageText) {
    TempTree tree;
    RunResult result = moxi(tree, {}, "_KNJ_000\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              crlf(sjis("これは、ZEB.EXEによって変換したﾌｧｲﾙを、漢字変数対応ﾌｧｲﾙにより\n"
                        "元のﾌｧｲﾙに戻すﾌﾟﾛｸﾞﾗﾑです。\n\n使用法\n"
                        "MOXI  漢字変数対応ﾌｧｲﾙ名 < ZEB変換後ﾌｧｲﾙ名 > ZEB変換前ﾌｧｲﾙ名\n")));
}

TEST(Moxi, AMissingCorrespondenceFileGivesBothMessagesAndStatusOne) {
    TempTree tree;
    RunResult result = moxi(tree, {"NO%sFILE.TXT", "extra"}, "_KNJ_000\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, crlf(sjis("NO%sFILE.TXT はありません。\n"
                                    "漢字変数対応ﾌｧｲﾙ名を正しく入力して下さい。\n")));
    // Standard output is no terminal: the failure is told on standard error too.
    if (posix_host()) {
        EXPECT_EQ(result.err, "MOXI: ./NO%sFILE.TXT: No such file or directory\n");
    } else {
        EXPECT_EQ(result.err.rfind("MOXI: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("\\NO%sFILE.TXT: No such file or directory\n"),
                  std::string::npos);
    }
}

TEST(Moxi, RestoresEveryLineOfStandardInput) {
    TempTree tree;
    tree.write("T.TXT", "AAA\r\nABC\r\nXYZ\r\n");
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"", ""},
        {"\n", "\r\n"},
        {"x=_KNJ_001 _KNJ_002;\r\nplain\n", "x=ABC XYZ;\r\nplain\r\n"},
        {"a\rb_KNJ_000\nlast", "a\rbAAA\r\nlast\r\n"},
        {"_KNJ_000\x1a_KNJ_001\n", "AAA\r\n"},
        {std::string("a\0_KNJ_002\0b\n", 13), std::string("a\0XYZ\0b\r\n", 9)},
        {"_KNJ_500|_KNJ_-01|_KNJ_0012\n", "||ABC2\r\n"},
    };
    for (const Case& c : cases) {
        RunResult result = moxi(tree, {"T.TXT"}, c.input);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.output) << c.input;
    }
    std::string long_input, long_output;
    for (int i = 0; i < 20000; ++i) {
        long_input += "_KNJ_001 ";
        long_output += "ABC ";
    }
    EXPECT_EQ(moxi(tree, {"t.txt"}, long_input + "\n").out, long_output + "\r\n");
}

// Many blocks of input, restored in pieces on the workers: short lines, bare
// LFs, lines longer than a block, and a last line without LF.
TEST(Moxi, AnInputOfManyBlocksIsRestoredInItsOrder) {
    TempTree tree;
    tree.write("T.TXT", "AAA\r\nABC\r\nXYZ\r\n");
    const char* records[] = {"AAA", "ABC", "XYZ"};
    std::string input, output;
    unsigned seed = 7;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int line = 0; line < 40000; ++line) {
        std::size_t words = line % 9000 == 4500 ? 60000 : next(6);  // a few past a block
        for (std::size_t w = 0; w < words; ++w) {
            unsigned n = next(4);
            if (n == 3) {
                input += "_tmp ";
                output += "_tmp ";
            } else {
                input += "_KNJ_00" + std::to_string(n) + " ";
                output += std::string(records[n]) + " ";
            }
        }
        input += line % 3 == 0 ? "\n" : "\r\n";
        output += "\r\n";
    }
    input += "_KNJ_002 end";
    output += "XYZ end\r\n";
    RunResult result = moxi(tree, {"T.TXT"}, input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.size(), output.size());
    EXPECT_TRUE(result.out == output);
}

// What the companion converter does, for the round trip: every kanji identifier
// (a run of double-byte characters, ASCII letters, digits and "_" that holds
// a double-byte character) becomes a placeholder, numbered in order of first use.
void convert(const std::string& source, std::string& converted, std::string& table) {
    std::map<std::string, int> numbers;
    std::size_t i = 0;
    auto is_lead = [](unsigned char b) {
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    };
    auto is_word = [](unsigned char b) {
        return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
               b == '_';
    };
    while (i < source.size()) {
        std::size_t start = i;
        bool kanji = false;
        while (i < source.size()) {
            unsigned char b = static_cast<unsigned char>(source[i]);
            if (is_lead(b) && i + 1 < source.size()) {
                kanji = true;
                i += 2;
            } else if (is_word(b)) {
                ++i;
            } else {
                break;
            }
        }
        if (i == start) {
            converted += source[i++];
            continue;
        }
        std::string word = source.substr(start, i - start);
        if (!kanji) {
            converted += word;
            continue;
        }
        auto [at, fresh] = numbers.emplace(word, static_cast<int>(numbers.size()));
        if (fresh) table += word + "\r\n";
        char placeholder[16];
        std::snprintf(placeholder, sizeof placeholder, "_KNJ_%03d", at->second);
        converted += placeholder;
    }
}

TEST(Moxi, GivesBackTheSourceTheConverterStartedFrom) {
    TempTree tree;
    const std::string source =
        crlf(sjis("; 漢字の識別子を使うプログラム\n"
                  "合計値\tdw\t0\t\t; 合計\n"
                  "開始:\tmov\tax,合計値\n"
                  "\tadd\tax,ｶｳﾝﾀ_1\n"
                  "\tcall\t表示する\n"
                  "表示する proc near\n"
                  "\tmov\tdx,offset 合計値\n"
                  "\tret\n"
                  "表示する endp\n"
                  "\n"
                  "\tend\t開始\n"));
    std::string converted, table;
    convert(source, converted, table);
    ASSERT_NE(converted.find("_KNJ_003"), std::string::npos);
    tree.write("TABLE.TXT", table);
    RunResult result = moxi(tree, {"TABLE.TXT"}, converted);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, source);
}

}  // namespace
