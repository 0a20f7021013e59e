/*
 * Checks the option scan and the queries on its result by running tables of command lines through
 * one fixed option set. Scanned owns the words and the argv built over them and scans in its
 * constructor, so each case starts from a fresh argv that the scan may reorder. Accepted lines are
 * judged by their designed arguments, encoding and values, refused ones by the exact text on
 * standard error. The last test covers options typed too late, first their marks and then the
 * notes written from them.
 */
#include "platform/host_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Has flags, a number and a name, but neither --help nor --version, so the tests that use those
// two reach the built-in ones. The array is static, so the span kept in each scanned line stays
// good.
constexpr HostOption options[] = {{"--json"},
                                  utf8_option,
                                  sjis_option,
                                  {"--page", OptionValue::number},
                                  {"--exclude", OptionValue::name}};

struct Scanned {
    std::vector<std::string> words;  // what the scan is given, argv[0] first
    // Points into the strings of words, and line points into this array in turn. A copy of a
    // Scanned would still point into the one it was copied from.
    std::vector<char*> argv;
    HostCommandLine line;

    explicit Scanned(std::vector<std::string> given) : words(std::move(given)) {
        for (std::string& word : words) argv.push_back(word.data());
        // The closing null, as main gets it; argc is taken from words and does not count it. It
        // has to be in place before the scan, since a later push_back could move the array that
        // line points into.
        argv.push_back(nullptr);
        line = scan_host_options(static_cast<int>(words.size()), argv.data(), options);
    }

    std::vector<std::string> designed() const {
        std::vector<std::string> rest;
        for (int i = 0; i < line.designed_argc; ++i) rest.emplace_back(line.designed_argv[i]);
        return rest;
    }
};

TEST(HostOptions, InFrontInAnyOrderUntilTheFirstOtherArgumentOrDashDash) {
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> designed;
        OutputForm form;
    } cases[] = {
        {{"p"}, {"p"}, OutputForm::automatic},
        {{"p", "*.ASM"}, {"p", "*.ASM"}, OutputForm::automatic},
        {{"p", "--utf8", "*.ASM"}, {"p", "*.ASM"}, OutputForm::host_text},
        {{"p", "--json", "--sjis", "*.ASM", "X"}, {"p", "*.ASM", "X"}, OutputForm::shift_jis},
        {{"p", "--sjis", "--json", "--utf8", "A"}, {"p", "A"}, OutputForm::host_text},
        // After the first other argument nothing is an option, "--utf8" included.
        {{"p", "-30", "--utf8", "X.C"}, {"p", "-30", "--utf8", "X.C"}, OutputForm::automatic},
        {{"p", "--utf8", "--", "--sjis"}, {"p", "--sjis"}, OutputForm::host_text},
        {{"p", "--", "--"}, {"p", "--"}, OutputForm::automatic},
        {{"p", "--utf8"}, {"p"}, OutputForm::host_text},
        {{"p", "--utf8", "--"}, {"p"}, OutputForm::host_text},
        // A value is the next argument, whatever it is.
        {{"p", "--exclude", "--utf8", "A"}, {"p", "A"}, OutputForm::automatic},
        {{"p", "--exclude", "--", "--sjis", "A"}, {"p", "A"}, OutputForm::shift_jis},
        // A lone dash and dunex's own options are designed arguments.
        {{"p", "-", "--utf8"}, {"p", "-", "--utf8"}, OutputForm::automatic},
        // A value after "=" is the option's own word; the next one is not taken.
        {{"p", "--page=3", "--utf8", "A"}, {"p", "A"}, OutputForm::host_text},
        {{"p", "--exclude=--utf8", "A"}, {"p", "A"}, OutputForm::automatic},
        // The words of help only alone; with anything else, the design's own.
        {{"p", "-h", "A"}, {"p", "-h", "A"}, OutputForm::automatic},
        {{"p", "--utf8", "/?"}, {"p", "/?"}, OutputForm::host_text},
        {{"p", "--", "-?"}, {"p", "-?"}, OutputForm::automatic},
    };
    // The cases with "--" show its two roles: after --exclude it is a value and the scan goes on
    // to --sjis, while elsewhere in front it ends the options and is dropped. Only the first one
    // is: p -- -- leaves p and "--".
    for (const auto& c : cases) {
        Scanned scanned(c.words);
        std::string shown = testing::PrintToString(c.words);
        EXPECT_TRUE(scanned.line.valid) << shown;
        EXPECT_EQ(scanned.designed(), c.designed) << shown;
        EXPECT_EQ(output_form_given(scanned.line), c.form) << shown;
        // The reordering must leave the null right behind the last designed argument, for code
        // that reads argv up to it.
        EXPECT_EQ(scanned.line.designed_argv[scanned.line.designed_argc], nullptr) << shown;
    }
}

TEST(HostOptions, ValuesAndTheLastOfAKind) {
    Scanned scanned(
        {"p", "--page", "3", "--json", "--exclude", "--json", "--page=12", "--exclude==X=", "A"});
    // The --json after --exclude is that option's value, although it is also the name of a flag.
    ASSERT_TRUE(scanned.line.valid);
    EXPECT_EQ(option_values(scanned.line, "--page"), (std::vector<std::string_view>{"3", "12"}));
    // The word --exclude==X= splits at its first "=" only, so the second one belongs to the value.
    EXPECT_EQ(option_values(scanned.line, "--exclude"),
              (std::vector<std::string_view>{"--json", "=X="}));
    EXPECT_EQ(option_number("2147483647"), 2147483647);
    EXPECT_EQ(last_given(scanned.line, {"--json", "--utf8"}), "--json");
    EXPECT_EQ(last_given(scanned.line, {"--utf8", "--sjis"}), "");
    EXPECT_EQ(scanned.designed(), (std::vector<std::string>{"p", "A"}));
}

TEST(HostOptions, HelpAloneIsAnsweredByItsShortWordsToo) {
    for (std::string word : {"-h", "-?", "/?", "--help"}) {
        // --help goes through the scan's loop, while the short words are let in by the test for a
        // lone argument ahead of it. Both ways must leave just the program's name.
        Scanned scanned({"p", word});
        EXPECT_TRUE(scanned.line.valid) << word;
        EXPECT_EQ(last_given(scanned.line, {"--help", "--version"}), "--help") << word;
        EXPECT_EQ(scanned.designed(), (std::vector<std::string>{"p"})) << word;
    }
}

// The lines as the test binary writes them, its name "dos" in front of each.
std::string with_name(const std::string& lines) {
    std::string named;
    // Every line must end in a line feed: without one, find gives npos, and npos + 1 wraps to 0,
    // so the loop would start again. For "a\nb\n" at goes 0, 2, 4 and stops at the size.
    for (std::size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
        named += "dos: " + lines.substr(at, lines.find('\n', at) + 1 - at);
    }
    return named;
}

// Each bad value is a line of its own, in order, also before a good one; an
// unknown word or a missing value ends the scan with its line.
TEST(HostOptions, BadValuesAreEachALineAndMakeTheLineInvalid) {
    // Two cases pass the limit in different ways: 2147483648 has ten digits and fails the
    // comparison with the largest number, while 99999999999 has eleven and is refused by its
    // length.
    const std::string number = " is not a number from 1 to 2147483647\n";
    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"p", "--page", "0", "--page", "3", "A"}, "--page: \"0\"" + number},
        {{"p", "--page=0", "--page=-2", "A"}, "--page: \"0\"" + number + "--page: \"-2\"" + number},
        {{"p", "--page=", "A"}, "--page: \"\"" + number},
        {{"p", "--page", "", "A"}, "--page: \"\"" + number},
        {{"p", "--page", "2147483648", "A"}, "--page: \"2147483648\"" + number},
        {{"p", "--page", "99999999999", "A"}, "--page: \"99999999999\"" + number},
        {{"p", "--page", "+3", "A"}, "--page: \"+3\"" + number},
        {{"p", "--page", "3x", "A"}, "--page: \"3x\"" + number},
        {{"p", "--exclude=", "A"}, "--exclude: \"\" is not a name\n"},
        {{"p", "--exclude", "", "A"}, "--exclude: \"\" is not a name\n"},
        {{"p", "--utf8=yes", "A"}, "--utf8: takes no value\n"},
        {{"p", "--json=", "A"}, "--json: takes no value\n"},
        {{"p", "--help=1"}, "--help: takes no value\n"},
        {{"p", "--page=0", "--UTF8", "A"},
         "--page: \"0\"" + number + "unknown option --UTF8 (--help lists the options)\n"},
        {{"p", "--jsn=1", "A"}, "unknown option --jsn (--help lists the options)\n"},
        {{"p", "--page", "0", "--page"}, "--page: \"0\"" + number + "--page needs a value\n"},
        {{"p", "--UTF8", "A"}, "unknown option --UTF8 (--help lists the options)\n"},
        {{"p", "--utf8", "--exclude"}, "--exclude needs a value\n"},
        {{"p", "--page"}, "--page needs a value\n"},
        {{"p", "---", "A"}, "unknown option --- (--help lists the options)\n"},
    };
    for (const auto& c : cases) {
        // The capture must start before Scanned is built, because its constructor runs the scan
        // that writes the lines.
        testing::internal::CaptureStderr();
        Scanned scanned(c.words);
        std::string err = testing::internal::GetCapturedStderr();
        std::string shown = testing::PrintToString(c.words);
        EXPECT_FALSE(scanned.line.valid) << shown;
        // Comparing the whole text also proves the order of the lines and that there are no
        // others.
        EXPECT_EQ(err, with_name(c.err)) << shown;
    }
}

// After the first designed argument, a word that is one of the set's options
// (and the value it would take) is marked; the first argument, other words and
// everything after "--" are not.
TEST(HostOptions, OptionsTypedAfterTheFirstDesignedArgumentAreMarked) {
    const struct {
        std::vector<std::string> words;
        // Options taken from the front have no entry here: p --json A --sjis leaves p A --sjis, so
        // three marks.
        std::vector<bool> misplaced;  // as designed_argv, the name first
    } cases[] = {
        {{"p", "A", "--json"}, {false, false, true}},
        {{"p", "A", "--page", "60", "B"}, {false, false, true, true, false}},
        {{"p", "A", "--page=60", "B"}, {false, false, true, false}},
        {{"p", "A", "--utf8=1", "--help", "--version"}, {false, false, true, true, true}},
        {{"p", "A", "--page"}, {false, false, true}},
        {{"p", "A", "--jsn", "--UTF8", "-h", "--", "--"},
         {false, false, false, false, false, false, false}},
        {{"p", "--json", "A", "--sjis"}, {false, false, true}},
        {{"p", "--", "A", "--json"}, {false, false, false}},
        {{"p", "--json", "--", "A", "--json"}, {false, false, false}},
        {{"p", "A"}, {false, false}},
    };
    for (const auto& c : cases) {
        Scanned scanned(c.words);
        // Stops the test here, since a refused line has no designed arguments to compare marks
        // with.
        ASSERT_TRUE(scanned.line.valid);
        EXPECT_EQ(misplaced_options(scanned.line), c.misplaced) << testing::PrintToString(c.words);
    }
    Scanned scanned({"p", "A", "--page", "60", "--exclude=OBJ", "B"});
    testing::internal::CaptureStderr();
    // This overload hands its one text on to the other for each index, so the call runs both.
    note_misplaced_options(scanned.line, misplaced_options(scanned.line), "A");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("--page after A; host options go in front\n"), std::string::npos) << err;
    EXPECT_NE(err.find("--exclude=OBJ after A; host options go in front\n"), std::string::npos);
    // Two line feeds for three marked words: 60 is marked as the value of --page but gets no note
    // of its own.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

}  // namespace
