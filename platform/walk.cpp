/*
 * Walks a directory tree one event at a time. walk_start puts the start directory on a stack of
 * levels, and walk_next works on the top level, moving it from pass to pass until there is a
 * directory, a file or a problem to tell. The Walk carries the position between calls, with a
 * search result held back until the problems of that search are told.
 */
#include "platform/walk.h"

#include "platform/host/host_report.h"
#include "platform/walk_rules.h"

namespace {

std::string search_path(const WalkLevel& level, std::string_view joint, std::string_view pattern) {
    std::string path(level.directory_text);
    path += joint;
    path += pattern;
    return path;
}

// The walk takes names and kinds alone from its searches.
void add_level(Walk& walk, std::string directory_text) {
    WalkLevel& level = walk.levels.emplace_back();
    level.directory_text = std::move(directory_text);
    level.area.names_only = true;
}

// With joint "" and trailer "\", the name SRC found in "" gives "SRC\", and OLD found there gives
// "SRC\OLD\". The new level goes on top, so the walk continues in it.
void enter(Walk& walk, const WalkLevel& level, const std::string& name) {
    std::string text(level.directory_text);
    text += walk.spelling.joint;
    text += name;
    text += walk.spelling.trailer;
    add_level(walk, std::move(text));
}

// The name test drops "." and "..", which would lead the walk back into itself or its parent; it
// drops any other name that starts with a dot too.
bool is_subdirectory(const SearchRecord& record) {
    return (record.attribute & attribute_directory) != 0 && record.name[0] != '.';
}

// One search call of the level's current pass: find first when the pass starts,
// find next after; true when it found an entry.
bool search_step(const Walk& walk, WalkLevel& level) {
    set_transfer_area(&level.area);
    switch (level.pass) {
        case WalkPass::first_file:
            // The pass moves on before the search, so walk_next sees next_file after the first
            // search as after the later ones.
            level.pass = WalkPass::next_file;
            return find_first(search_path(level, "", walk.file_pattern), 0);
        case WalkPass::first_directory:
            level.pass = WalkPass::next_directory;
            return find_first(search_path(level, walk.spelling.joint, "*.*"), attribute_directory);
        default:
            return find_next();
    }
}

// The level's next search, every problem it reports kept for the caller.
void search_keeping_problems(Walk& walk, WalkLevel& level) {
    std::vector<HostProblem>* previous = keep_host_problems(&walk.problems);
    walk.found = search_step(walk, level);
    keep_host_problems(previous);
    walk.result_held = true;
}

bool tell_problem(Walk& walk) {
    if (walk.problems_told < walk.problems.size()) {
        walk.event = WalkEvent::host_problem;
        // The pointer leads into the vector, which stays as it is until the call after the last
        // problem was told.
        walk.problem = &walk.problems[walk.problems_told++];
        return true;
    }
    walk.problems.clear();
    walk.problems_told = 0;
    walk.problem = nullptr;
    return false;
}

}  // namespace

void walk_start(Walk& walk, std::string_view directory_text, std::string_view file_pattern,
                WalkSpelling spelling, WalkRules* rules) {
    // The spelling holds views, so the caller's joint and trailer texts must outlive the walk.
    walk.spelling = spelling;
    walk.rules = rules;
    start_walk_rules(rules);
    walk.file_pattern.assign(file_pattern);
    walk.levels.clear();
    walk.problems.clear();
    walk.problems_told = 0;
    walk.result_held = false;
    add_level(walk, std::string(directory_text));
}

bool walk_next(Walk& walk) {
    while (!walk.levels.empty()) {
        WalkLevel& level = walk.levels.back();
        walk.directory_text = &level.directory_text;
        if (level.pass == WalkPass::entered) {
            level.pass = WalkPass::first_file;
            walk.event = WalkEvent::directory_entered;
            return true;
        }
        // After a problem was told, the result is still held: searching again here would lose the
        // entry already found.
        if (!walk.result_held) search_keeping_problems(walk, level);
        if (tell_problem(walk)) return true;
        walk.result_held = false;
        bool found = walk.found;
        bool in_file_pass = level.pass == WalkPass::next_file;
        if (in_file_pass && found) {
            walk.event = WalkEvent::file_found;
            walk.record = &level.area.record;
            return true;
        }
        if (in_file_pass) {
            level.pass = WalkPass::first_directory;
        } else if (!found) {
            walk.levels.pop_back();
        } else if (is_subdirectory(level.area.record) &&
                   (walk.rules == nullptr ||
                    rules_enter(*walk.rules, level.area, walk.levels.size()))) {
            // This level stays in next_directory beneath the new one, and its search goes on once
            // that one is popped.
            enter(walk, level, level.area.record.name);
        }
    }
    return false;
}

void walk_skip(Walk& walk) {
    if (walk.event != WalkEvent::directory_entered || walk.levels.empty()) return;
    // Only a level that has searched nothing yet is the directory just told of.
    if (walk.levels.back().pass != WalkPass::first_file) return;
    walk.levels.pop_back();
    // The text it pointed to went with the popped level.
    walk.directory_text = nullptr;
}
