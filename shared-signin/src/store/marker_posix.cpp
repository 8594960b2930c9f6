// The sign-out marker's file on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "marker_file.hpp"

namespace vemra::signin::marker_file {

std::optional<std::string> read_regular(const std::filesystem::path& path) {
    // Non-blocking, and a regular file only: a FIFO in its place must not
    // hold up the sign-out watcher.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    char chunk[256];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return std::nullopt;  // unreadable, such as a directory
        }
        if (n == 0) {
            break;
        }
        content.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

namespace {

// What stands at `path` when it is there and is not a regular file.
bool is_other_than_regular(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

std::expected<void, MarkerWriteError> write_regular(const std::filesystem::path& path,
                                                    std::string_view text) {
    // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader
    // (here it fails with ENXIO, or opens and is refused below). Truncated only
    // once it is known to be a regular file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(is_other_than_regular(path) ? MarkerWriteError::NotRegular
                                                           : MarkerWriteError::Failed);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(MarkerWriteError::NotRegular);
    }
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return std::unexpected(MarkerWriteError::Failed);
    }
    std::string_view rest = text;
    bool ok = true;
    while (!rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    if (!ok) {
        return std::unexpected(MarkerWriteError::Failed);
    }
    return {};
}

}  // namespace vemra::signin::marker_file
