#include "zeb/source_blocks.h"

#include <cstring>

#include "platform/dos_text.h"
#include "zeb/checked_ahead.h"

namespace zeb {

void start_blocks(SourceBlocks& blocks, SourceFile& file) {
    blocks = SourceBlocks{};
    blocks.file = &file;
    blocks.block_bytes = source_block_bytes();
    blocks.buffer.resize(blocks.block_bytes);
}

void restart_blocks(SourceBlocks& blocks) {
    // The blocks of the first reading again: the buffer starts at its first
    // size (within what it holds already) and grows where that one grew.
    blocks.buffer.resize(blocks.block_bytes);
    blocks.carried = 0;
    blocks.carried_at = 0;
    blocks.offset = 0;
    blocks.ended = false;
    blocks.failed = false;
}

bool next_block(SourceBlocks& blocks, std::string_view& block) {
    if (blocks.failed) return false;
    char* data = blocks.buffer.data();
    if (blocks.carried != 0 && blocks.carried_at != 0) {
        std::memmove(data, data + blocks.carried_at, blocks.carried);
    }
    std::size_t used = blocks.carried;
    blocks.carried = 0;
    std::size_t searched = 0;  // the bytes known to hold no LF
    for (;;) {
        if (!blocks.ended && used < blocks.buffer.size()) {
            std::size_t got = 0;
            if (!read_source_at(*blocks.file, blocks.offset, blocks.buffer.data() + used,
                                blocks.buffer.size() - used, got)) {
                blocks.failed = true;
                return false;
            }
            blocks.offset += got;
            used += got;
            blocks.ended = used < blocks.buffer.size();
        }
        data = blocks.buffer.data();
        std::string_view held(data, used);
        std::size_t last_lf = held.find_last_of('\n');
        if (last_lf != std::string_view::npos && last_lf >= searched) {
            block = held.substr(0, last_lf + 1);
            blocks.carried = used - last_lf - 1;
            blocks.carried_at = last_lf + 1;
            return true;
        }
        if (blocks.ended) {
            block = held;
            return used != 0;
        }
        // One line fills the buffer: it grows for that line.
        searched = used;
        blocks.buffer.resize(2 * blocks.buffer.size());
    }
}

std::uint64_t block_hash(std::string_view block) {
    // Four lanes of multiply and rotate over 8-byte words, then the tail.
    constexpr std::uint64_t prime = 0x9E3779B97F4A7C15ull;
    std::uint64_t lane[4] = {block.size(), prime, ~prime, 0x632BE59BD9B4E019ull};
    const char* p = block.data();
    std::size_t left = block.size();
    auto mix = [](std::uint64_t h, std::uint64_t word) {
        h ^= word * 0xC2B2AE3D27D4EB4Full;
        h = (h << 31) | (h >> 33);
        return h * prime;
    };
    for (; left >= 32; p += 32, left -= 32) {
        for (int i = 0; i < 4; ++i) {
            std::uint64_t word;
            std::memcpy(&word, p + 8 * i, 8);
            lane[i] = mix(lane[i], word);
        }
    }
    std::uint64_t h = lane[0] ^ (lane[1] << 1) ^ (lane[2] << 2) ^ (lane[3] << 3);
    for (; left > 0; ++p, --left) h = mix(h, static_cast<unsigned char>(*p));
    return h ^ (h >> 29);
}

bool judge_source_encoding(SourceFile& file, SourceEncoding& encoding) {
    // Each block ends at a line end, which no UTF-8 sequence holds: the whole
    // is UTF-8 when every block is.
    SourceBlocks blocks;
    start_blocks(blocks, file);
    bool past_ascii = false;
    std::string_view block;
    encoding = SourceEncoding::shift_jis;
    while (next_block(blocks, block)) {
        if (!is_valid_utf8(block)) return true;
        if (!past_ascii) {
            for (char byte : block) {
                if (static_cast<unsigned char>(byte) >= 0x80) {
                    past_ascii = true;
                    break;
                }
            }
        }
    }
    if (blocks.failed) return false;
    if (past_ascii) encoding = SourceEncoding::utf8;
    return true;
}

namespace {

// A block's converted text and its notes to the staging files.
bool stage_block(StagedText& staged, const Conversion& block) {
    if (!append_to_scratch_file(staged.text, block.converted)) return false;
    for (const std::string& note : block.notes) {
        if (staged.notes.handle == -1 && !open_scratch_file(*staged.update, staged.notes)) {
            return false;
        }
        if (!append_to_scratch_file(staged.notes, note + '\n')) return false;
    }
    return true;
}

}  // namespace

void read_first(FirstReading& reading, SourceFile& source, SourceEncoding encoding,
                const LoadedTable& table, std::string_view table_name, StagedText* staged) {
    start_conversion(reading.conversion, table, encoding);
    SourceBlocks& blocks = reading.blocks;
    start_blocks(blocks, source);
    // A worker hashes each block and checks its round trip while this thread
    // converts the next.
    CheckedAhead ahead;
    start_checking_ahead(ahead, reading, staged == nullptr);
    const bool alone = ahead.threads.empty();
    std::string_view block;
    while (next_block(blocks, block)) {
        if (alone && staged == nullptr) reading.block_hashes.push_back(block_hash(block));
        if (!convert_block(reading.conversion, block)) break;
        if (alone) check_block_round_trip(reading.round_trip, reading.conversion, block);
        // Past a line that would not come back nothing is written: the
        // blocks are only judged on (the worker's round trip is its own).
        if (staged != nullptr && (!alone || reading.round_trip.refusal.empty()) &&
            !stage_block(*staged, reading.conversion.result)) {
            staged->failed = true;
            break;
        }
        if (!alone) hand_block_to_check(ahead, reading, block);
    }
    finish_checking_ahead(ahead);
    reading.read = !blocks.failed && (staged == nullptr || !staged->failed);
    finish_conversion(reading.conversion);
    Conversion& conversion = reading.conversion.result;
    if (!conversion.refusal.empty()) return;
    // A source without a kanji identifier goes with a table of either
    // encoding: it adds nothing to it.
    conversion.refusal = table_encoding_refusal(table.bytes, table_name, conversion);
    if (conversion.refusal.empty()) conversion.refusal = reading.round_trip.refusal;
}

}  // namespace zeb
