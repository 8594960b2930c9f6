// A small program the tests run as another process:
//   acquire DIR TIMEOUT_MS HOLD_MS
//       tries the device lock, prints "ok", "busy" or "io", holds a taken
//       lock HOLD_MS, releases it; exit code 0, 1 or 2.
//   race DIR GO RELEASE
//                 prints "ready", waits until the file GO exists, tries the
//                 device lock without waiting, prints "ok", "busy" or "io",
//                 holds a taken lock until the file RELEASE exists, releases
//                 it; exit code 0, 1 or 2.
//   hold DIR      takes the device lock, prints "held" and sleeps until killed.
//   stale-race DIR LOG STOP
//                 prints "ready", then takes the device lock over and over
//                 without waiting, appending "enter PID" to LOG once it holds
//                 it and "leave PID" before it lets it go. It lets it go by
//                 leaving the lock file behind 21 s old ("stale PID"), as a
//                 holder that crashed, so that the others race to break it;
//                 once the file STOP exists, by deleting it, and it ends after
//                 one more attempt of 200 ms.
//   store SERVICE stores a valid record of SERVICE; prints "ok" or "failure".
//   read SERVICE  reads the record of SERVICE; prints "record", "no-record" or
//                 "failure".
//   delete SERVICE
//                 deletes the entry of SERVICE; prints "ok" or "failure".
//   sign-out DIR SERVICE ORIGIN
//                 signs out of the shared sign-in of SERVICE with the sign-in
//                 directory DIR and the web origin ORIGIN; prints "record
//                 removed", "no record" or the failure's word.
//   vault SERVICE stores, reads and deletes an entry of SERVICE and prints one
//                 line per step: "ok", "no-entry" or "failure".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vemra/signin/lock.hpp"
#include "vemra/signin/signin.hpp"
#include "vemra/signin/vault.hpp"

using namespace vemra::signin;

namespace {

int acquire(const char* dir, long timeout_ms, long hold_ms) {
    auto lock = acquire_lock(dir, std::chrono::milliseconds(timeout_ms));
    if (!lock) {
        bool busy = lock.error().kind == LockError::Kind::Busy;
        std::printf("%s\n", busy ? "busy" : "io");
        return busy ? 1 : 2;
    }
    std::printf("ok\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    return 0;
}

void wait_for_file(const char* path) {
    while (::access(path, F_OK) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int race(const char* dir, const char* go, const char* release) {
    std::printf("ready\n");
    wait_for_file(go);
    auto lock = acquire_lock(dir, std::chrono::milliseconds(0));
    if (!lock) {
        bool busy = lock.error().kind == LockError::Kind::Busy;
        std::printf("%s\n", busy ? "busy" : "io");
        return busy ? 1 : 2;
    }
    std::printf("ok\n");
    wait_for_file(release);
    return 0;
}

int stale_race(const char* dir, const char* log, const char* stop) {
    int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0) {
        std::printf("no log\n");
        return 2;
    }
    // One write per line: appends of a few bytes are never interleaved.
    const std::string pid = " " + std::to_string(::getpid()) + "\n";
    auto note = [&](const char* what) {
        std::string line = what + pid;
        (void)!::write(out, line.data(), line.size());
    };
    std::printf("ready\n");
    for (;;) {
        const bool last = ::access(stop, F_OK) == 0;
        auto lock = acquire_lock(dir, std::chrono::milliseconds(last ? 200 : 0));
        if (!lock) {
            if (last) {
                return 0;
            }
            continue;
        }
        note("enter");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        note("leave");
        if (::access(stop, F_OK) == 0) {
            lock->release();
            return 0;
        }
        timespec aged[2];
        aged[0].tv_sec = aged[1].tv_sec = ::time(nullptr) - 21;
        aged[0].tv_nsec = aged[1].tv_nsec = 0;
        (void)::utimensat(AT_FDCWD, lock->path().c_str(), aged, 0);
        note("stale");
        // Gone without a release, as a holder that crashed: never destroyed,
        // but still reachable, so that the leak checker has nothing to say.
        static auto* abandoned = new std::vector<std::unique_ptr<LockGuard>>;
        abandoned->push_back(std::make_unique<LockGuard>(std::move(*lock)));
    }
}

template <class T>
const char* word(const T& outcome) {
    if (outcome) {
        return "ok";
    }
    return outcome.error().is_no_entry() ? "no-entry" : "failure";
}

int vault(const char* service) {
    auto entry = open_entry(CredentialTarget{service, "shared"});
    if (!entry) {
        std::printf("failure\n");
        return 1;
    }
    std::printf("%s\n", word((*entry)->set_secret("probe")));
    std::printf("%s\n", word((*entry)->get_secret()));
    std::printf("%s\n", word((*entry)->delete_credential()));
    auto record = read_shared_record(CredentialTarget{service, "shared"});
    std::printf("%s\n", record ? "ok" : "failure");
    return 0;
}

int store_record(const char* service) {
    auto put = vault_put(CredentialTarget{service, "shared"},
                         SharedRecord{1, "u1", "abcdefghij012345", 1}.to_json());
    std::printf("%s\n", put ? "ok" : "failure");
    return 0;
}

int delete_record(const char* service) {
    auto deleted = vault_delete(CredentialTarget{service, "shared"});
    std::printf("%s\n", deleted ? "ok" : "failure");
    return 0;
}

int read_record(const char* service) {
    auto record = read_shared_record(CredentialTarget{service, "shared"});
    std::printf("%s\n", !record ? "failure" : record->has_value() ? "record" : "no-record");
    return 0;
}

int sign_out(const char* dir, const char* service, const char* origin) {
    auto result = sign_out_shared(make_signin_context({origin, service}, dir));
    std::printf("%s\n", !result   ? result.error().word().c_str()
                        : *result ? "record removed"
                                  : "no record");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "acquire" && argc == 5) {
        return acquire(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    }
    if (command == "race" && argc == 5) {
        return race(argv[2], argv[3], argv[4]);
    }
    if (command == "hold" && argc == 3) {
        auto lock = acquire_lock(argv[2], std::chrono::seconds(3));
        if (!lock) {
            std::printf("failed\n");
            return 1;
        }
        std::printf("held\n");
        for (;;) {
            ::pause();
        }
    }
    if (command == "stale-race" && argc == 5) {
        return stale_race(argv[2], argv[3], argv[4]);
    }
    if (command == "store" && argc == 3) {
        return store_record(argv[2]);
    }
    if (command == "read" && argc == 3) {
        return read_record(argv[2]);
    }
    if (command == "delete" && argc == 3) {
        return delete_record(argv[2]);
    }
    if (command == "sign-out" && argc == 5) {
        return sign_out(argv[2], argv[3], argv[4]);
    }
    if (command == "vault" && argc == 3) {
        return vault(argv[2]);
    }
    std::fprintf(stderr,
                 "usage: signin_test_helper "
                 "acquire|race|hold|stale-race|store|read|delete|sign-out|vault ...\n");
    return 64;
}
