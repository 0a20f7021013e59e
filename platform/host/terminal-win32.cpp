/*
 * Sends UTF-8 text to standard output in the form its handle takes. write_host_text asks whether
 * the handle is a console: if so the text goes through write_to_terminal, which converts it to
 * UTF-16 and writes it in steps, otherwise its bytes go out unconverted. A failed write on either
 * path ends in fail_on_output.
 */
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/host/terminal.h"
#include "platform/host/windows_host.h"

// A console shows every character through its wide call, whatever its code page.
bool output_is_utf8_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void write_to_terminal(std::string_view utf8) {
    if (utf8.empty()) return;
    int length = static_cast<int>(utf8.size());
    // The first call only counts UTF-16 units; flags of 0 let malformed bytes be replaced instead
    // of failing the call.
    int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    const wchar_t* at = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        // 20000 units go out as 8192, 8192 and 3616.
        DWORD step = left > 8192 ? 8192 : static_cast<DWORD>(left);
        DWORD done = 0;
        // A success that wrote nothing counts as failure, or the loop would never end.
        if (!WriteConsoleW(console, at, step, &done, nullptr) || done == 0) {
            int error_number = errno_of_windows_error(GetLastError());
            fail_on_output(error_number != 0 ? error_number : EIO);
        }
        at += done;
        left -= done;
    }
}

void write_host_text(std::string_view utf8) {
    if (output_is_utf8_terminal()) {
        write_to_terminal(utf8);
        return;
    }
    int error_number = 0;
    if (!write_handle(standard_handle(1), utf8.data(), utf8.size(), error_number)) {
        fail_on_output(error_number);
    }
}

std::string_view host_line_end() { return "\r\n"; }

bool names_are_cp932() { return true; }
