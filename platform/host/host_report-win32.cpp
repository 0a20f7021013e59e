/*
 * Words a Windows error for the common problem report, trying the matching errno first, then the
 * system's message, then the bare code.
 */
#include <windows.h>

#include <string>

#include "platform/host/host_report.h"
#include "platform/host/windows_host.h"

void report_windows_problem(std::string_view what, unsigned long code, ProblemKind kind) {
    int error_number = errno_of_windows_error(code);
    if (error_number != 0) {
        report_host_problem(what, error_number, kind);
        return;
    }
    wchar_t* message = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring wide = length > 0 ? std::wstring(message, length) : std::wstring();
    if (message != nullptr) LocalFree(message);
    // System messages usually end in a full stop and a line break; "Access is denied.\r\n" becomes
    // "Access is denied", which keeps the report on one line.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
        wide.pop_back();
    std::string reason;
    wide_to_cp932(wide, reason);
    if (reason.empty()) reason = "Windows error " + std::to_string(code);
    report_host_problem_text(what, reason, kind);
}
