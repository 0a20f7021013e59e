// The identifiers a conversion knows and the placeholders each is replaced
// by: looked up once for every identifier of the source, so kept small and
// flat (open addressing, a hash of a few words of the name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

struct NameSlot {
    std::string_view name;  // empty: a free slot (no identifier is empty)
    std::uint64_t hash = 0;
    std::string placeholders;
};

struct NameTable {
    std::vector<NameSlot> slots = std::vector<NameSlot>(64);  // a power of two
    std::size_t used = 0;
};

std::uint64_t name_hash(std::string_view name);

// The placeholders of the name, or nullptr when the table has none.
const std::string* find_name(const NameTable& table, std::string_view name, std::uint64_t hash);

// A name the table does not hold yet; the view must outlive the table.
const std::string& add_name(NameTable& table, std::string_view name, std::uint64_t hash,
                            std::string placeholders);

}  // namespace zeb
