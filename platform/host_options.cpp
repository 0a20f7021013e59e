/*
 * Splits a command line into leading host options and the arguments behind them by reordering argv
 * in place. scan_host_options comes first: it checks the words and records where both parts lie.
 * The query functions then walk the option words again through for_each_given, so nothing parsed
 * is stored and argv and the option set must outlive the HostCommandLine. A refused line holds no
 * option words, so queries on it find nothing.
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

// The program's own set is searched before the two common options. The pointer leads into that set
// or to a constant here; nullptr means the word is unknown.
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
    // "---" passes this test too, and is then refused as unknown.
    return word.size() > 2 && word[0] == '-' && word[1] == '-';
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
    for (int i = 0; i < line.option_word_count; ++i) {
        // Never nullptr here: the scan has looked up the same words in the same set, and has made
        // sure that each value exists.
        const HostOption* option = option_named(line.option_words[i], line.options);
        std::string_view value;
        // Stepping over the value keeps one spelled like an option, as in "--page --json", from
        // being taken for an option.
        if (option->takes_value) value = line.option_words[++i];
        take(option->name, value);
    }
}

}  // namespace

HostCommandLine scan_host_options(int argc, char** argv, std::span<const HostOption> options) {
    int end = 1;  // the first argument after the options
    bool dashes = false;
    for (; end < argc; ++end) {
        std::string_view word = argv[end];
        if (word == "--") {
            dashes = true;
            break;
        }
        if (!looks_like_option(word)) break;
        const HostOption* option = option_named(word, options);
        if (option == nullptr) {
            return refused("unknown option " + path_for_message(word) +
                           " (--help lists the options)");
        }
        if (option->takes_value) {
            if (end + 1 >= argc) return refused(path_for_message(word) + " needs a value");
            ++end;
        }
    }
    HostCommandLine line;
    line.options = options;
    line.option_words = argv;
    line.option_word_count = end - 1;
    // Without even argv[0] there is nothing to move, and the rotation below would reach past the
    // array.
    if (argc < 1) return line;
    // The program's name moves behind the option words, over the "--" if one
    // ends them, so that it stands right in front of the designed arguments.
    int name_at = end - 1;
    // For "p --utf8 -- --sjis", end is 2: the swap gives "-- --utf8 p --sjis", the rotation of the
    // first two words "--utf8 -- p --sjis", and the designed part starts at index 2.
    if (dashes) {
        std::swap(argv[0], argv[end]);
        name_at = end;
    }
    std::rotate(argv, argv + 1, argv + end);
    line.designed_argv = argv + name_at;
    line.designed_argc = argc - name_at;
    return line;
}

std::string_view last_given(const HostCommandLine& line,
                            std::initializer_list<std::string_view> names) {
    std::string_view last;
    for_each_given(line, [&](std::string_view name, std::string_view) {
        // The view kept is the option's own name, not the word in argv.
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
    std::string text = path_for_message(name);
    text += ": ";
    text.append(why.data(), why.size());
    write_note(text);
    return false;
}

bool answer_help_or_version(const HostCommandLine& line, std::string_view name,
                            std::string_view help_text) {
    std::string_view asked = last_given(line, {help_option.name, version_option.name});
    if (asked == help_option.name) {
        out_host_text(help_text);
        return true;
    }
    if (asked == version_option.name) {
        std::string text(name);
        // Adjacent literals are joined at compile time, so DOSTOOLS_VERSION must be a string
        // literal.
        text += " " DOSTOOLS_VERSION "\n";
        out_host_text(text);
        return true;
    }
    return false;
}
