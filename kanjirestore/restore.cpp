/*
 * Replaces placeholders, a five-byte prefix and up to three bytes of number, by records of the
 * kanji table. restore_line does it for one line in memory; restore_input streams blocks through
 * restore_text. A block may end inside a placeholder, so its beginning waits in the scan's carry
 * until settle_carry can decide it with the next bytes. restore_text_end must follow the last
 * block, since only then is it known that nothing more comes. Inserted texts are not searched
 * again.
 */
#include "kanjirestore/restore.h"

#include <algorithm>
#include <cstring>

#include "platform/std_output.h"
#include "platform/text_stream.h"

namespace {

constexpr std::string_view prefix = "_KNJ_";
constexpr std::size_t placeholder_bytes = 8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::size_t find_placeholder(std::string_view line, std::size_t from) {
    const char* end = line.data() + line.size();
    const char* p = line.data() + (from < line.size() ? from : line.size());
    while (end - p >= static_cast<std::ptrdiff_t>(prefix.size())) {
        p = static_cast<const char*>(std::memchr(p, '_', static_cast<std::size_t>(end - p)));
        if (p == nullptr || end - p < static_cast<std::ptrdiff_t>(prefix.size())) break;
        if (std::memcmp(p, prefix.data(), prefix.size()) == 0) {
            return static_cast<std::size_t>(p - line.data());
        }
        // The prefix holds two underscores, so a failed match moves on by one byte only: in
        // "__KNJ_" the first underscore fails and the second begins the match.
        ++p;
    }
    return std::string_view::npos;
}

// Three bytes keep the value between -99 and 999, so it fits 16 bits. Parsing stops at the first
// byte that is no digit: "12A" gives 12. " -7" gives -7, for which record_text returns an empty
// text.
std::int16_t placeholder_number(std::string_view line, std::size_t p) {
    std::string_view digits = line.substr(p + prefix.size(), 3);
    std::size_t i = 0;
    while (i < digits.size() && (digits[i] == ' ' || digits[i] == '\t')) ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    int value = 0;
    while (i < digits.size() && is_digit(digits[i])) value = value * 10 + (digits[i++] - '0');
    return static_cast<std::int16_t>(negative ? -value : value);
}

void restore_line(std::string_view line, std::size_t first, const KanjiTable& table,
                  std::string& output) {
    output.clear();
    std::size_t i = 0;
    std::size_t p = first;
    while (p != std::string_view::npos) {
        output.append(line.data() + i, p - i);
        output.append(record_text(table, placeholder_number(line, p)));
        // The placeholder takes its eight bytes whatever they hold, cut at the line's end so that
        // the last append never gets a negative length. In "a_KNJ_012b" p is 1, record 12 goes
        // out, and i becomes 9, the "b".
        i = p + placeholder_bytes < line.size() ? p + placeholder_bytes : line.size();
        p = find_placeholder(line, i);
    }
    output.append(line.data() + i, line.size() - i);
}

namespace {

enum class Found { none, placeholder, need_more };

// Whether a placeholder starts at u, whose line may go on past end (goes_on):
// its number comes from at most three bytes before the line's LF, and it
// takes the bytes it consumed.
Found placeholder_at(const char* u, const char* end, bool goes_on, std::size_t& consumed,
                     int& number) {
    std::size_t available = static_cast<std::size_t>(end - u);
    if (available < prefix.size()) {
        // A partial prefix such as "_KN" stays undecided only while more bytes can come; at the
        // end of the input it is plain text.
        bool may_start = std::memcmp(u, prefix.data(), available) == 0;
        return may_start && goes_on ? Found::need_more : Found::none;
    }
    if (std::memcmp(u, prefix.data(), prefix.size()) != 0) return Found::none;
    std::size_t count = 0;
    const char* digits = u + prefix.size();
    while (count < placeholder_bytes - prefix.size()) {
        // The block ends before the third byte of the number, which may still change it: "_KNJ_1"
        // can become "_KNJ_123".
        if (digits + count == end) {
            if (goes_on) return Found::need_more;
            break;
        }
        // The LF is not consumed and goes out as text: "_KNJ_1\n" takes six bytes.
        if (digits[count] == '\n') break;
        ++count;
    }
    consumed = prefix.size() + count;
    number = placeholder_number(std::string_view(u, consumed), 0);
    return Found::placeholder;
}

void write_record(const KanjiTable& table, int number) {
    std::string_view text = record_text(table, number);
    out_write(text.data(), text.size());
}

// The carry completed by the bytes that follow it; returns how many of those
// bytes it took, or npos when all of them joined the carry.
std::size_t settle_carry(RestoreScan& scan, std::string_view bytes, bool goes_on,
                         const KanjiTable& table) {
    // A carry is at most seven bytes, since eight always decide, so the carry and eight new bytes
    // fit.
    char joined[2 * placeholder_bytes];
    std::size_t carried = scan.carry_length;
    std::size_t taken = std::min(bytes.size(), placeholder_bytes);
    std::memcpy(joined, scan.carry, carried);
    // At the end of the input bytes is empty and may have a null pointer, which memcpy must not
    // get.
    if (taken > 0) std::memcpy(joined + carried, bytes.data(), taken);
    std::size_t consumed = 0;
    int number = 0;
    Found found = placeholder_at(joined, joined + carried + taken, goes_on || taken < bytes.size(),
                                 consumed, number);
    // Still undecided means that fewer than eight bytes came and that all of them are in joined,
    // so nothing of the block is left over.
    if (found == Found::need_more) {
        scan.carry_length = carried + taken;
        std::memcpy(scan.carry, joined, scan.carry_length);
        return std::string_view::npos;
    }
    scan.carry_length = 0;
    if (found == Found::none) {
        // Only its first byte could begin a placeholder: the rest is text.
        out_write(joined, carried);
        return 0;
    }
    write_record(table, number);
    // With "_KNJ_1" carried and "23x" following, eight bytes are consumed, six of them from the
    // carry, so two are taken from the block.
    return consumed - carried;
}

}  // namespace

// One pass over the block: memchr for "_", the text between placeholders
// copied as one run each.
void restore_text(RestoreScan& scan, std::string_view bytes, const KanjiTable& table) {
    if (bytes.empty()) return;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    if (scan.carry_length > 0) {
        std::size_t taken = settle_carry(scan, bytes, true, table);
        if (taken == std::string_view::npos) return;
        p += taken;
    }
    // The early return above may skip this: bytes that join a carry hold no LF, so line_open is
    // still true from the block that began the carry.
    scan.line_open = end[-1] != '\n';
    while (p < end) {
        const char* u =
            static_cast<const char*>(std::memchr(p, '_', static_cast<std::size_t>(end - p)));
        if (u == nullptr) {
            out_write(p, static_cast<std::size_t>(end - p));
            return;
        }
        out_write(p, static_cast<std::size_t>(u - p));
        std::size_t consumed = 0;
        int number = 0;
        // Here goes_on is always true, because a block cannot tell whether it is the last one.
        Found found = placeholder_at(u, end, true, consumed, number);
        if (found == Found::need_more) {
            scan.carry_length = static_cast<std::size_t>(end - u);
            std::memcpy(scan.carry, u, scan.carry_length);
            return;
        }
        if (found == Found::none) {
            // Only the underscore goes out, as the very next byte may begin a placeholder.
            out_write(u, 1);
            p = u + 1;
            continue;
        }
        write_record(table, number);
        p = u + consumed;
    }
}

void restore_text_end(RestoreScan& scan, const KanjiTable& table) {
    // The carry belongs to the last line, so it is settled before that line is ended.
    if (scan.carry_length > 0) settle_carry(scan, std::string_view(), false, table);
    if (scan.line_open) out_line_end();
}

void restore_input(const KanjiTable& table) {
    TextStream input;
    text_open_stdin(input, LineEnds::drop_cr_before_lf);
    RestoreScan scan;
    std::string_view bytes;
    while (text_read_block(input, bytes)) restore_text(scan, bytes, table);
    restore_text_end(scan, table);
}
