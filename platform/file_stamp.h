// What a file stands as now, for a program that reads a file again only when
// it has changed: its kind, which file it is, its size and its time of last
// write. A file replaced by a rename is another file, one written in place has
// another size or time.
#pragma once

#include <cstdint>
#include <string_view>

enum class StampedKind { missing, regular, other };

struct FileStamp {
    StampedKind kind = StampedKind::missing;
    std::uint64_t volume = 0;  // the device, or the volume's serial number
    std::uint64_t serial = 0;  // the inode number, or the file index
    std::uint64_t size = 0;
    std::int64_t written = 0;  // the time of last write, in the host's finest unit
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at the DOS path, found as text_open finds it (the
// name without regard to case, a link followed), and found too when it or a
// directory on its way was made after the run first looked. other: a
// directory, a pipe or a device. missing: none, or the host would not say;
// nothing is reported.
FileStamp file_stamp(std::string_view dos_path);

// The host's part: the entry name of a resolved directory.
FileStamp host_file_stamp(int directory, std::string_view name);
