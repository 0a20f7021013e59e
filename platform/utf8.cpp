#include "platform/utf8.h"

#include "platform/dos_text.h"

bool starts_as_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return true;
    // A cut sequence is a lead byte and at most two continuation bytes at the end.
    std::size_t lead_at = text.size();
    while (lead_at > 0 && text.size() - lead_at < 3 &&
           (static_cast<unsigned char>(text[lead_at - 1]) & 0xC0) == 0x80) {
        --lead_at;
    }
    if (lead_at == 0) return false;
    --lead_at;
    unsigned char lead = static_cast<unsigned char>(text[lead_at]);
    if (lead < 0xC2 || lead > 0xF4) return false;
    std::size_t needed = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::size_t present = text.size() - lead_at;
    if (present >= needed) return false;
    // Completed with the smallest bytes that its lead allows, the cut sequence
    // must be valid; what follows the cut decides the rest.
    std::string completed(text.substr(lead_at));
    if (present == 1) completed += lead == 0xE0 ? '\xa0' : lead == 0xF0 ? '\x90' : '\x80';
    completed.resize(needed, '\x80');
    return is_valid_utf8(text.substr(0, lead_at)) && is_valid_utf8(completed);
}

void append_as_utf8(std::string_view text, std::string& out) {
    if (is_valid_utf8(text)) {
        out.append(text.data(), text.size());
    } else {
        append_cp932_as_utf8(text, out, true);
    }
}

std::string as_utf8(std::string_view text) {
    std::string out;
    append_as_utf8(text, out);
    return out;
}
