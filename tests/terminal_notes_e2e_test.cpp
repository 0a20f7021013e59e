// The notes that depend on a person at a terminal: none where the terminal
// shows the designed text itself, one that says the input is awaited from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pty_run.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

using NotesRun = PtyRun;

// Standard input and standard output each on a pseudo-terminal or else on
// /dev/null and a file; standard error into a file.
NotesRun run_at_terminal(const TempTree& tree, const std::string& program,
                         const std::vector<std::string>& arguments, bool input_on_terminal,
                         bool output_on_terminal, const std::string& typed = "") {
    PtySetup setup;
    setup.directory = tree.root();
    setup.program = program;
    setup.arguments = arguments;
    setup.input_on_terminal = input_on_terminal;
    setup.typed = typed;
    setup.output_on_terminal = output_on_terminal;
    setup.output_path = tree.path("stdout.txt");
    setup.error_path = tree.path("stderr.txt");
    return run_with_pty(setup);
}

TEST(TerminalNotes, WhatTheTerminalShowsIsNotRepeatedOnStandardError) {
    TempTree tree;
    NotesRun missing = run_at_terminal(tree, MOXI_PATH, {"NOSUCH.TXT"}, false, true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(
        missing.terminal,
        crlf(sjis("NOSUCH.TXT はありません。\n漢字変数対応ﾌｧｲﾙ名を正しく入力して下さい。\n")));
    EXPECT_EQ(missing.err, "");
    for (const char* program : {MOXI_PATH, ZEB_PATH}) {
        NotesRun usage = run_at_terminal(tree, program, {}, false, true);
        EXPECT_EQ(usage.status, 0) << program;
        EXPECT_NE(usage.terminal, "") << program;
        EXPECT_EQ(usage.err, "") << program;
    }
}

TEST(TerminalNotes, IgnoredArgumentsSayThatTheInputIsReadFromTheTerminal) {
    TempTree tree;
    tree.write("T.TXT", "AAA\n");
    NotesRun moxi = run_at_terminal(tree, MOXI_PATH, {"T.TXT", "A.ZEB"}, true, false, "_KNJ_000\n");
    EXPECT_EQ(moxi.status, 0);
    EXPECT_EQ(read_file(tree.path("stdout.txt")), "AAA\r\n");
    EXPECT_EQ(moxi.err,
              "MOXI: only the table T.TXT is read, ignored 1 more argument: A.ZEB; the input is "
              "read from this terminal (Ctrl-D ends it)\n");
    NotesRun zeb = run_at_terminal(tree, ZEB_PATH, {"K.TXT", "SRC.ASM"}, true, false, "\tnop\r\n");
    EXPECT_EQ(zeb.status, 0);
    EXPECT_EQ(zeb.err,
              "ZEB: only the table K.TXT is read, ignored 1 more argument: SRC.ASM; the input is "
              "read from this terminal (Ctrl-D ends it)\n");
    // Without ignored arguments there is nothing to note.
    NotesRun plain = run_at_terminal(tree, MOXI_PATH, {"T.TXT"}, true, false, "_KNJ_000\n");
    EXPECT_EQ(plain.err, "");
}

}  // namespace
