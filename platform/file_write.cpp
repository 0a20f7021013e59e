#include "platform/file_write.h"

#include <string>

bool write_file(std::string_view path, std::string_view bytes) {
    FileUpdate update;
    if (!begin_file_update(path, update)) return false;
    bool written = replace_updated_file(update, bytes);
    end_file_update(update);
    return written;
}

namespace {

// The lock a test holds, as another run would hold it.
FileUpdate held_by_test;

}  // namespace

bool hold_directory_lock(std::string_view dos_path) {
    release_directory_lock();
    return begin_file_update(dos_path, held_by_test);
}

void release_directory_lock() { end_file_update(held_by_test); }
