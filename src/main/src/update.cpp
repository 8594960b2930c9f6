// The three update commands and the exit after an installer has started.

#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "utf8/utf8.hpp"
#include "vemra/app/process.hpp"
#include "vemra/app/update.hpp"
#include "vemra/app/update_files.hpp"
#include "vemra/fatal.hpp"

namespace vemra::app::update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoDownload = "no download in progress";

// The path as valid UTF-8, with U+FFFD for each ill-formed sequence.
std::string path_text(const fs::path& path) {
    return utf8::replace_invalid(path.native());
}

shell::Status start_installer(const fs::path& path) {
    // Every name but the three program kinds is handed to xdg-open.
    const InstallerKind kind =
        installer_kind(path_text(path.filename())).value_or(InstallerKind::Deb);
    if (kind == InstallerKind::AppImage) {
        // A downloaded file has no execute permission of its own.
        if (auto made = files::make_owner_executable(path); !made)
            return made;
    }
    const proc::Lookup lookup =
        kind == InstallerKind::AppImage ? proc::Lookup::Exactly : proc::Lookup::Path;
    return proc::start_detached(installer_command(kind, path), proc::Output::Discard, lookup);
}

}  // namespace

fs::path download_folder() {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
    return base / "vemra-update";
}

shell::Result<shell::Json> begin(std::shared_ptr<UpdateState> slot, std::string filename,
                                 std::optional<std::uint64_t> total) {
    const std::string name = clean_installer_name(filename);
    if (name.empty() || name.size() > kMaxNameBytes)
        return shell::fail("bad installer name");
    if (!installer_kind(name))
        return shell::fail("unsupported installer kind");
    auto path = files::create_download_file(download_folder(), name);
    if (!path)
        return std::unexpected(std::move(path).error());
    {
        std::lock_guard lock(slot->mutex);
        slot->download = Download{*path, total.value_or(0), 0};
    }
    return shell::Json(path_text(*path));
}

shell::Result<shell::Json> chunk(shell::AppHandle app, std::shared_ptr<UpdateState> slot,
                                 std::string data) {
    // A chunk is a megabyte: it is decoded where it is.
    if (!decode_base64_in_place(data))
        return shell::fail("bad base64");
    const std::string& bytes = data;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    {
        std::lock_guard lock(slot->mutex);
        if (!slot->download)
            return shell::fail(std::string(kNoDownload));
        Download& d = *slot->download;
        if (auto written = files::append(d.path, bytes); !written)
            return std::unexpected(std::move(written).error());
        d.received += bytes.size();
        received = d.received;
        total = d.total;
    }
    (void)app.emit(kProgressEvent,
                   progress_payload(received, total, progress_percent(received, total)));
    return shell::Json(received);
}

shell::Result<shell::Json> install(shell::AppHandle app, std::shared_ptr<UpdateState> slot) {
    Download d;
    {
        std::lock_guard lock(slot->mutex);
        if (!slot->download)
            return shell::fail(std::string(kNoDownload));
        d = *slot->download;
    }
    auto length = files::length(d.path);
    if (!length || *length == 0 || *length != d.received)
        return shell::fail("incomplete download");
    if (d.total != 0 && d.total != d.received)
        return shell::fail("size mismatch");
    if (auto started = start_installer(d.path); !started)
        return shell::fail("Failed to start installer: " + started.error());
    start_detached_thread([app] { exit_after_installer_start(app); });
    return shell::Json(path_text(d.path));
}

void exit_after_installer_start(const shell::AppHandle& app, std::chrono::milliseconds delay,
                                const std::function<void(int)>& end_process) {
    std::this_thread::sleep_for(delay);
    if (app.request_exit(0))
        return;
    app.cleanup_before_exit();
    end_process(0);
}

void exit_after_installer_start(const shell::AppHandle& app) {
    exit_after_installer_start(app, kExitDelay, [](int code) {
        std::fflush(stdout);
        std::fflush(stderr);
        // Other threads may still be busy: end without static destructors.
        ::_exit(code);
    });
}

}  // namespace vemra::app::update
