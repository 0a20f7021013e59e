#include "zeb/name_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// Names that differ in one byte anywhere, in their length alone, or share
// their first and last eight bytes: each keeps its own placeholders, through
// every growth of the table.
TEST(NameTable, EveryNameFindsItsOwnPlaceholders) {
    zeb::NameTable table;
    std::deque<std::string> names;
    std::deque<std::string> given;
    for (int i = 0; i < 3000; ++i) {
        std::string name(static_cast<std::size_t>(1 + i % 40), 'a');
        name[static_cast<std::size_t>(i) % name.size()] = static_cast<char>('b' + i / 40 % 20);
        name += std::to_string(i / 800);
        if (zeb::find_name(table, name, zeb::name_hash(name)) != nullptr) continue;
        names.push_back(name);
        given.push_back("#" + std::to_string(i));
        zeb::add_name(table, names.back(), zeb::name_hash(name), given.back());
    }
    EXPECT_GT(names.size(), 1000u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string* placeholders = zeb::find_name(table, names[i], zeb::name_hash(names[i]));
        ASSERT_NE(placeholders, nullptr) << names[i];
        EXPECT_EQ(*placeholders, given[i]) << names[i];
    }
    EXPECT_EQ(zeb::find_name(table, "zz", zeb::name_hash("zz")), nullptr);
    EXPECT_EQ(table.used, names.size());
}

}  // namespace
