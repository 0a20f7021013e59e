#include "zeb/conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/dos_text.h"
#include "zeb/identifier_chars.h"

namespace zeb {

namespace {

constexpr std::size_t record_text_bytes = 29;

// The line (from 1) on which the byte at offset stands.
int line_of(std::string_view text, std::size_t offset) {
    int line = 1;
    const char* p = text.data();
    const char* end = text.data() + (offset < text.size() ? offset : text.size());
    while ((p = static_cast<const char*>(
                std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
        ++line;
        ++p;
    }
    return line;
}

bool holds_non_ascii(std::string_view text) {
    for (char byte : text) {
        if (static_cast<unsigned char>(byte) >= 0x80) return true;
    }
    return false;
}

// One block of a source conversion: the block's bytes up to the end-of-file
// mark, and the state that goes on to the next block. What stays as it is
// goes to the converted text in one piece with the next replacement.
struct Converter {
    std::string_view source;
    SourceConversion& state;
    Conversion& result;
    std::size_t at = 0;
    SourceEncoding encoding = SourceEncoding::shift_jis;
    int line_ends = 0;       // the LFs copied so far
    std::size_t copied = 0;  // the source is in the converted text up to here

    int line_at(std::size_t offset) const { return state.line_base + line_of(source, offset) - 1; }
};

std::string placeholders_for(int first, int count) {
    std::string text;
    for (int n = first; n < first + count; ++n) {
        // n is below 1000: three digits, zeros in front.
        std::string placeholder = "_KNJ_000";
        placeholder[5] = static_cast<char>('0' + n / 100);
        placeholder[6] = static_cast<char>('0' + n / 10 % 10);
        placeholder[7] = static_cast<char>('0' + n % 10);
        text += placeholder;
    }
    return text;
}

std::size_t line_end(std::string_view text, std::size_t at) {
    std::size_t lf = text.find('\n', at);
    return lf == std::string_view::npos ? text.size() : lf;
}

void copy_comment(Converter& c) {
    std::size_t end = line_end(c.source, c.at);
    c.at = end;
}

std::string hex_byte(unsigned char byte) {
    const char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0xF]};
}

// nasm takes the second byte 0x5C of the character at as a backslash and the
// byte after it as escaped: the string assembles to other bytes.
void note_escaping_second_byte(Converter& c, std::size_t at) {
    std::string pair = hex_byte(static_cast<unsigned char>(c.source[at])) + " 5C";
    c.result.notes.push_back(
        "line " + std::to_string(c.line_at(at)) + ": the character " + pair +
        " in a backquote string: nasm reads its 0x5C as a backslash that escapes the next "
        "byte, so the string assembles to other bytes; write one backslash after the "
        "character (" +
        pair + " 5C, which nasm reads as " + pair + "), or use a quoted string");
}

// Within backquotes nasm reads byte by byte, and a backslash takes the next
// byte with it, even the backslash that is the second byte of a character
// such as ソ (0x83 0x5C); and a second byte 0x60 closes the string, as it does
// for nasm. The characters are told apart only for the note.
std::size_t backquote_end(Converter& c, std::size_t at, std::size_t end) {
    std::string_view line = c.source.substr(0, end);
    while (at < end && line[at] != '`') {
        if (line[at] == '\\') {
            at += 2;
        } else if (c.encoding == SourceEncoding::shift_jis && char_at(line, at).bytes == 2) {
            if (line[at + 1] == '\\') {
                if (at + 2 >= end || line[at + 2] != '\\') note_escaping_second_byte(c, at);
                at += 3;
            } else {
                at += line[at + 1] == '`' ? 1u : 2u;  // a 0x60 ends the string
            }
        } else {
            ++at;
        }
    }
    return at > end ? end : at;  // a backslash just before the line end
}

// A string from its opening quote through its closing one, or through the end
// of its line when it has none. No second byte of a double-byte character is '
// or ", and neither has escapes.
void copy_string(Converter& c) {
    const char quote = c.source[c.at];
    const std::size_t end = line_end(c.source, c.at);
    std::size_t at = c.at + 1;
    if (quote == '`') {
        at = backquote_end(c, at, end);
    } else {
        at = c.source.substr(0, end).find(quote, at);
        if (at == std::string_view::npos) at = end;
    }
    if (at < end) ++at;  // the closing quote
    c.at = at;
}

// The end of the line on which the delimiter stands again, searched from at,
// a character at a time; npos when the block has it nowhere.
std::size_t delimiter_line_end(const Converter& c, std::size_t at, std::string_view delimiter) {
    std::string_view s = c.source;
    for (; at < s.size(); at += char_at(s, at, c.encoding).bytes) {
        if (s.substr(at, delimiter.size()) == delimiter) return line_end(s, at);
    }
    return std::string_view::npos;
}

// MASM's and TASM's COMMENT: the first word of a statement, in any case, and
// the first character after it that is no blank is the delimiter (a
// double-byte character as one); the block runs through the end of the line
// on which the delimiter stands again, which may be the directive's own, or
// to the end of the source, across blocks (a line end is never part of a
// character, so that the characters of every line start at its start). False
// when no block starts on the line at c.at.
bool copy_comment_block(Converter& c) {
    constexpr std::string_view directive = "COMMENT";
    std::string_view s = c.source;
    std::size_t at = s.find_first_not_of(" \t", c.at);
    // Most lines start otherwise: told by their first letter alone.
    if (at == std::string_view::npos || (s[at] | 0x20) != 'c' ||
        s.size() - at <= directive.size() ||
        !names_equal_ignoring_case(s.substr(at, directive.size()), directive)) {
        return false;
    }
    at += directive.size();
    if (char_at(s, at, c.encoding).identifier) return false;  // COMMENTS
    std::size_t end = line_end(s, at);
    at = s.find_first_not_of(" \t\r", at);
    if (at >= end) return false;  // no delimiter on its line
    std::string_view delimiter = s.substr(at, char_at(s, at, c.encoding).bytes);
    end = delimiter_line_end(c, at + delimiter.size(), delimiter);
    if (end == std::string_view::npos) {
        c.state.comment_delimiter.assign(delimiter);
        end = s.size();
    }
    c.line_ends += static_cast<int>(std::count(s.begin() + c.at, s.begin() + end, '\n'));
    c.at = end;
    return true;
}

// A block that starts inside a COMMENT block: copied through the line on
// which the delimiter stands, or whole.
void copy_rest_of_comment_block(Converter& c) {
    std::size_t end = delimiter_line_end(c, 0, c.state.comment_delimiter);
    if (end == std::string_view::npos) {
        end = c.source.size();
    } else {
        c.state.comment_delimiter.clear();
    }
    c.line_ends += static_cast<int>(std::count(c.source.begin(), c.source.begin() + end, '\n'));
    c.at = end;
}

void replace_identifier(Converter& c, std::string_view identifier) {
    const std::uint64_t hash = name_hash(identifier);
    const std::string* known = find_name(c.state.placeholders, identifier, hash);
    if (known == nullptr) {
        int count = records_for(identifier.size());
        int first = c.result.record_count;
        c.result.record_count += count;
        // The key outlives the block: it views a name of the state's own.
        std::string_view key = c.state.names.emplace_back(identifier);
        if (c.result.record_count > max_records) {
            // Counted on to the end of the source, so that the refusal can say
            // how many records it needs; nothing of it is kept.
            if (c.state.over_line == 0) c.state.over_line = c.line_at(c.at);
            known = &add_name(c.state.placeholders, key, hash, std::string());
        } else {
            known = &add_name(c.state.placeholders, key, hash, placeholders_for(first, count));
            c.result.table.append(identifier);
            c.result.table += "\r\n";
        }
    }
    c.result.converted += *known;
}

// What a byte does to a run of Shift-JIS identifier characters: one that
// is a single-byte identifier character (ASCII, or half-width katakana past
// it), a lead byte of one of the three rows of letter pairs below, or one
// that ends the run.
enum class RunByte : unsigned char { ends, ascii, katakana, lead };

constexpr std::array<RunByte, 256> make_run_bytes() {
    std::array<RunByte, 256> kinds{};
    for (unsigned b = 0; b < 256; ++b) {
        if (detail::byte_kinds[b] == ByteKind::identifier) {
            kinds[b] = b < 0x80 ? RunByte::ascii : RunByte::katakana;
        } else if (detail::byte_kinds[b] == ByteKind::lead) {
            kinds[b] = RunByte::lead;
        }
    }
    return kinds;
}

// The leads by the second bytes that make a letter of them: none (0), every
// second byte (1), those of the 0x81 row (2), of the 0x84 row (3).
constexpr std::array<unsigned char, 256> make_letter_rows() {
    std::array<unsigned char, 256> rows{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (!is_sjis_lead(byte)) continue;
        if (b == 0x81) {
            rows[b] = 2;
        } else if (b == 0x84) {
            rows[b] = 3;
        } else if (detail::is_double_byte_letter(byte, 0x40)) {
            rows[b] = 1;
        }
    }
    return rows;
}

// For each row, whether a second byte makes a letter (of a valid pair).
constexpr std::array<std::array<bool, 256>, 4> make_letter_trails() {
    std::array<std::array<bool, 256>, 4> trails{};
    constexpr unsigned char leads[4] = {0, 0x82, 0x81, 0x84};
    for (unsigned row = 1; row < 4; ++row) {
        for (unsigned b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            trails[row][b] = is_sjis_trail(byte) && detail::is_double_byte_letter(leads[row], byte);
        }
    }
    return trails;
}

constexpr std::array<RunByte, 256> run_bytes = make_run_bytes();
constexpr std::array<unsigned char, 256> letter_rows = make_letter_rows();
constexpr std::array<std::array<bool, 256>, 4> letter_trails = make_letter_trails();

// Where the run of Shift-JIS identifier characters from at ends: what
// char_at would find a character at a time, by tables of the bytes.
std::size_t sjis_run_end(std::string_view text, std::size_t at, bool& has_non_ascii) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    while (at < size) {
        const unsigned char byte = p[at];
        const RunByte kind = run_bytes[byte];
        if (kind == RunByte::ascii) {
            ++at;
            while (at < size && run_bytes[p[at]] == RunByte::ascii) ++at;
        } else if (kind == RunByte::katakana) {
            has_non_ascii = true;
            ++at;
        } else if (kind == RunByte::lead && at + 1 < size &&
                   letter_trails[letter_rows[byte]][p[at + 1]]) {
            has_non_ascii = true;
            at += 2;
        } else {
            break;
        }
    }
    return at;
}

// One maximal run of identifier characters at c.at.
void convert_run(Converter& c) {
    std::size_t start = c.at;
    bool has_non_ascii = false;
    if (c.encoding == SourceEncoding::shift_jis) {
        // The table's run is char_at's: the character after it is none.
        c.at = sjis_run_end(c.source, c.at, has_non_ascii);
    }
    while (c.encoding == SourceEncoding::utf8 && c.at < c.source.size()) {
        SourceChar next = char_at(c.source, c.at, c.encoding);
        if (!next.identifier) break;
        if (static_cast<unsigned char>(c.source[c.at]) >= 0x80) has_non_ascii = true;
        c.at += next.bytes;
    }
    std::string_view run = c.source.substr(start, c.at - start);
    if (!has_non_ascii) return;
    if (c.result.first_name_line == 0) c.result.first_name_line = c.line_at(start);
    // Leading @ are the assemblers' marks of local labels (TASM's @@, nasm's
    // ..@): they stay in front of the placeholder, so that the label stays local.
    std::size_t prefix = run.find_first_not_of('@');
    c.result.converted.append(c.source.substr(c.copied, start + prefix - c.copied));
    c.at = start;  // the line number of a refusal is the run's
    replace_identifier(c, run.substr(prefix));
    c.at = start + run.size();
    c.copied = c.at;
}

// Bytes that start nothing (blanks, operators, line ends) go over in one
// piece, up to the start of a line, where a COMMENT block may begin.
void copy_others(Converter& c, const std::array<ByteKind, 256>& kinds) {
    const auto* p = reinterpret_cast<const unsigned char*>(c.source.data());
    const std::size_t size = c.source.size();
    std::size_t at = c.at;
    while (at < size && kinds[p[at]] == ByteKind::other) {
        if (p[at++] == '\n') {
            ++c.line_ends;
            break;
        }
    }
    c.at = at;
}

Conversion& refused(Conversion& result) {
    result.converted.clear();
    result.table.clear();
    return result;
}

// What MOXI would not give back whatever the table holds, as each block
// shows it: the first "_KNJ_" (which no line end splits), and the first 0x1A
// with anything after it but an old disk's padding.
void check_block(SourceConversion& state, std::string_view block) {
    if (state.placeholder_line == 0) {
        std::size_t prefix = block.find("_KNJ_");
        if (prefix != std::string_view::npos) {
            state.placeholder_line = state.line_base + line_of(block, prefix) - 1;
        }
    }
    constexpr std::string_view end_bytes("\r\n\x1a\0", 4);
    std::size_t after = 0;
    if (!state.marked) {
        std::size_t mark = block.find('\x1a');
        if (mark == std::string_view::npos) return;
        state.marked = true;
        state.mark_line = state.line_base + line_of(block, mark) - 1;
        after = mark + 1;
    }
    state.bytes_after_mark += block.size() - after;
    if (!state.text_after_mark &&
        block.find_first_not_of(end_bytes, after) != std::string_view::npos) {
        state.text_after_mark = true;
    }
}

// The loaded table's identifiers keep their numbers, and its bytes stand
// first in the new table.
void start_from_table(SourceConversion& state, const LoadedTable& table) {
    Conversion& result = state.result;
    result.table.reserve(table.bytes.size() + 2);
    result.table.append(table.bytes);
    if (table.needs_line_end) result.table += "\r\n";
    result.record_count = table.record_count;
    state.table_records = table.record_count;
    for (const TableIdentifier& known : table.identifiers) {
        std::string_view key = state.names.emplace_back(known.text);
        add_name(state.placeholders, key, name_hash(key),
                 placeholders_for(known.first_record, records_for(known.text.size())));
    }
}

}  // namespace

int records_for(std::size_t identifier_bytes) {
    // Pieces of 29 bytes through the LF: the LF takes a record of its own
    // when the text fills its last piece.
    return static_cast<int>(identifier_bytes / record_text_bytes) + 1;
}

SourceEncoding judged_encoding(std::string_view text) {
    return holds_non_ascii(text) && is_valid_utf8(text) ? SourceEncoding::utf8
                                                        : SourceEncoding::shift_jis;
}

const char* encoding_name(SourceEncoding encoding) {
    switch (encoding) {
        case SourceEncoding::shift_jis:
            return "Shift-JIS";
        case SourceEncoding::utf8:
            return "UTF-8";
    }
    return "";
}

std::string table_encoding_refusal(std::string_view table, std::string_view table_name,
                                   const Conversion& conversion) {
    if (conversion.first_name_line == 0 || !holds_non_ascii(table)) return std::string();
    SourceEncoding table_encoding = judged_encoding(table);
    if (table_encoding == conversion.encoding) return std::string();
    // The first line that shows the table's encoding: one past ASCII, and in
    // a Shift-JIS table one that is no UTF-8 (no sequence holds a line end).
    int line = 1;
    for (std::size_t at = 0; at < table.size(); ++line) {
        std::size_t end = line_end(table, at);
        std::string_view text = table.substr(at, end - at);
        if (holds_non_ascii(text) &&
            (table_encoding == SourceEncoding::utf8 || !is_valid_utf8(text))) {
            break;
        }
        at = end + 1;
    }
    const std::string source_encoding = encoding_name(conversion.encoding);
    return "line " + std::to_string(conversion.first_name_line) + ": a " + source_encoding +
           " identifier, and the table " + std::string(table_name) + " is " +
           encoding_name(table_encoding) + " (its line " + std::to_string(line) +
           "), so that the same kanji would get two numbers: " + source_encoding +
           " sources need a build folder and a table of their own, restored by a MOXI run of "
           "their own";
}

std::size_t end_mark_at(std::string_view source) {
    std::size_t mark = source.find('\x1a');
    if (mark == std::string_view::npos) return mark;
    constexpr std::string_view end_bytes("\r\n\x1a\0", 4);
    if (source.find_first_not_of(end_bytes, mark) != std::string_view::npos) {
        return std::string_view::npos;
    }
    return mark;
}

void start_conversion(SourceConversion& state, const LoadedTable& table, SourceEncoding encoding) {
    state = SourceConversion{};
    state.result.encoding = encoding;
    start_from_table(state, table);
}

bool convert_block(SourceConversion& state, std::string_view block) {
    Conversion& result = state.result;
    result.converted.clear();
    result.notes.clear();
    const bool marked_before = state.marked;
    check_block(state, block);
    if (state.placeholder_line != 0) return false;  // refused whatever follows
    // The end-of-file mark and what follows it go over as they stand.
    std::string_view source = block;
    if (marked_before) {
        source = std::string_view();
    } else if (state.marked) {
        source = block.substr(0, block.find('\x1a'));
    }
    state.source_convertible_bytes = source.size();
    Converter c{source, state, result, 0, result.encoding};
    if (!state.comment_delimiter.empty() && !source.empty()) copy_rest_of_comment_block(c);
    const std::array<ByteKind, 256>& kinds =
        c.encoding == SourceEncoding::utf8 ? detail::utf8_byte_kinds : detail::byte_kinds;
    while (c.at < source.size()) {
        bool line_start = c.at == 0 || source[c.at - 1] == '\n';
        if (line_start && copy_comment_block(c)) continue;
        switch (kinds[static_cast<unsigned char>(source[c.at])]) {
            case ByteKind::other:
                copy_others(c, kinds);
                break;
            case ByteKind::semicolon:
                copy_comment(c);
                break;
            case ByteKind::quote:
                copy_string(c);
                break;
            case ByteKind::identifier:
            case ByteKind::lead: {
                if (c.encoding == SourceEncoding::shift_jis) {
                    // A run that is empty here starts with no identifier character.
                    const std::size_t start = c.at;
                    convert_run(c);
                    if (c.at == start) c.at += char_at(source, start).bytes;
                    break;
                }
                SourceChar next = char_at(source, c.at, c.encoding);
                if (next.identifier) {
                    convert_run(c);
                } else {
                    c.at += next.bytes;
                }
                break;
            }
        }
    }
    result.converted.append(source.substr(c.copied));
    state.convertible_bytes = result.converted.size();
    result.converted.append(block.substr(source.size()));
    // The LFs of the block: those the conversion copied, and those after the
    // end-of-file mark.
    state.line_base += c.line_ends + static_cast<int>(std::count(
                                         block.begin() + static_cast<std::ptrdiff_t>(source.size()),
                                         block.end(), '\n'));
    return true;
}

void finish_conversion(SourceConversion& state) {
    Conversion& result = state.result;
    if (state.placeholder_line != 0) {
        result.refusal = "line " + std::to_string(state.placeholder_line) +
                         ": the source holds \"_KNJ_\", which MOXI would take for a placeholder";
    } else if (state.text_after_mark) {
        result.refusal = "line " + std::to_string(state.mark_line) +
                         ": a 0x1A before the end of the source, where MOXI stops reading";
    } else if (state.over_line != 0) {
        result.refusal = "line " + std::to_string(state.over_line) + ": the table holds " +
                         std::to_string(state.table_records) + " records and the source needs " +
                         std::to_string(result.record_count - state.table_records) +
                         " more, MOXI holds 1000";
    }
    if (!result.refusal.empty()) {
        refused(result);
        result.notes.clear();
    }
}

void restart_conversion(SourceConversion& state) {
    state.result.converted.clear();
    state.result.notes.clear();
    state.result.first_name_line = 0;
    state.line_base = 1;
    state.comment_delimiter.clear();
    state.placeholder_line = 0;
    state.marked = false;
    state.mark_line = 0;
    state.bytes_after_mark = 0;
    state.text_after_mark = false;
    state.over_line = 0;
}

Conversion convert_source(std::string_view source, const LoadedTable& table) {
    SourceConversion state;
    start_conversion(state, table, judged_encoding(source));
    convert_block(state, source);
    finish_conversion(state);
    return std::move(state.result);
}

}  // namespace zeb
