#include "zeb/conversion.h"

#include <cstring>
#include <string>
#include <unordered_map>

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

struct Converter {
    std::string_view source;
    Conversion& result;
    // Keys are views into the source and the table's bytes, which outlive the conversion.
    std::unordered_map<std::string_view, std::string> placeholders;
    std::size_t at = 0;
    int over_line = 0;  // where the records first ran past the 1000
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

// Copies a comment or quoted string through the end of its line, or through
// the closing quote. No second byte of a double-byte character is a quote.
void copy_through(Converter& c, char closing) {
    std::size_t lf = c.source.find('\n', c.at);
    std::size_t end = lf == std::string_view::npos ? c.source.size() : lf;
    if (closing != '\n') {
        std::size_t quote = c.source.substr(0, end).find(closing, c.at);
        if (quote != std::string_view::npos) end = quote + 1;
    }
    c.result.converted.append(c.source.substr(c.at, end - c.at));
    c.at = end;
}

bool replace_identifier(Converter& c, std::string_view identifier) {
    auto known = c.placeholders.find(identifier);
    if (known == c.placeholders.end()) {
        int count = records_for(identifier.size());
        int first = c.result.record_count;
        c.result.record_count += count;
        if (c.result.record_count > max_records) {
            // Counted on to the end of the source, so that the refusal can say
            // how many records it needs; nothing of it is kept.
            if (c.over_line == 0) c.over_line = line_of(c.source, c.at);
            known = c.placeholders.emplace(identifier, std::string()).first;
        } else {
            known = c.placeholders.emplace(identifier, placeholders_for(first, count)).first;
            c.result.table.append(identifier);
            c.result.table += "\r\n";
        }
    }
    c.result.converted += known->second;
    return true;
}

// One maximal run of identifier characters at c.at: false once refused.
bool convert_run(Converter& c) {
    std::size_t start = c.at;
    bool has_non_ascii = false;
    while (c.at < c.source.size()) {
        SourceChar next = char_at(c.source, c.at);
        if (!next.identifier) break;
        if (static_cast<unsigned char>(c.source[c.at]) >= 0x80) has_non_ascii = true;
        c.at += next.bytes;
    }
    std::string_view run = c.source.substr(start, c.at - start);
    if (!has_non_ascii) {
        c.result.converted.append(run);
        return true;
    }
    c.at = start;  // the line number of a refusal is the run's
    bool replaced = replace_identifier(c, run);
    c.at = start + run.size();
    return replaced;
}

// Bytes that start nothing (blanks, operators, line ends) go over in one piece.
void copy_others(Converter& c) {
    std::size_t start = c.at;
    while (c.at < c.source.size() && byte_kind(c.source[c.at]) == ByteKind::other) ++c.at;
    c.result.converted.append(c.source.substr(start, c.at - start));
}

Conversion& refused(Conversion& result) {
    result.converted.clear();
    result.table.clear();
    return result;
}

std::string refusal_at(std::string_view source, std::size_t offset, const char* why) {
    return "line " + std::to_string(line_of(source, offset)) + ": " + why;
}

// What MOXI would not give back whatever the table holds.
std::string check_source(std::string_view source) {
    std::size_t prefix = source.find("_KNJ_");
    if (prefix != std::string_view::npos) {
        return refusal_at(source, prefix,
                          "the source holds \"_KNJ_\", which MOXI would take for a placeholder");
    }
    std::size_t end_mark = source.find('\x1a');
    if (end_mark != std::string_view::npos && end_mark + 1 < source.size()) {
        return refusal_at(source, end_mark,
                          "a 0x1A before the end of the source, where MOXI stops reading");
    }
    return std::string();
}

// The loaded table's identifiers keep their numbers, and its bytes stand
// first in the new table.
void start_from_table(Converter& c, const LoadedTable& table) {
    c.result.table.reserve(table.bytes.size() + 2);
    c.result.table.append(table.bytes);
    if (table.needs_line_end) c.result.table += "\r\n";
    c.result.record_count = table.record_count;
    c.placeholders.reserve(table.identifiers.size());
    for (const TableIdentifier& known : table.identifiers) {
        c.placeholders.emplace(
            known.text, placeholders_for(known.first_record, records_for(known.text.size())));
    }
}

}  // namespace

int records_for(std::size_t identifier_bytes) {
    // Pieces of 29 bytes through the LF: the LF takes a record of its own
    // when the text fills its last piece.
    return static_cast<int>(identifier_bytes / record_text_bytes) + 1;
}

Conversion convert_source(std::string_view source, const LoadedTable& table) {
    Conversion result;
    result.refusal = check_source(source);
    if (!result.refusal.empty()) return result;
    result.converted.reserve(source.size() + source.size() / 8);
    Converter c{source, result, {}, 0, 0};
    start_from_table(c, table);
    while (c.at < source.size()) {
        switch (byte_kind(source[c.at])) {
            case ByteKind::other:
                copy_others(c);
                break;
            case ByteKind::semicolon:
                copy_through(c, '\n');
                break;
            case ByteKind::quote:
                result.converted += source[c.at];
                ++c.at;
                copy_through(c, source[c.at - 1]);
                break;
            case ByteKind::identifier:
            case ByteKind::lead: {
                SourceChar next = char_at(source, c.at);
                if (next.identifier) {
                    if (!convert_run(c)) return refused(result);
                } else {
                    result.converted.append(source.substr(c.at, next.bytes));
                    c.at += next.bytes;
                }
                break;
            }
        }
    }
    if (c.over_line != 0) {
        result.refusal = "line " + std::to_string(c.over_line) + ": the table holds " +
                         std::to_string(table.record_count) + " records and the source needs " +
                         std::to_string(result.record_count - table.record_count) +
                         " more, MOXI holds 1000";
        return refused(result);
    }
    return result;
}

}  // namespace zeb
