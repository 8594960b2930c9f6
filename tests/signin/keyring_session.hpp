/*
 * Starts a dbus-daemon and a gnome-keyring-daemon as child processes and queries the keyring over
 * GDBus. The constructor works in a fixed order: directories, bus, connection, then the keyring,
 * which needs the bus address in its environment. A process or connection step that fails ends the
 * sequence with ready() false, so a test checks that before it uses the session. The methods that
 * lock or count items share the one connection and a helper that turns a D-Bus error into null.
 * The destructor ends whatever part had been started.
 */
#pragma once
// A D-Bus session of a test's own with a real gnome-keyring Secret Service,
// its login collection made and unlocked with a password at start. The test
// may lock the collection through the Secret Service's Lock call, or stop the
// daemon (SIGSTOP) so that it answers nothing; the programs under test get
// the session through env(). The test process itself talks to the session
// only over a private connection, never through the process-wide bus.

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace signin_test {

class KeyringSession {
  public:
    // The directories come first because creating them may throw, and a constructor that throws
    // runs no destructor: at that point there is no child process to leave behind. The later
    // failures return normally instead, so the destructor still cleans up.
    explicit KeyringSession(const std::filesystem::path& root) : root_(root) {
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "run");
        // The XDG base directory rules ask for mode 0700 on a runtime directory, whatever the
        // umask made of it.
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        address_ = start_bus();
        if (address_.empty()) {
            return;
        }
        GError* error = nullptr;
        // The message-bus flag makes GDBus send the Hello call that a bus expects before other
        // calls. On failure the result is null; the error text is dropped.
        bus_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_clear_error(&error);
        if (bus_ == nullptr || !start_keyring()) {
            return;
        }
        ready_ = true;
    }
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;
    ~KeyringSession() {
        if (bus_ != nullptr) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
        // The keyring goes before the bus it is connected to. A pid of -1 marks a process that was
        // never started; it must not reach kill, where -1 addresses every process the caller may
        // signal. Waiting for each child leaves no zombie in the test process.
        for (pid_t pid : {keyring_, bus_daemon_}) {
            if (pid > 0) {
                ::kill(pid, SIGCONT);
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    bool ready() const { return ready_; }
    pid_t daemon_pid() const { return keyring_; }
    const std::string& address() const { return address_; }

    // For the programs under test: "NAME=value" entries.
    std::vector<std::string> env() const { return {"DBUS_SESSION_BUS_ADDRESS=" + address_}; }

    // Locks the default collection through the Secret Service; no prompt is
    // needed for that.
    bool lock_default_collection() {
        GVariant* alias =
            call("org.freedesktop.secrets", "/org/freedesktop/secrets",
                 "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"));
        if (alias == nullptr) {
            return false;
        }
        const gchar* collection = nullptr;
        // The & borrows the path from inside the reply, so the reply is released only after the
        // Lock arguments have been built from it.
        g_variant_get(alias, "(&o)", &collection);
        const gchar* paths[] = {collection, nullptr};
        GVariant* locked =
            call("org.freedesktop.secrets", "/org/freedesktop/secrets",
                 "org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", paths));
        g_variant_unref(alias);
        if (locked == nullptr) {
            return false;
        }
        GVariant* done = g_variant_get_child_value(locked, 0);
        // Lock replies with the objects locked at once and a prompt path. One path was asked for,
        // so a count of 1 means it is done; a count of 0 means it is not locked yet, for example
        // because a prompt is required.
        bool ok = g_variant_n_children(done) == 1;
        g_variant_unref(done);
        g_variant_unref(locked);
        return ok;
    }

    struct Items {
        std::size_t unlocked = 0;
        std::size_t locked = 0;
    };
    // The items of (service, account) the Secret Service finds; nothing is
    // unlocked.
    Items items(const std::string& service, const std::string& account) {
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
        g_variant_builder_add(&attributes, "{ss}", "account", account.c_str());
        // Building the arguments also ends the builder and takes its contents, so it needs no
        // clearing. SearchItems replies with two arrays of paths, the unlocked items first and the
        // locked ones second.
        GVariant* found = call("org.freedesktop.secrets", "/org/freedesktop/secrets",
                               "org.freedesktop.Secret.Service", "SearchItems",
                               g_variant_new("(a{ss})", &attributes));
        // Both counts stay 0 when the call fails, so a caller cannot tell a failed search from one
        // without matches.
        Items items;
        if (found != nullptr) {
            GVariant* unlocked = g_variant_get_child_value(found, 0);
            GVariant* locked = g_variant_get_child_value(found, 1);
            items = {g_variant_n_children(unlocked), g_variant_n_children(locked)};
            g_variant_unref(unlocked);
            g_variant_unref(locked);
            g_variant_unref(found);
        }
        return items;
    }

    // The keyring daemon stopped (SIGSTOP) for the object's life: it takes
    // no call and answers none. Continued (SIGCONT) on every path out.
    class Stopped {
      public:
        // Give it the pid of a ready session, and let it end before that session does: the
        // session's destructor reaps the daemon, after which the pid may belong to another
        // process.
        explicit Stopped(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
        Stopped(const Stopped&) = delete;
        Stopped& operator=(const Stopped&) = delete;
        ~Stopped() { ::kill(pid_, SIGCONT); }

      private:
        pid_t pid_;
    };

  private:
    // The caller owns the reply and must unref it. Floating arguments are consumed by the call.
    // Each call waits at most 5000 ms, so one sent to a stopped daemon comes back as null after
    // about 5 s.
    GVariant* call(const char* dest, const char* path, const char* interface, const char* method,
                   GVariant* args) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus_, dest, path, interface, method, args, nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        g_clear_error(&error);
        return reply;
    }

    static pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       int in, int out) {
        // The exec interface wants pointers to mutable characters. All the strings are in place
        // before the first pointer is taken, as a vector that grows would move them and leave the
        // pointers dangling; the same holds for the environment below.
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (auto& a : copies) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // The given entries first: the first of a name is the one read.
        std::vector<std::string> entries = env;
        for (char** e = environ; *e != nullptr; ++e) {
            entries.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (auto& e : entries) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File actions run in the order they are added: the standard streams first go to
        // /dev/null, then a given pipe end replaces one of them. A descriptor of -1 keeps
        // /dev/null.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (in >= 0) {
            posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
        }
        if (out >= 0) {
            posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        }
        pid_t pid = -1;
        // The call returns an error number rather than setting errno, and leaves pid unspecified
        // on failure, hence the reset to -1.
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    std::string start_bus() {
        int fds[2];
        // Close-on-exec keeps both pipe ends out of the child; the copy dup2 makes on its standard
        // stream does not inherit that flag.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return {};
        }
        // With --nofork the spawned pid is the bus itself, the one to kill later. It prints its
        // address and a newline on descriptor 1, which is the pipe.
        bus_daemon_ =
            spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, -1, fds[1]);
        ::close(fds[1]);
        std::string address;
        char c;
        // The parent has closed its write end, so a daemon that dies early gives end of file here
        // and not an endless wait. The pid check skips reading when nothing was spawned.
        while (bus_daemon_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
            address += c;
        }
        ::close(fds[0]);
        return address;
    }

    bool start_keyring() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        // The directories under root_ and HOME keep the test's keyring files away from the user's
        // own.
        keyring_ = spawn(
            {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
            {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
             "XDG_DATA_HOME=" + (root_ / "data").string(), "HOME=" + root_.string()},
            fds[0], -1);
        ::close(fds[0]);
        // The daemon reads the password from its standard input up to end of file, which closing
        // the write end provides. No newline is sent, as it would count as part of the password.
        const std::string password = "keyring-test";
        bool written = ::write(fds[1], password.data(), password.size()) ==
                       static_cast<ssize_t>(password.size());
        ::close(fds[1]);
        if (keyring_ <= 0 || !written) {
            return false;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // This asks the bus, not the keyring, so it answers at once while the daemon is still
            // starting. A failed call counts as not owned and is tried again after 20 ms.
            GVariant* owned =
                call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"));
            // The "(b)" format stores a gboolean, which is int-sized, so a C++ bool would be too
            // small.
            gboolean has = FALSE;
            if (owned != nullptr) {
                g_variant_get(owned, "(b)", &has);
                g_variant_unref(owned);
            }
            if (has) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::filesystem::path root_;
    // Empty until a bus has printed its address.
    std::string address_;
    GDBusConnection* bus_ = nullptr;
    pid_t bus_daemon_ = -1;
    pid_t keyring_ = -1;
    bool ready_ = false;
};

}  // namespace signin_test
