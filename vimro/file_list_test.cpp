#include "vimro/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/testing.h"

namespace vimro {

namespace {

struct Found {
    const char* dir;
    const char* name;
};

// Inserts the entries in the order given and reads the chain back as dir + name.
std::vector<std::string> insert_all(const std::vector<Found>& found, std::uint32_t* counted) {
    std::vector<std::string> order;
    {
        FileList list;
        EXPECT_TRUE(start_file_list(list));
        for (const Found& f : found) {
            SearchRecord record;
            record.name = f.name;
            FileEntry* entry = new_file_entry(f.dir, record);
            EXPECT_TRUE(insert_file_entry(list, entry));
        }
        for (FileEntry* e = list.head->next; e->next != nullptr; e = e->next) {
            EXPECT_EQ(e->next->prev, e);
            order.push_back(std::string(e->dir) + e->name);
        }
        *counted = list.head->size;
    }
    heap_release_all();
    return order;
}

struct InsertCase {
    std::vector<Found> found;
    std::vector<std::string> order;
};

TEST(FileList, InsertsInAscendingByteOrderAsTheWalkFromTheHeadWould) {
    const InsertCase cases[] = {
        {{{"", "B.ASM"}, {"", "AB.ASM"}, {"", "A1.ASM"}, {"", "A.ASM"}},
         {"A.ASM", "A1.ASM", "AB.ASM", "B.ASM"}},
        // A Shift-JIS lead byte sorts after every ASCII name.
        {{{"", "\x88\x9f.ASM"}, {"", "Z.ASM"}, {"", "a.asm"}}, {"Z.ASM", "a.asm", "\x88\x9f.ASM"}},
        // Of equal names the one found last stands first; the directory plays no part.
        {{{"1\\", "A.ASM"}, {"2\\", "A.ASM"}, {"3\\", "B.ASM"}, {"4\\", "A.ASM"}, {"5\\", "0.ASM"}},
         {"5\\0.ASM", "4\\A.ASM", "2\\A.ASM", "1\\A.ASM", "3\\B.ASM"}},
        // Names that begin with 0xFF are linked too, in byte order, before the tail.
        {{{"", "\xff"},
          {"",
           "\xff"
           "A"},
          {"", "A"},
          {"1\\", "\xff"},
          {"", "\xff\xff"}},
         {"A", "1\\\xff", "\xff",
          "\xff"
          "A",
          "\xff\xff"}},
    };
    for (const InsertCase& c : cases) {
        std::uint32_t counted = 0;
        EXPECT_EQ(insert_all(c.found, &counted), c.order);
        EXPECT_EQ(counted, c.order.size());
    }
}

TEST(FileList, OutOfMemoryIsReported) {
    heap_fail_after(1);
    FileList list;
    EXPECT_FALSE(start_file_list(list));
    heap_fail_after(-1);
    heap_release_all();
}

}  // namespace

}  // namespace vimro
