/*
 * Decides whether standard output is a terminal with a UTF-8 locale and writes UTF-8 text to it,
 * handing a write error to fail_on_output.
 */
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "platform/host_io.h"
#include "platform/host_report.h"
#include "platform/terminal.h"

namespace {

bool locale_is_utf8() {
    // Asked of the user's locale, then set back, so that nothing else changes.
    const char* chosen = std::setlocale(LC_CTYPE, "");
    // nl_langinfo answers for the locale in force, so it must be asked before the reset to "C".
    bool utf8 = chosen != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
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
