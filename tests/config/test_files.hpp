/*
 * Reads a whole file as raw bytes; one that cannot be opened gives an empty string.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace vemra::config::test {

inline std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace vemra::config::test
