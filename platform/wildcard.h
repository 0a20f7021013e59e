// DOS wildcard matching of one name against the last component of a search path.
#pragma once

#include <string_view>

// The pattern and the name each split at their last "." into a name part and an
// extension; "*" matches the rest of a part, "?" one character or nothing once the
// part has ended, anything else one equal character (ASCII letters without case).
// An empty pattern matches nothing.
bool dos_match(std::string_view pattern, std::string_view name);
