#include "vemra/signin/dir.hpp"

#include <cstdint>
#include <cstdio>

#include "dir_system.hpp"
#include "utf8/utf8.hpp"

namespace vemra::signin {

std::string signin_dir_name(std::optional<std::string_view> home) {
    std::uint32_t hash = 0x84222325u;  // low 32 bits of the FNV-1a offset basis
    if (home && utf8::is_valid(*home)) {
        for (char c : *home) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x1b3u;  // low 32 bits of the FNV-1a prime
        }
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return std::string("vemra-signin-") + hex;
}

std::filesystem::path signin_dir() {
    if (auto dir = dir_system::env_path("VEMRA_SIGNIN_DIR")) {
        return *dir;
    }
    auto runtime = dir_system::env_path("XDG_RUNTIME_DIR");
    std::filesystem::path base = runtime ? *runtime : dir_system::temp_dir();
    return base / signin_dir_name(dir_system::home());
}

}  // namespace vemra::signin
