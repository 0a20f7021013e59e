/*
 * Copies text byte by byte, expanding its line ends.
 */
#include "tests/sjis.h"

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Input already holding "\r\n" becomes "\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
