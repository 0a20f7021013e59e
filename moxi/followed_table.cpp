#include "moxi/followed_table.h"

#include "platform/filter_notes.h"

namespace moxi {

bool start_following(FollowedTable& followed, const char* name) {
    followed.name = name;
    FileStamp stamp = file_stamp(name);
    if (stamp.kind == StampedKind::other) {
        note_table_not_regular(name);
        return false;
    }
    if (stamp.kind == StampedKind::regular) read_again_if_changed(followed);
    return true;
}

bool read_again_if_changed(FollowedTable& followed) {
    FileStamp stamp = file_stamp(followed.name);
    // A pipe or a device put where the table stood is not opened: it could
    // hold the run until a writer comes.
    if (stamp.kind != StampedKind::regular || stamp == followed.stamp) return false;
    if (!followed.read_again) followed.read_again = std::make_unique<KanjiTable>();
    // A file that refuses the open is tried again once it has changed, so
    // that the refusal is reported once; one gone between the look and the
    // open is looked for again. A newer file read under the older stamp is
    // read once more at the next look.
    followed.stamp = stamp;
    if (!load_kanji_table(followed.name, *followed.read_again, WhenMissing::quiet)) {
        if (file_stamp(followed.name).kind == StampedKind::missing) followed.stamp = FileStamp{};
        return false;
    }
    followed.seen = true;
    add_new_records(followed.table, *followed.read_again);
    return true;
}

void end_following(const FollowedTable& followed) {
    // A table made after the last placeholder was never read, but it appeared.
    bool appeared = followed.seen || file_stamp(followed.name).kind != StampedKind::missing;
    note_placeholders_without_record(followed.name, followed.without_record, appeared);
}

}  // namespace moxi
