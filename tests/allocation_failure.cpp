/*
 * Runs a program once without a limit, then again and again with one more allocation allowed each
 * time, from 0 up. A run that reports being out of memory must end in the designed way, with
 * output that the complete run also began with. The series ends at the first run in which no
 * allocation was refused.
 */
#include "tests/allocation_failure.h"

#include <gtest/gtest.h>

namespace {

// More than any fixture of the tests needs: a run that still fails here is a loop.
constexpr long most_allocations = 100000;

std::string designed_line(const LinkedProgram& program) {
    // With no line designed, the empty text makes the ending check hold and leaves the whole
    // output for the comparison with the complete run.
    if (program.out_of_memory_line == nullptr) return "";
    return std::string(program.out_of_memory_line) + "\r\n";
}

void expect_out_of_memory_end(const LinkedProgram& program, const RunResult& complete,
                              const RunResult& refused, long allowed) {
    EXPECT_EQ(refused.status, 1) << "after " << allowed << " allocations";
    EXPECT_EQ(refused.err, std::string(program.name) + ": out of memory\n")
        << "after " << allowed << " allocations";
    std::string line = designed_line(program);
    bool ends_in_line =
        refused.out.size() >= line.size() &&
        refused.out.compare(refused.out.size() - line.size(), line.size(), line) == 0;
    EXPECT_TRUE(ends_in_line) << "after " << allowed << " allocations: " << refused.out;
    // Without the line at the end there is nothing to cut off, and the length below could wrap
    // round.
    if (!ends_in_line) return;
    std::string produced = refused.out.substr(0, refused.out.size() - line.size());
    // If the complete run wrote A, B, C and this one A, B and the line, then A, B is left and must
    // open the complete output. Output longer than the complete one fails too.
    EXPECT_EQ(complete.out.compare(0, produced.size(), produced), 0)
        << "after " << allowed << " allocations, not what the run had produced: " << produced;
}

}  // namespace

std::vector<std::string> expect_every_allocation_failure_ends_the_run(
    const LinkedProgram& program, const std::vector<std::string>& arguments,
    const RunOptions& options) {
    RunResult complete = run_linked(program, arguments, options, -1);
    EXPECT_EQ(complete.status, 0) << complete.err;
    std::vector<std::string> outputs;
    for (long allowed = 0; allowed < most_allocations; ++allowed) {
        RunResult run = run_linked(program, arguments, options, allowed);
        if (run.err.find("out of memory") == std::string::npos) {
            EXPECT_EQ(run.status, complete.status) << "after " << allowed << " allocations";
            EXPECT_EQ(run.out, complete.out) << "after " << allowed << " allocations";
            EXPECT_EQ(run.err, complete.err) << "after " << allowed << " allocations";
            // A run can lose an allocation and still finish as the complete one does, by a way
            // that needs less memory. Only a run with none refused shows that later limits would
            // change nothing.
            if (!run.allocation_refused) return outputs;
            continue;
        }
        expect_out_of_memory_end(program, complete, run, allowed);
        outputs.push_back(run.out);
    }
    ADD_FAILURE() << "still out of memory after " << most_allocations << " allocations";
    return outputs;
}
