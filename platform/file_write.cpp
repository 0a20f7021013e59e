#include "platform/file_write.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/directory_lock.h"
#include "platform/host.h"
#include "platform/host_report.h"
#include "platform/testing.h"

bool take_directory_lock(HostHandle lock_file, std::string_view path) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int error_number = 0;
    for (;;) {
        LockTry attempt = try_lock_file(lock_file, error_number);
        if (attempt == LockTry::taken) return true;
        if (attempt == LockTry::failed) break;
        if (Clock::now() - start >= std::chrono::seconds(2)) {
            // Another run of the same build holds it; say so rather than hang
            // without a word, then wait without polling.
            write_note(std::string(path) + ": waiting for " + directory_lock_name +
                       ", which another run holds");
            if (wait_lock_file(lock_file, error_number)) return true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    report_host_problem(path, error_number);
    return false;
}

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
