#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/directory_lock.h"
#include "platform/dos_text.h"
#include "platform/file_write.h"
#include "platform/host/host_directory.h"
#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/host_path.h"
#include "platform/test_seams.h"

namespace {

// Out of descriptors, those the walk holds for speed are given back for the
// update's own.
int open_in(int directory, const char* name, int flags, mode_t mode = 0) {
    int fd = openat(directory, name, flags, mode);
    if (fd < 0 && out_of_descriptors(errno)) fd = openat(directory, name, flags, mode);
    return fd;
}

bool fail(std::string_view path, int error_number) {
    report_host_problem(path, error_number);
    return false;
}

void close_update(FileUpdate& update) {
    if (update.lock >= 0) close(static_cast<int>(update.lock));
    if (update.directory >= 0) close(static_cast<int>(update.directory));
    update.lock = -1;
    update.directory = -1;
}

// The entry the name finds in the directory as it is now, not as a listing
// read earlier saw it: the exact name, else the first in byte order that is
// equal without regard to ASCII case. False when there is none.
bool find_entry_now(int directory, const std::string& wanted, std::string& name) {
    struct stat status;
    if (fstatat(directory, wanted.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        name = wanted;
        return true;
    }
    int own = open_in(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = own < 0 ? nullptr : fdopendir(own);
    if (stream == nullptr) {
        if (own >= 0) close(own);
        return false;
    }
    bool found = false;
    while (dirent* entry = readdir(stream)) {
        std::string_view listed(entry->d_name);
        if (listed == "." || listed == ".." || !names_equal_ignoring_case(listed, wanted)) {
            continue;
        }
        if (!found || listed < name) name.assign(listed.data(), listed.size());
        found = true;
    }
    closedir(stream);
    return found;
}

// An entry of the update's directory refused for what it is, by its own path.
bool refuse_entry(const FileUpdate& update, std::string_view name, const char* reason) {
    report_host_problem_text(join_host_path(update.shown_directory, name), reason);
    return false;
}

bool refuse_kind_of(const FileUpdate& update, std::string_view name, mode_t mode) {
    return refuse_entry(update, name, S_ISLNK(mode) ? refused_link : refused_kind);
}

// Only a regular file is ever replaced, since a rename over a device, a link
// or a pipe would put a file where they stood. True for a file or for none.
bool entry_fits(const FileUpdate& update, const std::string& name) {
    struct stat status;
    if (fstatat(static_cast<int>(update.directory), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
        0) {
        return errno == ENOENT || fail(update.path, errno);
    }
    return S_ISREG(status.st_mode) || refuse_kind_of(update, name, status.st_mode);
}

bool is_standard_stream(const struct stat& file, int stream) {
    struct stat status;
    return fstat(stream, &status) == 0 && status.st_dev == file.st_dev &&
           status.st_ino == file.st_ino;
}

// error_number is set only when a read fails.
bool read_all(int fd, std::string& bytes, int& error_number) {
    char block[64 * 1024];
    for (;;) {
        std::ptrdiff_t n = read_handle(fd, block, sizeof block, error_number);
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

// Opens and reads the file the update names, when there is one.
bool read_existing(FileUpdate& update) {
    int directory = static_cast<int>(update.directory);
    int fd =
        open_in(directory, update.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return true;
    if (fd < 0 && errno == ELOOP) return refuse_entry(update, update.name, refused_link);
    if (fd < 0) return fail(update.path, errno);
    struct stat status;
    if (fstat(fd, &status) != 0) {
        int error_number = errno;
        close(fd);
        return fail(update.path, error_number);
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        return refuse_kind_of(update, update.name, status.st_mode);
    }
    if (is_standard_stream(status, STDOUT_FILENO) || is_standard_stream(status, STDIN_FILENO)) {
        close(fd);
        report_host_problem_text(update.path,
                                 "the file is also standard input or output; nothing written");
        return false;
    }
    int problem = 0;
    read_all(fd, update.bytes, problem);
    close(fd);
    if (problem != 0) return fail(update.path, problem);
    update.exists = true;
    return true;
}

// The directory's lock file, opened without following a link. Read-only is
// enough for flock, so that a lock file another user made serves too.
bool open_lock_file(FileUpdate& update) {
    int fd = open_in(static_cast<int>(update.directory), directory_lock_name,
                     O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ELOOP) return refuse_entry(update, directory_lock_name, refused_link);
    if (fd < 0 && errno == EISDIR) return refuse_entry(update, directory_lock_name, refused_kind);
    if (fd < 0) return fail(update.path, errno);
    update.lock = fd;
    struct stat status;
    if (fstat(fd, &status) != 0) return fail(update.path, errno);
    return S_ISREG(status.st_mode) || refuse_entry(update, directory_lock_name, refused_kind);
}

// The directory and the name the file takes in it, checked before the lock is
// taken, so that a path that names no file leaves nothing behind. Every
// failure is reported: a directory that went between its listing and its
// open is one the path no longer names.
bool resolve_target(std::string_view path, FileUpdate& update, std::string& last_component) {
    int reported = host_problem_count();
    auto unless_reported = [&](int error_number) {
        return host_problem_count() == reported ? fail(path, error_number) : false;
    };
    HostDirectory directory;
    std::string_view last;
    Lookup found = resolve_directory_part(path, directory, last);
    if (found == Lookup::refused) return unless_reported(ENOENT);
    if (found == Lookup::missing || path.empty()) return fail(path, ENOENT);
    if (last.empty() || last == "." || last == "..") return fail(path, EISDIR);
    // A descriptor of the update's own: the platform's cache closes its own
    // descriptors when it needs room.
    int own = duplicate_directory_fd(directory.node);
    if (own == no_descriptor) return unless_reported(ENOENT);
    if (own < 0) return fail(path, errno);
    update.directory = own;
    update.shown_directory = directory.path;
    last_component.assign(last.data(), last.size());
    std::string name;
    if (!find_entry_now(own, last_component, name)) return true;
    return entry_fits(update, name);
}

// What the handler of an ending signal removes: set only while the signals
// are blocked, so that the handler never sees half of it.
int temporary_directory = -1;
char temporary_name[64];
volatile std::sig_atomic_t temporary_exists = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int ending_signal_count = 3;

void remove_temporary_and_end(int signal_number) {
    if (temporary_exists) unlinkat(temporary_directory, temporary_name, 0);
    // SA_RESETHAND has put back the default: it ends the process as soon as
    // the handler returns.
    raise(signal_number);
}

struct EndingSignals {
    sigset_t previous_mask;
    struct sigaction previous[ending_signal_count];
    bool replaced[ending_signal_count] = {};
};

void block_ending_signals(sigset_t& previous) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ending_signals) sigaddset(&set, signal_number);
    sigprocmask(SIG_BLOCK, &set, &previous);
}

// A signal that is ignored stays ignored: nohup and a background job's
// SIGINT mean the run is to go on.
void catch_ending_signals(EndingSignals& signals) {
    block_ending_signals(signals.previous_mask);
    struct sigaction action = {};
    action.sa_handler = remove_temporary_and_end;
    // glibc spells the flag as an unsigned constant with the sign bit set.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (int signal_number : ending_signals) sigaddset(&action.sa_mask, signal_number);
    for (int i = 0; i < ending_signal_count; ++i) {
        if (sigaction(ending_signals[i], nullptr, &signals.previous[i]) != 0) continue;
        bool is_default = (signals.previous[i].sa_flags & SA_SIGINFO) == 0 &&
                          signals.previous[i].sa_handler == SIG_DFL;
        if (is_default && sigaction(ending_signals[i], &action, nullptr) == 0) {
            signals.replaced[i] = true;
        }
    }
}

void release_ending_signals(EndingSignals& signals) {
    sigset_t unused;
    block_ending_signals(unused);
    temporary_exists = 0;
    for (int i = 0; i < ending_signal_count; ++i) {
        if (signals.replaced[i]) sigaction(ending_signals[i], &signals.previous[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &signals.previous_mask, nullptr);
}

// A new name beside the target, hidden from a walk by its leading ".", made
// in the directory resolved and nowhere else. The ending signals are blocked.
int create_temporary(int directory) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(temporary_name, sizeof temporary_name, ".dostools-%ld-%u",
                      static_cast<long>(getpid()), attempt);
        int fd = open_in(directory, temporary_name,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary_directory = directory;
            temporary_exists = 1;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

bool begin_file_update(std::string_view path, FileUpdate& update) {
    return find_file_update(path, update) && lock_file_update(update);
}

bool find_file_update(std::string_view path, FileUpdate& update) {
    end_file_update(update);
    update = FileUpdate{};
    update.path.assign(path.data(), path.size());
    if (resolve_target(path, update, update.name)) return true;
    close_update(update);
    return false;
}

bool lock_file_update(FileUpdate& update) {
    // The name as the user gave it; the entry may have come under another
    // case meanwhile, made by another run.
    std::string last = update.name;
    bool ready = open_lock_file(update) && take_directory_lock(update.lock, update.path);
    if (ready && !find_entry_now(static_cast<int>(update.directory), last, update.name)) {
        update.name = last;
    }
    if (ready && read_existing(update)) return true;
    close_update(update);
    return false;
}

bool replace_updated_file(FileUpdate& update, std::string_view bytes) {
    int directory = static_cast<int>(update.directory);
    seam_file_write_step(FileWriteStep::creating);
    EndingSignals signals;
    catch_ending_signals(signals);
    int fd = create_temporary(directory);
    int error_number = errno;
    sigprocmask(SIG_SETMASK, &signals.previous_mask, nullptr);
    if (fd < 0) {
        release_ending_signals(signals);
        return fail(update.path, error_number);
    }
    error_number = 0;
    bool written = write_handle(fd, bytes.data(), bytes.size(), error_number);
    if (written && fsync(fd) != 0) {
        written = false;
        error_number = errno;
    }
    if (close(fd) != 0 && written) {
        written = false;
        error_number = errno;
    }
    if (written) seam_file_write_step(FileWriteStep::renaming);
    sigset_t unused;
    block_ending_signals(unused);
    if (written && renameat(directory, temporary_name, directory, update.name.c_str()) == 0) {
        release_ending_signals(signals);
        return true;
    }
    if (written) error_number = errno;
    unlinkat(directory, temporary_name, 0);
    release_ending_signals(signals);
    return fail(update.path, error_number);
}

void unlock_file_update(FileUpdate& update) {
    if (update.lock >= 0) close(static_cast<int>(update.lock));
    update.lock = -1;
}

void end_file_update(FileUpdate& update) { close_update(update); }

namespace {

#ifdef O_TMPFILE
constexpr int unnamed_file = O_TMPFILE;
#else
constexpr int unnamed_file = 0;
#endif

// A file of the directory's that no name holds: made unnamed where the host
// can, else made under a hidden name that goes at once, with the ending
// signals blocked in between. -1 with errno set on failure.
int create_staging(int directory) {
    if (unnamed_file != 0) {
        int fd = openat(directory, ".", unnamed_file | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    }
    sigset_t previous;
    block_ending_signals(previous);
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".dostools-input-%ld-%u", static_cast<long>(getpid()),
                      attempt);
        fd = open_in(directory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            unlinkat(directory, name, 0);
        } else if (errno != EEXIST) {
            break;
        }
    }
    int error_number = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error_number;
    return fd;
}

}  // namespace

bool open_scratch_file(const FileUpdate& update, SourceFile& scratch) {
    close_source(scratch);
    int fd = create_staging(static_cast<int>(update.directory));
    if (fd < 0) return fail(update.shown_directory, errno);
    scratch.handle = fd;
    scratch.owned = true;
    scratch.name = update.shown_directory;
    scratch.staging_directory = update.shown_directory;
    return true;
}

bool open_standard_source(const FileUpdate& update, SourceFile& source) {
    close_source(source);
    struct stat status;
    off_t here = -1;
    if (fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        here = lseek(STDIN_FILENO, 0, SEEK_CUR);
    }
    if (here >= 0) {
        source.name = "standard input";
        source.handle = STDIN_FILENO;
        source.start = static_cast<std::uint64_t>(here);
        return true;
    }
    if (!open_scratch_file(update, source)) return false;
    source.name = "standard input";
    source.piped = true;
    source.staging = true;
    // The writer fills a larger pipe before it waits: fewer switches between
    // the two on one CPU.
    enlarge_input_pipe();
    return true;
}

bool source_identity(const SourceFile& source, SourceIdentity& identity) {
    struct stat status;
    if (fstat(static_cast<int>(source.handle), &status) != 0) return fail(source.name, errno);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modified =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    return true;
}

bool read_source_file_at(const SourceFile& source, std::uint64_t offset, char* into,
                         std::size_t most, std::size_t& got) {
    got = 0;
    while (got < most) {
        int error_number = 0;
        std::ptrdiff_t n = read_handle_at(source.handle, source.start + offset + got, into + got,
                                          most - got, error_number);
        if (n < 0) {
            report_host_problem(source.name, error_number);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}
