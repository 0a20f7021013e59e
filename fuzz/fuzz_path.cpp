// Wildcard matching and path parsing on arbitrary bytes: the seeds hold names
// with "\\", ":", lone Shift-JIS lead bytes and 0xFF.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "platform/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    std::string pattern = input.field();
    std::string name = input.rest();
    bool matched = dos_match(pattern, name);
    // A name always matches itself, and "*.*" matches every name.
    if (!name.empty() && !dos_match(name, name)) std::abort();
    if (!name.empty() && !dos_match("*.*", name)) std::abort();
    if (pattern.empty() && matched) std::abort();

    const std::string path = pattern + name;
    ParsedPath parsed = parse_dos_path(path);
    // Names with "\", ":", lone lead bytes and 0xFF, after a directory text: the
    // split follows the encoding of the whole path, and nothing is lost.
    if (parsed.valid && parsed.utf8 != is_valid_utf8(path)) std::abort();
    if (parsed.valid) {
        for (std::string_view component : parsed.directories) {
            if (component.empty() || component == ".") std::abort();
        }
        if (parsed.directory_text.size() + parsed.last.size() != path.size()) {
            std::abort();
        }
    }
    return 0;
}
