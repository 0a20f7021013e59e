/*
 * Converts UTF-8 text to code page 932 with a single iconv call and throws when a character cannot
 * be converted.
 */
#include <iconv.h>

#include <stdexcept>

#include "tests/sjis.h"

std::string sjis(const std::string& utf8) {
    iconv_t conversion = iconv_open("CP932", "UTF-8");
    if (conversion == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    // A character takes at most two bytes in code page 932 and at least one in UTF-8.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in_bytes = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* out_bytes = out.data();
    std::size_t out_left = out.size();
    std::size_t done = iconv(conversion, &in_bytes, &in_left, &out_bytes, &out_left);
    iconv_close(conversion);
    if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv: " + utf8);
    out.resize(out.size() - out_left);
    return out;
}
