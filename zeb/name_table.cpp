/*
 * Maps names to placeholder strings by linear probing from a slot picked by the hash. Lookup and
 * insertion share one probe, and the caller passes the same name_hash value to both. Names stay
 * views into the caller's bytes.
 */
#include "zeb/name_table.h"

#include <cstring>
#include <utility>

namespace zeb {

namespace {

std::uint64_t word_at(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::size_t slot_of(const NameTable& table, std::string_view name, std::uint64_t hash) {
    const std::size_t mask = table.slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash >> 7) & mask;
    // Ends because add_name keeps at least half the slots empty; the stored hash spares most
    // string comparisons.
    while (!table.slots[at].name.empty() &&
           (table.slots[at].hash != hash || table.slots[at].name != name)) {
        at = (at + 1) & mask;
    }
    return at;
}

void grow(NameTable& table) {
    std::vector<NameSlot> old(table.slots.size() * 2);
    // Swapped first, so that slot_of probes the doubled table under its new mask.
    old.swap(table.slots);
    for (NameSlot& slot : old) {
        if (!slot.name.empty()) table.slots[slot_of(table, slot.name, slot.hash)] = std::move(slot);
    }
}

}  // namespace

std::uint64_t name_hash(std::string_view name) {
    // The first and the last eight bytes (of a shorter name, its bytes),
    // then every word between, and the length.
    constexpr std::uint64_t prime = 0x9E3779B97F4A7C15ull;
    const char* p = name.data();
    const std::size_t n = name.size();
    std::uint64_t h = n * prime;
    if (n >= 8) {
        // For 20 bytes this takes the words at 0 and 8; the last word, at 12, overlaps bytes 12 to
        // 15.
        for (std::size_t at = 0; at + 8 < n; at += 8) h = (h ^ word_at(p + at)) * prime;
        h = (h ^ word_at(p + n - 8)) * prime;
    } else {
        std::uint64_t word = 0;
        std::memcpy(&word, p, n);
        h = (h ^ word) * prime;
    }
    return h ^ (h >> 31);
}

const std::string* find_name(const NameTable& table, std::string_view name, std::uint64_t hash) {
    const NameSlot& slot = table.slots[slot_of(table, name, hash)];
    return slot.name.empty() ? nullptr : &slot.placeholders;
}

const std::string& add_name(NameTable& table, std::string_view name, std::uint64_t hash,
                            std::string placeholders) {
    // The 33rd name doubles 64 slots to 128, which invalidates placeholder pointers and references
    // handed out earlier.
    if (2 * (table.used + 1) > table.slots.size()) grow(table);
    NameSlot& slot = table.slots[slot_of(table, name, hash)];
    slot.name = name;
    slot.hash = hash;
    slot.placeholders = std::move(placeholders);
    ++table.used;
    return slot.placeholders;
}

}  // namespace zeb
