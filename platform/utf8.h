// Byte texts shown to people in UTF-8: a text that already is valid UTF-8
// stays as it is, any other is read as code page 932 (Shift-JIS with the
// Microsoft additions), and a byte that does not convert shows as U+FFFD.
// Nothing here needs a terminal: it is a plain conversion of bytes, by the
// character table (platform/char_table.h), the same on every host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

void append_as_utf8(std::string_view text, std::string& out);
std::string as_utf8(std::string_view text);

// Valid UTF-8 but for a sequence that the end of the text cuts: the start of a
// longer text that may be judged before the rest of it is known.
bool starts_as_utf8(std::string_view text);

// How a line of a file is judged, on its first 64 KiB as read: valid UTF-8;
// cut says that the line goes on, so that a character its end cuts counts.
bool is_utf8_line_head(std::string_view head, bool cut);

// The CP932 side alone, for a text that comes in pieces: appends the UTF-8 of
// text to out and returns how many bytes it took. A lead byte that the end of
// the piece cuts from its second byte is left over unless this is the last piece.
std::size_t append_cp932_as_utf8(std::string_view text, std::string& out, bool last_piece);

// The converter itself, into a caller's room: converts bytes of in (up to
// in_length) into out, which has room for 3 * in_length + 3 bytes, sets
// out_length and returns how many bytes it took (all but a cut lead byte,
// which stays unless this is the last piece).
std::size_t cp932_to_utf8(const char* in, std::size_t in_length, char* out, std::size_t& out_length,
                          bool last_piece);

// The UTF-8 form of one code point.
void append_utf8(char32_t code_point, std::string& out);

// A valid UTF-8 text in CP932, each character by its exact form; false, and
// out as it was, when a character has none (or the text is not UTF-8).
bool append_utf8_as_cp932(std::string_view text, std::string& out);

// The geta mark, what Japanese text writes for a character it cannot show.
inline constexpr char geta_mark[] = "\x81\xac";

// A valid UTF-8 text in CP932 as a Shift-JIS stream shows a name, so that
// every byte reads back as CP932: each character by its exact form, else the
// bytes that JIS gives the seven characters Microsoft's CP932 maps elsewhere
// (U+301C as 81 60, which CP932 reads as U+FF5E), else the geta mark; never
// a 5C or 7E that was not ASCII. Returns whether every character was exact.
bool append_utf8_as_shown_cp932(std::string_view text, std::string& out);

// A text that is not UTF-8 taken as CP932 as a Shift-JIS stream shows a name:
// every character as it stands, every unit that is none (a lead byte without
// its second byte, an unassigned pair, 80, A0, FD to FF) as the geta mark.
// Returns whether every unit was a character.
bool append_cp932_as_shown_cp932(std::string_view text, std::string& out);

// The columns that a UTF-8 text takes on a terminal (display_columns of
// char_table.h for each character, 1 for each byte that is none).
std::size_t utf8_display_columns(std::string_view text);
