/*
 * Builds one-line notes and hands them to write_note; both functions list their arguments through
 * joined, which puts each one through path_for_message.
 */
#include "platform/argument_notes.h"

#include <string>

#include "platform/process.h"

namespace {

// Each argument as a path shows on standard error, so that the note stays one line.
std::string joined(const std::vector<std::string_view>& arguments) {
    std::string text;
    for (std::string_view argument : arguments) {
        // The test is on the text so far, so a space goes between arguments and none leads: A.ASM
        // and B.ASM give "A.ASM B.ASM".
        if (!text.empty()) text += ' ';
        text += path_for_message(argument);
    }
    return text;
}

}  // namespace

void note_names_of_files_here(const std::vector<std::string_view>& names,
                              std::string_view quoted_example) {
    if (names.empty()) return;
    std::string text = joined(names);
    // The wording follows the count: one name "names a file", two or more "name files"; an empty
    // list has already returned.
    text += names.size() == 1 ? " names a file here" : " name files here";
    text += "; if the shell expanded a pattern, quote it: ";
    text.append(quoted_example.data(), quoted_example.size());
    write_note(text);
}

void note_shifted_patterns(const std::vector<std::string_view>& searched,
                           const std::vector<std::string_view>& skipped) {
    std::string text = "searched " + joined(searched);
    if (!skipped.empty()) text += "; skipped " + joined(skipped);
    text +=
        "; the patterns are the arguments after as many as options were counted, "
        "so options go in front of them";
    write_note(text);
}
