#include "platform/file_stamp.h"

#include "platform/dos_path.h"
#include "platform/host/host_directory.h"
#include "platform/host_path.h"

namespace {

FileStamp stamp_as_resolved(std::string_view dos_path) {
    ParsedPath parsed = parse_dos_path(dos_path);
    int directory = -1;
    if (!parsed.valid || resolve_directories(parsed, directory) != Lookup::found) return {};
    if (parsed.last.empty() || parsed.last == "." || parsed.last == "..") {
        FileStamp stamp;
        stamp.kind = StampedKind::other;
        return stamp;
    }
    return host_file_stamp(directory, parsed.last);
}

}  // namespace

FileStamp file_stamp(std::string_view dos_path) {
    FileStamp stamp = stamp_as_resolved(dos_path);
    if (stamp.kind != StampedKind::missing) return stamp;
    // The listings a run has read are kept for the run: a file or directory
    // made since is found only once they are read anew.
    forget_directories();
    return stamp_as_resolved(dos_path);
}
