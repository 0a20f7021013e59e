#include <windows.h>

#include "platform/dos_text.h"
#include "platform/utf8.h"

namespace {

const char replacement[] = "\xef\xbf\xbd";  // U+FFFD

// Single bytes that Windows maps to code points of its own (U+0080, U+F8F0
// to U+F8F3) and the C library's CP932 leaves unmapped: shown as on POSIX.
bool is_unmapped_single_byte(unsigned char byte) {
    return byte == 0x80 || byte == 0xA0 || byte >= 0xFD;
}

// One character of code page 932 as UTF-8; false when it has no code point.
bool append_character(std::string_view character, std::string& out) {
    if (character.size() == 1 && is_unmapped_single_byte(static_cast<unsigned char>(character[0])))
        return false;
    wchar_t wide[2];
    int length = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, character.data(),
                                     static_cast<int>(character.size()), wide, 2);
    if (length <= 0) return false;
    char bytes[8];
    int written =
        WideCharToMultiByte(CP_UTF8, 0, wide, length, bytes, sizeof bytes, nullptr, nullptr);
    if (written <= 0) return false;
    out.append(bytes, static_cast<std::size_t>(written));
    return true;
}

}  // namespace

std::size_t append_cp932_as_utf8(std::string_view text, std::string& out, bool last_piece) {
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        if (is_sjis_lead(byte) && at + 1 == text.size() && !last_piece) break;
        // As on POSIX: a pair of lead and second byte that has no character
        // shows as two U+FFFD, any other byte that has none as one.
        std::size_t length = is_sjis_lead(byte) && at + 1 < text.size() &&
                                     is_sjis_trail(static_cast<unsigned char>(text[at + 1]))
                                 ? 2
                                 : 1;
        if (!append_character(text.substr(at, length), out)) {
            for (std::size_t k = 0; k < length; ++k) out += replacement;
        }
        at += length;
    }
    return at;
}
