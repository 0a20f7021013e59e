// What the fuzz targets share: a scratch directory for the files they read,
// and a way to take bytes off the front of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string rest() {
        std::string all(reinterpret_cast<const char*>(data), size);
        size = 0;
        return all;
    }
    // The input up to the next NUL byte (or its end), taken off.
    std::string field() {
        std::string text;
        while (size > 0) {
            char c = static_cast<char>(byte());
            if (c == '\0') break;
            text += c;
        }
        return text;
    }
};

// A file of these bytes in a scratch directory made once; returns its host path.
std::string write_scratch_file(const std::string& name, const std::string& bytes);

// The scratch directory, made once and the working directory from then on.
const std::string& scratch_directory();
