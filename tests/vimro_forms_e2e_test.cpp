// vimro --json and --csv: the report for programs, read back as a script
// reads it, in fixture trees whose names are Shift-JIS, UTF-8 or neither.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

using nlohmann::json;

// Runs vimro with --json and --csv over small trees built on disk and compares exit status,
// standard error and output with expected values. A TreeCase holds a tree and what must come out
// of it: run_form starts the program in the tree, expect_json_report parses the JSON and walks it,
// and the CSV is compared byte for byte. Both forms are held against the same rows and problems,
// so they cannot drift apart unnoticed. The later tests set the forms beside the designed report,
// then check the command line and several patterns in one run.
struct Counts {
    std::int64_t total_lines, statements, comment_lines, commented_statements, blank_lines;
};

// One file the report must list. Position counts: row k is compared with entry k of the files
// array.
struct Row {
    std::string directory;  // the texts in UTF-8, as the forms write them
    std::string name;
    std::string extension;
    std::string path;
    // Differs from path where the name on disk is not UTF-8. A JSON string cannot carry such
    // bytes, so the report gives them as hex digits, and hex() turns this field into the same
    // form.
    std::string path_bytes;  // the host path's own bytes
    Counts counts;
};

// Serves twice: as an entry of the JSON errors array and, without kind, as a line on standard
// error. The order is that of both outputs.
struct Problem {
    std::string kind;
    std::string path;
    std::string reason;
};

// tree_cases fills this in by position, so moving or inserting a field here means changing each
// case there.
struct TreeCase {
    const char* title;
    std::vector<std::pair<std::string, std::string>> files;  // host path bytes, contents
    // An entry here also makes run_form start vimro without privileges, because a privileged user
    // reads files of mode 0 all the same.
    std::vector<std::string> locked;  // made unreadable, and the run unprivileged
    std::string pattern;
    std::vector<Row> rows;
    std::vector<Problem> errors;
    std::string csv_rows;  // after the header row
};

// A char array, not a std::string: to join it with a literal, one side has to be made a
// std::string first.
const char csv_header[] =
    "directory,name,extension,total_lines,statements,comment_lines,commented_statements,"
    "blank_lines\r\n";

// One line of each sort: a comment, a statement with a comment, a label, a blank.
const std::string source = "; a comment\r\n\tmov\tax,1\t; one\r\nstart:\r\n\r\n";
// The label counts as a statement, and the commented statement is counted among the statements
// too, so 2 statements, 1 comment line and 1 blank line make up the total of 4.
const Counts source_counts{4, 2, 1, 1, 1};
const Counts one_statement{1, 1, 0, 0, 0};
const std::string replacement = "\xef\xbf\xbd";  // U+FFFD

// Two lowercase digits for each byte, high half first: "./" becomes 2e2f. The loop variable is
// unsigned because a byte from 0x80 up, taken as a negative char, would index before the table.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// Built at the first call, which comes from a test body, when source and replacement have long
// been constructed. The rows are listed by file name and not by directory: in the second case B,
// 漢字 and 表 come from two directories.
const std::vector<TreeCase>& tree_cases() {
    // In the case of names that are neither, 0x88 0x9F is a Shift-JIS pair and gives 亜, while the
    // 0xFF after it gives U+FFFD; path_bytes keeps all three. A CSV field with a comma, a quote or
    // a line feed stands in quotes, its own quotes doubled.
    static const std::vector<TreeCase> cases = {
        {"Shift-JIS names",
         {{sjis("漢字/表示.ASM"), source}, {"A.ASM", "x\n"}},
         {},
         "*.ASM",
         {{"", "A", "ASM", "./A.ASM", "./A.ASM", one_statement},
          {"漢字\\", "表示", "ASM", "./漢字/表示.ASM", "./" + sjis("漢字/表示.ASM"),
           source_counts}},
         {},
         ",A,ASM,1,1,0,0,0\r\n漢字\\,表示,ASM,4,2,1,1,1\r\n"},
        {"UTF-8 names, and Shift-JIS ones among them",
         {{"SRC/ソース/表.ASM", source},
          {"SRC/ソース/NOTE.TXT", "x\n"},
          {"SRC/ソース/" + sjis("漢字.ASM"), "x\n"},
          {"SRC/ソース/" + sjis("表") + "/B.ASM", "\n"}},
         {},
         "a:src\\*.ASM",
         {{"a:src\\ソース\\表\\", "B", "ASM", "./SRC/ソース/表/B.ASM",
           "./SRC/ソース/" + sjis("表") + "/B.ASM", Counts{1, 0, 0, 0, 1}},
          {"a:src\\ソース\\", "漢字", "ASM", "./SRC/ソース/漢字.ASM",
           "./SRC/ソース/" + sjis("漢字.ASM"), one_statement},
          {"a:src\\ソース\\", "表", "ASM", "./SRC/ソース/表.ASM", "./SRC/ソース/表.ASM",
           source_counts}},
         {},
         "a:src\\ソース\\表\\,B,ASM,1,0,0,0,1\r\n"
         "a:src\\ソース\\,漢字,ASM,1,1,0,0,0\r\n"
         "a:src\\ソース\\,表,ASM,4,2,1,1,1\r\n"},
        {"names that are neither",
         {{"\x88\x9f\xff.ASM", "x\n"}, {"\xfd/X.ASM", source}},
         {},
         "*.ASM",
         {{replacement + "\\", "X", "ASM", "./" + replacement + "/X.ASM", "./\xfd/X.ASM",
           source_counts},
          {"", "亜" + replacement, "ASM", "./亜" + replacement + ".ASM", "./\x88\x9f\xff.ASM",
           one_statement}},
         {},
         replacement + "\\,X,ASM,4,2,1,1,1\r\n,亜" + replacement + ",ASM,1,1,0,0,0\r\n"},
        {"a comma, a quote and a line feed",
         {{"MY DIR,1/A,\"B\".ASM", source}, {"LINE\nFEED.ASM", "x\n"}, {"NOEXT", "x\n"}},
         {},
         "*.*",
         {{"MY DIR,1\\", "A,\"B\"", "ASM", "./MY DIR,1/A,\"B\".ASM", "./MY DIR,1/A,\"B\".ASM",
           source_counts},
          {"", "LINE\nFEED", "ASM", "./LINE\nFEED.ASM", "./LINE\nFEED.ASM", one_statement},
          {"", "NOEXT", "", "./NOEXT", "./NOEXT", one_statement}},
         {},
         "\"MY DIR,1\\\",\"A,\"\"B\"\"\",ASM,4,2,1,1,1\r\n,\"LINE\nFEED\",ASM,1,1,0,0,0\r\n"
         ",NOEXT,,1,1,0,0,0\r\n"},
        {"a file that cannot be read",
         {{"GOOD.ASM", source}, {"SUB/LOCKED.ASM", "x\n"}},
         {"SUB/LOCKED.ASM"},
         "*.ASM",
         {{"", "GOOD", "ASM", "./GOOD.ASM", "./GOOD.ASM", source_counts}},
         {{"file", "./SUB/LOCKED.ASM", "Permission denied"}},
         ",GOOD,ASM,4,2,1,1,1\r\n"},
        // The walk's problems first, as standard error has them, then the files'.
        {"directories that cannot be read, and a name no DOS path carries",
         {{"GOOD.ASM", source},
          {"LOCKED/X.ASM", "x\n"},
          {"SUB/SHUT/Y.ASM", "x\n"},
          {"SUB/SHUT.ASM", "x\n"},
          {"SUB/P\\Q.ASM", "x\n"}},
         {"LOCKED", "SUB/SHUT", "SUB/SHUT.ASM"},
         "*.ASM",
         {{"", "GOOD", "ASM", "./GOOD.ASM", "./GOOD.ASM", source_counts}},
         {{"directory", "./LOCKED", "Permission denied"},
          {"file", "./SUB/P\\Q.ASM", "name not reachable by a DOS path, skipped"},
          {"directory", "./SUB/SHUT", "Permission denied"},
          {"file", "./SUB/SHUT.ASM", "Permission denied"}},
         ",GOOD,ASM,4,2,1,1,1\r\n"},
        {"an empty tree", {{"README.TXT", "x\n"}}, {}, "*.ASM", {}, {}, ""},
    };
    return cases;
}

// An ASSERT in a helper leaves only the helper, so the caller goes on with its next check.
void expect_counts(const json& object, const Counts& counts, const std::string& where) {
    const std::pair<const char*, std::int64_t> fields[] = {
        {"total_lines", counts.total_lines},
        {"statements", counts.statements},
        {"comment_lines", counts.comment_lines},
        {"commented_statements", counts.commented_statements},
        {"blank_lines", counts.blank_lines}};
    for (const auto& [key, value] : fields) {
        // object is const, and indexing a const json with a key it lacks is undefined, so the
        // presence of the key is settled first.
        ASSERT_TRUE(object.contains(key)) << where << ": " << key;
        // Checked apart from the value, because get would convert a number such as 4.0 to 4
        // without complaint.
        EXPECT_TRUE(object[key].is_number_integer()) << where << ": " << key;
        EXPECT_EQ(object[key].get<std::int64_t>(), value) << where << ": " << key;
    }
}

// As a set, so that comparing it finds missing and surplus keys alike, whatever their order.
std::set<std::string> keys_of(const json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}

// Lets the exceptions of the JSON library pass; the caller turns them into a failure that names
// the tree.
void expect_json_report(const std::string& out, const TreeCase& c) {
    // Inside a JSON string a carriage return has to be escaped, so a raw one could only belong to
    // a line end.
    EXPECT_EQ(out.find('\r'), std::string::npos) << c.title;
    // Ends the check here, since back() needs at least one character.
    ASSERT_FALSE(out.empty()) << c.title;
    EXPECT_EQ(out.back(), '\n') << c.title;
    json report = json::parse(out);  // throws on anything that is not JSON, bad UTF-8 too
    ASSERT_TRUE(report.is_object()) << c.title;
    EXPECT_EQ(keys_of(report), (std::set<std::string>{"files", "total", "errors"})) << c.title;
    const json& files = report["files"];
    ASSERT_TRUE(files.is_array()) << c.title;
    // Fatal, because the loop below indexes files by the expected rows.
    ASSERT_EQ(files.size(), c.rows.size()) << c.title;
    // Added up from the expected rows, not from those reported, so a wrong row cannot make a wrong
    // total look right.
    Counts total{0, 0, 0, 0, 0};
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
        const Row& row = c.rows[k];
        const json& file = files[k];
        std::string where = std::string(c.title) + ", row " + std::to_string(k);
        EXPECT_EQ(keys_of(file),
                  (std::set<std::string>{"directory", "name", "extension", "path", "path_bytes",
                                         "total_lines", "statements", "comment_lines",
                                         "commented_statements", "blank_lines"}))
            << where;
        EXPECT_EQ(file["directory"], row.directory) << where;
        EXPECT_EQ(file["name"], row.name) << where;
        EXPECT_EQ(file["extension"], row.extension) << where;
        EXPECT_EQ(file["path"], row.path) << where;
        EXPECT_EQ(file["path_bytes"], hex(row.path_bytes)) << where;
        expect_counts(file, row.counts, where);
        total.total_lines += row.counts.total_lines;
        total.statements += row.counts.statements;
        total.comment_lines += row.counts.comment_lines;
        total.commented_statements += row.counts.commented_statements;
        total.blank_lines += row.counts.blank_lines;
    }
    const json& sum = report["total"];
    EXPECT_EQ(keys_of(sum), (std::set<std::string>{"total_lines", "statements", "comment_lines",
                                                   "commented_statements", "blank_lines", "files"}))
        << c.title;
    expect_counts(sum, total, std::string(c.title) + ", total");
    // Only files that were counted are in the total: with GOOD.ASM read and SUB/LOCKED.ASM refused
    // it is 1.
    EXPECT_EQ(sum["files"], c.rows.size()) << c.title;
    const json& errors = report["errors"];
    ASSERT_TRUE(errors.is_array()) << c.title;
    ASSERT_EQ(errors.size(), c.errors.size()) << c.title;
    for (std::size_t k = 0; k < c.errors.size(); ++k) {
        EXPECT_EQ(keys_of(errors[k]), (std::set<std::string>{"kind", "path", "reason"})) << c.title;
        EXPECT_EQ(errors[k]["kind"], c.errors[k].kind) << c.title;
        EXPECT_EQ(errors[k]["path"], c.errors[k].path) << c.title;
        EXPECT_EQ(errors[k]["reason"], c.errors[k].reason) << c.title;
    }
}

// The tree's root is the working directory, which is why the expected host paths start with "./".
RunResult run_form(const TempTree& tree, const TreeCase& c, const char* form) {
    RunOptions options;
    options.working_directory = tree.root();
    options.unprivileged = !c.locked.empty();
    return run_program(VIMRO_PATH, {form, c.pattern}, options);
}

TEST(VimroForms, JsonAndCsvOfEveryTree) {
    SKIP_UNLESS_POSIX("host paths as POSIX writes them and names stored as raw bytes");
    bool unprivileged_runs = permissions_can_be_tested();
    for (const TreeCase& c : tree_cases()) {
        if (!c.locked.empty() && !unprivileged_runs) continue;  // said why on standard error
        TempTree tree;
        for (const auto& [path, bytes] : c.files) tree.write(path, bytes);
        // Only after all files are written: once LOCKED has mode 0, an unprivileged user could no
        // longer create X.ASM in it.
        for (const std::string& path : c.locked) tree.chmod(path, 0);
        std::string err;
        for (const Problem& problem : c.errors) {
            err += "vimro: " + problem.path + ": " + problem.reason + "\n";
        }
        // One problem is enough for status 1, even when other files were counted. A pattern that
        // matches nothing leaves it at 0.
        int status = c.errors.empty() ? 0 : 1;
        // The message names *.ASM outright, as the one empty tree is searched with that pattern;
        // an empty case with another pattern would need its own text here.
        if (c.csv_rows.empty() && c.errors.empty()) err = "vimro: no file matches *.ASM\n";

        RunResult as_json = run_form(tree, c, "--json");
        EXPECT_EQ(as_json.status, status) << c.title;
        EXPECT_EQ(as_json.err, err) << c.title;
        // Without the catch, one malformed report would end the test and leave the remaining trees
        // unchecked.
        try {
            expect_json_report(as_json.out, c);
        } catch (const json::exception& e) {
            ADD_FAILURE() << c.title << ": " << e.what() << "\n" << as_json.out;
        }

        RunResult as_csv = run_form(tree, c, "--csv");
        EXPECT_EQ(as_csv.status, status) << c.title;
        EXPECT_EQ(as_csv.err, err) << c.title;
        EXPECT_EQ(as_csv.out, csv_header + c.csv_rows) << c.title;
    }
}

TEST(VimroForms, TheSameFilesInTheSameOrderAsTheDesignedReport) {
    SKIP_UNLESS_POSIX("host paths as POSIX writes them and names stored as raw bytes");
    TempTree tree;
    tree.write("SRC/MAIN.ASM", source);
    tree.write("SRC/LIB/MAIN.ASM", "\tnop\n");
    // An empty file is still listed, with zeros throughout.
    tree.write("SRC/LIB/A.ASM", "");
    // One comment line of 200000 characters and 70000 blank lines: 70001 lines, a count that 16
    // bits do not hold.
    tree.write("SRC/B.ASM", std::string(200000, ';') + "\n" + std::string(70000, '\n'));
    RunResult designed = run_in(tree.root(), VIMRO_PATH, {"src\\*.ASM"});
    RunResult csv = run_in(tree.root(), VIMRO_PATH, {"--csv", "src\\*.ASM"});
    EXPECT_EQ(designed.status, 0);
    EXPECT_EQ(csv.status, 0);
    // Ordered by name first: A from src\LIB precedes B from src. Of the two MAIN files, the one in
    // the subdirectory comes first.
    EXPECT_EQ(csv.out, std::string(csv_header) +
                           "src\\LIB\\,A,ASM,0,0,0,0,0\r\n"
                           "src\\,B,ASM,70001,0,1,0,70000\r\n"
                           "src\\LIB\\,MAIN,ASM,1,1,0,0,0\r\n"
                           "src\\,MAIN,ASM,4,2,1,1,1\r\n");
    EXPECT_NE(designed.out.find("src\\                     B       .ASM  70001      0      1"),
              std::string::npos);
    json report = json::parse(run_in(tree.root(), VIMRO_PATH, {"--json", "src\\*.ASM"}).out);
    // 0 + 70001 + 1 + 4 lines.
    EXPECT_EQ(report["total"]["total_lines"], 70006);
    EXPECT_EQ(report["total"]["files"], 4);
    // The directory is reported as the pattern spells it, src, but the path as the host does, SRC.
    EXPECT_EQ(report["files"][1]["path"], "./SRC/B.ASM");
}

TEST(VimroForms, CommandLines) {
    TempTree tree;
    tree.write("A.ASM", "x\n");
    // The text of a run without arguments serves as the measure, so rewording the usage text does
    // not touch this test.
    const std::string usage = run_in(tree.root(), VIMRO_PATH, {}).out;
    for (const char* form : {"--json", "--csv"}) {
        // A form without a pattern gives the usage text too, not an empty report.
        RunResult alone = run_in(tree.root(), VIMRO_PATH, {form});
        EXPECT_EQ(alone.status, 0) << form;
        EXPECT_EQ(alone.out, usage) << form;
        EXPECT_EQ(alone.err, "") << form;
        RunResult single = run_in(tree.root(), VIMRO_PATH, {form, "*.ASM"});
        // Every argument is a pattern; those that match nothing add nothing.
        RunResult more = run_in(tree.root(), VIMRO_PATH, {form, "*.ASM", "B.ASM", "C.ASM"});
        EXPECT_EQ(more.status, 0) << form;
        // The patterns without a match show on standard error alone, in the order of the
        // arguments; the report stays the same to the byte.
        EXPECT_EQ(more.out, single.out) << form;
        EXPECT_EQ(more.err, "vimro: no file matches B.ASM\nvimro: no file matches C.ASM\n") << form;
    }
    // Anything but the exact words is an unknown option in front of the pattern.
    RunResult other = run_in(tree.root(), VIMRO_PATH, {"--JSON", "*.ASM"});
    EXPECT_EQ(other.status, 1);
    // Nothing is reported, although the pattern behind the option would have matched A.ASM.
    EXPECT_EQ(other.out, "");
    EXPECT_EQ(other.err, "vimro: unknown option --JSON (--help lists the options)\n");
}

// The forms take the one list of all patterns: the same files in the same
// order as the rows of the designed report, each once, and one total.
TEST(VimroForms, SeveralPatternsGiveOneList) {
    TempTree tree;
    tree.write("A.ASM", "x\n");
    tree.write("B.INC", "x\ny\n");
    tree.write("SUB/A.ASM", "x\n");
    tree.write("SUB/C.TXT", "not counted\n");
    // *.ASM and A.* both match the two A.ASM files, which must still be listed once each; C.TXT
    // matches none of the three.
    const std::vector<std::string> patterns = {"*.ASM", "*.INC", "A.*"};
    std::vector<std::string> arguments = {"--json"};
    arguments.insert(arguments.end(), patterns.begin(), patterns.end());
    RunResult result = run_in(tree.root(), VIMRO_PATH, arguments);
    EXPECT_EQ(result.status, 0);
    json report = json::parse(result.out);
    ASSERT_EQ(report["files"].size(), 3u);
    const char* const listed[][3] = {{"SUB\\", "A", "ASM"}, {"", "A", "ASM"}, {"", "B", "INC"}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(report["files"][k]["directory"], listed[k][0]) << k;
        EXPECT_EQ(report["files"][k]["name"], listed[k][1]) << k;
        EXPECT_EQ(report["files"][k]["extension"], listed[k][2]) << k;
    }
    EXPECT_EQ(report["total"]["files"], 3);
    // 1 + 1 + 2 lines; an A.ASM counted twice would make it more.
    EXPECT_EQ(report["total"]["total_lines"], 4);
    // The form is the first argument, so replacing it repeats the run with the same patterns.
    arguments[0] = "--csv";
    EXPECT_EQ(run_in(tree.root(), VIMRO_PATH, arguments).out,
              std::string(csv_header) +
                  "SUB\\,A,ASM,1,1,0,0,0\r\n,A,ASM,1,1,0,0,0\r\n,B,INC,2,2,0,0,0\r\n");
}

}  // namespace
