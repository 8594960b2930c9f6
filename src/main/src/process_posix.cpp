// Processes through posix_spawn: argument vectors, no shell, no change to the
// child's signal dispositions. A child gets standard input, output and error
// and no other descriptor: libraries of this process open some without
// close-on-exec.

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "vemra/app/process.hpp"

extern char** environ;

namespace vemra::app::proc {
namespace {

std::string system_text(int error) {
    return std::strerror(error);
}

class FileActions {
  public:
    FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() {
        if (ok_)
            posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    int error() const { return ok_ ? 0 : ENOMEM; }
    posix_spawn_file_actions_t* get() { return &actions_; }
    int close_others() { return posix_spawn_file_actions_addclosefrom_np(&actions_, 3); }
    // Standard input and error from /dev/null, standard output into `fd`.
    // Before close_others, which would close `fd`.
    int capture_output(int fd) {
        if (int e = posix_spawn_file_actions_adddup2(&actions_, fd, STDOUT_FILENO))
            return e;
        if (int e =
                posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0))
            return e;
        return posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    int discard_output() {
        if (int e = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null",
                                                     O_WRONLY, 0))
            return e;
        return posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
    }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// Starts argv; with `capture_fd` its standard output goes there (and `output`
// is not looked at).
shell::Result<pid_t> start(const std::vector<std::string>& argv, Output output, Lookup lookup,
                           int capture_fd = -1) {
    if (argv.empty() || argv.front().empty())
        return shell::fail(system_text(ENOENT));
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);

    FileActions actions;
    if (int e = actions.error())
        return shell::fail(system_text(e));
    if (capture_fd >= 0) {
        if (int e = actions.capture_output(capture_fd))
            return shell::fail(system_text(e));
    }
    if (int e = actions.close_others())
        return shell::fail(system_text(e));
    if (capture_fd < 0 && output == Output::Discard) {
        if (int e = actions.discard_output())
            return shell::fail(system_text(e));
    }
    pid_t pid = 0;
    int e = lookup == Lookup::Path
                ? posix_spawnp(&pid, raw[0], actions.get(), nullptr, raw.data(), environ)
                : posix_spawn(&pid, raw[0], actions.get(), nullptr, raw.data(), environ);
    if (e != 0)
        return shell::fail(system_text(e));
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

shell::Result<int> run_and_wait(const std::vector<std::string>& argv, Output output,
                                Lookup lookup) {
    auto pid = start(argv, output, lookup);
    if (!pid)
        return shell::fail(pid.error());
    return wait_for(*pid);
}

shell::Result<std::string> capture_output(const std::vector<std::string>& argv, Lookup lookup) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return shell::fail(system_text(errno));
    auto pid = start(argv, Output::Discard, lookup, fds[1]);
    close(fds[1]);
    if (!pid) {
        close(fds[0]);
        return shell::fail(pid.error());
    }
    std::string out;
    int read_error = 0;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            read_error = errno;
            break;
        }
    }
    close(fds[0]);
    wait_for(*pid);
    if (read_error)
        return shell::fail(system_text(read_error));
    return out;
}

shell::Status start_detached(const std::vector<std::string>& argv, Output output, Lookup lookup) {
    auto pid = start(argv, output, lookup);
    if (!pid)
        return shell::fail(pid.error());
    // Only this child is waited for: a process-wide SIGCHLD reaper would also
    // take the children of the web engine and of other commands.
    try {
        std::thread([p = *pid] { wait_for(p); }).detach();
    } catch (const std::system_error&) {
        // No thread for the waiter: the child is left to end on its own.
    }
    return {};
}

shell::Result<std::string> own_executable() {
    std::string buf(PATH_MAX, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return shell::fail(system_text(errno));
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace vemra::app::proc
