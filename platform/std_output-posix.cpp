/*
 * Collects standard output in one fixed buffer and writes it to the descriptor when the buffer is
 * full or out_flush is called. Text functions turn '\n' into "\r\n" on the way in, while the plain
 * and row functions pass their bytes on unchanged. During a capture the same flushes fill a string
 * instead of the descriptor. The state is shared without a lock, so only one thread at a time may
 * write, and bytes still buffered at the end are lost unless someone flushes.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/host_report.h"
#include "platform/std_output.h"

namespace {

constexpr std::size_t buffer_bytes = 128 * 1024;
char buffer[buffer_bytes];
// Never above buffer_bytes, so that buffer_bytes - used cannot wrap around.
std::size_t used = 0;
bool capturing = false;
std::string captured;

void write_all(const char* bytes, std::size_t length) {
    if (capturing) {
        captured.append(bytes, length);
        return;
    }
    while (length > 0) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped. A
        // result of 0 counts as an error, or the loop might never end.
        ssize_t n = write(STDOUT_FILENO, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_on_output(errno);
        if (n == 0) fail_on_output(EIO);
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void append_raw(const char* bytes, std::size_t length) {
    if (length == 0) return;
    if (length > buffer_bytes - used) {
        out_flush();
        // The flush comes first to keep the order of the output; a piece as large as the whole
        // buffer then goes out directly instead of being copied.
        if (length >= buffer_bytes) {
            write_all(bytes, length);
            return;
        }
    }
    std::memcpy(buffer + used, bytes, length);
    used += length;
}

void pad(std::size_t columns) {
    static const char spaces[] = "                                ";
    while (columns > 0) {
        std::size_t step = columns < sizeof spaces - 1 ? columns : sizeof spaces - 1;
        append_raw(spaces, step);
        columns -= step;
    }
}

std::size_t format_decimal(long long value, char* digits_end) {
    char* p = digits_end;
    // Negated as unsigned, because the lowest long long has no positive counterpart and negating
    // it as signed would overflow.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // Digits are written backwards from digits_end, and at least one always, so that 0 gives "0".
    // The caller finds the text at digits_end minus the returned length.
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    return static_cast<std::size_t>(digits_end - p);
}

void out_field(const char* bytes, std::size_t length, int width, bool left) {
    std::size_t columns = width > 0 ? static_cast<std::size_t>(width) : 0;
    // The width is a minimum: longer text is not cut, and a width of 0 adds nothing.
    std::size_t fill = columns > length ? columns - length : 0;
    if (!left) pad(fill);
    out_write(bytes, length);
    if (left) pad(fill);
}

}  // namespace

void out_write(const char* bytes, std::size_t length) {
    while (length > 0) {
        const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', length));
        if (lf == nullptr) {
            append_raw(bytes, length);
            return;
        }
        std::size_t before = static_cast<std::size_t>(lf - bytes);
        append_raw(bytes, before);
        append_raw("\r\n", 2);
        bytes = lf + 1;
        length -= before + 1;
    }
}

void out_plain(const char* bytes, std::size_t length) { append_raw(bytes, length); }

void out_line_end() { append_raw("\r\n", 2); }

void line_number_start(LineNumber& number, std::int64_t value) {
    std::memset(number.prefix, ' ', LineNumber::colon);
    std::size_t length = format_decimal(value, number.prefix + LineNumber::colon);
    number.prefix[LineNumber::colon] = ':';
    number.prefix[LineNumber::colon + 1] = ' ';
    // At least four columns are shown: 7 gives "   7: " and 12345 gives "12345: ".
    number.first = LineNumber::colon - std::max<std::size_t>(length, 4);
}

void line_number_raise(LineNumber& number) {
    // Counts up in the text itself, which saves formatting each number anew: 1299 turns its nines
    // to zeros and the 2 to 3, giving 1300.
    char* digit = number.prefix + LineNumber::colon - 1;
    while (*digit == '9') *digit-- = '0';
    if (*digit == ' ') {
        *digit = '1';
        std::size_t at = static_cast<std::size_t>(digit - number.prefix);
        // From 9999 to 10000 the new digit stands left of the shown columns, so the start moves
        // with it; from 9 to 10 it falls on padding already shown.
        if (at < number.first) number.first = at;
    } else {
        ++*digit;
    }
}

void out_number_prefix(const LineNumber& number) {
    append_raw(number.prefix + number.first, sizeof number.prefix - number.first);
}

void out_numbered_row(const LineNumber& number, const char* text, std::size_t length) {
    std::size_t prefix = sizeof number.prefix - number.first;
    // One check covers prefix, text and line end, so the copies below need none. A row that does
    // not fit goes piece by piece through append_raw, which flushes as needed.
    if (prefix + length + 2 > buffer_bytes - used) {
        out_number_prefix(number);
        append_raw(text, length);
        append_raw("\r\n", 2);
        return;
    }
    char* to = buffer + used;
    std::memcpy(to, number.prefix + number.first, prefix);
    std::memcpy(to + prefix, text, length);
    to[prefix + length] = '\r';
    to[prefix + length + 1] = '\n';
    used += prefix + length + 2;
}

void out_plain_row(const char* text, std::size_t length) {
    if (length + 2 > buffer_bytes - used) {
        append_raw(text, length);
        append_raw("\r\n", 2);
        return;
    }
    char* to = buffer + used;
    std::memcpy(to, text, length);
    to[length] = '\r';
    to[length + 1] = '\n';
    used += length + 2;
}

void out_text(std::string_view text) { out_write(text.data(), text.size()); }

void out_byte(char byte) {
    if (byte == '\n') {
        append_raw("\r\n", 2);
    } else {
        append_raw(&byte, 1);
    }
}

void write_line(std::string_view text) {
    out_text(text);
    append_raw("\r\n", 2);
}

void out_decimal(int value, int width) {
    char field[32];
    char* end = field + sizeof field;
    std::size_t length = format_decimal(value, end);
    // A width of 16 or more is ignored, which keeps the padding well inside field.
    std::size_t columns = width > 0 && width < 16 ? static_cast<std::size_t>(width) : 0;
    while (length < columns) end[-static_cast<std::ptrdiff_t>(++length)] = ' ';
    append_raw(end - length, length);
}

void out_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const char* p = format;
    while (*p != '\0') {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            out_write(p, std::strlen(p));
            break;
        }
        out_write(p, static_cast<std::size_t>(percent - p));
        p = percent + 1;
        bool left = false;
        if (*p == '-') {
            left = true;
            ++p;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        bool long_long = p[0] == 'l' && p[1] == 'l';
        if (long_long) p += 2;
        char conversion = *p;
        // A format that ends within a conversion prints nothing for it.
        if (conversion == '\0') break;
        ++p;
        if (conversion == 'd') {
            char digits[24];
            long long value = long_long ? va_arg(arguments, long long) : va_arg(arguments, int);
            std::size_t length = format_decimal(value, digits + sizeof digits);
            out_field(digits + sizeof digits - length, length, width, left);
        } else if (conversion == 's') {
            const char* text = va_arg(arguments, const char*);
            out_field(text, std::strlen(text), width, left);
        } else if (conversion == 'c') {
            // A char passed through "..." arrives as an int.
            char byte = static_cast<char>(va_arg(arguments, int));
            out_field(&byte, 1, width, left);
        } else {
            // An unknown conversion prints its own character and takes no argument, which is how
            // "%%" gives "%".
            out_write(&conversion, 1);
        }
    }
    va_end(arguments);
}

void out_flush() {
    std::size_t length = used;
    // Emptied before the write, so that a flush entered again from within it, as when a capture
    // runs out of memory, does not repeat the bytes.
    used = 0;
    write_all(buffer, length);
}

void out_capture_begin() {
    // Sends earlier output to where it belongs before the switch. Captures do not nest: a second
    // begin discards what the first one held.
    out_flush();
    captured.clear();
    capturing = true;
}

std::string out_capture_end() {
    // Must run while capturing is still set, or the buffered tail would go to standard output.
    out_flush();
    capturing = false;
    std::string result;
    result.swap(captured);
    return result;
}
