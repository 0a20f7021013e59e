// The nasm example built as a user builds it: make converts its Shift-JIS
// sources with ZEB, nasm assembles them, MOXI restores the listing, the map and
// nasm's messages. nasm itself takes no Shift-JIS name: that is why ZEB exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/host_tools.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// The test's own ASCII name for every kanji name of the example.
const std::vector<std::pair<std::string, std::string>> ascii_names = {
    {"開始", "start"},
    {"見出し", "heading"},
    {"結び", "closing"},
    {"合計値", "total"},
    {"文字列表示", "print_string"},
    {"十進表示", "print_decimal"},
    {"和を求める", "sum_up"},
    {"終了コード", "exit_code"},
    {"ＤＯＳ呼出し", "dos_call"},
    {"回数", "count"},
    {"復帰", "cr"},
    {"改行", "lf"},
    {"足す", "add_one"},
    {"割る", "divide"},
    {"出す", "put_digit"},
};

const char* const example_files[] = {"MAIN.ASM", "DEFS.INC", "Makefile"};

std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The source with the ASCII names in the kanji names' places, the longest
// first so that no name is cut by a shorter one. Comments change with them,
// which no byte of the program shows; no string of the example holds a name.
std::string with_ascii_names(std::string source) {
    std::vector<std::pair<std::string, std::string>> names = ascii_names;
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return sjis(a.first).size() > sjis(b.first).size();
    });
    for (const auto& [kanji, ascii] : names) source = replaced_all(source, sjis(kanji), ascii);
    return source;
}

std::set<std::string> table_lines(const std::string& table) {
    std::set<std::string> lines;
    for (std::size_t at = 0, end; (end = table.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
        lines.insert(table.substr(at, end - at));
    }
    return lines;
}

class NasmExample : public testing::Test {
  protected:
    void SetUp() override {
        FIND_HOST_TOOL(make_, "make", "make");
        FIND_HOST_TOOL(nasm_, "nasm", "nasm");
        for (const char* name : example_files) {
            tree_.write(project_ + name, read_file(std::string(EXAMPLES_PATH "/nasm/") + name));
        }
    }

    // make -j8 with the built programs, and the target, if any.
    RunResult make(const std::string& target = "") const {
        RunOptions options;
        options.working_directory = tree_.path(project_);
        std::vector<std::string> arguments = {"-j8", std::string("ZEB=") + ZEB_PATH,
                                              std::string("MOXI=") + MOXI_PATH, "NASM=" + nasm_};
        if (!target.empty()) arguments.push_back(target);
        return run_program(make_, arguments, options);
    }

    // A build from nothing, as after a fresh clone: every file it made, by name.
    std::map<std::string, std::string> clean_build() const {
        RunResult cleaned = make("clean");
        EXPECT_EQ(cleaned.status, 0) << cleaned.err;
        RunResult result = make();
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        std::map<std::string, std::string> files;
        for (const std::string folder : {"build/", "build/src/"}) {
            std::string names = names_in(tree_.path(project_ + folder));
            for (std::size_t at = 0, end; (end = names.find(' ', at)) != std::string::npos;
                 at = end + 1) {
                std::string name = folder + names.substr(at, end - at);
                if (name != "build/src") files[name] = read_file(tree_.path(project_ + name));
            }
        }
        return files;
    }

    std::string built(const std::string& name) const {
        return read_file(tree_.path(project_ + "build/" + name));
    }

    TempTree tree_;
    const std::string project_ = "my project/";  // a blank on the way, as a clone may have
    std::string nasm_;
    std::string make_;
};

TEST_F(NasmExample, TheConvertedSourcesAssembleToTheProgramOfTheirAsciiTwin) {
    RunResult result = make();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");

    // Every kanji name of both files is in the one table, once, and the
    // test's list has them all.
    std::set<std::string> expected_table;
    for (const auto& [kanji, ascii] : ascii_names) expected_table.insert(sjis(kanji));
    EXPECT_EQ(table_lines(built("KANJI.TXT")), expected_table);

    for (const char* name : {"MAIN.ASM", "DEFS.INC"}) {
        tree_.write(std::string("twin/") + name,
                    with_ascii_names(read_file(tree_.path(project_ + name))));
    }
    RunResult twin = run_in(tree_.path("twin"), nasm_, {"-f", "bin", "-o", "TWIN.COM", "MAIN.ASM"});
    ASSERT_EQ(twin.status, 0) << twin.err;
    std::string program = built("MAIN.COM");
    EXPECT_GT(program.size(), 50u);
    EXPECT_EQ(program, read_file(tree_.path("twin/TWIN.COM")));
    // The strings went through as they stand, the backquoted one as nasm reads it.
    EXPECT_NE(program.find(sjis(" です。\r\n完了\r\n$")), std::string::npos);
}

TEST_F(NasmExample, TheListingAndTheMapAreRestoredToTheKanjiNames) {
    RunResult result = make();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::string listing = built("MAIN.LST");
    for (const char* text : {"\tjmp\t開始", "開始:", "\tcall\t和を求める", ".足す:\tadd\tax,cx",
                             "%macro\tＤＯＳ呼出し\t1", "回数\t\tequ\t10", "\tＤＯＳ呼出し 4Ch",
                             "; 漢字の識別子を使う DOS のプログラム"}) {
        EXPECT_NE(listing.find(sjis(text)), std::string::npos) << text;
    }
    std::string map = built("MAIN.MAP");
    for (const char* text : {"  開始\r\n", "  十進表示.割る\r\n", "  和を求める.足す\r\n",
                             "  終了コード\r\n", "  合計値\r\n"}) {
        EXPECT_NE(map.find(sjis(text)), std::string::npos) << text;
    }
    EXPECT_EQ(listing.find("_KNJ_"), std::string::npos);
    EXPECT_EQ(map.find("_KNJ_"), std::string::npos);
}

TEST_F(NasmExample, NasmsErrorNamesTheUndefinedKanjiSymbol) {
    std::string main_source = read_file(tree_.path(project_ + "MAIN.ASM"));
    main_source = replaced_all(main_source, sjis("\tcall\t和を求める"), sjis("\tcall\t和を求めた"));
    tree_.write(project_ + "MAIN.ASM", main_source);
    RunResult result = make();
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(sjis("error: symbol `和を求めた' not defined")), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("_KNJ_"), std::string::npos) << result.err;
}

// Sources beside the example's, each with names of its own, so that make -j8
// has several conversions to start at once; the table takes them all.
void add_modules(const TempTree& tree, const std::string& project) {
    const std::vector<std::string> names = {"甲", "乙", "丙", "丁", "戊", "己"};
    for (std::size_t module = 0; module < names.size(); ++module) {
        std::string text;
        for (int value = 1; value <= 4; ++value) {
            text += names[module] + "の値" + std::to_string(value) + "\tequ\t" +
                    std::to_string(value) + "\r\n";
        }
        tree.write(project + "PART" + std::to_string(module + 1) + ".INC", sjis(text));
    }
}

TEST_F(NasmExample, TwoCleanBuildsAreTheSameByteForByteAndASecondMakeDoesNothing) {
    add_modules(tree_, project_);
    std::map<std::string, std::string> first = clean_build();
    for (const char* name : {"build/MAIN.COM", "build/MAIN.LST", "build/MAIN.MAP",
                             "build/KANJI.TXT", "build/src/PART6.INC"}) {
        EXPECT_EQ(first.count(name), 1u) << name;
    }
    EXPECT_EQ(table_lines(first["build/KANJI.TXT"]).size(), ascii_names.size() + 24);
    EXPECT_EQ(clean_build(), first);

    // Nothing changed: nothing to do (make -q answers 0 for up to date).
    RunOptions options;
    options.working_directory = tree_.path(project_);
    RunResult again = run_program(
        make_,
        {"-q", std::string("ZEB=") + ZEB_PATH, std::string("MOXI=") + MOXI_PATH, "NASM=" + nasm_},
        options);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
}

TEST_F(NasmExample, ANewNameKeepsEveryOldNumberAndCleanBuildsOfTheChangedTreeAgree) {
    add_modules(tree_, project_);
    std::string old_table = clean_build()["build/KANJI.TXT"];

    // DEFS.INC comes first in the sorted list, and the new name first in it:
    // a clean build numbers it before every name of MAIN.ASM.
    std::string defs = read_file(tree_.path(project_ + "DEFS.INC"));
    tree_.write(project_ + "DEFS.INC", sjis("二倍\t\tequ\t2\r\n") + defs);
    std::string main_source = read_file(tree_.path(project_ + "MAIN.ASM"));
    main_source = replaced_all(main_source, sjis("\tmov\t[合計値],ax\r\n"),
                               sjis("\tmov\t[合計値],ax\r\n\tmov\tbx,二倍\r\n"));
    tree_.write(project_ + "MAIN.ASM", main_source);

    RunResult incremental = make();
    ASSERT_EQ(incremental.status, 0) << incremental.out << incremental.err;
    EXPECT_EQ(built("KANJI.TXT"), old_table + sjis("二倍\r\n"));
    EXPECT_NE(built("MAIN.LST").find(sjis("\tmov\tbx,二倍")), std::string::npos);

    std::map<std::string, std::string> first = clean_build();
    EXPECT_EQ(first["build/KANJI.TXT"].substr(0, sjis("二倍\r\n").size()), sjis("二倍\r\n"));
    EXPECT_EQ(clean_build(), first);
}

}  // namespace
