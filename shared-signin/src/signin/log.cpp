/*
 * Builds the whole line in memory first, so that one fwrite carries it, then flushes.
 */
#include <cstdio>
#include <string>

#include "vemra/signin/signin.hpp"

namespace vemra::signin {

void log_line(std::string_view message) {
    std::string line = "[vemra-signin] ";
    line += message;
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace vemra::signin
