#include "dunex/option_scan.h"

#include <limits>

#include "platform/dos_text.h"

namespace dunex {

namespace {

bool is_number_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// Leading blanks, one sign, decimal digits: the absolute value of the number,
// exact; no digit gives 0, and a number too large for the counter gives the
// largest value, which no file reaches (no limit, no break).
std::int64_t read_number(const char* text) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    while (is_number_blank(*text)) ++text;
    if (*text == '+' || *text == '-') ++text;  // the sign goes with the absolute value
    std::int64_t value = 0;
    for (; is_digit(*text); ++text) {
        int digit = *text - '0';
        if (value > (largest - digit) / 10) return largest;
        value = value * 10 + digit;
    }
    return value;
}

// True when the argument is an option that counts.
bool take_option(const char* argument, ListingOptions& options) {
    if (argument[0] != '-') return false;
    char kind = argument[1];
    if (is_digit(kind)) {
        options.lines_to_show = read_number(argument + 1);
        return true;
    }
    if (kind == 'L' || kind == 'l') {
        options.fold_column = read_number(argument + 2);
        options.fold_on = true;
        return true;
    }
    if (kind == 'G' || kind == 'g') {
        options.no_numbers = true;
        return true;
    }
    return false;
}

}  // namespace

int scan_options(int argc, char** argv, ListingOptions& options) {
    int first_file_index = 1;
    for (int i = 1; i < argc; ++i) {
        if (take_option(argv[i], options)) ++first_file_index;
    }
    return first_file_index;
}

bool is_counted_option(const char* argument) {
    ListingOptions ignored;
    return take_option(argument, ignored);
}

}  // namespace dunex
