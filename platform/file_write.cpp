#include "platform/file_write.h"

#include <string>

#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/std_output.h"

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

void write_standard_output(std::string_view bytes) {
    out_flush();
    int error_number = 0;
    if (!write_handle(standard_handle(1), bytes.data(), bytes.size(), error_number)) {
        fail_on_output(error_number);
    }
}
