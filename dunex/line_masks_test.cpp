#include "dunex/line_masks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dunex {

namespace {

// The vector masks, whichever form this processor runs, are the byte
// compares' for every kind asked for, on bytes dense with what they mark.
TEST(LineMasks, VectorsMarkWhatTheByteComparesMark) {
    std::mt19937 random(11);
    const char marked[] = {'\n', '\r', '\0', '\t', '\x80', '\xff', '\x7f', 'a', ' '};
    constexpr std::size_t windows = 40;
    std::string bytes(64 * windows, 'x');
    for (char& byte : bytes) byte = marked[random() % sizeof marked];
    for (bool tabs : {false, true}) {
        for (bool high : {false, true}) {
            const MaskKinds kinds{tabs, high};
            std::vector<LineMasks> vector(windows);
            std::vector<LineMasks> portable(windows);
            line_masks(bytes.data(), windows, kinds, vector.data());
            line_masks_portable(bytes.data(), windows, kinds, portable.data());
            for (std::size_t w = 0; w < windows; ++w) {
                EXPECT_EQ(vector[w].lf, portable[w].lf) << w;
                EXPECT_EQ(vector[w].cr, portable[w].cr) << w;
                EXPECT_EQ(vector[w].odd, portable[w].odd) << w << tabs << high;
                EXPECT_EQ(vector[w].tab, portable[w].tab) << w << tabs << high;
            }
        }
    }
}

}  // namespace

}  // namespace dunex
