#include "platform/std_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>

#include "platform/char_decoder.h"
#include "platform/dos_text.h"
#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/host/terminal.h"
#include "platform/utf8.h"

namespace {

constexpr std::size_t buffer_bytes = 128 * 1024;
char main_buffer[buffer_bytes];
bool capturing = false;
std::string captured;

void write_to_stdout(const char* bytes, std::size_t length) {
    int error_number = 0;
    if (!write_handle(standard_handle(1), bytes, length, error_number)) {
        fail_on_output(error_number);
    }
}

// The stream's one encoding, chosen before its first byte: Shift-JIS, the
// designed bytes, or UTF-8 in the host's text form.
enum class Form { undecided, shift_jis, host };
OutputForm asked_form = OutputForm::automatic;
Form capture_form = Form::shift_jis;

// ---- The host form: a line of a file is judged once, on its first 64 KiB
// as read, and every row of it follows: valid UTF-8 passes, anything else is
// read as CP932, a byte that does not convert showing as U+FFFD.
constexpr std::size_t judged_bytes = 64 * 1024;

struct FileLine {
    bool judged = false;
    bool utf8 = false;
    std::string start;  // the bytes before the judgement
    std::string cut;    // a CP932 lead byte whose second byte comes with the next bytes
};

// The last names converted and what they became: a directory text comes
// again for every file in it, between the files' own names.
struct ConvertedName {
    std::string stored;
    std::string written;
    std::size_t columns = 0;
    bool host = false;
    bool exact = true;
};

// Where a thread's output goes and what it holds between calls: standard
// output's own writer, or one of a thread that writes into a buffer of its
// caller's (into), whose room grows instead of going out.
struct Writer {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::string* into = nullptr;  // a buffer's writer: its bytes; the room is its own
    bool keeps_size = false;      // into's size is its room, which stays
    Form form = Form::undecided;
    std::string_view line_end = "\r\n";  // the host's in the host form
    bool written_before = false;  // bytes went out already: a page break has a page before it
    std::string converted;        // one conversion's result, its room kept for the next
    // A lead byte of an own text whose second byte comes with the next bytes.
    std::string own_cut;
    FileLine file_line;
    // In the host form a character that a full buffer cuts waits for the
    // rest, so that a console that takes whole characters gets them whole.
    std::string utf8_cut;
    // In the host form the room is apart from the buffer: what is kept of it
    // is a file's bytes, judged as such.
    char room[4096];
    ConvertedName recent_names[4];
    std::size_t next_replaced = 0;
    Writer* next_free = nullptr;  // a buffer's writer not in use: the next such
};

Writer standard_output_writer() {
    Writer made;
    made.buffer = main_buffer;
    made.capacity = buffer_bytes;
    return made;
}

Writer standard_writer = standard_output_writer();
thread_local Writer* writer = &standard_writer;

Form decide_form() {
    enlarge_output_pipe();
    writer->line_end = host_line_end();
    if (asked_form == OutputForm::shift_jis) return Form::shift_jis;
    if (asked_form == OutputForm::host_text) return Form::host;
    return output_is_utf8_terminal() ? Form::host : Form::shift_jis;
}

// True when the stream is in the host form; the first caller decides.
bool host_form() {
    if (writer->form == Form::undecided) {
        writer->form = capturing ? capture_form : decide_form();
        if (capturing) writer->line_end = host_line_end();
    }
    return writer->form == Form::host;
}

void write_all(const char* bytes, std::size_t length);

// The room of a buffer's writer grows to hold length more bytes: a buffer
// keeps what it is given until it is written.
void grow_room(std::size_t length) {
    Writer& w = *writer;
    std::size_t size = std::max(w.used + length, buffer_bytes);
    if (size <= w.into->capacity()) {
        // The room the string holds already is taken whole first.
        size = w.into->capacity();
        w.into->resize(size);
    } else {
        // Then a quarter more than there was, allocated as asked (a string
        // would double it): a buffer kept for many pieces stays near their size.
        size = std::max(size, w.capacity + w.capacity / 4);
        std::string larger;
        larger.reserve(size);
        larger.assign(w.buffer, w.used);
        larger.resize(size);
        w.into->swap(larger);
    }
    w.buffer = w.into->data();
    w.capacity = size;
}

// The buffer is full: what it holds goes out (a buffer's writer grows).
void drain_buffer() {
    if (writer->into != nullptr) {
        grow_room(buffer_bytes);
        return;
    }
    std::size_t length = writer->used;
    writer->used = 0;
    write_all(writer->buffer, length);
}

void append_raw(const char* bytes, std::size_t length) {
    if (length == 0) return;
    if (length > writer->capacity - writer->used) {
        drain_buffer();
        if (length >= buffer_bytes) {
            write_all(bytes, length);
            return;
        }
    }
    std::memcpy(writer->buffer + writer->used, bytes, length);
    writer->used += length;
}

void append_raw(std::string_view bytes) { append_raw(bytes.data(), bytes.size()); }

// How many of the first n bytes are ASCII, eight at a time.
std::size_t ascii_prefix(const char* bytes, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if ((word & 0x8080808080808080u) != 0) break;
    }
    while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
}

// ---- The host form: own texts from Shift-JIS, line ends the host's.

void append_own_cp932(const char* bytes, std::size_t length) {
    writer->converted.clear();
    std::string_view text(bytes, length);
    if (!writer->own_cut.empty()) {
        writer->own_cut.append(bytes, length);
        text = writer->own_cut;
    }
    std::size_t taken = append_cp932_as_utf8(text, writer->converted, false);
    std::string rest(text.substr(taken));
    writer->own_cut.swap(rest);
    append_raw(writer->converted);
}

void flush_own_cut() {
    if (writer->own_cut.empty()) return;
    writer->converted.clear();
    append_cp932_as_utf8(writer->own_cut, writer->converted, true);
    writer->own_cut.clear();
    append_raw(writer->converted);
}

// Bytes of an own text in the host form, an LF as the host's line end.
void append_own(const char* bytes, std::size_t length) {
    while (length > 0) {
        std::size_t ascii = writer->own_cut.empty() ? ascii_prefix(bytes, length) : 0;
        const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', ascii));
        if (lf != nullptr) ascii = static_cast<std::size_t>(lf - bytes);
        append_raw(bytes, ascii);
        bytes += ascii;
        length -= ascii;
        if (length == 0) return;
        if (*bytes == '\n') {
            flush_own_cut();  // a lead byte before an LF is none
            append_raw(writer->line_end);
            ++bytes;
            --length;
            continue;
        }
        // The Shift-JIS run up to the next LF; a lead byte is never the
        // second byte's LF.
        const char* next_lf = static_cast<const char*>(std::memchr(bytes, '\n', length));
        std::size_t run = next_lf == nullptr ? length : static_cast<std::size_t>(next_lf - bytes);
        append_own_cp932(bytes, run);
        bytes += run;
        length -= run;
    }
}

// CP932 converted straight into the buffer, a block at a time.
void append_converted(std::string_view bytes, bool last_piece) {
    constexpr std::size_t block = 1024;
    while (!bytes.empty()) {
        std::size_t part = std::min(bytes.size(), block);
        bool last_part = part == bytes.size();
        if (3 * block + 3 > writer->capacity - writer->used) drain_buffer();
        std::size_t written = 0;
        std::size_t taken = cp932_to_utf8(bytes.data(), part, writer->buffer + writer->used,
                                          written, last_piece && last_part);
        writer->used += written;
        bytes.remove_prefix(taken);
        if (last_part && taken < part) break;  // a lead byte that the piece cuts
    }
    writer->file_line.cut.assign(bytes);
}

void append_judged(std::string_view bytes, bool last_piece) {
    if (writer->file_line.utf8) {
        append_raw(bytes);
        return;
    }
    if (writer->file_line.cut.empty()) {
        append_converted(bytes, last_piece);
        return;
    }
    // The cut lead byte and what follows it, one character or the rest.
    std::string joined;
    joined.swap(writer->file_line.cut);
    std::size_t first = std::min<std::size_t>(bytes.size(), 1);
    joined.append(bytes.data(), first);
    append_converted(joined, last_piece && first == bytes.size());
    if (!writer->file_line.cut.empty()) return;  // still cut: nothing followed
    append_converted(bytes.substr(first), last_piece);
}

void judge_file_line(std::string_view head, bool cut) {
    writer->file_line.judged = true;
    writer->file_line.utf8 = is_utf8_line_head(head, cut);
}

void judge_held_start(bool line_ends) {
    std::string start;
    start.swap(writer->file_line.start);
    judge_file_line(start, !line_ends);
    append_judged(start, line_ends);
    start.clear();
    start.swap(writer->file_line.start);  // its room, for the next line
}

void append_file(const char* bytes, std::size_t length) {
    std::string_view text(bytes, length);
    if (!writer->file_line.judged) {
        std::size_t part = std::min(judged_bytes - writer->file_line.start.size(), text.size());
        writer->file_line.start.append(text.data(), part);
        text.remove_prefix(part);
        // A line of 64 KiB exactly is judged whole at its end.
        if (writer->file_line.start.size() < judged_bytes || text.empty()) return;
        judge_held_start(false);
    }
    append_judged(text, false);
}

// The end of a file line: what it holds goes out; the next line is judged anew.
void end_file_line() {
    if (!writer->file_line.judged) {
        if (!writer->file_line.start.empty()) judge_held_start(true);
    } else {
        append_judged("", true);
    }
    writer->file_line.judged = false;
    writer->file_line.utf8 = false;
}

bool all_ascii(const char* bytes, std::size_t length) {
    std::uint64_t seen = 0;
    if (length < 8) {
        for (std::size_t i = 0; i < length; ++i) seen |= static_cast<unsigned char>(bytes[i]);
        return seen < 0x80;
    }
    std::uint64_t word;
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
        std::memcpy(&word, bytes + i, 8);
        seen |= word;
    }
    std::memcpy(&word, bytes + length - 8, 8);
    return ((seen | word) & 0x8080808080808080u) == 0;
}

// A whole file line of at most 64 KiB, judged on itself, into room for 3
// bytes a byte.
char* put_whole_file_line(const char* bytes, std::size_t length, char* to) {
    if (all_ascii(bytes, length) || is_valid_utf8(std::string_view(bytes, length))) {
        std::memcpy(to, bytes, length);
        return to + length;
    }
    std::size_t written = 0;
    cp932_to_utf8(bytes, length, to, written, true);
    return to + written;
}

// A file line that arrives whole: judged on itself. An ASCII line, as most
// are, is copied at once.
void append_whole_file_line(const char* bytes, std::size_t length) {
    std::string_view text(bytes, length);
    bool utf8 = all_ascii(bytes, length) ||
                is_utf8_line_head(text.substr(0, judged_bytes), text.size() > judged_bytes);
    if (utf8) {
        append_raw(text);
    } else {
        append_converted(text, true);
        writer->file_line.cut.clear();
    }
    writer->file_line.judged = false;
    writer->file_line.utf8 = false;
}

// Before an own text or a name, what a file line holds goes out as judged
// on what there is.
void settle_file_line() {
    if (!writer->file_line.judged && !writer->file_line.start.empty()) judge_held_start(false);
}

// ---- Host names, one path component at a time.

std::atomic<std::size_t> names_shown_approximately{0};

bool is_separator(unsigned char byte) { return byte == '\\' || byte == '/'; }

// The end of the component that starts at text[at]: valid UTF-8 up to the next
// separator byte, or else Shift-JIS, whose second bytes are no separators.
std::size_t component_end(std::string_view text, std::size_t at, bool& utf8) {
    std::size_t end = at;
    while (end < text.size() && !is_separator(static_cast<unsigned char>(text[end]))) ++end;
    utf8 = is_valid_utf8(text.substr(at, end - at));
    if (utf8) return end;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    end = at;
    while (end < text.size() && !is_separator(p[end])) {
        end += decode_sjis(p + end, text.size() - end).length;
    }
    return end;
}

// The name as this stream writes it, into converted; false when a component
// is shown approximately (Shift-JIS that holds no such character, or bytes
// that begin none).
bool convert_name(std::string_view name, bool host) {
    writer->converted.clear();
    if (names_are_cp932()) {
        if (host) {
            append_cp932_as_utf8(name, writer->converted, true);
        } else {
            writer->converted.assign(name);
        }
        return true;
    }
    bool exact = true;
    std::size_t at = 0;
    while (at < name.size()) {
        bool utf8;
        std::size_t end = component_end(name, at, utf8);
        std::string_view component = name.substr(at, end - at);
        if (host) {
            append_as_utf8(component, writer->converted);
        } else if (all_ascii(component.data(), component.size())) {
            writer->converted.append(component);
        } else if (utf8) {
            exact = append_utf8_as_shown_cp932(component, writer->converted) && exact;
        } else {
            exact = append_cp932_as_shown_cp932(component, writer->converted) && exact;
        }
        if (end < name.size()) writer->converted += name[end];
        at = end + 1;
    }
    return exact;
}

// ---- The bytes that go out.

std::size_t cut_utf8_tail(const char* bytes, std::size_t length) {
    std::size_t at = length;
    while (at > 0 && length - at < 3 && (static_cast<unsigned char>(bytes[at - 1]) & 0xC0) == 0x80)
        --at;
    if (at == 0) return 0;
    unsigned char lead = static_cast<unsigned char>(bytes[at - 1]);
    if (lead < 0xC2 || lead > 0xF4) return 0;
    DecodedChar c =
        decode_utf8(reinterpret_cast<const unsigned char*>(bytes) + at - 1, length - at + 1);
    return c.status == DecodeStatus::incomplete ? length - at + 1 : 0;
}

void write_host_form(const char* bytes, std::size_t length, bool everything) {
    std::string joined;
    if (!writer->utf8_cut.empty()) {
        joined.swap(writer->utf8_cut);
        joined.append(bytes, length);
        bytes = joined.data();
        length = joined.size();
    }
    std::size_t held = everything ? 0 : cut_utf8_tail(bytes, length);
    if (capturing) {
        captured.append(bytes, length - held);
    } else {
        write_host_text(std::string_view(bytes, length - held));
    }
    writer->utf8_cut.assign(bytes + length - held, held);
}

void write_bytes(const char* bytes, std::size_t length, bool everything) {
    Writer& w = *writer;
    if (w.into != nullptr) {
        if (length > w.capacity - w.used) grow_room(length);
        if (length > 0) std::memcpy(w.buffer + w.used, bytes, length);
        w.used += length;
        return;
    }
    if (length > 0) writer->written_before = true;
    if (writer->form == Form::host) {
        write_host_form(bytes, length, everything);
    } else if (capturing) {
        captured.append(bytes, length);
    } else {
        write_to_stdout(bytes, length);
    }
}

void write_all(const char* bytes, std::size_t length) { write_bytes(bytes, length, false); }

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

void set_output_form(OutputForm chosen) { asked_form = chosen; }

void out_write(const char* bytes, std::size_t length) {
    if (host_form()) {
        settle_file_line();
        append_own(bytes, length);
        return;
    }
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

void out_plain(const char* bytes, std::size_t length) {
    if (host_form()) {
        append_file(bytes, length);
    } else {
        append_raw(bytes, length);
    }
}

void out_line_end() {
    if (host_form()) {
        end_file_line();
        append_raw(writer->line_end);
    } else {
        append_raw("\r\n", 2);
    }
}

void out_row_end() {
    if (host_form()) {
        settle_file_line();
        // A row never ends inside a character: a lead byte the row ends in
        // stands alone, as in Shift-JIS, and shows as U+FFFD on this row.
        append_judged("", true);
        append_raw(writer->line_end);
    } else {
        append_raw("\r\n", 2);
    }
}

bool out_judge_file_line(std::string_view head, bool cut) {
    if (!host_form()) return is_utf8_line_head(head, cut);
    judge_file_line(head, cut);
    return writer->file_line.utf8;
}

void out_page_break() {
    if (host_form() && !writer->written_before && writer->used == 0) return;  // no blank first page
    out_byte('\f');
}

void out_cooked(const char* bytes, std::size_t length) {
    if (!host_form()) {
        append_raw(bytes, length);
        return;
    }
    while (length > 0) {
        const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', length));
        if (lf == nullptr) {
            append_file(bytes, length);
            return;
        }
        std::size_t before = static_cast<std::size_t>(lf - bytes);
        append_file(bytes, before > 0 && lf[-1] == '\r' ? before - 1 : before);
        out_line_end();
        bytes = lf + 1;
        length -= before + 1;
    }
}

bool out_is_shift_jis() { return !host_form(); }

char* out_room(std::size_t length) {
    if (host_form()) return writer->room;
    if (length > writer->capacity - writer->used) drain_buffer();
    return writer->buffer + writer->used;
}

void out_commit(std::size_t length) {
    if (writer->form == Form::host) {
        append_file(writer->room, length);
    } else {
        writer->used += length;
    }
}

char* out_rows_room(std::size_t length) {
    host_form();
    if (length > writer->capacity - writer->used) drain_buffer();
    return writer->buffer + writer->used;
}

void out_rows_commit(std::size_t length) { writer->used += length; }

std::string_view out_rows_line_end() { return host_form() ? writer->line_end : "\r\n"; }

void out_name(std::string_view name) { out_name_field(name, 0, true); }

namespace {

const ConvertedName& converted_name(std::string_view name, bool host) {
    for (const ConvertedName& recent : writer->recent_names) {
        if (recent.host == host && recent.stored == name) return recent;
    }
    ConvertedName& made = writer->recent_names[writer->next_replaced];
    writer->next_replaced = (writer->next_replaced + 1) % std::size(writer->recent_names);
    made.exact = convert_name(name, host);
    made.stored.assign(name);
    made.written.swap(writer->converted);
    made.columns = host ? utf8_display_columns(made.written) : made.written.size();
    made.host = host;
    return made;
}

// A name may hold an LF, which goes out as every LF of the stream does.
void append_name_bytes(std::string_view written, bool host) {
    std::string_view end = host ? writer->line_end : std::string_view("\r\n");
    for (std::size_t lf; (lf = written.find('\n')) != std::string_view::npos;) {
        append_raw(written.substr(0, lf));
        append_raw(end);
        written.remove_prefix(lf + 1);
    }
    append_raw(written);
}

void forget_converted_names() {
    for (ConvertedName& recent : writer->recent_names) recent = ConvertedName{};
}

}  // namespace

void out_name_field(std::string_view name, int width, bool left) {
    bool host = host_form();
    if (host) settle_file_line();
    std::string_view written = name;
    std::size_t columns = name.size();
    if (host || !all_ascii(name.data(), name.size())) {
        const ConvertedName& made = converted_name(name, host);
        if (!made.exact) ++names_shown_approximately;
        written = made.written;
        columns = made.columns;
    }
    std::size_t fill = width > 0 && static_cast<std::size_t>(width) > columns
                           ? static_cast<std::size_t>(width) - columns
                           : 0;
    if (!left) pad(fill);
    append_name_bytes(written, host);
    if (left) pad(fill);
}

std::size_t out_names_shown_approximately() { return names_shown_approximately; }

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
    host_form();
    append_raw(number.prefix + number.first, sizeof number.prefix - number.first);
}

namespace {

// The host form's numbered row, apart from the Shift-JIS one so that the
// designed bytes' path stays as short as it was; false in Shift-JIS.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool host_numbered_row(const LineNumber& number, const char* text, std::size_t length) {
    if (!host_form()) return false;
    std::size_t prefix = sizeof number.prefix - number.first;
    // Assembled in place as in Shift-JIS, the line converted straight into
    // the buffer when it is not UTF-8 (at most 3 bytes a byte).
    if (length <= judged_bytes && prefix + 3 * length + 5 <= writer->capacity - writer->used) {
        char* to = writer->buffer + writer->used;
        std::memcpy(to, number.prefix + number.first, prefix);
        to += prefix;
        to = put_whole_file_line(text, length, to);
        to[0] = writer->line_end[0];  // LF, or CR LF
        if (writer->line_end.size() == 2) to[1] = writer->line_end[1];
        writer->used = static_cast<std::size_t>(to - writer->buffer) + writer->line_end.size();
        return true;
    }
    out_number_prefix(number);
    append_whole_file_line(text, length);
    append_raw(writer->line_end);
    return true;
}

}  // namespace

void out_numbered_row(const LineNumber& number, const char* text, std::size_t length) {
    if (writer->form != Form::shift_jis && host_numbered_row(number, text, length)) return;
    std::size_t prefix = sizeof number.prefix - number.first;
    if (prefix + length + 2 > writer->capacity - writer->used) {
        out_number_prefix(number);
        append_raw(text, length);
        append_raw("\r\n", 2);
        return;
    }
    char* to = writer->buffer + writer->used;
    std::memcpy(to, number.prefix + number.first, prefix);
    std::memcpy(to + prefix, text, length);
    to[prefix + length] = '\r';
    to[prefix + length + 1] = '\n';
    writer->used += prefix + length + 2;
}

void out_plain_row(const char* text, std::size_t length) {
    if (writer->form != Form::shift_jis && host_form()) {
        append_whole_file_line(text, length);
        append_raw(writer->line_end);
        return;
    }
    if (length + 2 > writer->capacity - writer->used) {
        append_raw(text, length);
        append_raw("\r\n", 2);
        return;
    }
    char* to = writer->buffer + writer->used;
    std::memcpy(to, text, length);
    to[length] = '\r';
    to[length + 1] = '\n';
    writer->used += length + 2;
}

void out_text(std::string_view text) { out_write(text.data(), text.size()); }

void out_byte(char byte) {
    if (host_form()) {
        out_write(&byte, 1);
    } else if (byte == '\n') {
        append_raw("\r\n", 2);
    } else {
        append_raw(&byte, 1);
    }
}

void write_line(std::string_view text) {
    out_text(text);
    out_write("\n", 1);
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

namespace {

// In the host form everything held goes into the buffer: a line judged on
// what it has, a lead byte that waits for its second byte as U+FFFD.
void settle_held() {
    if (writer->form != Form::host) return;
    settle_file_line();
    if (writer->file_line.judged) append_judged("", true);
    flush_own_cut();
}

}  // namespace

void out_flush() {
    settle_held();
    if (writer->into != nullptr) return;  // a buffer's bytes wait for their turn
    std::size_t length = writer->used;
    writer->used = 0;
    write_bytes(writer->buffer, length, true);
}

void out_host_text(std::string_view text) {
    host_form();
    out_flush();
    write_bytes(text.data(), text.size(), true);
}

void out_host_bytes(std::string_view bytes) {
    host_form();
    append_raw(bytes.data(), bytes.size());
}

namespace {

void begin_capture(Form chosen) {
    out_flush();
    captured.clear();
    capturing = true;
    capture_form = chosen;
    writer->form = Form::undecided;
    writer->file_line = FileLine{};
    writer->own_cut.clear();
    writer->utf8_cut.clear();
    writer->written_before = false;
    names_shown_approximately = 0;
    forget_converted_names();
}

}  // namespace

void out_capture_begin() { begin_capture(Form::shift_jis); }

void out_capture_as_terminal_begin() { begin_capture(Form::host); }

std::string out_capture_end() {
    if (writer->form == Form::host) end_file_line();
    out_flush();
    capturing = false;
    writer->form = Form::undecided;
    // The names a capture showed are not the run's: none is left to a note.
    names_shown_approximately = 0;
    std::string result;
    result.swap(captured);
    return result;
}

namespace {

// The writers of buffers, made as threads first need them and kept for the
// run, their scratch with them: a thread takes one as it starts a buffer and
// gives it back as it ends it, so there are never more than buffers written at
// once. A writer of a thread's own, destroyed as the thread ended, was freed
// there with its strings undone under mingw-w64's thread-local destructors.
// The deque is made by the first buffer: its first block is an allocation,
// and one that failed before main could not end the run as the program's own
// out-of-memory does.
std::mutex buffer_writers_lock;
std::optional<std::deque<Writer>> buffer_writers;  // a deque: a writer never moves
Writer* free_writers = nullptr;

Writer& take_buffer_writer() {
    std::lock_guard<std::mutex> hold(buffer_writers_lock);
    if (!buffer_writers) buffer_writers.emplace();
    if (free_writers == nullptr) return buffer_writers->emplace_back();
    Writer& w = *free_writers;
    free_writers = w.next_free;
    return w;
}

// The thread writes standard output again.
void give_back_buffer_writer() {
    Writer& w = *writer;
    writer = &standard_writer;
    std::lock_guard<std::mutex> hold(buffer_writers_lock);
    w.next_free = free_writers;
    free_writers = &w;
}

}  // namespace

void out_choose_form() { host_form(); }

void out_divert_begin(std::string& into) { out_divert_begin(into, into.size()); }

void out_divert_begin(std::string& into, std::size_t kept) {
    if (standard_writer.form == Form::undecided) host_form();
    Writer& w = take_buffer_writer();
    w.into = &into;
    w.buffer = into.data();
    w.capacity = into.size();
    w.used = std::min(kept, into.size());
    w.form = standard_writer.form;
    w.line_end = standard_writer.line_end;
    w.written_before = true;
    w.keeps_size = false;
    w.file_line = FileLine{};
    w.own_cut.clear();
    writer = &w;
}

void out_divert_into_room(std::string& into) {
    out_divert_begin(into, 0);
    writer->keeps_size = true;
}

std::size_t out_divert_end_in_room() {
    settle_held();
    Writer& w = *writer;
    std::size_t length = w.used;
    if (w.into == nullptr) return 0;
    w.into = nullptr;
    w.buffer = nullptr;
    w.capacity = 0;
    w.used = 0;
    w.keeps_size = false;
    give_back_buffer_writer();
    return length;
}

void out_divert_end() {
    settle_held();
    Writer& w = *writer;
    if (w.into == nullptr) return;
    w.into->resize(w.used);
    w.into = nullptr;
    w.buffer = nullptr;
    w.capacity = 0;
    w.used = 0;
    give_back_buffer_writer();
}

void out_divert_drop() {
    Writer& w = *writer;
    if (w.into == nullptr) return;
    w.into->clear();
    w.into = nullptr;
    w.buffer = nullptr;
    w.capacity = 0;
    w.used = 0;
    w.file_line.judged = false;
    w.file_line.utf8 = false;
    w.file_line.start.clear();
    w.file_line.cut.clear();
    w.own_cut.clear();
    give_back_buffer_writer();
}

void out_divert_take(std::string& taken) {
    Writer& w = *writer;
    if (w.into == nullptr) return;
    w.into->resize(w.used);
    taken.swap(*w.into);
    w.into->clear();
    w.buffer = w.into->data();
    w.capacity = 0;
    w.used = 0;
}

std::size_t out_diverted_size() { return writer->into != nullptr ? writer->used : 0; }

void out_write_buffer(std::string_view bytes) {
    settle_held();
    append_raw(bytes.data(), bytes.size());
}
