#include <unistd.h>

#include <cerrno>
#include <string>

#include "vemra/app_signin/app_signin.hpp"

namespace vemra::app_signin {

void log_line(std::string_view message) {
    std::string line = "[vemra-signin] ";
    line.append(message).push_back('\n');
    // One write, so that lines of concurrent writers never interleave.
    std::string_view rest = line;
    while (!rest.empty()) {
        ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace vemra::app_signin
