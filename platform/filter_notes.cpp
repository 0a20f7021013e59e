/*
 * Words the notes that tell a user what a filter did with its output, arguments and table when
 * that may go unnoticed. Each function picks its text from the state it is given or asks for, and
 * returns silently when there is nothing to tell; the finished sentence goes out through
 * write_note.
 */
#include "platform/filter_notes.h"

#include <string>
#include <vector>

#include "platform/host/standard_streams.h"
#include "platform/process.h"

void note_usage_not_shown() {
    // On a terminal the user has the usage text in view, so no note is needed.
    switch (standard_output_kind()) {
        case StreamKind::terminal:
            return;
        case StreamKind::file:
            write_note("no table named: the usage text went into the file on standard output");
            return;
        case StreamKind::pipe:
            write_note("no table named: the usage text went into the pipe on standard output");
            return;
        case StreamKind::other:
            write_note("no table named: the usage text went to standard output, no terminal");
            return;
    }
}

void note_ignored_after_table(const HostCommandLine& line, int table_index) {
    std::vector<bool> misplaced = misplaced_options(line);
    note_misplaced_options(line, misplaced, "the table is ignored");
    std::vector<std::string_view> others;
    for (int i = table_index + 1; i < line.designed_argc; ++i) {
        // Misplaced options have had their own note above, so they are left out here and not named
        // twice.
        if (!misplaced[static_cast<std::size_t>(i)]) others.emplace_back(line.designed_argv[i]);
    }
    // The terminal is mentioned only when something follows the table; a table alone at a terminal
    // gets no note.
    bool terminal = line.designed_argc > table_index + 1 && standard_input_is_terminal();
    if (others.empty() && !terminal) return;
    std::string text;
    if (!others.empty()) {
        text = "only the table ";
        text += path_for_message(line.designed_argv[table_index]);
        // One extra argument gives "ignored 1 more argument:", three give "ignored 3 more
        // arguments:", each followed by the arguments themselves.
        text += others.size() == 1 ? " is read, ignored 1 more argument:" : " is read, ignored ";
        if (others.size() > 1) text += std::to_string(others.size()) + " more arguments:";
        for (std::string_view other : others) {
            text += ' ';
            text += path_for_message(other);
        }
    }
    if (terminal) {
        text += others.empty() ? "the input is read from this terminal ("
                               : "; the input is read from this terminal (";
        text += end_of_typed_input;
        text += " ends it)";
    }
    write_note(text);
}

void note_table_not_regular(std::string_view table) {
    write_note(path_for_message(table) +
               ": not a regular file: --follow reads the table again whenever it changes");
}

// Silent when the table was seen and the count is 0. A count of 2 without a table gives "2
// placeholders had no record (the table never appeared)"; a count of 0 without one leaves just the
// missing table to report.
void note_placeholders_without_record(std::string_view table, std::size_t count, bool table_seen) {
    if (table_seen && count == 0) return;
    std::string text = path_for_message(table) + ": ";
    if (!table_seen && count == 0) {
        write_note(text + "the table never appeared");
        return;
    }
    text += std::to_string(count);
    text += count == 1 ? " placeholder had no record" : " placeholders had no record";
    if (!table_seen) text += " (the table never appeared)";
    write_note(text);
}
