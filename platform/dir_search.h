// The DOS directory search: set and get the transfer area, find first, find next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr unsigned char attribute_read_only = 0x01;
constexpr unsigned char attribute_directory = 0x10;
constexpr unsigned char attribute_archive = 0x20;

// One entry as the search returns it. name is the host's name as stored, whole.
struct SearchRecord {
    unsigned char attribute = 0;
    std::uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
    std::uint32_t size = 0;
    std::string name;
};

// A caller's transfer area: the last result, and the search that find first
// started in it (its matching entries, taken at find first, in directory order).
struct TransferArea {
    SearchRecord record;
    std::vector<SearchRecord> found;
    std::size_t next = 0;
    ~TransferArea();
};

void set_transfer_area(TransferArea* area);
TransferArea* get_transfer_area();

// mask 0: regular files; mask 0x10: directories too, and "." and ".." for the
// patterns "*.*" and "*." outside a root. Fails when nothing matches, the
// directory does not exist, or the path is invalid.
bool find_first(std::string_view path, unsigned char mask);
bool find_next();

// DOS's packed time and date of a host time in seconds since 1970, local time.
void pack_dos_time(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date);
