/*
 * Checks the packing at both clamped ends, at the first DOS second and at a leap day, under a
 * fixed time zone because the packing uses local time.
 */
#include "platform/host/search_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/temp_tree.h"

namespace {

TEST(PackDosTime, PacksLocalTimeWithinDosRange) {
    const char* saved = std::getenv("TZ");
    // Copied before TZ changes, which may invalidate the pointer from getenv.
    std::string previous = saved != nullptr ? saved : "";
    set_time_zone("UTC");
    struct Case {
        long long seconds;
        std::uint16_t time;
        std::uint16_t date;
    };
    // Seconds are halved, so 58 packs as 29; the last case falls in 2128, past the range.
    const Case cases[] = {
        {0, 0, 0x21},          // before 1980: 1980-01-01 00:00:00
        {315532800, 0, 0x21},  // 1980-01-01 00:00:00
        {951831958, (13 << 11) | (45 << 5) | 29, (20 << 9) | (2 << 5) | 29},  // 2000-02-29 13:45:58
        {5000000000LL, (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
    };
    for (const Case& c : cases) {
        std::uint16_t time, date;
        pack_dos_time(c.seconds, time, date);
        EXPECT_EQ(time, c.time) << c.seconds;
        EXPECT_EQ(date, c.date) << c.seconds;
    }
    set_time_zone(previous);
}

}  // namespace
