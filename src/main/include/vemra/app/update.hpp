#pragma once
// The installer download: the page streams an installer in base64 chunks into
// a file of the download folder, then asks for it to be started; the program
// ends itself 900 ms after the start so that the installer can replace it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "shell/result.hpp"

namespace vemra::app::update {

inline constexpr std::string_view kProgressEvent = "vemra://update-progress";
inline constexpr std::size_t kMaxNameBytes = 128;
inline constexpr std::chrono::milliseconds kExitDelay{900};

// The download in progress.
struct Download {
    std::filesystem::path path;
    std::uint64_t total = 0;     // the size the page announced; 0 when none
    std::uint64_t received = 0;  // bytes appended so far
};

// The managed record of the download, shared by the three commands under the
// parameter name `slot`. Each begin replaces the download whole; nothing
// clears it.
struct UpdateState {
    std::mutex mutex;
    std::optional<Download> download;
};

enum class InstallerKind { Exe, Msi, AppImage, Deb };

// The part of `filename` after its last "/" or "\", with only ASCII letters,
// digits, "-", "." and "_" kept and the dots at either end removed.
std::string clean_installer_name(std::string_view filename);

// The kind by the name's ending, ASCII case ignored: ".exe", ".msi",
// ".appimage", ".deb" in that order; none for any other ending.
std::optional<InstallerKind> installer_kind(std::string_view name);

// The program and arguments that start an installer of this kind: `cmd /C
// start "" <path> /S /UPDATE /R` for ".exe" and ".msi", the file itself for
// an AppImage, `xdg-open <path>` otherwise.
std::vector<std::string> installer_command(InstallerKind kind, const std::filesystem::path& path);

// Standard-alphabet base64 with this program's leniency: tab, line feed,
// carriage return and space are skipped; the first "=" ends the data and what
// follows is not looked at; bits that do not fill a byte at the end are
// dropped. None when any other character comes before the end.
std::optional<std::string> decode_base64(std::string_view data);
// The same, decoded in `data`'s own buffer, which then holds the bytes; false
// (and `data` changed) when the text is not base64 by that rule.
bool decode_base64_in_place(std::string& data);

// -1 when total is 0, else received / total * 100 rounded half away from
// zero and at most 100.
std::int32_t progress_percent(std::uint64_t received, std::uint64_t total);

// The progress event's payload: received, total, percent, in that order.
shell::Json progress_payload(std::uint64_t received, std::uint64_t total, std::int32_t percent);

// The download folder: "vemra-update" under TMPDIR, or under /tmp when TMPDIR
// is unset or empty.
std::filesystem::path download_folder();

// The commands' bodies.
shell::Result<shell::Json> begin(std::shared_ptr<UpdateState> slot, std::string filename,
                                 std::optional<std::uint64_t> total);
shell::Result<shell::Json> chunk(shell::AppHandle app, std::shared_ptr<UpdateState> slot,
                                 std::string data);
shell::Result<shell::Json> install(shell::AppHandle app, std::shared_ptr<UpdateState> slot);

// The exit thread's body: waits `delay`, then asks the shell to exit with
// code 0; when the event loop is gone, runs the shell's clean-up and calls
// `end_process` with 0 itself.
void exit_after_installer_start(const shell::AppHandle& app, std::chrono::milliseconds delay,
                                const std::function<void(int)>& end_process);
// The same with 900 ms and the process's own end.
void exit_after_installer_start(const shell::AppHandle& app);

}  // namespace vemra::app::update
