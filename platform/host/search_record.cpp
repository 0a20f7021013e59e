/*
 * Packs a host time into DOS fields, clamping what they cannot hold to the nearer end of 1980 to
 * 2107.
 */
#include "platform/host/search_record.h"

#include <ctime>

#include "platform/host/host_io.h"

void pack_dos_time(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date) {
    std::tm local{};
    bool known = local_time(seconds, local);
    // Without a local time, the sign of seconds alone picks the end.
    if ((known && local.tm_year < 80) || (!known && seconds < 0)) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    if (!known || local.tm_year > 207) {
        time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                      (local.tm_sec / 2));
    // 2000-02-29 has tm_year 100 and tm_mon 1, giving 20, 2 and 29.
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                      local.tm_mday);
}
