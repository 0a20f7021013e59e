#include "vimro/line_count.h"

#include <algorithm>
#include <cstring>

#include "platform/text_stream.h"
#include "vimro/block_classify.h"

namespace vimro {

namespace {

const char* find_lf(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return lf == nullptr ? nullptr : static_cast<const char*>(lf);
}

}  // namespace

void add_counts(LineCounts& total, const LineCounts& counts) {
    total.total_lines += counts.total_lines;
    total.statements += counts.statements;
    total.comment_lines += counts.comment_lines;
    total.commented_statements += counts.commented_statements;
    total.blank_lines += counts.blank_lines;
}

void add_block_counts(LineCounts& counts, const BlockCounts& block) {
    auto exact = [](std::uint64_t count) { return static_cast<std::int64_t>(count); };
    counts.total_lines += exact(block.lines);
    counts.statements += exact(block.lines - block.comment_lines - block.blank_lines);
    counts.comment_lines += exact(block.comment_lines);
    counts.commented_statements += exact(block.commented_statements);
    counts.blank_lines += exact(block.blank_lines);
}

namespace {

// Smaller than the stream's usual block: the classification reads each block
// as soon as the host has copied it, and this much is still in the nearer
// caches then (on a 2 GB file 0.40 s against 0.55 s for 128 KiB).
constexpr std::size_t counting_block_bytes = 64 * 1024;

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

bool count_opened_file(TextStream& stream, OpenedFile& file, std::uint64_t size,
                       LineCounts& counts) {
    stream.wanted_block_bytes = counting_block_bytes;
    text_start_sized(stream, file, LineEnds::keep_every_byte, size);
    return count_stream(stream, counts);
}

namespace {

// Where the piece's first line begins: after the first LF at begin - 1 or
// later and before end - 1; end when the piece holds no line's start.
bool first_line_of_piece(TextStream& reader, const TextStream& file, std::uint64_t begin,
                         std::uint64_t end, std::uint64_t size, std::uint64_t& at,
                         bool& cut_short) {
    at = begin - 1;
    std::uint64_t stop = std::min(end - 1, size);
    std::string_view bytes;
    while (at < stop) {
        if (!text_read_at(reader, file, at, stop - at, bytes)) return false;
        if (bytes.empty()) {
            cut_short = true;
            break;
        }
        const char* lf = find_lf(bytes.data(), bytes.data() + bytes.size());
        if (lf != nullptr) {
            at += static_cast<std::uint64_t>(lf - bytes.data()) + 1;
            return true;
        }
        at += bytes.size();
    }
    at = end;
    return true;
}

}  // namespace

bool count_piece(TextStream& reader, const TextStream& file, std::uint64_t begin, std::uint64_t end,
                 std::uint64_t size, BlockCounts& counts, bool& ended, bool& cut_short) {
    ended = false;
    cut_short = false;
    reader.wanted_block_bytes = counting_block_bytes;
    std::uint64_t at = 0;
    if (begin > 0 && !first_line_of_piece(reader, file, begin, end, size, at, cut_short)) {
        return false;
    }
    if (at >= end) return true;
    // Up to end - 1 every byte is the piece's; from there on, the rest of the
    // line that stands there, through its LF.
    std::uint64_t last_line = end - 1;
    BlockScan scan;
    std::string_view bytes;
    while (at < size) {
        std::uint64_t most = std::min(at < last_line ? last_line - at : to_the_end, size - at);
        if (!text_read_at(reader, file, at, most, bytes)) return false;
        if (bytes.empty()) {
            cut_short = true;
            break;
        }
        bool through_lf = false;
        if (at >= last_line) {
            const char* lf = find_lf(bytes.data(), bytes.data() + bytes.size());
            if (lf != nullptr) {
                bytes = bytes.substr(0, static_cast<std::size_t>(lf - bytes.data()) + 1);
                through_lf = true;
            }
        }
        at += bytes.size();
        if (!classify_block(scan, bytes, counts) || through_lf) break;
    }
    ended = scan.ended;
    classify_block_end(scan, counts);
    return true;
}

void reserve_counting_block(TextStream& stream) {
    stream.wanted_block_bytes = counting_block_bytes;
    text_reserve_block(stream);
}

}  // namespace vimro
