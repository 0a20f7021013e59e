#pragma once

// Test-only: a file F.C in a fresh tree, listed by list_file with the output
// captured, for the tests of the listing and of its pages.

#include <gtest/gtest.h>

#include <string>

#include "dunex/numbered_display.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace dunex {

class ListFileFixture : public ::testing::Test {
  protected:
    // The listing as list_file writes it after the file's own header.
    std::string listing(const std::string& bytes, const ListingOptions& options) {
        tree.write("F.C", bytes);
        out_capture_begin();
        list_file("", "F.C", options, state);
        return out_capture_end();
    }
    TempTree tree;
    WorkingDirectory here{tree.root()};
    ListingState state;
};

}  // namespace dunex
