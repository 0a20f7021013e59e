#include <iconv.h>

#include <cerrno>

#include "platform/dos_text.h"
#include "platform/utf8.h"

namespace {

const char replacement[] = "\xef\xbf\xbd";  // U+FFFD

// One converter per thread, opened on first use: a conversion keeps no state
// between calls, since CP932 has no shift states.
struct Cp932Converter {
    iconv_t handle = iconv_open("UTF-8", "CP932");
    Cp932Converter() = default;
    Cp932Converter(const Cp932Converter&) = delete;
    Cp932Converter& operator=(const Cp932Converter&) = delete;
    ~Cp932Converter() {
        if (opened()) iconv_close(handle);
    }
    bool opened() const { return handle != reinterpret_cast<iconv_t>(-1); }
};

iconv_t cp932_converter() {
    thread_local Cp932Converter converter;
    return converter.handle;
}

// Without the host's converter ASCII still passes and every other character
// shows as U+FFFD, one for each byte.
std::size_t append_without_converter(std::string_view text, std::string& out, bool last_piece) {
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if (is_sjis_lead(byte) && at + 1 == text.size() && !last_piece) {
            break;
        } else {
            out += replacement;
        }
        ++at;
    }
    return at;
}

}  // namespace

std::size_t append_cp932_as_utf8(std::string_view text, std::string& out, bool last_piece) {
    iconv_t converter = cp932_converter();
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return append_without_converter(text, out, last_piece);
    }
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    while (in_left > 0) {
        char block[4096];
        char* block_end = block;
        std::size_t block_left = sizeof block;
        std::size_t result = iconv(converter, &in, &in_left, &block_end, &block_left);
        out.append(block, static_cast<std::size_t>(block_end - block));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (errno == EINVAL && !last_piece)
            break;  // a lead byte at the end: the next piece has its pair
        // A byte that does not convert, one U+FFFD for each byte: a lead byte
        // with a second byte of a code that CP932 leaves unassigned takes that
        // second byte along (as wide as the character would be), any other
        // lets the next byte start a character.
        std::size_t skipped = in_left > 1 && is_sjis_lead(static_cast<unsigned char>(in[0])) &&
                                      is_sjis_trail(static_cast<unsigned char>(in[1]))
                                  ? 2
                                  : 1;
        for (std::size_t k = 0; k < skipped; ++k) out += replacement;
        in += skipped;
        in_left -= skipped;
    }
    return text.size() - in_left;
}
