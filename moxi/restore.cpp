#include "moxi/restore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_text.h"
#include "platform/std_output.h"

namespace moxi {

namespace {

constexpr std::string_view prefix = "_KNJ_";
constexpr std::size_t placeholder_bytes = 8;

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
        ++p;
    }
    return std::string_view::npos;
}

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
        i = p + placeholder_bytes < line.size() ? p + placeholder_bytes : line.size();
        p = find_placeholder(line, i);
    }
    output.append(line.data() + i, line.size() - i);
}

namespace {

enum class Found { none, placeholder, need_more };

// The number of a placeholder written with three digits, as nearly all are.
inline bool three_digits(const char* d, int& number) {
    if (!is_digit(d[0]) || !is_digit(d[1]) || !is_digit(d[2])) return false;
    number = (d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0');
    return true;
}

// Whether a placeholder starts at u, in text whose CRs are all there and
// whose line may go on past end (goes_on). Its number comes from at most three
// bytes before the line's end, an LF or a CR directly before one, and it takes
// the bytes it consumed.
Found placeholder_at(const char* u, const char* end, bool goes_on, std::size_t& consumed,
                     int& number) {
    std::size_t available = static_cast<std::size_t>(end - u);
    if (available < prefix.size()) {
        bool may_start = std::memcmp(u, prefix.data(), available) == 0;
        return may_start && goes_on ? Found::need_more : Found::none;
    }
    if (std::memcmp(u, prefix.data(), prefix.size()) != 0) return Found::none;
    const char* digit = u + prefix.size();
    const char* last = u + placeholder_bytes;
    for (; digit < last; ++digit) {
        if (digit == end) {
            if (goes_on) return Found::need_more;
            break;
        }
        if (*digit == '\n') break;
        if (*digit == '\r') {
            if (digit + 1 == end && goes_on) return Found::need_more;
            if (digit + 1 < end && digit[1] == '\n') break;
        }
    }
    consumed = static_cast<std::size_t>(digit - u);
    if (consumed != placeholder_bytes || !three_digits(u + prefix.size(), number)) {
        number = placeholder_number(std::string_view(u, consumed), 0);
    }
    return Found::placeholder;
}

// The restored bytes go to standard output, or into the scan's string when
// it has one (a worker's piece).
void emit(RestoreScan& scan, const char* bytes, std::size_t length) {
    if (scan.into != nullptr) {
        std::memcpy(scan.into, bytes, length);
        scan.into += length;
    } else {
        out_plain(bytes, length);
    }
}

void emit_line_end(RestoreScan& scan) {
    if (scan.into != nullptr) {
        scan.into[0] = '\r';
        scan.into[1] = '\n';
        scan.into += 2;
    } else {
        out_line_end();
    }
}

// A record holds no LF: it is a piece of the file through its next LF, and
// that LF is removed. It is copied as its whole padded form, the buffer
// keeping its own length.
void write_record(RestoreScan& scan, int number) {
    if (number < 0 || number >= kanji_records) return;
    constexpr std::size_t padded = sizeof scan.padded[0];
    if (scan.into != nullptr) {
        std::memcpy(scan.into, scan.padded[number], padded);
        scan.into += scan.texts[number].size();
        return;
    }
    char* to = out_room(padded);
    std::memcpy(to, scan.padded[number], padded);
    out_commit(scan.texts[number].size());
}

// Every record's text measured once, not once per placeholder.
void measure_texts(RestoreScan& scan, const KanjiTable& table) {
    if (scan.table == &table) return;
    static_assert(sizeof scan.padded[0] >= kanji_record_bytes);
    for (int n = 0; n < kanji_records; ++n) {
        scan.texts[n] = record_text(table, n);
        std::memset(scan.padded[n], 0, sizeof scan.padded[n]);
        std::memcpy(scan.padded[n], scan.texts[n].data(), scan.texts[n].size());
    }
    scan.table = &table;
}

// The carry and the first bytes that follow it, joined, and what
// placeholder_at makes of them.
struct JoinedCarry {
    char joined[2 * placeholder_bytes];
    std::size_t carried = 0;
    std::size_t taken = 0;
    std::size_t consumed = 0;
    int number = 0;
    Found found = Found::none;
};

void join_carry(const RestoreScan& scan, std::string_view bytes, bool goes_on, JoinedCarry& c) {
    c.carried = scan.carry_length;
    c.taken = std::min(bytes.size(), placeholder_bytes);
    std::memcpy(c.joined, scan.carry, c.carried);
    if (c.taken > 0) std::memcpy(c.joined + c.carried, bytes.data(), c.taken);
    c.found = placeholder_at(c.joined, c.joined + c.carried + c.taken,
                             goes_on || c.taken < bytes.size(), c.consumed, c.number);
}

// The carry completed by the bytes that follow it; returns how many of those
// bytes it took, or npos when all of them joined the carry.
std::size_t settle_carry(RestoreScan& scan, std::string_view bytes, bool goes_on) {
    JoinedCarry c;
    join_carry(scan, bytes, goes_on, c);
    if (c.found == Found::need_more) {
        scan.carry_length = c.carried + c.taken;
        std::memcpy(scan.carry, c.joined, scan.carry_length);
        return std::string_view::npos;
    }
    scan.carry_length = 0;
    if (c.found == Found::none) {
        // Only its first byte could begin a placeholder: the rest is text.
        emit(scan, c.joined, c.carried);
        return 0;
    }
    write_record(scan, c.number);
    // A CR that waited to see whether an LF follows is text of its own.
    if (c.consumed < c.carried) {
        emit(scan, c.joined + c.consumed, c.carried - c.consumed);
        return 0;
    }
    return c.consumed - c.carried;
}

// The bytes "_", LF and CR among the 16 at p, one bit each.
struct ChunkBits {
    std::uint32_t underscores;
    std::uint32_t lfs;
    std::uint32_t crs;
};

#if defined(__SSE2__)
ChunkBits chunk_bits(const char* p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto bits_of = [v](char c) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    };
    return ChunkBits{bits_of('_'), bits_of('\n'), bits_of('\r')};
}
#else
ChunkBits chunk_bits(const char* p) {
    ChunkBits bits{0, 0, 0};
    for (unsigned i = 0; i < 16; ++i) {
        bits.underscores |= static_cast<std::uint32_t>(p[i] == '_') << i;
        bits.lfs |= static_cast<std::uint32_t>(p[i] == '\n') << i;
        bits.crs |= static_cast<std::uint32_t>(p[i] == '\r') << i;
    }
    return bits;
}
#endif

// The first "_" or LF at or after p, or end: near p both searched for at once,
// a word at a time (the lowest byte flagged in a word is always a true match);
// past 64 bytes memchr, which is faster over long stretches.
const char* next_event(const char* p, const char* end) {
    const char* near_end = end - p > 64 ? p + 64 : end;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        while (near_end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            std::uint64_t a = word ^ (ones * '_');
            std::uint64_t b = word ^ (ones * '\n');
            std::uint64_t found = (((a - ones) & ~a) | ((b - ones) & ~b)) & highs;
            if (found != 0) return p + (std::countr_zero(found) >> 3);
            p += 8;
        }
    }
    while (p < near_end && *p != '_' && *p != '\n') ++p;
    if (p < end && (*p == '_' || *p == '\n')) return p;
    if (p == end) return end;
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = lf == nullptr ? end : static_cast<const char*>(lf);
    const void* underscore = std::memchr(p, '_', static_cast<std::size_t>(stop - p));
    return underscore == nullptr ? stop : static_cast<const char*>(underscore);
}

// Where the text stands in a block: scanned up to p, written up to run.
struct Cursor {
    const char* p;
    const char* run;
};

// The "_" or LF at q: a bare LF gets its CR, a placeholder its record. False
// when a placeholder cut by the block's end has been carried.
inline bool take_event(RestoreScan& scan, Cursor& at, const char* q, const char* begin,
                       const char* end, char before_block) {
    if (*q == '\n') {
        // CR LF stays in the run; a bare LF goes out as CR LF.
        if ((q > begin ? q[-1] : before_block) != '\r') {
            emit(scan, at.run, static_cast<std::size_t>(q - at.run));
            emit_line_end(scan);
            at.run = q + 1;
        }
        at.p = q + 1;
        return true;
    }
    std::size_t consumed = placeholder_bytes;
    int number = 0;
    Found found = Found::placeholder;
    bool whole = end - q >= static_cast<std::ptrdiff_t>(placeholder_bytes);
    if (whole && std::memcmp(q, prefix.data(), prefix.size()) != 0) {
        found = Found::none;  // a "_" of the text, as in most identifiers
    } else if (!whole || !three_digits(q + prefix.size(), number)) {
        found = placeholder_at(q, end, true, consumed, number);
    }
    if (found == Found::none) {
        at.p = q + 1;
        return true;
    }
    emit(scan, at.run, static_cast<std::size_t>(q - at.run));
    if (found == Found::need_more) {
        scan.carry_length = static_cast<std::size_t>(end - q);
        std::memcpy(scan.carry, q, scan.carry_length);
        return false;
    }
    write_record(scan, number);
    at.p = q + consumed;
    at.run = at.p;
    return true;
}

}  // namespace

// One pass over the block with no cooking, the text between placeholders
// copied as one run each, and CR LF kept as it stands: 16 bytes at a time the
// places of "_" and of an LF without its CR are found together, as bits.
void restore_text(RestoreScan& scan, std::string_view bytes, const KanjiTable& table) {
    if (bytes.empty()) return;
    measure_texts(scan, table);
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    char before_block = scan.last_byte;
    scan.last_byte = end[-1];
    Cursor at{begin, begin};
    if (scan.carry_length > 0) {
        std::size_t taken = settle_carry(scan, bytes, true);
        if (taken == std::string_view::npos) return;
        at.p += taken;
        at.run = at.p;
    }
    scan.line_open = end[-1] != '\n';
    const char* chunk = at.p;
    bool cr_before = (chunk > begin ? chunk[-1] : before_block) == '\r';
    while (end - chunk >= 16) {
        ChunkBits bits = chunk_bits(chunk);
        std::uint32_t bare_lfs = bits.lfs & ~((bits.crs << 1) | (cr_before ? 1u : 0u));
        cr_before = (bits.crs & 0x8000u) != 0;
        for (std::uint32_t events = bits.underscores | bare_lfs; events != 0;
             events &= events - 1) {
            const char* q = chunk + std::countr_zero(events);
            if (q < at.p) continue;  // inside a placeholder taken already
            if (!take_event(scan, at, q, begin, end, before_block)) return;
        }
        chunk += 16;
    }
    at.p = std::max(at.p, chunk);
    for (;;) {
        const char* q = next_event(at.p, end);
        if (q == end) break;
        if (!take_event(scan, at, q, begin, end, before_block)) return;
    }
    emit(scan, at.run, static_cast<std::size_t>(end - at.run));
}

namespace {

void tally(UnrecordedPlaceholders& found, int number, int loaded) {
    if (number >= 0 && number < loaded) return;
    ++found.count;
    if (number >= 0 && number < kanji_records) found.awaited = true;
}

}  // namespace

// The same steps as restore_text's over the same bytes: the carry joined with
// the bytes that follow it as settle_carry joins them, then every "_KNJ_" from
// where the last placeholder ended.
UnrecordedPlaceholders unrecorded_placeholders(const RestoreScan& scan, std::string_view bytes,
                                               bool at_end, int loaded) {
    UnrecordedPlaceholders found;
    std::size_t from = 0;
    if (scan.carry_length > 0) {
        JoinedCarry carry;
        join_carry(scan, bytes, !at_end, carry);
        if (carry.found == Found::need_more) return found;
        if (carry.found == Found::placeholder) {
            tally(found, carry.number, loaded);
            if (carry.consumed > carry.carried) from = carry.consumed - carry.carried;
        }
    }
    const char* end = bytes.data() + bytes.size();
    for (std::size_t p = find_placeholder(bytes, from); p != std::string_view::npos;
         p = find_placeholder(bytes, from)) {
        std::size_t consumed = 0;
        int number = 0;
        if (placeholder_at(bytes.data() + p, end, !at_end, consumed, number) == Found::need_more) {
            break;
        }
        tally(found, number, loaded);
        from = p + consumed;
    }
    return found;
}

void restore_text_end(RestoreScan& scan, const KanjiTable& table) {
    measure_texts(scan, table);
    if (scan.carry_length > 0) settle_carry(scan, std::string_view(), false);
    if (scan.line_open) emit_line_end(scan);
}

}  // namespace moxi
