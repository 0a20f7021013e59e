// The correspondence file of a build that is still running: it need not be
// there yet, and it is read again, when it has changed, for a placeholder
// whose number has no record yet. The converter replaces the file by a
// rename, so that every read sees a whole table, and only ever adds to it:
// the records read stay, and a read adds those past them.
#pragma once

#include <cstddef>
#include <memory>

#include "moxi/kanji_table.h"
#include "platform/file_stamp.h"

namespace moxi {

struct FollowedTable {
    const char* name = nullptr;  // as the command line gave it
    KanjiTable table{};
    FileStamp stamp;                         // of the file last read; missing before the first read
    bool seen = false;                       // the file was there once
    std::size_t without_record = 0;          // placeholders restored without one
    std::unique_ptr<KanjiTable> read_again;  // room for the next read, made at the first
};

// Reads the table when it is there. False when it is there but no regular
// file (a pipe, a device, a directory): noted, and nothing is read.
bool start_following(FollowedTable& followed, const char* name);

// Reads the table again when the file is not the one last read (another file,
// size or time of last write) and adds its new records; true when it read it.
bool read_again_if_changed(FollowedTable& followed);

// At the end: the note of the placeholders that had no record, or of a table
// that never appeared.
void end_following(const FollowedTable& followed);

}  // namespace moxi
