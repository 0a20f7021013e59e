/*
 * Resolves the directory part of a typed search path before a walk and reports it when it is
 * missing. The reason comes from a second look one level up, which tells a file standing in the
 * directory's place from a name that is not there.
 */
#include "platform/start_directory.h"

#include <cerrno>
#include <string>

#include "platform/dos_path.h"
#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"
#include "platform/host_path.h"
#include "platform/process.h"

namespace {

// A component that names a file, not a directory, says so; every other
// failure is a directory that is not there.
int missing_reason(const ParsedPath& parsed) {
    if (!parsed.valid || parsed.directories.empty()) return ENOENT;
    std::string_view last = parsed.directories.back();
    if (last == "..") return ENOENT;
    ParsedPath above = parsed;
    above.directories.pop_back();
    // Cuts the text just in front of the last component, whose view points into the same
    // characters: "SUB\X.ASM\" becomes "SUB\".
    above.directory_text = parsed.directory_text.substr(
        0, static_cast<std::size_t>(last.data() - parsed.directory_text.data()));
    int directory = -1;
    if (resolve_directories(above, directory) != Lookup::found) return ENOENT;
    std::size_t index;
    if (!find_listed_entry(directory, last, index)) return ENOENT;
    return entry_with_status(directory, index).kind == EntryKind::directory ? ENOENT : ENOTDIR;
}

}  // namespace

bool check_start_directory(std::string_view search_path, std::vector<HostProblem>* problems) {
    // Set before anything is resolved, since a refused directory is reported during the lookup;
    // the previous list is put back at the end.
    std::vector<HostProblem>* kept = keep_host_problems(problems);
    ParsedPath parsed = parse_dos_path(search_path);
    bool exists = false;
    int directory = -1;
    Lookup found = parsed.valid ? resolve_directories(parsed, directory) : Lookup::missing;
    if (found == Lookup::found) {
        exists = true;
    } else if (found == Lookup::missing) {  // a refused one is reported already
        report_host_problem(shown_directory_part(parsed, search_path), missing_reason(parsed),
                            ProblemKind::directory);
    }
    keep_host_problems(kept);
    return exists;
}

void note_no_match(std::string_view argument) {
    // Escaped, so that a line break in the argument cannot split the note.
    std::string text = "no file matches " + path_for_message(argument);
    write_note(text);
}
