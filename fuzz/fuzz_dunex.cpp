// dunex's option scan on arbitrary argument lists, split_path, and list_file's
// numbered and folded forms on arbitrary file bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "numlist/file_search.h"
#include "numlist/numbered_display.h"
#include "numlist/option_scan.h"
#include "platform/std_output.h"
#include "platform/text_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    std::vector<std::string> arguments{"dunex"};
    int count = input.byte() % 8;
    for (int i = 0; i < count; ++i) arguments.push_back(input.field());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ListingOptions options;
    int first = scan_options(static_cast<int>(arguments.size()), argv.data(), options);
    if (first < 1 || first > static_cast<int>(arguments.size())) std::abort();
    for (int i = 1; i < static_cast<int>(arguments.size()); ++i) {
        PathParts parts = split_path(arguments[static_cast<std::size_t>(i)]);
        if (parts.name.size() + parts.extension.size() >
            arguments[static_cast<std::size_t>(i)].size()) {
            std::abort();
        }
    }

    set_text_block_bytes(1 + input.byte() % 64);
    std::string file = input.rest();
    write_scratch_file("F.C", file);
    out_capture_begin();
    list_file(scratch_directory(), "F.C", options);
    std::string out = out_capture_end();
    // Every LF written went out as CR LF.
    for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
        if (at == 0 || out[at - 1] != '\r') std::abort();
    }
    return 0;
}
