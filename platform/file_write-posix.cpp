#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/file_write.h"
#include "platform/host_path.h"
#include "platform/host_report.h"
#include "platform/std_output.h"

namespace {

mode_t process_umask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool fail(std::string_view path, int error_number) {
    report_host_problem(path, error_number);
    return false;
}

}  // namespace

bool write_file(std::string_view path, std::string_view bytes) {
    HostDirectory directory;
    std::string name;
    if (!find_write_target(path, directory, name)) return false;
    std::string target = join_host_path(directory.path, name);
    // Hidden, so that a walk running beside never lists it.
    const std::string pattern = join_host_path(directory.path, ".dostools-XXXXXX");
    std::string temporary = pattern;
    int fd = mkstemp(temporary.data());
    // Out of descriptors, the walk's own, held for speed, are given back for it.
    if (fd < 0 && out_of_descriptors(errno)) {
        temporary = pattern;
        fd = mkstemp(temporary.data());
    }
    if (fd < 0) return fail(path, errno);
    bool written =
        fchmod(fd, 0666 & ~process_umask()) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
    int error_number = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error_number = errno;
    }
    if (written && rename(temporary.c_str(), target.c_str()) == 0) return true;
    if (written) error_number = errno;
    unlink(temporary.c_str());
    return fail(path, error_number);
}

bool read_standard_input(std::string& bytes) {
    // A file's size is known: the string takes it at once, plus the byte that
    // lets the last read find the end. A pipe's grows by doubling.
    constexpr std::size_t block_bytes = 128 * 1024;
    std::size_t room = block_bytes;
    struct stat status;
    if (fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        off_t here = lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (here >= 0 && here < status.st_size)
            room = static_cast<std::size_t>(status.st_size - here) + 1;
    }
    bytes.assign(room, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(2 * bytes.size());
        ssize_t n = read(STDIN_FILENO, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error_number = errno;
            bytes.resize(used);
            return n == 0 || fail("standard input", error_number);
        }
        used += static_cast<std::size_t>(n);
    }
}

void write_standard_output(std::string_view bytes) {
    out_flush();
    if (!write_all(STDOUT_FILENO, bytes)) fail_on_output(errno);
}
