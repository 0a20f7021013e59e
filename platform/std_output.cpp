#include "platform/std_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/dos_text.h"
#include "platform/host_io.h"
#include "platform/host_report.h"
#include "platform/terminal.h"
#include "platform/testing.h"
#include "platform/utf8.h"

namespace {

constexpr std::size_t buffer_bytes = 128 * 1024;
char buffer[buffer_bytes];
std::size_t used = 0;
bool capturing = false;
std::string captured;

void write_to_stdout(const char* bytes, std::size_t length) {
    int error_number = 0;
    if (!write_handle(standard_handle(1), bytes, length, error_number)) {
        fail_on_output(error_number);
    }
}

// Standard output on a terminal whose locale is UTF-8 shows every line in
// UTF-8; everywhere else the bytes go out as they are.
enum class OutputKind { undecided, bytes, utf8_terminal };
OutputKind output_kind = OutputKind::undecided;
bool capture_as_terminal = false;

OutputKind decide_output_kind() {
    enlarge_output_pipe();
    return output_is_utf8_terminal() ? OutputKind::utf8_terminal : OutputKind::bytes;
}

// A line is judged valid UTF-8 or not on its first 64 KiB, so that a longer
// one streams; until then its start is held.
constexpr std::size_t judged_bytes = 64 * 1024;

struct TerminalLine {
    std::string start;  // the bytes not yet judged
    bool judged = false;
    bool utf8 = false;
    std::string cut_character;  // a CP932 lead byte whose second byte comes with the next bytes
};
TerminalLine terminal_line;
std::string shown;  // what the terminal is sent for the bytes of one write

void show_judged_part(std::string_view part, bool last_piece) {
    if (terminal_line.utf8) {
        shown.append(part.data(), part.size());
        return;
    }
    if (!terminal_line.cut_character.empty()) {
        std::string text;
        text.swap(terminal_line.cut_character);
        text.append(part.data(), part.size());
        std::size_t taken = append_cp932_as_utf8(text, shown, last_piece);
        terminal_line.cut_character.assign(text, taken);
        return;
    }
    std::size_t taken = append_cp932_as_utf8(part, shown, last_piece);
    terminal_line.cut_character.assign(part.substr(taken));
}

void judge_line_start(bool last_piece) {
    terminal_line.utf8 = starts_as_utf8(terminal_line.start);
    terminal_line.judged = true;
    show_judged_part(terminal_line.start, last_piece);
    terminal_line.start.clear();
}

// One piece of a line, up to and including its LF when ends_line is set.
void show_line_piece(std::string_view piece, bool ends_line) {
    if (!terminal_line.judged) {
        std::size_t part = std::min(judged_bytes - terminal_line.start.size(), piece.size());
        terminal_line.start.append(piece.data(), part);
        piece.remove_prefix(part);
        if (!ends_line && terminal_line.start.size() < judged_bytes) return;
        judge_line_start(false);
    }
    show_judged_part(piece, false);
    if (ends_line) terminal_line.judged = false;
}

// With everything set, a line that has not ended is judged on what it has
// and a character cut at the end shows as U+FFFD.
void show_on_terminal(const char* bytes, std::size_t length, bool everything) {
    while (length > 0) {
        const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', length));
        std::size_t piece = lf == nullptr ? length : static_cast<std::size_t>(lf - bytes) + 1;
        show_line_piece(std::string_view(bytes, piece), lf != nullptr);
        bytes += piece;
        length -= piece;
    }
    if (everything) {
        if (!terminal_line.judged && !terminal_line.start.empty()) judge_line_start(true);
        if (!terminal_line.cut_character.empty()) show_judged_part("", true);
    }
    if (capturing) {
        captured += shown;
    } else {
        write_to_terminal(shown);
    }
    shown.clear();
}

void write_all(const char* bytes, std::size_t length, bool everything) {
    if (output_kind == OutputKind::undecided) output_kind = decide_output_kind();
    if (capturing ? capture_as_terminal : output_kind == OutputKind::utf8_terminal) {
        show_on_terminal(bytes, length, everything);
    } else if (capturing) {
        captured.append(bytes, length);
    } else {
        write_to_stdout(bytes, length);
    }
}

// The buffer is full: what it holds goes out, but a line or a character that
// it cuts may be held for the next bytes.
void drain_buffer() {
    std::size_t length = used;
    used = 0;
    write_all(buffer, length, false);
}

void append_raw(const char* bytes, std::size_t length) {
    if (length == 0) return;
    if (length > buffer_bytes - used) {
        drain_buffer();
        if (length >= buffer_bytes) {
            write_all(bytes, length, false);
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
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    return static_cast<std::size_t>(digits_end - p);
}

void out_field(const char* bytes, std::size_t length, int width, bool left) {
    std::size_t columns = width > 0 ? static_cast<std::size_t>(width) : 0;
    std::size_t fill = columns > length ? columns - length : 0;
    if (!left) pad(fill);
    out_write(bytes, length);
    if (left) pad(fill);
}

}  // namespace

void set_output_form(OutputForm form) {
    if (form == OutputForm::shift_jis) output_kind = OutputKind::bytes;
    if (form == OutputForm::host_text) output_kind = OutputKind::utf8_terminal;
}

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

void out_cooked(const char* bytes, std::size_t length) { append_raw(bytes, length); }

char* out_room(std::size_t length) {
    if (length > buffer_bytes - used) drain_buffer();
    return buffer + used;
}

void out_commit(std::size_t length) { used += length; }

void line_number_start(LineNumber& number, std::int64_t value) {
    std::memset(number.prefix, ' ', LineNumber::colon);
    std::size_t length = format_decimal(value, number.prefix + LineNumber::colon);
    number.prefix[LineNumber::colon] = ':';
    number.prefix[LineNumber::colon + 1] = ' ';
    number.first = LineNumber::colon - std::max<std::size_t>(length, 4);
}

void line_number_raise(LineNumber& number) {
    char* digit = number.prefix + LineNumber::colon - 1;
    while (*digit == '9') *digit-- = '0';
    if (*digit == ' ') {
        *digit = '1';
        std::size_t at = static_cast<std::size_t>(digit - number.prefix);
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
        while (is_digit(*p)) width = width * 10 + (*p++ - '0');
        bool long_long = p[0] == 'l' && p[1] == 'l';
        if (long_long) p += 2;
        char conversion = *p;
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
            char byte = static_cast<char>(va_arg(arguments, int));
            out_field(&byte, 1, width, left);
        } else {
            out_write(&conversion, 1);
        }
    }
    va_end(arguments);
}

void out_flush() {
    std::size_t length = used;
    used = 0;
    write_all(buffer, length, true);
}

void out_host_text(std::string_view text) {
    out_flush();
    write_all(text.data(), text.size(), true);
}

void out_host_bytes(std::string_view bytes) { append_raw(bytes.data(), bytes.size()); }

void out_capture_begin() {
    out_flush();
    captured.clear();
    capturing = true;
}

void out_capture_as_terminal_begin() {
    out_capture_begin();
    capture_as_terminal = true;
    terminal_line = TerminalLine{};
}

std::string out_capture_end() {
    out_flush();
    capturing = false;
    capture_as_terminal = false;
    std::string result;
    result.swap(captured);
    return result;
}
