/*
 * Clears the problem state an earlier open left, then joins directory prefix and entry name for
 * messages.
 */
#include "platform/found_directory.h"

#include "platform/host/host_report.h"

void start_found_open(const FoundDirectory& directory, std::string_view name, OpenedFile& file) {
    forget_last_problem();
    file.problem.clear();
    file.short_of_handles = false;
    file.name.assign(directory.shown);
    file.name.append(name.data(), name.size());
}
