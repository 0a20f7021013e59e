/*
 * Runs the option scan on made-up command lines and checks both halves of the split: what the
 * design would read, and what the queries report about the options. Scanned builds a writable argv
 * and scans it at once, so a test only states the words and looks at the result. The cases cover
 * where the options end, values that look like options, and lines that must be refused.
 */
#include "platform/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One option that takes a value, --page, among three that take none.
constexpr HostOption options[] = {{"--json"}, utf8_option, sjis_option, {"--page", true}};

// Three layers that depend on each other: line points into argv, and argv into the strings of
// words, so words must not change once the pointers are taken.
struct Scanned {
    std::vector<std::string> words;  // what the scan is given, argv[0] first
    std::vector<char*> argv;
    HostCommandLine line;

    explicit Scanned(std::vector<std::string> given) : words(std::move(given)) {
        for (std::string& word : words) argv.push_back(word.data());
        // The closing null pointer of a real argv; it is not counted in the argc passed below.
        argv.push_back(nullptr);
        line = scan_host_options(static_cast<int>(words.size()), argv.data(), options);
    }

    // Copies the designed arguments into strings, so that they compare by content and not by
    // pointer.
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
        {{"p", "--page", "--utf8", "A"}, {"p", "A"}, OutputForm::automatic},
        {{"p", "--page", "--", "--sjis", "A"}, {"p", "A"}, OutputForm::shift_jis},
        // A lone dash and dunex's own options are designed arguments.
        {{"p", "-", "--utf8"}, {"p", "-", "--utf8"}, OutputForm::automatic},
    };
    for (const auto& c : cases) {
        Scanned scanned(c.words);
        std::string shown = testing::PrintToString(c.words);
        EXPECT_TRUE(scanned.line.valid) << shown;
        EXPECT_EQ(scanned.designed(), c.designed) << shown;
        EXPECT_EQ(output_form_given(scanned.line), c.form) << shown;
        // The reordering must leave the closing null pointer right behind the last designed
        // argument, for code that reads argv up to it.
        EXPECT_EQ(scanned.line.designed_argv[scanned.line.designed_argc], nullptr) << shown;
    }
}

TEST(HostOptions, ValuesAndTheLastOfAKind) {
    // The second --page takes the second "--json" as its value, so --json is given as an option
    // only once, and "A" is the first designed argument.
    Scanned scanned({"p", "--page", "3", "--json", "--page", "--json", "A"});
    ASSERT_TRUE(scanned.line.valid);
    EXPECT_EQ(option_values(scanned.line, "--page"),
              (std::vector<std::string_view>{"3", "--json"}));
    EXPECT_EQ(last_given(scanned.line, {"--json", "--utf8"}), "--json");
    // Neither was given, so the answer is an empty view.
    EXPECT_EQ(last_given(scanned.line, {"--utf8", "--sjis"}), "");
    EXPECT_EQ(scanned.designed(), (std::vector<std::string>{"p", "A"}));
}

TEST(HostOptions, AnUnknownWordOrAMissingValueMakesTheLineInvalid) {
    // In turn: a name in the wrong case, an unknown option behind a valid one, --page as the last
    // word, alone and behind another option, and three dashes, which count as an option word but
    // match no name.
    for (std::vector<std::string> words :
         std::vector<std::vector<std::string>>{{"p", "--UTF8", "A"},
                                               {"p", "--utf8", "--exclude", "A"},
                                               {"p", "--page"},
                                               {"p", "--utf8", "--page"},
                                               {"p", "---", "A"}}) {
        Scanned scanned(words);
        EXPECT_FALSE(scanned.line.valid) << testing::PrintToString(words);
    }
}

}  // namespace
