#include "platform/directory_lock.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/host/host_report.h"
#include "platform/process.h"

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
