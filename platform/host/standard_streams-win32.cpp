#include <windows.h>

#include "platform/host/standard_streams.h"

const char end_of_typed_input[] = "Ctrl-Z and Enter";

namespace {

bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

StreamKind standard_output_kind() {
    if (is_console(STD_OUTPUT_HANDLE)) return StreamKind::terminal;
    switch (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE))) {
        case FILE_TYPE_DISK:
            return StreamKind::file;
        case FILE_TYPE_PIPE:
            return StreamKind::pipe;
        default:
            return StreamKind::other;
    }
}

bool standard_input_is_terminal() { return is_console(STD_INPUT_HANDLE); }

// A pipe's size is unknown, and a file's is not asked: the bytes grow as read.
std::size_t standard_input_bytes_left() { return 0; }
