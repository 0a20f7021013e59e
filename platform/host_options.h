// The host's own options: words of the form --name that stand in front of the
// arguments a program's DOS design reads, and which that design never sees.
// Each program names its set; --help and --version belong to every set.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "platform/std_output.h"

// What an option's value must be; a value is the next argument, or follows
// the first "=" of the word itself (--page=60).
enum class OptionValue {
    none,    // a flag, which takes no value: --utf8
    number,  // a whole number from 1 to largest_option_number: --page 60
    count,   // a whole number from 0 to largest_option_number: --max-depth 0
    name,    // any text but the empty one: --exclude OBJ
};

inline constexpr long long largest_option_number = 2147483647;

struct HostOption {
    std::string_view name;  // with its two dashes: "--json"
    OptionValue value = OptionValue::none;
};

// The encoding options of the programs that write host names and file bytes.
inline constexpr HostOption utf8_option{"--utf8"};
inline constexpr HostOption sjis_option{"--sjis"};

// The command line split, without a copy (a failed allocation here would end
// the program before it knows which out-of-memory line is its own): argv is
// reordered so that the words of the options come first, then argv[0], then
// the designed arguments, so that designed_argv is a command line as the
// design reads it, its own name first.
struct HostCommandLine {
    bool valid = true;                    // false: its lines on standard error are written
    std::span<const HostOption> options;  // the program's set
    char** option_words = nullptr;
    int option_word_count = 0;     // the options and their values, "--" not among them
    bool ended_by_dashes = false;  // a "--" stood between the options and the designed arguments
    int designed_argc = 0;
    char** designed_argv = nullptr;  // [0] the program's name, then the designed arguments
};

// Takes the options from the front of the command line, in any order, until
// the first other argument or "--" (which is dropped). An option that takes a
// value takes what follows its first "=", or else the next argument, whatever
// it is. A lone -h, -? or /? as the only argument is --help. Each bad value
// (a value given to a flag, one that is not of the option's kind, the empty
// one) is one line on standard error, in order, and the scan goes on; an
// unknown --word, or a value missing at the end, is one more line and ends it.
// Any of them makes the command line invalid: the program ends with status 1.
HostCommandLine scan_host_options(int argc, char** argv, std::span<const HostOption> options);

// The value of an OptionValue::number or count option that the scan let through.
long long option_number(std::string_view value);

// For each designed argument, whether it is a host option of the program's
// set typed after the first designed argument (with or without "=VALUE"), or
// the value that such an option would take: a word meant as an option, which
// the design reads as one of its own. None after a "--".
std::vector<bool> misplaced_options(const HostCommandLine& line);

// "program: --json after WHERE; host options go in front" on standard error
// for each misplaced option (not for the values), in order.
void note_misplaced_options(const HostCommandLine& line, const std::vector<bool>& misplaced,
                            std::string_view where);

// The same, where what follows "after" depends on the option's place: the
// text of designed argument i is where_at[i].
void note_misplaced_options(const HostCommandLine& line, const std::vector<bool>& misplaced,
                            const std::vector<std::string_view>& where_at);

// Of the options named, the one given last; empty when none was given.
std::string_view last_given(const HostCommandLine& line,
                            std::initializer_list<std::string_view> names);

// The values of an option that takes one, in command-line order.
std::vector<std::string_view> option_values(const HostCommandLine& line, std::string_view name);

// The last of --utf8 and --sjis given, automatic when neither.
OutputForm output_form_given(const HostCommandLine& line);

// A command line the program cannot use: "program: --name: why" on standard
// error, and false, so that the program ends with status 1.
bool reject_option_value(std::string_view name, std::string_view why);

// For --help writes help_text (English, ASCII, LF line ends) as it is, for
// --version "name VERSION" and LF, whichever of them came last; then true.
// Otherwise false, nothing written.
bool answer_help_or_version(const HostCommandLine& line, std::string_view name,
                            std::string_view help_text);
