#include "tests/line_by_line_count.h"

#include <algorithm>
#include <cstring>

namespace vimro {

namespace {

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

// The first NUL and the first ";" at or after p, found once for many lines: a
// search over the rest of the block, done again only once p has passed it.
struct ByteAhead {
    const char* at = nullptr;
    char byte;
};

const char* next_byte(ByteAhead& ahead, const char* p, const char* end) {
    if (ahead.at == nullptr || ahead.at < p) {
        const void* found = std::memchr(p, ahead.byte, static_cast<std::size_t>(end - p));
        ahead.at = found == nullptr ? end : static_cast<const char*>(found);
    }
    return ahead.at;
}

const char* find_lf(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return lf == nullptr ? nullptr : static_cast<const char*>(lf);
}

}  // namespace

LineKind classify_line(const char* line, std::size_t length) {
    const char* end = static_cast<const char*>(std::memchr(line, '\0', length));
    if (end == nullptr) end = line + length;
    const char* p = line;
    while (p < end && is_blank(*p)) ++p;
    if (p == end || *p == '\n' || *p == '\r') return LineKind{LineClass::blank_line, false};
    if (*p == ';') return LineKind{LineClass::comment_line, false};
    bool commented = std::memchr(p, ';', static_cast<std::size_t>(end - p)) != nullptr;
    return LineKind{LineClass::statement, commented};
}

void count_line(LineCounts& counts, LineKind kind) {
    ++counts.total_lines;
    switch (kind.line_class) {
        case LineClass::statement:
            ++counts.statements;
            if (kind.commented) ++counts.commented_statements;
            break;
        case LineClass::comment_line:
            ++counts.comment_lines;
            break;
        case LineClass::blank_line:
            ++counts.blank_lines;
            break;
    }
}

// One pass: per line one search for its LF, and a search for ";" only in a
// statement that the last one found lies beyond; NUL bytes, rare in sources,
// are searched for once per block.
void count_text(LineScan& scan, std::string_view bytes, LineCounts& counts) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    ByteAhead nul{nullptr, '\0'};
    ByteAhead semicolon{nullptr, ';'};
    while (p < end) {
        if (scan.phase == LinePhase::line_start || scan.phase == LinePhase::blanks) {
            while (p < end && is_blank(*p)) ++p;
            if (p == end) {
                scan.phase = LinePhase::blanks;
                return;
            }
            char first = *p;
            if (first == '\n') {
                count_line(counts, LineKind{LineClass::blank_line, false});
                scan.phase = LinePhase::line_start;
                ++p;
                continue;
            }
            // No CR comes here: the stream drops every CR (LineEnds::keep_every_byte).
            if (first == '\0') {
                scan.kind = LineKind{LineClass::blank_line, false};
                scan.phase = LinePhase::settled;
            } else if (first == ';') {
                scan.kind = LineKind{LineClass::comment_line, false};
                scan.phase = LinePhase::settled;
            } else {
                scan.kind = LineKind{LineClass::statement, false};
                scan.phase = LinePhase::statement;
            }
        }
        const char* lf = find_lf(p, end);
        const char* line_end = lf == nullptr ? end : lf;
        if (scan.phase == LinePhase::statement) {
            const char* stop = std::min(line_end, next_byte(nul, p, end));
            if (next_byte(semicolon, p, end) < stop) {
                scan.kind.commented = true;
                scan.phase = LinePhase::settled;
            } else if (stop < line_end) {
                scan.phase = LinePhase::settled;  // the examined text ends at its NUL
            }
        }
        if (lf == nullptr) return;
        count_line(counts, scan.kind);
        scan.phase = LinePhase::line_start;
        p = lf + 1;
    }
}

void count_text_end(LineScan& scan, LineCounts& counts) {
    if (scan.phase == LinePhase::line_start) return;
    if (scan.phase == LinePhase::blanks) scan.kind = LineKind{LineClass::blank_line, false};
    count_line(counts, scan.kind);
    scan.phase = LinePhase::line_start;
}

}  // namespace vimro
