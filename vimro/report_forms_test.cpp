/*
 * Checks the forms for programs against exact expected text. The string helpers run over short
 * cases, while the JSON and CSV writers share one template, written, which makes the calls in the
 * order of a real report and returns the captured output. Several names are Shift-JIS with 5C as a
 * second byte, which must come through as part of a character and not as a backslash.
 */
#include "vimro/report_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/std_output.h"
#include "platform/testing.h"

namespace vimro {

namespace {

TEST(ReportForms, OnlyTheExactWordsNameAForm) {
    EXPECT_EQ(report_form_named("--json"), ReportForm::json);
    EXPECT_EQ(report_form_named("--csv"), ReportForm::csv);
    // A near miss, such as other case, a single dash, an added value or a trailing blank, selects
    // the designed form; the function has no way to report an error.
    for (const char* other : {"--JSON", "-json", "--json=1", "json", "--csv ", "*.ASM", ""}) {
        EXPECT_EQ(report_form_named(other), ReportForm::designed) << other;
    }
}

TEST(ReportForms, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
    // JSON requires escapes only below 0x20, so 0x7F and the bytes of UTF-8 characters are
    // expected unchanged.
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"SRC\\SUB\\", "\"SRC\\\\SUB\\\\\""},
        {"A,\"B\"", "\"A,\\\"B\\\"\""},
        {"\t\n\r", "\"\\t\\n\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {"漢字\xef\xbf\xbd", "\"漢字\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        // The text already in out shows that the function appends and does not overwrite.
        std::string out = "x";
        append_json_string(c.text, out);
        EXPECT_EQ(out, "x" + c.json) << c.text;
    }
}

TEST(ReportForms, CsvFieldsAreQuotedOnlyWhereTheyMustBe) {
    // Only a comma, a quote, a CR or an LF brings quotes; a blank or a backslash does not. A lone
    // quote becomes four: the outer two and the doubled one.
    const struct {
        std::string text;
        std::string field;
    } cases[] = {
        {"", ""},
        {"SRC\\ SUB\\", "SRC\\ SUB\\"},
        {"A,B", "\"A,B\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\r", "\"cr\r\""},
        {"漢字", "漢字"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_csv_field(c.text, out);
        EXPECT_EQ(out, c.field) << c.text;
    }
}

template <typename Report>
std::string written(int rows, bool with_error) {
    char dir[] = "SUB\\";
    char name[] = "\x95\x5c.ASM";  // Shift-JIS, its second byte a backslash
    FileEntry entry{dir, nullptr, nullptr, name, 0, 0, 0, no_place};
    // The large counts do not fit in 32 bits, so a narrowing on the way to the text would show.
    LineCounts counts{5000000000, 1, 2, 1, 4999999997};
    Report writer;
    out_capture_begin();
    form_header(writer);
    for (int k = 0; k < rows; ++k) form_row(writer, entry, counts, "./SUB/\x95\x5c.ASM");
    if (with_error) {
        form_error(writer, "./LOCKED", "Permission denied", ProblemKind::directory);
        // The kind is left out here, as it is for a file in the report's loop, so the default has
        // to give "file".
        form_error(writer, "./GONE.ASM", "No such file or directory");
    }
    LineCounts total;
    for (int k = 0; k < rows; ++k) add_counts(total, counts);
    form_total(writer, total);
    return out_capture_end();
}

TEST(ReportForms, JsonStreamsRowsAndListsTheErrorsAfterTheTotal) {
    EXPECT_EQ(written<JsonReport>(0, false),
              "{\"files\": [],\n"
              "\"total\": {\"total_lines\": 0, \"statements\": 0, \"comment_lines\": 0, "
              "\"commented_statements\": 0, \"blank_lines\": 0, \"files\": 0},\n"
              "\"errors\": []}\n");
    // The name is converted in path, while path_bytes keeps its two bytes as 955c.
    const std::string row =
        "{\"directory\": \"SUB\\\\\", \"name\": \"表\", \"extension\": \"ASM\", "
        "\"path\": \"./SUB/表.ASM\", \"path_bytes\": \"2e2f5355422f955c2e41534d\", "
        "\"total_lines\": 5000000000, \"statements\": 1, \"comment_lines\": 2, "
        "\"commented_statements\": 1, \"blank_lines\": 4999999997}";
    EXPECT_EQ(written<JsonReport>(2, true),
              "{\"files\": [\n" + row + ",\n" + row +
                  "\n],\n"
                  "\"total\": {\"total_lines\": 10000000000, \"statements\": 2, "
                  "\"comment_lines\": 4, \"commented_statements\": 2, "
                  "\"blank_lines\": 9999999994, \"files\": 2},\n"
                  "\"errors\": [\n"
                  "{\"kind\": \"directory\", \"path\": \"./LOCKED\", "
                  "\"reason\": \"Permission denied\"},\n"
                  "{\"kind\": \"file\", \"path\": \"./GONE.ASM\", "
                  "\"reason\": \"No such file or directory\"}\n"
                  "]}\n");
}

TEST(ReportForms, CsvHasAHeaderAndOneRowPerFileOnly) {
    // An error and a total are passed in too, yet only the header and the row may appear. The
    // backslash of the directory stays single, unlike in JSON.
    EXPECT_EQ(written<CsvReport>(1, true),
              "directory,name,extension,total_lines,statements,comment_lines,"
              "commented_statements,blank_lines\r\n"
              "SUB\\,表,ASM,5000000000,1,2,1,4999999997\r\n");
}

TEST(ReportForms, EachComponentOfADirectoryTextIsJudgedOnItsOwn) {
    const std::string fffd = "\xef\xbf\xbd";
    // The mixed cases fail if the text is judged as a whole, for then one Shift-JIS or broken
    // component would spoil its UTF-8 neighbours. A byte that fits neither encoding becomes
    // U+FFFD, and the component after it is still read correctly.
    const struct {
        std::string text;
        std::string utf8;
    } cases[] = {
        {"", ""},
        {"a:src\\", "a:src\\"},
        {"a:src\\ソース\\\x95\x5c\\", "a:src\\ソース\\表\\"},  // 表 ends in 0x5C
        {"\x8a\xbf\x8e\x9a\\\x95\x5c\\", "漢字\\表\\"},
        {"\x8a\xbf\x8e\x9a/ソース/", "漢字/ソース/"},
        {"\xfd\\ソース\\", fffd + "\\ソース\\"},
        {"\x88\x9f\xff", "亜" + fffd},
    };
    for (const auto& c : cases) {
        std::string out;
        append_directory_as_utf8(c.text, out);
        EXPECT_EQ(out, c.utf8) << c.text;
    }
}

TEST(ReportForms, HexKeepsEveryByte) {
    std::string out;
    // The length is given because the text holds a null byte, at which a plain literal would end
    // after two characters.
    append_hex(std::string("./\x00\x7f\x80\xff", 6), out);
    EXPECT_EQ(out, "2e2f007f80ff");
}

}  // namespace

}  // namespace vimro
