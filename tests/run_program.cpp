/*
 * Builds two conveniences on run_program: a plain run in a directory, and a pair of runs that
 * checks that the number of CPUs does not change the result.
 */
#include "tests/run_program.h"

#include <gtest/gtest.h>

RunResult run_in(const std::string& directory, const std::string& program,
                 const std::vector<std::string>& arguments, const std::string& input) {
    RunOptions options;
    options.working_directory = directory;
    options.input = input;
    return run_program(program, arguments, options);
}

RunResult run_on_every_cpu_and_one(const std::string& program,
                                   const std::vector<std::string>& arguments, RunOptions options) {
    RunResult all = run_program(program, arguments, options);
    // The options are a copy, so the caller's CPU list stays as it was.
    options.cpus = {first_usable_cpu()};
    RunResult one = run_program(program, arguments, options);
    EXPECT_EQ(one.out, all.out);
    EXPECT_EQ(one.err, all.err);
    EXPECT_EQ(one.status, all.status);
    return all;
}
