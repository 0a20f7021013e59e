/*
 * Runs DOS searches over a small temporary tree that is also the working directory, and checks the
 * names, their order, the attributes, the places and how searches in several areas get on
 * together. Three helpers each run a search in an area of their own and return what it found.
 * Listings are kept for the whole run, so the platform state is reset once the tree is built, and
 * again wherever a test needs files made after a listing to be seen.
 */
#include "platform/dir_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_report.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "platform/text_stream.h"
#include "tests/temp_tree.h"

namespace {

// The area dies at the return and is then no longer current, so a caller with a search of its own
// must set its area again. A search that fails gives the same empty list as one that matches
// nothing.
std::vector<std::string> names_found(const std::string& path, unsigned char mask) {
    TransferArea area;
    set_transfer_area(&area);
    std::vector<std::string> names;
    for (bool found = find_first(path, mask); found; found = find_next()) {
        names.push_back(area.record.name);
    }
    return names;
}

SearchRecord first_record(const std::string& path, unsigned char mask) {
    TransferArea area;
    set_transfer_area(&area);
    // A failed search marks the test as failed but does not stop it: the record returned is then
    // the untouched default.
    EXPECT_TRUE(find_first(path, mask)) << path;
    return area.record;
}

class DirSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Five bytes, for the size check. The upper and lower case names around it show that the
        // order is by byte and not by letter.
        tree.write("B.TXT", "12345");
        tree.write("a.txt", "");
        tree.write("RO.TXT", "");
        tree.chmod("RO.TXT", 0444);
        tree.write(".hidden", "");
        tree.write("ZZ/inner.txt", "");
        // Has an extension, so "*." must pass over it while it finds ZZ.
        tree.make_dir("Zdir.ext");
        tree.make_dir(".hdir");
        // What only POSIX has: never found either.
        if (posix_host()) {
            tree.fifo("fifo.txt");
            tree.socket("sock.txt");
            tree.symlink("ZZ", "linkdir");
            tree.symlink("nowhere", "broken.txt");
            tree.symlink("B.TXT", "linkfile.txt");
        }
        // Comes after the last entry is made, so that no listing from an earlier test or a
        // half-built tree is used.
        reset_platform_state();
    }
    // Must stand before here, which is built from its root. Members are destroyed in reverse
    // order, so here goes while the tree still exists.
    TempTree tree;
    WorkingDirectory here{tree.root()};
    using Names = std::vector<std::string>;
};

EntryPlace place_of_first(const std::string& path, unsigned char mask) {
    TransferArea area;
    set_transfer_area(&area);
    EXPECT_TRUE(find_first(path, mask)) << path;
    // The place is worked out from the area's position and found entries, so it must be taken
    // before the area is gone.
    return last_found_place(area);
}

// One host entry has one place, however the path to it is spelled; another
// entry has another, and "." none.
TEST_F(DirSearchTest, AnEntryHasOnePlaceHoweverItsPathIsSpelled) {
    // The place that the other spellings must give too: different case, a leading ".\", a "/" and
    // wildcards.
    const EntryPlace inner = place_of_first("ZZ\\inner.txt", 0);
    EXPECT_GE(inner.directory, 0);
    for (const char* spelling : {"zz\\INNER.TXT", ".\\ZZ\\inner.*", "ZZ/*.txt"}) {
        EXPECT_EQ(place_of_first(spelling, 0), inner) << spelling;
    }
    EXPECT_NE(place_of_first("B.TXT", 0), place_of_first("RO.TXT", 0));
    // Outside a root the two dot entries come first, so after one result next is 1, not past dots
    // = 2, and there is no place.
    EXPECT_EQ(place_of_first("ZZ\\*.*", attribute_directory).directory, -1);  // "."
    TransferArea ended;
    set_transfer_area(&ended);
    EXPECT_FALSE(find_first("NOSUCH.TXT", 0));
    // A failed search leaves next at 0, which also gives the empty place.
    EXPECT_EQ(last_found_place(ended).directory, -1);
}

// Links are system entries, to a file as to a directory.
TEST_F(DirSearchTest, EntriesInByteOrderWithoutHiddenOrSystemEntries) {
    // ZZ comes before Zdir.ext because "Z" (5A) is below "d" (64), and a.txt (61) comes last. The
    // working directory counts as a root, so there is no "." or "..".
    EXPECT_EQ(names_found("*.*", 0x10), (Names{"B.TXT", "RO.TXT", "ZZ", "Zdir.ext", "a.txt"}));
    EXPECT_EQ(names_found("*.*", 0), (Names{"B.TXT", "RO.TXT", "a.txt"}));
    EXPECT_EQ(names_found("linkfile.txt", 0), Names{});
    EXPECT_EQ(names_found("*.", 0x10), (Names{"ZZ"}));
    EXPECT_EQ(names_found("ZZ\\*.*", 0x10), (Names{".", "..", "inner.txt"}));
    // The dot entries depend on the pattern and the mask alone, and come even when no listed name
    // matches.
    EXPECT_EQ(names_found("ZZ\\*.", 0x10), (Names{".", ".."}));
    EXPECT_EQ(names_found("ZZ\\*.TXT", 0x10), (Names{"inner.txt"}));
    // A path that ends in a separator has no pattern, and the search fails.
    EXPECT_EQ(names_found("ZZ\\", 0x10), Names{});
    EXPECT_EQ(names_found("NOSUCH\\*.*", 0x10), Names{});
    // Missing directories and skipped links are ordinary results and must not be reported as host
    // problems.
    EXPECT_EQ(host_problem_count(), 0);
}

TEST_F(DirSearchTest, AttributesAndSizes) {
    SearchRecord read_only = first_record("RO.TXT", 0);
    // Archive 0x20 together with read-only 0x01, from the mode 0444 set on the file.
    EXPECT_EQ(read_only.attribute, 0x21);
    SearchRecord plain = first_record("B.TXT", 0);
    EXPECT_EQ(plain.attribute, 0x20);
    EXPECT_EQ(plain.size, 5u);
    EXPECT_EQ(first_record("ZZ", 0x10).attribute, 0x10);
}

TEST_F(DirSearchTest, SearchesInSeparateAreasResume) {
    TransferArea outer, inner;
    std::vector<std::string> seen;
    set_transfer_area(&outer);
    for (bool found = find_first("*.*", 0x10); found;) {
        seen.push_back(outer.record.name);
        if (outer.record.name == "ZZ") {
            set_transfer_area(&inner);
            for (bool deeper = find_first("ZZ\\*.*", 0); deeper; deeper = find_next()) {
                seen.push_back("ZZ/" + inner.record.name);
            }
        }
        // The inner loop left its own area current. Without this, find_next would go on with that
        // finished search and the outer walk would end at ZZ.
        set_transfer_area(&outer);
        found = find_next();
    }
    EXPECT_EQ(seen, (Names{"B.TXT", "RO.TXT", "ZZ", "ZZ/inner.txt", "Zdir.ext", "a.txt"}));
    EXPECT_FALSE(find_next());  // a finished search stays finished
}

// Every later search of a directory, in any area, with any pattern, is served
// from the listing read first: a file made since is not seen in this run.
TEST_F(DirSearchTest, ADirectoryIsReadOnceARun) {
    EXPECT_EQ(names_found("ZZ\\*.TXT", 0), Names{"inner.txt"});
    tree.write("ZZ/later.txt", "");
    EXPECT_EQ(names_found("ZZ\\*.*", 0), Names{"inner.txt"});
    // Would match later.txt in any case of letters, so an empty result shows that the directory
    // was not read again.
    EXPECT_EQ(names_found("zz\\L*.TXT", 0), Names{});
    reset_platform_state();
    EXPECT_EQ(names_found("ZZ\\*.*", 0), (Names{"inner.txt", "later.txt"}));
}

TEST_F(DirSearchTest, AFileRemovedAfterFindFirstIsStillReturned) {
    TransferArea area;
    set_transfer_area(&area);
    // Delivers B.TXT, so the removed file is still waiting among the found entries and its record
    // comes from the listing in memory.
    ASSERT_TRUE(find_first("*.TXT", 0));
    tree.remove("a.txt");
    std::vector<std::string> rest;
    while (find_next()) rest.push_back(area.record.name);
    EXPECT_EQ(rest, (Names{"RO.TXT", "a.txt"}));
}

TEST_F(DirSearchTest, PathsResolveAsDosDoesFromTheWorkingDirectory) {
    SKIP_UNLESS_POSIX("drives rooted at the working directory and names differing only in case");
    tree.write("SUB/DATA.TXT", "");
    tree.write("SUB/data.txt", "");
    tree.write("SUB/Only.Txt", "");
    reset_platform_state();
    EXPECT_EQ(names_found("sub\\ONLY.TXT", 0), Names{"Only.Txt"});
    // Drive letters all stand for the working directory, and ".." may climb back to it but not
    // above it, as the two searches that begin at or pass its top show.
    EXPECT_EQ(names_found("A:\\SUB\\..\\B.TXT", 0), Names{"B.TXT"});
    EXPECT_EQ(names_found("c:sub\\data.*", 0), (Names{"DATA.TXT", "data.txt"}));
    EXPECT_EQ(names_found("..\\*.*", 0x10), Names{});
    EXPECT_EQ(names_found("SUB\\..\\..\\*.*", 0x10), Names{});
    EXPECT_EQ(names_found("AB:\\*.*", 0x10), Names{});
    EXPECT_EQ(names_found("linkdir\\*.*", 0x10), Names{});  // a link is no directory
    // Lists the root, so that the link is refused both before and after its entry is known from a
    // listing.
    ASSERT_FALSE(names_found("*.*", 0x10).empty());         // the root is known now
    EXPECT_EQ(names_found("linkdir\\*.*", 0x10), Names{});
    EXPECT_EQ(names_found("B.TXT\\*.*", 0x10), Names{});
    EXPECT_EQ(names_found("zz\\*.TXT", 0), Names{"inner.txt"});
    EXPECT_EQ(names_found(tree.path("ZZ") + "/*.TXT", 0), Names{"inner.txt"});

    // The exact name wins; else the first equal name in byte order.
    TextStream stream;
    tree.write("SUB/DATA.TXT", "upper\n");
    tree.write("SUB/data.txt", "lower\n");
    char line[16];
    ASSERT_TRUE(text_open(stream, "SUB\\data.txt", LineEnds::drop_every_cr));
    text_read_line(stream, line, sizeof line);
    EXPECT_STREQ(line, "lower\n");
    text_close(stream);
    // Neither file has this exact spelling, so DATA.TXT wins, as "A" (41) sorts before "a" (61).
    ASSERT_TRUE(text_open(stream, "Sub\\Data.txt", LineEnds::drop_every_cr));
    text_read_line(stream, line, sizeof line);
    EXPECT_STREQ(line, "upper\n");
    text_close(stream);
}

// The same rule for every directory of a path: SUB and sub each by its exact
// name, any other spelling the first of them in byte order, for a search as
// for an open.
TEST_F(DirSearchTest, ADirectoryIsFoundByItsExactNameFirst) {
    SKIP_UNLESS_POSIX("names differing only in case");
    // The two directories hold a file of the same name with different text, so the line read tells
    // which directory was entered.
    tree.write("SUB/A.TXT", "upper\n");
    tree.write("sub/A.TXT", "lower\n");
    tree.write("sub/ONLY.C", "");
    reset_platform_state();
    EXPECT_EQ(names_found("sub\\*.*", 0), (Names{"A.TXT", "ONLY.C"}));
    // Enters sub, climbs out and enters it again, so the exact name must also win after "..".
    EXPECT_EQ(names_found("a:\\sub\\..\\sub\\*.C", 0), Names{"ONLY.C"});
    EXPECT_EQ(names_found("SUB\\*.*", 0), Names{"A.TXT"});
    EXPECT_EQ(names_found("Sub\\*.*", 0), Names{"A.TXT"});
    // In the last case both parts fall back: sUb goes to SUB, and a.txt to the A.TXT inside it.
    const struct {
        const char* path;
        const char* line;
    } opens[] = {{"sub\\A.TXT", "lower\n"}, {"SUB\\A.TXT", "upper\n"}, {"sUb\\a.txt", "upper\n"}};
    for (const auto& open : opens) {
        TextStream stream;
        ASSERT_TRUE(text_open(stream, open.path, LineEnds::drop_every_cr)) << open.path;
        char line[16];
        text_read_line(stream, line, sizeof line);
        EXPECT_STREQ(line, open.line) << open.path;
    }
}

}  // namespace
