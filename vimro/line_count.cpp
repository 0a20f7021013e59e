#include "vimro/line_count.h"

#include <algorithm>
#include <cstring>

#include "vimro/block_classify.h"
#include "platform/text_stream.h"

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

void add_counts(LineCounts& total, const LineCounts& counts) {
    total.total_lines += counts.total_lines;
    total.statements += counts.statements;
    total.comment_lines += counts.comment_lines;
    total.commented_statements += counts.commented_statements;
    total.blank_lines += counts.blank_lines;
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

namespace {

// Smaller than the stream's usual block: the classification reads each block
// as soon as the host has copied it, and this much is still in the nearer
// caches then (on a 2 GB file 0.40 s against 0.55 s for 128 KiB).
constexpr std::size_t counting_block_bytes = 64 * 1024;

void add_block_counts(LineCounts& counts, const BlockCounts& block) {
    auto exact = [](std::uint64_t count) { return static_cast<std::int64_t>(count); };
    counts.total_lines += exact(block.lines);
    counts.statements += exact(block.lines - block.comment_lines - block.blank_lines);
    counts.comment_lines += exact(block.comment_lines);
    counts.commented_statements += exact(block.commented_statements);
    counts.blank_lines += exact(block.blank_lines);
}

// Every line of a stream that has its file, which it closes; false when that
// is a directory. The blocks come raw, CRs and 0x1A in them, and are
// classified whole; reading stops at the 0x1A.
bool count_stream(TextStream& stream, LineCounts& counts) {
    BlockScan scan;
    BlockCounts block;
    std::string_view bytes;
    while (text_read_block(stream, bytes) && classify_block(scan, bytes, block)) {
    }
    classify_block_end(scan, block);
    add_block_counts(counts, block);
    text_close(stream);
    return !stream.is_directory;
}

}  // namespace

bool count_file_lines(const char* path, TextStream& stream, LineCounts& counts) {
    stream.wanted_block_bytes = counting_block_bytes;
    return text_open(stream, path, LineEnds::keep_every_byte) && count_stream(stream, counts);
}

bool count_opened_file(TextStream& stream, OpenedFile& file, LineCounts& counts) {
    stream.wanted_block_bytes = counting_block_bytes;
    text_start(stream, file, LineEnds::keep_every_byte);
    return count_stream(stream, counts);
}

void reserve_counting_block(TextStream& stream) {
    stream.wanted_block_bytes = counting_block_bytes;
    text_reserve_block(stream);
}

}  // namespace vimro
