/*
 * Classifies standard output and measures what is left of standard input from the descriptors' own
 * state, without reading or writing.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/standard_streams.h"

const char end_of_typed_input[] = "Ctrl-D";

StreamKind standard_output_kind() {
    if (isatty(STDOUT_FILENO) == 1) return StreamKind::terminal;
    struct stat status;
    if (fstat(STDOUT_FILENO, &status) != 0) return StreamKind::other;
    if (S_ISREG(status.st_mode)) return StreamKind::file;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return StreamKind::pipe;
    return StreamKind::other;
}

bool standard_input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

std::size_t standard_input_bytes_left() {
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    // Seeking by 0 reports the offset without moving it.
    off_t here = lseek(STDIN_FILENO, 0, SEEK_CUR);
    // At or past the end the difference would be zero or wrap when made unsigned; 100 bytes read
    // to 30 leave 70.
    if (here < 0 || here >= status.st_size) return 0;
    return static_cast<std::size_t>(status.st_size - here);
}
