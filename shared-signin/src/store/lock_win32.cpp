// The lock file on Windows: CreateFileW with CREATE_NEW, shared for reading,
// writing and deleting so that a reader or a remover never fails on it.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "../common/win32_handle.hpp"
#include "../common/win32_text.hpp"
#include "../common/win32_time.hpp"
#include "lock_file.hpp"
#include "vemra/signin/lock.hpp"

namespace vemra::signin::lock_file {

namespace {

// More than kStaleLockAge since `modified`; a time in the future is never
// stale.
bool is_stale_time(const FILETIME& modified) {
    const std::uint64_t then = win32::file_time_units(modified);
    const std::uint64_t current = win32::now_file_time_units();
    // File times count 100 ns.
    constexpr std::uint64_t kStaleUnits =
        std::chrono::duration_cast<std::chrono::nanoseconds>(kStaleLockAge).count() / 100;
    return current > then && current - then > kStaleUnits;
}

}  // namespace

Attempt try_create(const std::filesystem::path& path, std::string& error) {
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            return Attempt::Exists;
        }
        error = win32::system_message(code);
        return Attempt::Failed;
    }
    // Only tells a person who holds the lock; a failed write is ignored.
    std::string content = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    return Attempt::Taken;
}

// Two processes that both found the same stale file could otherwise each
// delete one: the second, the fresh file that the first has just made. So the
// file is opened for reading and deleting while sharing only deletion, which
// no second breaker can open alongside (it does not wait: the file is being
// broken, it tries again at its next attempt) while the holder's own delete
// still can; the time of that very file is judged again, and that very file
// is deleted through its handle.
bool break_stale(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        !is_stale_time(data.ftLastWriteTime)) {
        return false;
    }
    Handle file(CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
        return false;
    }
    FILETIME modified{};
    if (!GetFileTime(file.get(), nullptr, nullptr, &modified) || !is_stale_time(modified)) {
        return false;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

void remove(const std::filesystem::path& path) noexcept {
    (void)DeleteFileW(path.c_str());
}

}  // namespace vemra::signin::lock_file
