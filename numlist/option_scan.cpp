/*
 * Reads the options out of the command line: scan_options offers each argument to take_option,
 * which stores what it recognizes and leaves the rest alone. When an option is repeated, the later
 * value replaces the earlier one.
 */
#include "numlist/option_scan.h"

namespace {

bool is_number_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when the argument is an option that counts.
bool take_option(const char* argument, ListingOptions& options) {
    if (argument[0] != '-') return false;
    // For a lone "-" this is the terminating NUL, which matches no option, so the argument is not
    // counted.
    char kind = argument[1];
    if (is_digit(kind)) {
        options.lines_to_show = absolute_value(read_number(argument + 1));
        return true;
    }
    if (kind == 'L' || kind == 'l') {
        // -L without digits reads as 0: folding is on, but a column of 0 breaks no row.
        options.fold_column = absolute_value(read_number(argument + 2));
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

std::int16_t read_number(const char* text) {
    while (is_number_blank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // The value is cut to 16 bits after every digit, so 40000 becomes -25536, which absolute_value
    // turns into 25536.
    std::int16_t value = 0;
    while (is_digit(*text)) value = static_cast<std::int16_t>(value * 10 + (*text++ - '0'));
    return negative ? static_cast<std::int16_t>(-value) : value;
}

std::int16_t absolute_value(std::int16_t value) {
    // -32768 has no positive counterpart in 16 bits and stays negative.
    return value < 0 ? static_cast<std::int16_t>(-value) : value;
}

int scan_options(int argc, char** argv, ListingOptions& options) {
    int first_file_index = 1;
    for (int i = 1; i < argc; ++i) {
        if (take_option(argv[i], options)) ++first_file_index;
    }
    return first_file_index;
}
