// A small stand-alone driver for LLVMFuzzerTestOneInput targets, for
// compilers without libFuzzer:
//
//   <target> SECONDS [CORPUS_DIR_OR_FILE...]
//
// Runs every seed, then random mutations of the seeds and of inputs found
// along the way, until SECONDS have passed. SECONDS of 0 runs the seeds only
// (to replay a crashing input). The random seed is printed first; FUZZ_SEED=N
// runs the same mutations again. A crash is the sanitizer's or abort's report,
// and the input that was running is written to ./fuzz-crash-input and, when
// the first CORPUS argument is a folder, kept there as crash-<hash> so that
// every later run replays it (commit it with the fix).

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

// Tokens that mutations splice in: names, keys and values the target knows.
const char* const kTokens[] = {
    "tts_stop",
    "tts_speak",
    "tts_available",
    "vemra_gate_open",
    "vemra_gate_show",
    "vemra_app_ready",
    "vemra_open_app_window",
    "yelk_set_options",
    "\"text\"",
    "\"lang\"",
    "\"rate\"",
    "\"url\"",
    "null",
    "true",
    "1e308",
    "-1",
    "0.5",
    "\"fa-IR\"",
    "\"-\"",
    "\"https://app.vemra.test/x\"",
    "\"HTTPS://APP.VEMRA.TEST\"",
    "{",
    "}",
    "[",
    "]",
    ":",
    ",",
    "\"\\u3000\"",
    "\"\\u0000\"",
    "\"\xd8\xa8\"",
};

// The input that is running, written out when the process dies on it.
const Bytes* g_current = nullptr;
// "<corpus folder>/crash-", or empty; the hash is added when it is written.
std::string g_keep_prefix;

void write_input(const char* path, const Bytes& input) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const std::uint8_t* p = input.data();
    std::size_t left = input.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void note(const char* text) {
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
}

// Runs inside a signal handler: no allocation, only writes.
void save_current() {
    if (!g_current)
        return;
    write_input("fuzz-crash-input", *g_current);
    note("fuzz: the failing input is in ./fuzz-crash-input\n");
    if (g_keep_prefix.empty() || g_keep_prefix.size() > 4000)
        return;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::uint8_t b : *g_current)
        hash = (hash ^ b) * 1099511628211ull;
    char path[4096 + 17];
    std::memcpy(path, g_keep_prefix.data(), g_keep_prefix.size());
    char* hex = path + g_keep_prefix.size();
    for (int i = 0; i < 16; ++i)
        hex[i] = "0123456789abcdef"[(hash >> (60 - 4 * i)) & 0xf];
    hex[16] = '\0';
    write_input(path, *g_current);
    note("fuzz: kept in the corpus as ");
    note(path);
    note("\n");
}

extern "C" void on_fatal_signal(int sig) {
    save_current();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void run_one(const Bytes& input) {
    g_current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    g_current = nullptr;
}

Bytes mutate(Bytes in, std::mt19937_64& rng, const std::vector<Bytes>& pool) {
    auto pick = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 7) {
            case 0:  // flip a bit
                if (!in.empty())
                    in[pick(in.size())] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                break;
            case 1:  // set a byte
                if (!in.empty())
                    in[pick(in.size())] = static_cast<std::uint8_t>(rng());
                break;
            case 2:  // insert a byte
                in.insert(in.begin() + static_cast<long>(pick(in.size() + 1)),
                          static_cast<std::uint8_t>(rng()));
                break;
            case 3:  // erase a run
                if (!in.empty()) {
                    std::size_t at = pick(in.size());
                    std::size_t len = 1 + pick(std::min<std::size_t>(16, in.size() - at));
                    in.erase(in.begin() + static_cast<long>(at),
                             in.begin() + static_cast<long>(std::min(in.size(), at + len)));
                }
                break;
            case 4: {  // insert a token
                std::string t = kTokens[pick(std::size(kTokens))];
                in.insert(in.begin() + static_cast<long>(pick(in.size() + 1)), t.begin(), t.end());
                break;
            }
            case 5: {  // splice with another input
                const Bytes& other = pool[pick(pool.size())];
                if (!other.empty()) {
                    std::size_t from = pick(other.size());
                    std::size_t at = pick(in.size() + 1);
                    in.insert(in.begin() + static_cast<long>(at),
                              other.begin() + static_cast<long>(from), other.end());
                }
                break;
            }
            case 6:  // repeat a run (long texts)
                if (!in.empty() && in.size() < 4096) {
                    std::size_t at = pick(in.size());
                    Bytes run(in.begin() + static_cast<long>(at), in.end());
                    for (int k = 0; k < 8; ++k)
                        in.insert(in.end(), run.begin(), run.end());
                }
                break;
        }
    }
    if (in.size() > 64 * 1024)
        in.resize(64 * 1024);
    return in;
}

void load(const std::filesystem::path& p, std::vector<Bytes>& pool) {
    if (std::filesystem::is_directory(p)) {
        // In name order, so that a seed gives the same run on every machine.
        std::vector<std::filesystem::path> entries;
        for (const auto& e : std::filesystem::directory_iterator(p))
            entries.push_back(e.path());
        std::sort(entries.begin(), entries.end());
        for (const auto& e : entries)
            load(e, pool);
        return;
    }
    std::ifstream in(p, std::ios::binary);
    pool.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SECONDS [CORPUS...]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    // Sanitizer reports end in the death callback, abort() in SIGABRT.
    __sanitizer_set_death_callback(&save_current);
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, &on_fatal_signal);
    std::uint64_t rng_seed = std::random_device{}();
    if (const char* given = std::getenv("FUZZ_SEED"))
        rng_seed = std::strtoull(given, nullptr, 10);
    std::printf("fuzz: seed %llu (FUZZ_SEED=%llu runs the same inputs)\n",
                static_cast<unsigned long long>(rng_seed),
                static_cast<unsigned long long>(rng_seed));
    std::fflush(stdout);
    std::vector<Bytes> pool;
    for (int i = 2; i < argc; ++i)
        load(argv[i], pool);
    if (argc > 2 && std::filesystem::is_directory(argv[2]))
        g_keep_prefix = (std::filesystem::path(argv[2]) / "crash-").string();
    if (pool.empty())
        pool.push_back({});
    for (const Bytes& seed : pool)
        run_one(seed);

    std::mt19937_64 rng(rng_seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t runs = pool.size();
    while (std::chrono::steady_clock::now() < end) {
        Bytes input = mutate(pool[rng() % pool.size()], rng, pool);
        run_one(input);
        ++runs;
        // Keep some inputs as new starting points.
        if (rng() % 64 == 0 && pool.size() < 4096)
            pool.push_back(std::move(input));
    }
    std::printf("fuzz: %llu inputs, no failure\n", static_cast<unsigned long long>(runs));
    return 0;
}
