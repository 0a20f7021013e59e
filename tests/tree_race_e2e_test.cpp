// vimro and dunex while another process changes the tree under them: a
// directory renamed away and back, swapped for a link out of the tree or for
// a link loop, removed and made again, made unreadable; a file swapped for a
// FIFO or a link; a large file cut short and grown again. Every run must end
// by itself with status 0 or 1, every row must be the undisturbed run's (a
// large file's that of one length of it) or be missing with a message that
// names it or a directory above it (or with its whole directory, which was not
// there to be listed), and nothing outside the tree may be opened: inotify
// watches the directory that the links point to.
//
// DOSTOOLS_RACE_RUNS sets the runs of each program for each change (6 by
// default); bench/race-soak runs many.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

constexpr int top_directories = 20;
constexpr int subdirectories = 5;
constexpr int files_each = 24;
// Large enough to be cut into pieces counted on several threads: its first
// half statements, its second half comment lines, so that the counts of
// every length of it differ from a mix of two lengths.
constexpr std::size_t big_bytes = 13u << 20;
constexpr const char* big_names[] = {"D00/BIG.ASM", "D07/S3/BIG.ASM"};
constexpr const char statement[] = "\tnop\r\n";  // 6 bytes a line
constexpr const char comment[] = "; c\r\n\r\n";  // 7 bytes, a comment line and a blank one

enum class Change {
    renamed_away,
    linked_outside,
    link_loop,
    removed,
    unreadable,
    special_files,
    big_file_cut_short
};

const char* change_name(Change change) {
    switch (change) {
        case Change::renamed_away:
            return "RenamedAway";
        case Change::linked_outside:
            return "LinkedOutside";
        case Change::link_loop:
            return "LinkLoop";
        case Change::removed:
            return "Removed";
        case Change::unreadable:
            return "Unreadable";
        case Change::special_files:
            return "SpecialFiles";
        case Change::big_file_cut_short:
            return "BigFileCutShort";
    }
    return "";
}

unsigned runs_each() {
    const char* runs = std::getenv("DOSTOOLS_RACE_RUNS");
    return runs != nullptr && std::atoi(runs) > 0 ? static_cast<unsigned>(std::atoi(runs)) : 6;
}

// Each file's lines differ with its number, so that rows differ.
std::string small_file(int number) {
    std::string bytes;
    for (int i = 0; i < 1 + number % 7; ++i) bytes += "\tmov ax, 1\r\n";
    for (int i = 0; i < number % 5; ++i) bytes += "; note\r\n";
    for (int i = 0; i < number % 3; ++i) bytes += "\r\n";
    for (int i = 0; i < number % 4; ++i) bytes += "\tinc ax ; one more\r\n";
    return bytes;
}

std::string big_file() {
    std::string bytes;
    bytes.reserve(big_bytes + 16);
    while (bytes.size() < big_bytes / 2) bytes += statement;
    while (bytes.size() < big_bytes) bytes += comment;
    return bytes;
}

struct RaceTree {
    TempTree tree;
    std::string start = tree.path("T");
    std::string away = tree.path("away");
    std::string outside = tree.path("outside");
    std::vector<std::string> directories;     // below start, top ones and their subdirectories
    std::map<std::string, int> file_numbers;  // every small file, by its path below start
    std::string big;
};

// Each file written beside the tree and renamed into it whole, so that no
// version of it is half written.
void write_leaf(const RaceTree& race, const std::string& directory) {
    mkdir((race.start + "/" + directory).c_str(), 0755);
    for (int f = 0; f < files_each; ++f) {
        std::string name = directory + "/F" + std::to_string(f) + ".ASM";
        race.tree.write("away/written", small_file(race.file_numbers.at(name)));
        rename((race.away + "/written").c_str(), (race.start + "/" + name).c_str());
    }
}

void make_race_tree(RaceTree& race) {
    race.tree.make_dir("away");
    race.tree.make_dir("T");
    int number = 0;
    for (int d = 0; d < top_directories; ++d) {
        std::string top = "D" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        race.directories.push_back(top);
        race.tree.write("T/" + top + "/TOP.ASM", small_file(d));
        race.tree.write("T/" + top + "/TOP.INC", small_file(d + 1));
        // What --exclude OBJ leaves out.
        if (d % 4 == 0) race.tree.write("T/" + top + "/OBJ/OUT.ASM", small_file(d + 2));
        for (int s = 1; s <= subdirectories; ++s) {
            std::string leaf = top + "/S" + std::to_string(s);
            race.directories.push_back(leaf);
            for (int f = 0; f < files_each; ++f) {
                race.file_numbers[leaf + "/F" + std::to_string(f) + ".ASM"] = number++;
            }
            write_leaf(race, leaf);
        }
    }
    race.big = big_file();
    for (const char* name : big_names) race.tree.write(std::string("T/") + name, race.big);
    // Where the links lead: names the walk would count, were it to follow one.
    for (const char* name :
         {"outside/TOP.ASM", "outside/S1/F0.ASM", "outside/S3/BIG.ASM", "outside/F0.ASM"}) {
        race.tree.write(name, "\tnop\r\n");
    }
}

// The names in a watched directory opened since the last look.
std::string opened_in(int fd) {
    std::string names;
    alignas(inotify_event) char events[4096];
    ssize_t n;
    while ((n = read(fd, events, sizeof events)) > 0) {
        for (char* at = events; at < events + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            names += event->len > 0 ? event->name : "(the directory itself)";
            names += ' ';
            at += sizeof(inotify_event) + event->len;
        }
    }
    return names;
}

// Any open of the directory the links lead to, or of what is in it. inotify
// tells every process's opens, and whatever walks the temporary directory
// meanwhile (an indexer, a cleaner, another suite's find) opens these too: so
// a decoy beside the test's own tree, in a temporary directory of its own,
// which no link leads to and no walk from the tree reaches, is watched as
// well. An open outside that comes with opens of the decoy near it is such a
// walker's, not the program's.
struct OutsideWatch {
    using Clock = std::chrono::steady_clock;
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int decoy_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    TempTree decoy;
    Clock::time_point decoy_seen{};
    bool decoy_ever_seen = false;
    explicit OutsideWatch(const RaceTree& race) {
        for (const char* directory : {"outside", "outside/S1", "outside/S3"}) {
            inotify_add_watch(fd, race.tree.path(directory).c_str(), IN_OPEN | IN_ACCESS);
        }
        decoy.write("outside/TOP.ASM", "\tnop\r\n");
        inotify_add_watch(decoy_fd, decoy.path("outside").c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OutsideWatch() {
        close(fd);
        close(decoy_fd);
    }
    bool decoy_opened_lately() {
        if (!opened_in(decoy_fd).empty()) {
            decoy_seen = Clock::now();
            decoy_ever_seen = true;
        }
        return decoy_ever_seen && Clock::now() - decoy_seen < std::chrono::seconds(3);
    }
    // The names opened outside since the last look, by the programs: empty
    // when a walker from elsewhere opened the decoy within seconds of them.
    std::string opened() {
        std::string names = opened_in(fd);
        if (names.empty()) {
            decoy_opened_lately();
            return names;
        }
        // A walker that opened the outside opens the decoy within moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!decoy_opened_lately()) return names;
        std::fprintf(stderr,
                     "opens outside the tree dismissed, another process walked near it: %.200s\n",
                     names.c_str());
        return "";
    }
};

void pause_a_little(std::mt19937& random) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
}

void remove_leaf(const RaceTree& race, const std::string& leaf) {
    for (int f = 0; f < files_each; ++f) {
        unlink((race.start + "/" + leaf + "/F" + std::to_string(f) + ".ASM").c_str());
    }
    unlink((race.start + "/" + leaf + "/BIG.ASM").c_str());
    rmdir((race.start + "/" + leaf).c_str());
}

// One change made and undone, so that the tree is whole again after it.
void change_once(const RaceTree& race, Change change, std::mt19937& random) {
    const std::string& directory = race.directories[random() % race.directories.size()];
    std::string path = race.start + "/" + directory;
    std::string parked = race.away + "/parked";
    switch (change) {
        case Change::renamed_away:
            if (rename(path.c_str(), parked.c_str()) != 0) return;
            pause_a_little(random);
            rename(parked.c_str(), path.c_str());
            return;
        case Change::linked_outside:
        case Change::link_loop: {
            if (rename(path.c_str(), parked.c_str()) != 0) return;
            std::string name = directory.substr(directory.rfind('/') + 1);
            const char* target = change == Change::link_loop ? name.c_str() : race.outside.c_str();
            bool linked = symlink(target, path.c_str()) == 0;
            pause_a_little(random);
            if (linked) unlink(path.c_str());
            rename(parked.c_str(), path.c_str());
            return;
        }
        case Change::removed: {
            // A subdirectory, file by file as rm -r removes it, and made again.
            if (directory.find('/') == std::string::npos) return;
            if (directory == "D07/S3") return;  // it holds a large file
            remove_leaf(race, directory);
            pause_a_little(random);
            write_leaf(race, directory);
            return;
        }
        case Change::unreadable: {
            // A directory, or every other time one of the files.
            std::string target = path;
            if (random() % 2 == 0) {
                auto file = race.file_numbers.begin();
                std::advance(file, static_cast<long>(random() % race.file_numbers.size()));
                target = race.start + "/" + file->first;
            }
            chmod(target.c_str(), 0);
            pause_a_little(random);
            chmod(target.c_str(), target == path ? 0755 : 0644);
            return;
        }
        case Change::special_files: {
            // Swapped in and back by renames over it, so that its name is
            // never missing from a listing.
            auto file = race.file_numbers.begin();
            std::advance(file, static_cast<long>(random() % race.file_numbers.size()));
            std::string name = race.start + "/" + file->first;
            std::string swapped = race.away + "/swapped";
            if (link(name.c_str(), parked.c_str()) != 0) return;
            bool made = random() % 2 == 0
                            ? mkfifo(swapped.c_str(), 0644) == 0
                            : symlink((race.outside + "/F0.ASM").c_str(), swapped.c_str()) == 0;
            if (made && rename(swapped.c_str(), name.c_str()) != 0) unlink(swapped.c_str());
            pause_a_little(random);
            rename(parked.c_str(), name.c_str());
            return;
        }
        case Change::big_file_cut_short: {
            std::string name = race.start + "/" + big_names[random() % 2];
            std::size_t length = random() % big_bytes;
            if (truncate(name.c_str(), static_cast<off_t>(length)) != 0) return;
            pause_a_little(random);
            int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            for (std::size_t at = length; at < race.big.size();) {
                ssize_t n =
                    pwrite(fd, race.big.data() + at, race.big.size() - at, static_cast<off_t>(at));
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            close(fd);
            return;
        }
    }
}

// Changes the tree over and over while it lives, and leaves it whole.
struct Mutator {
    std::atomic<bool> stop{false};
    std::thread thread;
    Mutator(const RaceTree& race, Change change, unsigned seed)
        : thread([this, &race, change, seed] {
              std::mt19937 random(seed);
              while (!stop) change_once(race, change, random);
          }) {}
    ~Mutator() {
        stop = true;
        thread.join();
    }
};

struct Program {
    const char* name;
    const char* path;
    std::vector<std::string> arguments;
    bool one_cpu;
    std::size_t least_rows = 2000;  // in the undisturbed run
};

const Program programs[] = {
    {"vimro", VIMRO_PATH, {"--csv", "*.ASM"}, false},
    {"vimro", VIMRO_PATH, {"--csv", "*.ASM"}, true},
    {"vimro", VIMRO_PATH, {"--csv", "--exclude", "OBJ", "*.ASM"}, false},
    {"vimro", VIMRO_PATH, {"--csv", "--exclude", "OBJ", "*.ASM"}, true},
    // A path and a name whose directories the changes reach, read ahead.
    {"vimro", VIMRO_PATH, {"--csv", "--exclude", "D04\\S1", "--exclude", "OBJ", "*.ASM"}, false},
    // Every CPU: the files are listed on the workers, each opened where it
    // was found, into buffers written in turn; paged and folded too.
    {"dunex", DUNEX_PATH, {"F*.ASM"}, false},
    {"dunex", DUNEX_PATH, {"F*.ASM"}, true},
    {"dunex", DUNEX_PATH, {"--page", "7", "-L9", "F*.ASM"}, false},
    // The large files alone, each listed in pieces on every CPU.
    {"dunex", DUNEX_PATH, {"BIG.ASM"}, false, 2},
};

std::string describe(const Program& program) {
    std::string text = program.name;
    for (const std::string& argument : program.arguments) text += " " + argument;
    return text + (program.one_cpu ? " (one CPU)" : " (every CPU)");
}

std::string slashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

// A row or a file's listing, by the file's path below the start ("D03/S2/F5.ASM").
using Rows = std::map<std::string, std::string>;

Rows vimro_rows(const std::string& out) {
    Rows rows;
    std::size_t at = out.find('\n');  // after the header
    while (at != std::string::npos && at + 1 < out.size()) {
        std::size_t end = out.find('\n', at + 1);
        std::string line = out.substr(at + 1, end - at - 1);
        at = end;
        std::size_t name = line.find(',');
        std::size_t extension = line.find(',', name + 1);
        std::size_t counts = line.find(',', extension + 1);
        std::string key =
            slashes(line.substr(0, name)) + line.substr(name + 1, extension - name - 1);
        if (counts > extension + 1) key += "." + line.substr(extension + 1, counts - extension - 1);
        rows[key] = line;
    }
    return rows;
}

// Each file's listing: a form feed, a header line, its path, its lines; the
// pages after its first (their headers end in " page K") joined to it.
Rows dunex_rows(const std::string& out) {
    Rows rows;
    for (std::size_t at = out.find('\f'); at != std::string::npos;) {
        std::size_t next = out.find('\f', at + 1);
        std::string listing = out.substr(at, next == std::string::npos ? next : next - at);
        std::size_t path = listing.find('\n') + 2;  // after the "\" that starts it
        std::string header = listing.substr(path, listing.find('\r', path) - path);
        std::size_t page = header.find(" page ");
        rows[slashes(header.substr(0, page))] += listing;
        at = next;
    }
    return rows;
}

// The paths that the lines on standard error name: "vimro: ./D03/S2: reason".
std::vector<std::string> told_paths(const std::string& err) {
    std::vector<std::string> paths;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        std::string line = err.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? err.size() : end + 1;
        std::size_t begin = line.find(": ");
        if (begin == std::string::npos) continue;
        begin += 2;
        if (line.compare(begin, 2, "./") == 0) begin += 2;
        std::size_t close = line.find(": ", begin);
        if (close != std::string::npos) paths.push_back(line.substr(begin, close - begin));
    }
    return paths;
}

bool is_told(const std::vector<std::string>& told, const std::string& file) {
    for (const std::string& path : told) {
        if (file == path || file.compare(0, path.size() + 1, path + "/") == 0) return true;
    }
    return false;
}

std::string directory_of(const std::string& file) { return file.substr(0, file.rfind('/') + 1); }

bool is_big(const std::string& file) { return file.find("BIG.ASM") != std::string::npos; }

// vimro's row of a large file read at some length of it: statements alone up
// to its half, the half's statements and comment lines with a blank after
// each past it (a line cut short counts as one).
bool is_one_length_of_big(const std::string& row) {
    // directory,name,extension,total,statements,comment lines,commented statements,blank lines
    std::vector<long> fields;
    for (std::size_t at = row.find(','); at != std::string::npos; at = row.find(',', at + 1)) {
        fields.push_back(std::atol(row.c_str() + at + 1));
    }
    if (fields.size() != 7) return false;
    long total = fields[2], statements = fields[3], comments = fields[4], commented = fields[5],
         blank = fields[6];
    long half = static_cast<long>((big_bytes / 2 + sizeof statement - 2) / (sizeof statement - 1));
    if (commented != 0) return false;
    // Cut in a statement's line, what is left of it may be blank.
    if (comments == 0) return statements + blank == total && blank <= 1 && statements <= half;
    return statements == half && total == half + comments + blank &&
           (blank == comments || blank + 1 == comments);
}

// dunex's listing of a large file read at some length of it: the undisturbed
// listing up to some byte of a row (a line cut short), that row then ended.
bool is_one_length_of_listing(const std::string& listing, const std::string& whole) {
    std::string_view shown(listing);
    if (shown.size() >= 2 && shown.substr(shown.size() - 2) == "\r\n") {
        shown.remove_suffix(2);
    }
    return whole.compare(0, shown.size(), shown) == 0;
}

// Every row the undisturbed run's, or missing with a reason; no row that it
// lacks. A file that was not in its directory when the walk listed it is not
// missing: its whole directory was away, or, where files change one by one
// (removed, or swapped for what the walk does not list), it was away itself.
void check_rows(const Program& program, const Rows& undisturbed, const RunResult& run,
                bool files_change_alone) {
    Rows rows = std::string(program.name) == "vimro" ? vimro_rows(run.out) : dunex_rows(run.out);
    std::vector<std::string> told = told_paths(run.err);
    std::map<std::string, int> missing_in;  // directory: rows missing in it
    std::map<std::string, int> rows_in;
    for (const auto& [file, row] : undisturbed) {
        ++rows_in[directory_of(file)];
        if (rows.count(file) == 0) ++missing_in[directory_of(file)];
    }
    for (const auto& [file, row] : rows) {
        auto expected = undisturbed.find(file);
        ASSERT_NE(expected, undisturbed.end()) << describe(program) << ": a row of no file of the "
                                               << "tree: " << row << "\n"
                                               << run.err;
        if (row == expected->second) continue;
        bool vimro = std::string(program.name) == "vimro";
        // dunex names a file before it opens it: one that failed to open has
        // its name alone, and a message.
        bool cut_short_and_told =
            !vimro && is_told(told, file) && expected->second.compare(0, row.size(), row) == 0;
        // A large file that changed under its pieces is told; else its listing
        // is that of one length of it.
        bool big_and_told = !vimro && is_big(file) && is_told(told, file);
        bool one_length = is_big(file) && (vimro ? is_one_length_of_big(row)
                                                 : is_one_length_of_listing(row, expected->second));
        EXPECT_TRUE(cut_short_and_told || big_and_told || one_length)
            << describe(program) << ": " << row << " is not " << expected->second << "\n"
            << run.err;
    }
    for (const auto& [file, row] : undisturbed) {
        if (rows.count(file) != 0 || is_told(told, file) || files_change_alone) continue;
        std::string directory = directory_of(file);
        EXPECT_EQ(missing_in[directory], rows_in[directory])
            << describe(program) << ": " << file << " is missing, and nothing says why:\n"
            << run.err;
    }
}

class TreeRace : public ::testing::TestWithParam<Change> {};

TEST_P(TreeRace, EveryRunEndsWithTheUndisturbedRowsOrTheirReasons) {
    SKIP_UNLESS_POSIX("links, FIFOs and inotify");
    Change change = GetParam();
    // Permission bits stop root's programs only as another user.
    bool unprivileged = change == Change::unreadable;
    if (unprivileged && !permissions_can_be_tested()) {
        GTEST_SKIP() << "no unprivileged user that can enter the temporary directory";
    }
    RaceTree race;
    make_race_tree(race);
    OutsideWatch watch(race);
    std::vector<Rows> undisturbed;
    RunOptions options;
    options.working_directory = race.start;
    options.unprivileged = unprivileged;
    options.time_limit = 30;
    for (const Program& program : programs) {
        options.cpus.clear();
        if (program.one_cpu) options.cpus = {first_usable_cpu()};
        RunResult run = run_program(program.path, program.arguments, options);
        ASSERT_EQ(run.status, 0) << describe(program) << run.err;
        ASSERT_EQ(run.err, "") << describe(program);
        undisturbed.push_back(std::string(program.name) == "vimro" ? vimro_rows(run.out)
                                                                   : dunex_rows(run.out));
        ASSERT_GE(undisturbed.back().size(), program.least_rows) << describe(program);
    }
    unsigned runs = runs_each();
    for (unsigned round = 0; round < runs; ++round) {
        for (std::size_t p = 0; p < std::size(programs); ++p) {
            const Program& program = programs[p];
            options.cpus.clear();
            if (program.one_cpu) options.cpus = {first_usable_cpu()};
            RunResult run;
            {
                Mutator mutator(race, change, round * 31 + static_cast<unsigned>(p));
                run = run_program(program.path, program.arguments, options);
            }
            ASSERT_TRUE(run.status == 0 || run.status == 1)
                << describe(program) << " ended with " << run.status << " in run " << round
                << " (142: it hung and its alarm ended it)\n"
                << run.err;
            check_rows(program, undisturbed[p], run,
                       change == Change::removed || change == Change::special_files);
            EXPECT_EQ(watch.opened(), "") << describe(program) << " opened outside the tree";
            if (::testing::Test::HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, TreeRace,
                         ::testing::Values(Change::renamed_away, Change::linked_outside,
                                           Change::link_loop, Change::removed, Change::unreadable,
                                           Change::special_files, Change::big_file_cut_short),
                         [](const ::testing::TestParamInfo<Change>& info) {
                             return std::string(change_name(info.param));
                         });

}  // namespace
