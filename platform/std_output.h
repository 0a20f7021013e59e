// Standard output as a DOS text stream: every LF goes out as CR LF, every other
// byte (a CR too) unchanged. Buffered in large blocks, flushed by dos_exit.
// On a terminal whose locale is UTF-8 every line is shown in UTF-8 (see
// platform/utf8.h); files and pipes get the bytes as they are.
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

void out_write(const char* bytes, std::size_t length);

// Bytes that hold no LF, copied as they stand (the caller knows there is none).
void out_plain(const char* bytes, std::size_t length);

// One line end: CR LF.
void out_line_end();

// Bytes whose line ends stand as CR LF already, copied as they stand.
void out_cooked(const char* bytes, std::size_t length);

// Room for at least length bytes (at most 4096) at the end of the buffer, for
// bytes without an LF assembled there; out_commit keeps the first of them.
char* out_room(std::size_t length);
void out_commit(std::size_t length);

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

// Whole rows assembled in the buffer at once: the prefix (for a numbered row),
// the text, which holds no LF, and CR LF.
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
