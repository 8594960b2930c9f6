// The download folder and file through descriptors, with no symbolic link
// followed at the last step of any path.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "vemra/app/update_files.hpp"

namespace vemra::app::update::files {
namespace {

namespace fs = std::filesystem;

std::unexpected<std::string> system_error(int error) {
    return shell::fail(std::strerror(error));
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

std::unexpected<std::string> refused(const fs::path& folder, std::string_view why) {
    return shell::fail("the download folder " + folder.string() + " " + std::string(why));
}

// Why an existing `folder` that could not be opened as a directory is refused.
std::unexpected<std::string> not_openable(const fs::path& folder, int error) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return refused(folder, "is a symbolic link");
        if (!S_ISDIR(st.st_mode))
            return refused(folder, "is not a directory");
    }
    return system_error(error);
}

// The folder, opened as a directory once it is known to be this user's own
// and closed to other users' writes.
shell::Result<Fd> open_folder(const fs::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path())
        fs::create_directories(folder.parent_path(), ec);
    if (ec)
        return shell::fail(ec.message());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return system_error(errno);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return not_openable(folder, errno);
    Fd dir(fd);
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0)
        return system_error(errno);
    if (st.st_uid != ::geteuid())
        return refused(folder, "belongs to another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refused(folder, "is writable by other users");
    return dir;
}

// A regular file, opened for reading without following a symbolic link (and
// without waiting, should it be a FIFO), with its status.
struct Regular {
    Fd fd;
    struct stat status;
};

shell::Result<Regular> open_regular(const fs::path& path) {
    Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file)
        return system_error(errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return system_error(errno);
    if (!S_ISREG(st.st_mode))
        return system_error(EINVAL);
    return Regular{std::move(file), st};
}

}  // namespace

shell::Result<fs::path> create_download_file(const fs::path& folder, std::string_view name) {
    auto dir = open_folder(folder);
    if (!dir)
        return std::unexpected(std::move(dir).error());
    const std::string file_name(name);
    Fd file(::openat(dir->get(), file_name.c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file)
        return system_error(errno);
    return folder / file_name;
}

shell::Status append(const fs::path& path, std::string_view bytes) {
    Fd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!file)
        return system_error(errno);
    while (!bytes.empty()) {
        const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return system_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

shell::Result<std::uint64_t> length(const fs::path& path) {
    auto file = open_regular(path);
    if (!file)
        return std::unexpected(std::move(file).error());
    return static_cast<std::uint64_t>(file->status.st_size);
}

shell::Status make_owner_executable(const fs::path& path) {
    auto file = open_regular(path);
    if (!file)
        return std::unexpected(std::move(file).error());
    if (::fchmod(file->fd.get(), (file->status.st_mode & 07777) | S_IXUSR) != 0)
        return system_error(errno);
    return {};
}

}  // namespace vemra::app::update::files
