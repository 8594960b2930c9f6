// The sign-out marker's file on Windows.

#include <windows.h>

#include <string>

#include "../common/win32_handle.hpp"
#include "marker_file.hpp"

namespace vemra::signin::marker_file {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file on disk that is not a directory: a device or a pipe in its place is
// never waited on.
bool is_regular(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<std::string> read_regular(const std::filesystem::path& path) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok() || !is_regular(file.get())) {
        return std::nullopt;
    }
    std::string content;
    char chunk[256];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr)) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        content.append(chunk, n);
    }
    return content;
}

std::expected<void, MarkerWriteError> write_regular(const std::filesystem::path& path,
                                                    std::string_view text) {
    // Opened without truncating; emptied only once it is known to be a file.
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
        // A directory in its place cannot be opened as a file.
        DWORD attributes = GetFileAttributesW(path.c_str());
        bool other =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return std::unexpected(other ? MarkerWriteError::NotRegular : MarkerWriteError::Failed);
    }
    if (!is_regular(file.get())) {
        return std::unexpected(MarkerWriteError::NotRegular);
    }
    if (!SetEndOfFile(file.get())) {
        return std::unexpected(MarkerWriteError::Failed);
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
        return std::unexpected(MarkerWriteError::Failed);
    }
    return {};
}

}  // namespace vemra::signin::marker_file
