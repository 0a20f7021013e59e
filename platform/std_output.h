// Standard output in one encoding, chosen once before its first byte.
// Shift-JIS, the designed bytes, for files, pipes and --sjis: a DOS text
// stream, every LF of an own text out as CR LF, file bytes unchanged, a
// host name written in CP932 that reads back whole: exactly where it can
// be, else approximately (the geta mark for what CP932 lacks). UTF-8 in the
// host's text form for --utf8 and a terminal whose locale is UTF-8: own
// texts converted from Shift-JIS, names and file lines shown in UTF-8, the
// host's line ends. Buffered in large blocks, flushed by dos_exit.
//
// The programs hand the writer three kinds of text and never choose an
// encoding: own texts (out_write, out_text, out_printf, write_line,
// out_byte), host names (out_name, out_name_field) and the bytes of files
// (out_plain, out_numbered_row, out_plain_row, out_room, out_cooked), whose
// lines out_line_end ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Which encoding standard output gets, chosen once before the first byte:
// automatic asks the host (a UTF-8 terminal gets the host form, everything
// else Shift-JIS); --sjis and --utf8 choose it outright.
enum class OutputForm { automatic, shift_jis, host_text };
void set_output_form(OutputForm form);

// An own text, Shift-JIS.
void out_write(const char* bytes, std::size_t length);

// A file's bytes that hold no LF (the caller knows there is none), part of
// the line that out_line_end ends. In Shift-JIS copied as they stand.
void out_plain(const char* bytes, std::size_t length);

// One line end: CR LF, or the host's; it ends the file line being written.
void out_line_end();

// The end of a row of a file line that goes on in the next row (a folded
// line): the line keeps its judgement.
void out_row_end();

// Judges the file line about to be written on its first 64 KiB as read (cut:
// the line goes on) and returns whether it is UTF-8; in the host form its
// rows are shown by that judgement.
bool out_judge_file_line(std::string_view head, bool cut);

// A form feed before a page; in the host form there is none before the first
// byte of the stream, so that printing starts without a blank page.
void out_page_break();

// A file's bytes whose line ends stand as CR LF already, copied as they
// stand in Shift-JIS; in the host form each line is shown as out_plain's.
void out_cooked(const char* bytes, std::size_t length);

// A host name or path: each component in the stream's encoding (see the top).
void out_name(std::string_view name);

// A name in a field of width columns, padded with spaces on the right (left
// set) or on the left: in the host form padded by display columns, so that
// rows line up as in Shift-JIS.
void out_name_field(std::string_view name, int width, bool left);

// How many names Shift-JIS showed approximately: a character that CP932
// holds otherwise or not at all, or a byte that begins no CP932 character.
std::size_t out_names_shown_approximately();

// Whether the stream is Shift-JIS, where a file's rows go out as the bytes
// they are and may be assembled in the buffer itself (out_room).
bool out_is_shift_jis();

// Room for at least length bytes (at most 4096; in Shift-JIS up to 64 KiB)
// for a file's bytes assembled there; out_commit keeps the first of them.
char* out_room(std::size_t length);
void out_commit(std::size_t length);

// Room in the buffer itself for whole rows of ASCII bytes, each ended by
// out_rows_line_end(): the same bytes in either form. At most 64 KiB;
// out_rows_commit keeps the first length bytes.
char* out_rows_room(std::size_t length);
void out_rows_commit(std::size_t length);

// The line end of a file's rows: CR LF, or the host's in the host form.
std::string_view out_rows_line_end();

// A line number kept as its decimal digits and raised in place, exact at any
// size, ready as the prefix "%4d: " writes: right-justified in four columns,
// wider once it has more digits, then a colon and a space.
struct LineNumber {
    static constexpr std::size_t colon = 24;  // the number's digits end here
    char prefix[colon + 2];
    std::size_t first;  // the prefix starts here
};

void line_number_start(LineNumber& number, std::int64_t value = 1);  // value >= 1
void line_number_raise(LineNumber& number);
void out_number_prefix(const LineNumber& number);

// Whole rows of a file line assembled in the buffer at once: the prefix (for
// a numbered row), the line's text, which holds no LF, and the line end.
void out_numbered_row(const LineNumber& number, const char* text, std::size_t length);
void out_plain_row(const char* text, std::size_t length);
void out_text(std::string_view text);
void out_byte(char byte);

// The compiler checks out_printf's arguments against its format as it checks
// printf's (an error with -Werror=format). On mingw "printf" would mean the
// Microsoft C library's conversions; out_printf follows the C standard's.
#if defined(__MINGW32__)
#define DOSTOOLS_PRINTF_FORMAT(string_at, first_at) \
    __attribute__((format(gnu_printf, string_at, first_at)))
#elif defined(__GNUC__)
#define DOSTOOLS_PRINTF_FORMAT(string_at, first_at) \
    __attribute__((format(printf, string_at, first_at)))
#else
#define DOSTOOLS_PRINTF_FORMAT(string_at, first_at)
#endif

// printf's behaviour for the conversions the programs use: %d (int), %lld
// (long long), %s and %c with an optional "-" flag and a field width, and %%.
void out_printf(const char* format, ...) DOSTOOLS_PRINTF_FORMAT(1, 2);

// Writes the text and then one line end of its own.
void write_line(std::string_view text);

// Everything written so far goes out now. On a UTF-8 terminal a character
// that this cuts shows as U+FFFD.
void out_flush();

// A host text, such as a --help text, as it is: LF line ends, no translation.
void out_host_text(std::string_view text);

// Bytes of a host format that has its own line ends, buffered as they are: an
// LF goes out as an LF.
void out_host_bytes(std::string_view bytes);

// ---- Buffers of the caller's own, written apart from the stream and handed
// to it in order: a thread lists into one while others list into theirs.

// The stream's encoding chosen now, by the thread that writes standard output,
// before any buffer is written: every buffer is written in it.
void out_choose_form();

// From here on this thread's output (rows, own texts, names) is appended to
// into, in the stream's encoding, until out_divert_end; into is not touched
// meanwhile. A page break there has a page before it.
void out_divert_begin(std::string& into);
// The same keeping only the first kept bytes of into: the rest is room, which
// a buffer used again so gets without its bytes being cleared first.
void out_divert_begin(std::string& into, std::size_t kept);
// Everything held goes into the buffer, and this thread writes standard output
// again.
void out_divert_end();
// The same for a buffer used again and again, whose bytes are never cleared:
// into's whole size is room, the bytes go at its start, and into keeps its
// size (grown where they need more); the end says how many bytes it holds.
void out_divert_into_room(std::string& into);
std::size_t out_divert_end_in_room();
// The buffer is given up, emptied, and this thread writes standard output
// again: for a thread whose memory ran out while it wrote (nothing allocated).
void out_divert_drop();
// The bytes the buffer holds so far leave it for taken, whose room the
// buffer goes on in, empty; what waits for more bytes (a line being judged, a
// cut character) stays held, so that the bytes taken and the rest make the
// same bytes as one buffer would.
void out_divert_take(std::string& taken);
// The bytes the buffer being written holds so far (0 when none is).
std::size_t out_diverted_size();

// A buffer's bytes go to standard output after everything written so far.
void out_write_buffer(std::string_view bytes);

// For the tests: standard output is collected in memory until capture ends;
// the names shown approximately are counted from its start to its end.
void out_capture_begin();
std::string out_capture_end();

// Like out_capture_begin, but the bytes are collected as a UTF-8 terminal
// would be sent them; out_capture_end ends it.
void out_capture_as_terminal_begin();
