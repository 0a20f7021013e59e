// ZEB holds no whole copy of its source: a pipe is staged in a file that no
// name holds, and the memory stays the same whatever the source's size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_program.h"
#include "tests/sanitizers.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

const std::string lines =
    crlf(sjis("開始:\tmov\tax,合計値 ; 合計値を\n\tdb\t'表示', `ソ`\n@@ループ:\tcall\t表示する\n"
              "COMMENT # 値\n 合計 #\n\tjmp\t@@ループ\n"));
// No line that takes a note.
const std::string quiet =
    crlf(sjis("開始:\tmov\tax,合計値 ; 合計値を\n\tdb\t'表示'\n"
              "COMMENT # 値\n 合計 #\n\tjmp\t開始\n"));

// The bytes written to a pipe from a thread of the test's own, which closes
// its end once they are all in: ZEB's standard input is then no file.
struct PipeFeed {
    int read_end = -1;
    std::thread writer;

    PipeFeed(const std::string& block, std::size_t times) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        read_end = ends[0];
        writer = std::thread([write_end = ends[1], &block, times] {
            for (std::size_t i = 0; i < times; ++i) {
                if (write(write_end, block.data(), block.size()) !=
                    static_cast<ssize_t>(block.size())) {
                    break;
                }
            }
            close(write_end);
        });
    }
    ~PipeFeed() {
        writer.join();
        close(read_end);
    }
};

TEST(ZebFlat, APipeIsStagedAndNothingOfItStaysBehind) {
    TempTree tree;
    const std::string source = lines + lines;
    RunResult from_file = run_in(tree.root(), ZEB_PATH, {"F.TXT"}, source);
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    tree.make_dir("Sub");
    RunOptions options;
    options.working_directory = tree.root();
    RunResult from_pipe;
    {
        PipeFeed feed(source, 1);
        options.input_fd = feed.read_end;
        from_pipe = run_program(ZEB_PATH, {"SUB\\T.TXT"}, options);
    }
    EXPECT_EQ(from_pipe.status, 0) << from_pipe.err;
    EXPECT_EQ(from_pipe.out, from_file.out);
    EXPECT_EQ(from_pipe.err, from_file.err);
    EXPECT_EQ(read_file(tree.path("Sub/T.TXT")), read_file(tree.path("F.TXT")));
    EXPECT_EQ(names_in(tree.path("Sub")), ".dostools.lock T.TXT ");
}

// A pipe longer than a block is read once past the block that tells its
// encoding, its converted text and notes staged until nothing is refused;
// one that is UTF-8 to its end is staged whole and read twice. Either way
// it gives what the same bytes give from a file, and a refusal in its last
// block writes nothing and leaves nothing.
TEST(ZebFlat, APipeGivesWhatAFileGivesAndARefusalInItsLastBlockWritesNothing) {
    auto repeated = [](const std::string& piece, std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += piece;
        return text;
    };
    const std::size_t mib = 1 << 20;
    // A note every 64 KiB or so (a 0x5C second byte in backquotes).
    const std::string noted = repeated(quiet, 64 * 1024) + lines;
    std::string names;
    for (int i = 0; i < 1001; ++i) names += sjis("値") + std::to_string(i) + "\r\n";
    struct Case {
        const char* label;
        std::string source;
        int status;
    };
    const Case cases[] = {
        {"Shift-JIS with notes", repeated(noted, 5 * mib / 2), 0},
        {"ASCII blocks, then Shift-JIS",
         repeated("\tmov\tax,1 ; start\r\n", 3 * mib / 2) + repeated(noted, mib), 0},
        {"UTF-8", repeated("合計:\tmov\tax,値 ; 合計\r\n", 5 * mib / 2), 0},
        {"LF lines and no last line end", repeated(sjis("値\n合計 dw 1\n"), 2 * mib) + "x", 0},
        {"_KNJ_ in the last block", repeated(noted, 5 * mib / 2) + "; _KNJ_001\r\n", 1},
        {"past 1000 records in the last block", repeated(noted, 5 * mib / 2) + names, 1},
    };
    for (const Case& c : cases) {
        TempTree tree;
        RunResult from_file = run_in(tree.root(), ZEB_PATH, {"F.TXT"}, c.source);
        EXPECT_EQ(from_file.status, c.status) << c.label << from_file.err;
        RunOptions options;
        options.working_directory = tree.root();
        RunResult from_pipe;
        {
            PipeFeed feed(c.source, 1);
            options.input_fd = feed.read_end;
            from_pipe = run_program(ZEB_PATH, {"P.TXT"}, options);
        }
        EXPECT_EQ(from_pipe.status, c.status) << c.label;
        EXPECT_TRUE(from_pipe.out == from_file.out) << c.label;
        EXPECT_EQ(from_pipe.err, from_file.err) << c.label;
        if (c.status == 0) {
            EXPECT_EQ(read_file(tree.path("P.TXT")), read_file(tree.path("F.TXT"))) << c.label;
            EXPECT_EQ(names_in(tree.root()), ".dostools.lock F.TXT P.TXT ") << c.label;
        } else {
            EXPECT_EQ(from_pipe.out, "") << c.label;
            EXPECT_EQ(names_in(tree.root()), ".dostools.lock ") << c.label;
        }
    }
}

// The descriptors of the process that name a file of the directory: the
// staged file, which has no name there.
bool holds_file_in(pid_t pid, const std::string& directory) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int fd = 3; fd < 64; ++fd) {
        char target[PATH_MAX];
        ssize_t n = readlink((fds + "/" + std::to_string(fd)).c_str(), target, sizeof target);
        if (n > 0 &&
            std::string(target, static_cast<std::size_t>(n)).rfind(directory + "/", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Ended by a signal, or killed, while the pipe's bytes are still coming:
// the directory holds nothing of the run, neither then nor after.
TEST(ZebFlat, ARunEndedWhileItStagesAPipeLeavesNothing) {
    for (int signal_number : {SIGTERM, SIGINT, SIGKILL}) {
        TempTree tree;
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(ends[0], STDIN_FILENO);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            if (chdir(tree.root().c_str()) != 0) _exit(125);
            // As a shell in the foreground leaves them, whatever the test's.
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            alarm(30);
            execl(ZEB_PATH, ZEB_PATH, "T.TXT", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[0]);
        ASSERT_EQ(write(ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        bool staging = false;
        for (int i = 0; i < 3000 && !staging; ++i) {
            staging = holds_file_in(child, tree.root());
            if (!staging) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(staging) << signal_number;
        EXPECT_EQ(names_in(tree.root()), "") << signal_number;
        kill(child, signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        close(ends[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
        EXPECT_EQ(names_in(tree.root()), "") << signal_number;
    }
}

// Some 80 MB of source, from a file and from a pipe, under an address-space
// limit of 24 MiB, in which the program, its libraries and a few blocks fit,
// and no copy of the source.
TEST(ZebFlat, ASourceMuchLargerThanTheMemoryLimitIsConverted) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    TempTree tree;
    // No line that takes a note: a note a line would fill standard error.
    std::string block;
    while (block.size() < 64 * 1024) block += quiet;
    const std::size_t times = 80'000'000 / block.size();
    RunResult one = run_in(tree.root(), ZEB_PATH, {"ONE.TXT"}, block);
    ASSERT_EQ(one.status, 0) << one.err;
    {
        std::string whole;
        whole.reserve(block.size() * times);
        for (std::size_t i = 0; i < times; ++i) whole += block;
        tree.write("SOURCE.ASM", whole);
    }
    RunOptions options;
    options.working_directory = tree.root();
    options.address_space_limit = 24u << 20;
    options.stdout_path = tree.path("OUT.ZEB");
    options.input_fd = open(tree.path("SOURCE.ASM").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(options.input_fd, 0);
    RunResult from_file = run_program(ZEB_PATH, {"FILE.TXT"}, options);
    close(options.input_fd);
    EXPECT_EQ(from_file.status, 0) << from_file.err;
    const std::string out = read_file(tree.path("OUT.ZEB"));
    EXPECT_EQ(out.size(), one.out.size() * times);
    EXPECT_EQ(out.substr(0, one.out.size()), one.out);
    EXPECT_EQ(out.substr(out.size() - one.out.size()), one.out);
    EXPECT_EQ(read_file(tree.path("FILE.TXT")), read_file(tree.path("ONE.TXT")));

    RunResult from_pipe;
    {
        PipeFeed feed(block, times);
        options.input_fd = feed.read_end;
        from_pipe = run_program(ZEB_PATH, {"PIPE.TXT"}, options);
    }
    EXPECT_EQ(from_pipe.status, 0) << from_pipe.err;
    EXPECT_EQ(read_file(tree.path("OUT.ZEB")), out);
    EXPECT_EQ(read_file(tree.path("PIPE.TXT")), read_file(tree.path("ONE.TXT")));
}

}  // namespace
