#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/host/terminal.h"

namespace {

// The value in force for LC_CTYPE, as setlocale reads the environment.
const char* ctype_value() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

// "…UTF-8" or "…utf8", in any case, before a "@modifier".
bool names_utf8(std::string_view value) {
    value = value.substr(0, value.find('@'));
    std::size_t dot = value.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = value.substr(dot + 1);
    std::string letters;
    for (char c : codeset) {
        if (c != '-') letters += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return letters == "utf8";
}

bool locale_is_utf8() {
    // Asked of the user's locale, then set back, so that nothing else changes.
    const char* chosen = std::setlocale(LC_CTYPE, "");
    // A locale that is not installed (a minimal system, a container) still
    // says what the terminal shows.
    bool utf8 = chosen != nullptr ? std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0
                                  : names_utf8(ctype_value());
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

}  // namespace

bool output_is_utf8_terminal() { return isatty(STDOUT_FILENO) == 1 && locale_is_utf8(); }

void write_to_terminal(std::string_view utf8) {
    int error_number = 0;
    if (!write_handle(STDOUT_FILENO, utf8.data(), utf8.size(), error_number)) {
        fail_on_output(error_number);
    }
}

void write_host_text(std::string_view utf8) { write_to_terminal(utf8); }

std::string_view host_line_end() { return "\n"; }

bool names_are_cp932() { return false; }
