// The Windows tests' helper program:
//   race DIR GO RELEASE OUT  writes "ready" into OUT.ready, waits for the file
//                 GO, tries the device lock once without waiting and writes
//                 "ok", "busy" or "io" into OUT; the winner holds the lock
//                 until the file RELEASE exists.
//   stale-race DIR LOG STOP  takes the device lock over and over without
//                 waiting, appending "enter PID" to LOG once it holds it and
//                 "leave PID" before it lets it go. It lets it go by leaving
//                 the lock file behind 21 s old ("stale PID"), as a holder that
//                 crashed, so that the others race to break it; once the file
//                 STOP exists, by deleting it, and it ends after one more
//                 attempt of 200 ms.
//   /S ...        the stand-in for an installer: writes its arguments, one a
//                 line, into its own program file's path followed by ".args".

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "child.hpp"
#include "vemra/signin/lock.hpp"

using namespace vemra::signin;

namespace {

bool exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void wait_for_file(const char* path) {
    while (!exists(path))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Written under another name, then renamed, so that a reader sees all or
// nothing.
void write_file(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    std::ofstream(partial, std::ios::binary) << text;
    MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int race(const char* dir, const char* go, const char* release, const std::string& out) {
    write_file(out + ".ready", "ready");
    wait_for_file(go);
    auto lock = acquire_lock(dir, std::chrono::milliseconds(0));
    if (!lock) {
        const bool busy = lock.error().kind == LockError::Kind::Busy;
        write_file(out, busy ? "busy" : "io");
        return busy ? 1 : 2;
    }
    write_file(out, "ok");
    wait_for_file(release);
    return 0;
}

int stale_race(const char* dir, const char* log, const char* stop) {
    HANDLE out = CreateFileA(log, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return 2;
    // Each line is written at the end under a lock of the whole file: Wine's
    // appends (FILE_APPEND_DATA) are not atomic between processes.
    const std::string pid = " " + std::to_string(GetCurrentProcessId()) + "\n";
    auto note = [&](const char* what) {
        const std::string line = what + pid;
        OVERLAPPED whole{};
        LockFileEx(out, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
        LARGE_INTEGER zero{};
        SetFilePointerEx(out, zero, nullptr, FILE_END);
        DWORD written = 0;
        WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        UnlockFileEx(out, 0, MAXDWORD, MAXDWORD, &whole);
    };
    for (;;) {
        const bool last = exists(stop);
        auto lock = acquire_lock(dir, std::chrono::milliseconds(last ? 200 : 0));
        if (!lock) {
            if (last) {
                CloseHandle(out);
                return 0;
            }
            continue;
        }
        note("enter");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        note("leave");
        if (exists(stop)) {
            lock->release();
            CloseHandle(out);
            return 0;
        }
        // 21 s in the past.
        HANDLE file = CreateFileW(lock->path().c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            FILETIME now{};
            GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER t{};
            t.LowPart = now.dwLowDateTime;
            t.HighPart = now.dwHighDateTime;
            t.QuadPart -= 21ull * 10000000ull;
            FILETIME aged{t.LowPart, t.HighPart};
            SetFileTime(file, nullptr, nullptr, &aged);
            CloseHandle(file);
        }
        note("stale");
        // Gone without a release, as a holder that crashed.
        (void)new LockGuard(std::move(*lock));
    }
}

int installer(int argc, wchar_t** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i)
        text += win32_test::utf8(argv[i]) + "\n";
    write_file(win32_test::utf8(win32_test::own_path().c_str()) + ".args", text);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string command;
    if (argc > 1) {
        const std::wstring w = wargv[1];
        command.assign(w.begin(), w.end());
    }
    auto narrow = [&](int i) {
        const std::wstring w = wargv[i];
        return std::string(w.begin(), w.end());
    };
    if (command == "race" && argc == 6) {
        return race(narrow(2).c_str(), narrow(3).c_str(), narrow(4).c_str(), narrow(5));
    }
    if (command == "stale-race" && argc == 5) {
        return stale_race(narrow(2).c_str(), narrow(3).c_str(), narrow(4).c_str());
    }
    if (command == "/S") {
        return installer(argc, wargv);
    }
    std::fprintf(stderr, "usage: win32_test_helper race|stale-race|/S ...\n");
    return 64;
}
