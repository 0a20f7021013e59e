/*
 * Splits a command line into the host's options and the arguments left for the program's own
 * design, then answers questions about the result. scan_host_options checks names and values and
 * reorders argv in place; its result points into argv and the caller's option table, so both must
 * outlive it. Later queries walk the option words again through for_each_given without repeating
 * the checks, so they rely on a scan that accepted the line. Options typed too late are marked by
 * misplaced_options among the designed arguments and reported from those marks.
 */
#include "platform/host_options.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/process.h"
#include "platform/std_output.h"

namespace {

constexpr HostOption help_option{"--help"};
constexpr HostOption version_option{"--version"};

// What people type for help where --help is not known: only as the only
// argument, for anywhere else these words are the design's own.
bool is_help_word(std::string_view word) { return word == "-h" || word == "-?" || word == "/?"; }

// The program's set is searched first, so an entry there named --help or --version would win over
// the built-in one. The match is exact, case included; null means an unknown word.
const HostOption* option_named(std::string_view word, std::span<const HostOption> options) {
    for (const HostOption& option : options) {
        if (option.name == word) return &option;
    }
    if (word == help_option.name) return &help_option;
    if (word == version_option.name) return &version_option;
    return nullptr;
}

// Two dashes and more: "--" alone ends the options, and "-x" is the design's
// own (dunex's options).
bool looks_like_option(std::string_view word) {
    return word.size() > 2 && word[0] == '-' && word[1] == '-';
}

// A word split at its first "=": --page=60 is --page with the value 60.
struct OptionWord {
    std::string_view name;
    std::string_view value;
    // Tells --page= from --page: the value is empty in both, but the first is refused for it,
    // while the second takes the next argument.
    bool has_value = false;
};

OptionWord split_option_word(std::string_view word) {
    std::size_t at = word.find('=');
    if (at == std::string_view::npos) return {word, {}, false};
    return {word.substr(0, at), word.substr(at + 1), true};
}

bool is_option_number(std::string_view value, long long smallest) {
    // Ten characters are as many as the largest number has, and even 9999999999 fits a long long,
    // so the sum below cannot overflow. Leading zeros count: 0000000060 is 60, but one more zero
    // in front is refused.
    if (value.empty() || value.size() > 10) return false;
    long long number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return number >= smallest && number <= largest_option_number;
}

// "program: --name: why" on standard error.
void note_option_problem(std::string_view name, std::string_view why) {
    std::string text = path_for_message(name);
    text += ": ";
    text.append(why.data(), why.size());
    write_note(text);
}

// A value the option cannot take is told of, with the value quoted; false then.
bool check_value(const HostOption& option, std::string_view value) {
    std::string quoted = "\"" + path_for_message(value) + "\"";
    switch (option.value) {
        case OptionValue::none:
            return true;
        case OptionValue::number:
            if (is_option_number(value, 1)) return true;
            note_option_problem(option.name, quoted + " is not a number from 1 to " +
                                                 std::to_string(largest_option_number));
            return false;
        case OptionValue::count:
            if (is_option_number(value, 0)) return true;
            note_option_problem(option.name, quoted + " is not a number from 0 to " +
                                                 std::to_string(largest_option_number));
            return false;
        case OptionValue::name:
            if (!value.empty()) return true;
            note_option_problem(option.name, quoted + " is not a name");
            return false;
    }
    return false;
}

HostCommandLine refused(const std::string& why) {
    write_note(why);
    HostCommandLine line;
    line.valid = false;
    return line;
}

// take(name, value) for every option given, in order; value empty for an
// option that takes none.
template <typename Take>
void for_each_given(const HostCommandLine& line, Take take) {
    // Must step through the words just as the scan did, or a value could be taken for an option.
    // For --exclude --json the index moves over --json, so take gets it as a value and not as a
    // name.
    for (int i = 0; i < line.option_word_count; ++i) {
        std::string_view word = line.option_words[i];
        if (is_help_word(word)) {  // only ever the only argument
            take(help_option.name, std::string_view());
            continue;
        }
        OptionWord given = split_option_word(word);
        const HostOption* option = option_named(given.name, line.options);
        // The scan accepted this word, so option is not null, and a value missing from the word
        // itself is known to stand next.
        if (option->value != OptionValue::none && !given.has_value) {
            given.value = line.option_words[++i];
        }
        take(option->name, given.value);
    }
}

}  // namespace

HostCommandLine scan_host_options(int argc, char** argv, std::span<const HostOption> options) {
    int end = 1;  // the first argument after the options
    bool dashes = false;
    bool bad = false;
    // The loop would leave such a word to the design, as it lacks the two dashes. With end past
    // it, it counts as an option word, which for_each_given turns into --help.
    if (argc == 2 && is_help_word(argv[1])) end = 2;
    for (; end < argc; ++end) {
        std::string_view word = argv[end];
        if (word == "--") {
            dashes = true;
            break;
        }
        if (!looks_like_option(word)) break;
        OptionWord given = split_option_word(word);
        const HostOption* option = option_named(given.name, options);
        if (option == nullptr) {
            return refused("unknown option " + path_for_message(given.name) +
                           " (--help lists the options)");
        }
        if (option->value == OptionValue::none) {
            if (given.has_value) {
                note_option_problem(option->name, "takes no value");
                bad = true;
            }
            continue;
        }
        if (!given.has_value) {
            if (end + 1 >= argc) return refused(path_for_message(word) + " needs a value");
            // Moving end here keeps the value from being read as an option or as the closing "--":
            // in --exclude -- --sjis the dashes are the value and --sjis is still scanned.
            given.value = argv[++end];
        }
        if (!check_value(*option, given.value)) bad = true;
    }
    HostCommandLine line;
    // Returns before argv is reordered and with no option words, so the functions that walk them
    // find none.
    if (bad) {
        line.valid = false;
        return line;
    }
    line.options = options;
    line.option_words = argv;
    line.option_word_count = end - 1;
    line.ended_by_dashes = dashes;
    if (argc < 1) return line;
    // The program's name moves behind the option words, over the "--" if one
    // ends them, so that it stands right in front of the designed arguments.
    int name_at = end - 1;
    if (dashes) {
        // For p --json -- A, end is 2: the swap gives -- --json p A, rotating the first two gives
        // --json -- p A, and the designed command line starts at index 2.
        std::swap(argv[0], argv[end]);
        name_at = end;
    }
    // Keeps the option words in their order, on which last_given depends. Without dashes p --json
    // A becomes --json p A, the name at index 1; what stands from end on does not move.
    std::rotate(argv, argv + 1, argv + end);
    line.designed_argv = argv + name_at;
    line.designed_argc = argc - name_at;
    return line;
}

// Checks nothing itself: 12 is read as 1, then 1 * 10 + 2. Other text than the scan accepts gives
// a meaningless number or overflows.
long long option_number(std::string_view value) {
    long long number = 0;
    for (char c : value) number = number * 10 + (c - '0');
    return number;
}

std::vector<bool> misplaced_options(const HostCommandLine& line) {
    std::vector<bool> misplaced(static_cast<std::size_t>(std::max(line.designed_argc, 0)), false);
    if (line.ended_by_dashes) return misplaced;
    for (int i = 2; i < line.designed_argc; ++i) {
        std::string_view word = line.designed_argv[i];
        if (!looks_like_option(word)) continue;
        OptionWord given = split_option_word(word);
        const HostOption* option = option_named(given.name, line.options);
        if (option == nullptr) continue;
        misplaced[static_cast<std::size_t>(i)] = true;
        // The value is marked and stepped over whatever it looks like, as the scan would take it.
        // In A --page 60 B both --page and 60 are marked; a --page that ends the line is marked
        // alone.
        if (option->value != OptionValue::none && !given.has_value && i + 1 < line.designed_argc) {
            misplaced[static_cast<std::size_t>(++i)] = true;
        }
    }
    return misplaced;
}

void note_misplaced_options(const HostCommandLine& line, const std::vector<bool>& misplaced,
                            std::string_view where) {
    note_misplaced_options(line, misplaced, std::vector<std::string_view>(misplaced.size(), where));
}

void note_misplaced_options(const HostCommandLine& line, const std::vector<bool>& misplaced,
                            const std::vector<std::string_view>& where_at) {
    for (int i = 2; i < line.designed_argc; ++i) {
        // The marks must come from misplaced_options for this same line: they are indexed up to
        // designed_argc, and the option of a marked word is used below without a test for null.
        if (!misplaced[static_cast<std::size_t>(i)]) continue;
        std::string_view word = line.designed_argv[i];
        std::string_view where = where_at[static_cast<std::size_t>(i)];
        std::string text = path_for_message(word);
        text += " after ";
        text.append(where.data(), where.size());
        text += "; host options go in front";
        write_note(text);
        // The value such an option takes is covered by its note.
        OptionWord given = split_option_word(word);
        const HostOption* option = option_named(given.name, line.options);
        if (option->value != OptionValue::none && !given.has_value) ++i;
    }
}

std::string_view last_given(const HostCommandLine& line,
                            std::initializer_list<std::string_view> names) {
    std::string_view last;
    for_each_given(line, [&](std::string_view name, std::string_view) {
        // name is the text from the option's definition, not the word in argv, so the view
        // returned does not depend on argv.
        if (std::find(names.begin(), names.end(), name) != names.end()) last = name;
    });
    return last;
}

std::vector<std::string_view> option_values(const HostCommandLine& line, std::string_view name) {
    std::vector<std::string_view> values;
    for_each_given(line, [&](std::string_view given, std::string_view value) {
        if (given == name) values.push_back(value);
    });
    return values;
}

OutputForm output_form_given(const HostCommandLine& line) {
    std::string_view form = last_given(line, {utf8_option.name, sjis_option.name});
    if (form == utf8_option.name) return OutputForm::host_text;
    if (form == sjis_option.name) return OutputForm::shift_jis;
    return OutputForm::automatic;
}

bool reject_option_value(std::string_view name, std::string_view why) {
    note_option_problem(name, why);
    return false;
}

bool answer_help_or_version(const HostCommandLine& line, std::string_view name,
                            std::string_view help_text) {
    // An invalid line has no option words, so nothing counts as asked for and the answer is false.
    std::string_view asked = last_given(line, {help_option.name, version_option.name});
    if (asked == help_option.name) {
        out_host_text(help_text);
        return true;
    }
    if (asked == version_option.name) {
        std::string text(name);
        text += " " DOSTOOLS_VERSION "\n";
        out_host_text(text);
        return true;
    }
    return false;
}
