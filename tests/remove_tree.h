// Removes a tree of any depth, also one deeper than a path can name: shared by
// the tests' trees and the walk's fuzz target.
#pragma once

#include <string>

// Everything below root; root itself stays.
void remove_tree_below(const std::string& root);
