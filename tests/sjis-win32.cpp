/*
 * Converts UTF-8 text to code page 932 by way of UTF-16, measuring before each step, and throws on
 * invalid input or a character the code page lacks.
 */
#include <windows.h>

#include <stdexcept>

#include "tests/sjis.h"

std::string sjis(const std::string& utf8) {
    if (utf8.empty()) return "";
    int length = static_cast<int>(utf8.size());
    int needed =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (needed <= 0) throw std::runtime_error("not UTF-8: " + utf8);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    BOOL used_default = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a missing character could turn into a similar one and leave
    // used_default unset.
    int bytes = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), needed, nullptr, 0,
                                    nullptr, &used_default);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), needed, out.data(), bytes, nullptr,
                        &used_default);
    if (used_default) throw std::runtime_error("not in code page 932: " + utf8);
    return out;
}
