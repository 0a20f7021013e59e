// The file writer ended by a signal in the middle of its write: POSIX only.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/file_write.h"
#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace {

int pending_signal = 0;

void send_pending_signal(FileWriteStep step) {
    if (step == FileWriteStep::renaming) std::raise(pending_signal);
}

// The old file stays whole, and the temporary file goes before the signal
// ends the run as it would have without ZEB's handler.
TEST(FileWriteSignals, AnEndingSignalDuringTheWriteRemovesTheTemporaryFile) {
    TempTree tree;
    WorkingDirectory here(tree.root());
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        tree.write("T.TXT", "old");
        pending_signal = signal_number;
        EXPECT_EXIT(
            {
                set_file_write_hook(send_pending_signal);
                write_file("T.TXT", "new");
            },
            ::testing::KilledBySignal(signal_number), "")
            << signal_number;
        EXPECT_EQ(names_in(tree.root()), ".dostools.lock T.TXT ") << signal_number;
        EXPECT_EQ(read_file(tree.path("T.TXT")), "old");
    }
}

}  // namespace
