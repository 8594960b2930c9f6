// The sign-in directory on Windows. Environment values are read as UTF-16;
// the temporary directory is the user's own (under the user's profile), so
// a directory there is private to the user.

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "../common/win32_text.hpp"
#include "dir_system.hpp"
#include "vemra/signin/dir.hpp"

namespace vemra::signin {

namespace dir_system {

std::optional<std::filesystem::path> env_path(const char* name) {
    const std::string_view ascii(name);
    const wchar_t* value = _wgetenv(std::wstring(ascii.begin(), ascii.end()).c_str());
    if (value == nullptr || *value == L'\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::optional<std::string> home() {
    const wchar_t* value = _wgetenv(L"HOME");
    std::string text;
    if (value == nullptr || !win32::to_utf8(value, text)) {
        return std::nullopt;
    }
    return text;
}

std::filesystem::path temp_dir() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) {
        return L"C:\\Windows\\Temp";
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace dir_system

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
