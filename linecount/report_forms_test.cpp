/*
 * Tests the parts of the machine-readable reports: choosing a form by its argument, and writing
 * text as a JSON string, a CSV field or hex digits.
 */
#include "linecount/report_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportForms, OnlyTheExactWordsNameAForm) {
    EXPECT_EQ(report_form_named("--json"), ReportForm::json);
    EXPECT_EQ(report_form_named("--csv"), ReportForm::csv);
    // Other case, a single dash, an added value or a trailing space all fall back to the designed
    // form, as does a file pattern.
    for (const char* other : {"--JSON", "-json", "--json=1", "json", "--csv ", "*.ASM", ""}) {
        EXPECT_EQ(report_form_named(other), ReportForm::designed) << other;
    }
}

TEST(ReportForms, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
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
        // The leading "x" shows that the function appends and does not overwrite.
        std::string out = "x";
        append_json_string(c.text, out);
        EXPECT_EQ(out, "x" + c.json) << c.text;
    }
}

TEST(ReportForms, CsvFieldsAreQuotedOnlyWhereTheyMustBe) {
    // A comma, a quote, an LF or a CR puts the field in quotes, and quotes inside are doubled, so
    // a lone quote becomes four.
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

TEST(ReportForms, HexKeepsEveryByte) {
    std::string out;
    // The explicit length is needed, since the NUL would end the literal after two bytes.
    append_hex(std::string("./\x00\x7f\x80\xff", 6), out);
    EXPECT_EQ(out, "2e2f007f80ff");
}

}  // namespace
