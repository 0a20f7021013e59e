/*
 * Splits each typed pattern into a start directory and a file pattern, walks that tree and links
 * an entry for each newly met file into one list. The walk is read as a run of events: entering a
 * directory sets the text that the entries after it point to, so that event has to come before the
 * directory's files. Several patterns share one set of found places, and the optional counting is
 * fed from the same events.
 */
#include "vimro/file_collection.h"

#include <cstring>
#include <vector>

#include "platform/dos_text.h"
#include "platform/heap.h"
#include "platform/walk.h"

namespace vimro {

namespace {

// The entries hold a bare pointer to this text, so the copy gets one byte more than the view's
// size for a closing NUL, which a string_view does not promise.
const char* keep_dir_text(std::string_view dir_text) {
    char* copy = static_cast<char*>(heap_alloc(dir_text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, dir_text.data(), dir_text.size());
    copy[dir_text.size()] = '\0';
    return copy;
}

}  // namespace

ArgumentSplit split_argument(std::string_view argument) {
    ArgumentSplit split;
    std::vector<bool> inside = inside_characters(argument);
    auto rightmost = [&](std::string_view separators) {
        // i is tested before it is lowered, so an empty argument runs no step and index 0 is still
        // looked at.
        for (std::size_t i = argument.size(); i-- > 0;) {
            if (!inside[i] && separators.find(argument[i]) != std::string_view::npos) return i;
        }
        return std::string_view::npos;
    };
    std::size_t at = rightmost("\\:");
    if (at == std::string_view::npos) at = rightmost("/");
    if (at == std::string_view::npos) {
        split.file_pattern.assign(argument);
        return split;
    }
    split.dir_text.assign(argument.substr(0, at + 1));
    if (argument[at] == ':') split.dir_text += '\\';
    split.file_pattern.assign(argument.substr(at + 1));
    return split;
}

// Every directory entered gets its text kept, also one in which nothing matches:
// the entries of its files point to it.
bool collect_files(std::string_view dir_text, std::string_view file_pattern, FileList& list,
                   const CollectionRun& run) {
    Walk walk;
    walk_start(walk, dir_text, file_pattern, WalkSpelling{"", "\\"}, run.rules);
    const char* dir = nullptr;
    while (walk_next(walk)) {
        if (walk.event == WalkEvent::host_problem) {
            if (run.problems != nullptr) run.problems->push_back(*walk.problem);
            continue;
        }
        if (walk.event == WalkEvent::directory_entered) {
            if (run.counting != nullptr) end_found_directory(*run.counting);
            dir = keep_dir_text(*walk.directory_text);
            if (dir == nullptr) return false;
            continue;
        }
        // Set before the duplicate test below, whose continue would otherwise leave a pattern
        // unmatched when earlier ones had collected all its files.
        if (run.matched != nullptr) *run.matched = true;
        if (run.found != nullptr &&
            !run.found->insert(last_found_place(walk.levels.back().area)).second) {
            continue;
        }
        FileEntry* entry = new_file_entry(dir, *walk.record);
        if (entry == nullptr || !insert_file_entry(list, entry)) return false;
        if (run.counting != nullptr)
            count_found_file(*run.counting, walk.levels.back().area, *entry);
    }
    if (run.counting != nullptr) end_found_directory(*run.counting);
    return true;
}

bool collect_pattern_files(const std::vector<std::string_view>& patterns, WalkRules& rules,
                           FileList& list, std::vector<HostProblem>* problems,
                           FileCounting* counting, std::vector<bool>* matched) {
    // One pattern cannot meet a file twice: the walk enters each directory once.
    FoundPlaces places;
    CollectionRun run{patterns.size() > 1 ? &places : nullptr, &rules, problems, counting};
    // Cleared for all patterns at once, so after an early false return the pattern that failed and
    // those not yet walked read as unmatched.
    if (matched != nullptr) matched->assign(patterns.size(), false);
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        ArgumentSplit split = split_argument(patterns[k]);
        bool met = false;
        run.matched = &met;
        if (!collect_files(split.dir_text, split.file_pattern, list, run)) return false;
        if (matched != nullptr) (*matched)[k] = met;
    }
    return true;
}

}  // namespace vimro
