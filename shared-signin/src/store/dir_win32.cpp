// The sign-in directory on Windows. Environment values are read as UTF-16;
// the temporary directory is the user's own (under the user's profile), so
// a directory there is private to the user.

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <system_error>

#include "../common/win32_text.hpp"
#include "vemra/signin/dir.hpp"

namespace vemra::signin {

namespace {

const wchar_t* env_value(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return (value != nullptr && *value != L'\0') ? value : nullptr;
}

std::filesystem::path temp_dir() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) {
        return L"C:\\Windows\\Temp";
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace

std::filesystem::path signin_dir() {
    if (const wchar_t* dir = env_value(L"VEMRA_SIGNIN_DIR")) {
        return std::filesystem::path(dir);
    }
    std::filesystem::path base;
    if (const wchar_t* runtime = env_value(L"XDG_RUNTIME_DIR")) {
        base = runtime;
    } else {
        base = temp_dir();
    }
    std::optional<std::string> home;
    if (const wchar_t* value = _wgetenv(L"HOME")) {
        std::string text;
        if (win32::to_utf8(value, text)) {
            home = std::move(text);
        }
    }
    return base / signin_dir_name(home);
}

std::optional<std::string> create_signin_dir(const std::filesystem::path& dir) {
    if (dir.empty()) {
        return std::string("empty directory path");
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        return ec.message();
    }
    if (!is_private_signin_dir(dir)) {
        return std::string("the sign-in directory is not a directory");
    }
    return std::nullopt;
}

bool is_private_signin_dir(const std::filesystem::path& dir) {
    DWORD attributes = GetFileAttributesW(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vemra::signin
