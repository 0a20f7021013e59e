// The record in which the directory search returns one entry, and the DOS
// forms of its attribute byte, time and date.
#pragma once

#include <cstdint>
#include <string>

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

// DOS's packed time and date of a host time in seconds since 1970, local time.
void pack_dos_time(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date);
