// Byte texts shown to people in UTF-8: a text that already is valid UTF-8
// stays as it is, any other is read as code page 932 (Shift-JIS with the
// Microsoft additions), and a byte that does not convert shows as U+FFFD.
// Nothing here needs a terminal: it is a plain conversion of bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

void append_as_utf8(std::string_view text, std::string& out);
std::string as_utf8(std::string_view text);

// Valid UTF-8 but for a sequence that the end of the text cuts: the start of a
// longer text that may be judged before the rest of it is known.
bool starts_as_utf8(std::string_view text);

// The CP932 side alone, for a text that comes in pieces: appends the UTF-8 of
// text to out and returns how many bytes it took. A lead byte that the end of
// the piece cuts from its second byte is left over unless this is the last piece.
std::size_t append_cp932_as_utf8(std::string_view text, std::string& out, bool last_piece);
