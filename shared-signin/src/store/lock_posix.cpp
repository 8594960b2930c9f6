// The lock file on POSIX systems: open with O_CREAT | O_EXCL, owner-only.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "lock_file.hpp"
#include "vemra/signin/lock.hpp"

namespace vemra::signin::lock_file {

Attempt try_create(const std::filesystem::path& path, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            return Attempt::Exists;
        }
        error = std::system_category().message(errno);
        return Attempt::Failed;
    }
    // Only tells a person who holds the lock; a failed write is ignored.
    std::string content = std::to_string(::getpid()) + "\n";
    ssize_t written = ::write(fd, content.data(), content.size());
    (void)written;
    ::close(fd);
    return Attempt::Taken;
}

namespace {

// More than kStaleLockAge old; a modification time in the future, or one that
// cannot be read, is never stale.
bool is_stale(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    auto mtime = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    auto now = std::chrono::system_clock::now();
    return now > mtime && now - mtime > kStaleLockAge;
}

}  // namespace

// Deletes a stale lock file. Two processes that both found the same stale
// file could otherwise each delete one: the second, the fresh file that the
// first has just made. So the file is judged again, and deleted, only while
// holding a short flock of its directory, which a process that finds it
// taken does not wait for (the file is being broken; it tries again at its
// next attempt). Other apps of the maker see the same file protocol.
bool break_stale(const std::filesystem::path& path) {
    if (!is_stale(path)) {
        return false;
    }
    int fd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int taken = 0;
    do {
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    // (A file system without flock: the stale file is broken without it.)
    bool deleted = is_stale(path) && ::unlink(path.c_str()) == 0;
    ::close(fd);  // ends the flock
    return deleted;
}

void remove(const std::filesystem::path& path) noexcept {
    (void)::unlink(path.c_str());
}

}  // namespace vemra::signin::lock_file
