// Files a program writes (ZEB's correspondence file), and its standard input
// and output taken as plain bytes, with no DOS text cooking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A file that one run reads, extends and writes back while the runs beside it
// (make -j) wait: the directory is resolved once, and everything after that
// is done in the directory found then, whatever its path comes to name later.
struct FileUpdate {
    std::string path;  // as the caller gave it, for the messages
    std::string name;  // its entry in the directory: the one there, or the last component
    std::string shown_directory;   // the directory as the host names it, for the messages
    std::intptr_t directory = -1;  // the host's handle of the directory
    std::intptr_t lock = -1;       // the directory's lock file, locked
    bool exists = false;
    std::string bytes;  // the file as it stood when the lock was taken
};

// Resolves the directory of the DOS path, takes the lock of that directory
// (waiting for another run to let it go, with a note once 2 s have passed)
// and reads the file, when there is one, as it then stands. A file that is
// also standard input or output is refused: the shell has opened it already,
// and a rename would leave what the program writes on an unlinked inode. A
// failure is reported on standard error: false, and nothing is held.
bool begin_file_update(std::string_view path, FileUpdate& update);

// The two steps of begin_file_update apart: the directory resolved (and the
// file's name in it), with no lock taken yet; then the lock taken and the
// file read. What fails is reported: false, and nothing is held.
bool find_file_update(std::string_view path, FileUpdate& update);
bool lock_file_update(FileUpdate& update);

// Replaces the file by the bytes, whole or not at all: they go to a new
// temporary file in the directory that is renamed over the name once complete;
// the mode is 0666 less the umask. SIGINT, SIGTERM and SIGHUP meanwhile
// remove the temporary file before they end the program. A failure is
// reported: false, and the old file stays.
bool replace_updated_file(FileUpdate& update, std::string_view bytes);

// Lets the lock go and keeps the directory, so that the files made in it
// (open_scratch_file) stay at hand: once the file is written, or found to need
// no change, nothing that follows waits on another run's behalf.
void unlock_file_update(FileUpdate& update);

// Lets the lock go and closes what the update holds.
void end_file_update(FileUpdate& update);

// The three in one, for a file that nothing reads first.
bool write_file(std::string_view path, std::string_view bytes);

// All of the file at the DOS path, every byte as it stands. A failure (no
// such file, a directory, a read error) is reported on standard error: false.
bool read_whole_file(std::string_view path, std::string& bytes);

// All of standard input, every byte as it stands. A read error is reported on
// standard error: false, with the bytes read up to it.
bool read_standard_input(std::string& bytes);

// A source read in blocks, more than once, and never held whole: a regular
// file read at offsets from where it stood when opened, or a pipe read as the
// readings go, its bytes staged meanwhile in a file of their own, which has
// no name in any directory from the moment it is made (POSIX) or is removed
// when its handle closes (Windows), so that no exit, signal or kill leaves it
// behind. A reading of a pipe starts again from its first byte as long as
// every byte read is staged; one that stops the staging reads the rest once.
struct SourceIdentity {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in nanoseconds on POSIX, in 100 ns on Windows
    std::uint64_t file = 0;     // the inode, the file index
    std::uint64_t device = 0;
    bool operator==(const SourceIdentity&) const = default;
};
struct SourceFile {
    std::intptr_t handle = -1;  // the host's: the file, or a pipe's staging file
    bool owned = false;         // closed by close_source; standard input is not
    std::uint64_t start = 0;    // the offset of its first byte
    std::string name;           // for the messages
    // A pipe: the bytes read from it up to now, those of them staged, and
    // whether it has ended; staging says whether what it gives is staged.
    bool piped = false;
    bool staging = false;
    bool pipe_ended = false;
    std::uint64_t piped_bytes = 0;
    std::uint64_t staged_bytes = 0;
    std::string staging_directory;  // as the host names it, for the messages
};

// Standard input as a source: a regular file as it stands, anything else a
// pipe staged in the directory that update has found (find_file_update), so
// that it lands on the disk the table goes to. A failure is reported: false.
bool open_standard_source(const FileUpdate& update, SourceFile& source);

// The file at the DOS path as a source; a failure (no such file, a
// directory) is reported: false.
bool open_named_source(std::string_view path, SourceFile& source);

// Up to most bytes from the source's byte at offset on; fewer only at its
// end. A pipe is read up to most bytes, and what it gives is staged while
// staging holds; a byte before the staged ones is read from the staging
// file. A failed read or staging write is reported: false.
bool read_source_at(SourceFile& source, std::uint64_t offset, char* into, std::size_t most,
                    std::size_t& got);
// The host's part of it: the bytes of the file itself (a pipe's staging file).
bool read_source_file_at(const SourceFile& source, std::uint64_t offset, char* into,
                         std::size_t most, std::size_t& got);

// What tells a changed file apart: its size, time of change and identity.
// A failure is reported: false.
bool source_identity(const SourceFile& source, SourceIdentity& identity);

void close_source(SourceFile& source);

// A file of the directory that update has found, which no name holds, as a
// pipe's staging file: bytes written to its end and read back at offsets
// (read_source_at), gone when closed (close_source) or when the program ends
// however it ends. A failure (no room, no such directory) is reported: false.
bool open_scratch_file(const FileUpdate& update, SourceFile& scratch);
bool append_to_scratch_file(SourceFile& scratch, std::string_view bytes);

// The size of the blocks a source is read in (1 MiB, or what the tests chose).
std::size_t source_block_bytes();

// The bytes on standard output exactly as they are (no LF becomes CR LF). A
// failed write is reported and ends the program with status 1.
void write_standard_output(std::string_view bytes);

// For the tests: takes the lock of the directory that the DOS path's file
// stands in, as a run of ZEB on that file would, and holds it until released,
// so that the runs a test starts meanwhile must wait for it. False when it
// cannot be taken.
bool hold_directory_lock(std::string_view dos_path);
void release_directory_lock();
