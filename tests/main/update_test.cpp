// The installer download: the name and base64 rules, the progress figures,
// the three commands against a private temporary directory, the download
// folder's safety checks and the start of each installer kind.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "base64_model.hpp"
#include "dispatch_answer.hpp"
#include "fakes.hpp"
#include "vemra/app/update.hpp"

namespace {

namespace fs = std::filesystem;
namespace update = vemra::app::update;
using shell::Json;
using update::InstallerKind;

// --- the rules --------------------------------------------------------------

TEST(InstallerName, CleaningAndKind) {
    struct Case {
        std::string filename;
        std::string name;
        std::optional<InstallerKind> kind;
    };
    const Case cases[] = {
        {"C:\\Temp\\..\\My Setup (2).EXE", "MySetup2.EXE", InstallerKind::Exe},
        {"...", "", std::nullopt},
        {"/", "", std::nullopt},
        {"setup.zip", "setup.zip", std::nullopt},
        {"a.deb.", "a.deb", InstallerKind::Deb},
        {"../../..//x.msi", "x.msi", InstallerKind::Msi},
        {"dir\\sub/Vemra.AppImage", "Vemra.AppImage", InstallerKind::AppImage},
        {"..\\.hidden.deb..", "hidden.deb", InstallerKind::Deb},
        {"na\xc3\xafve.deb", "nave.deb", InstallerKind::Deb},
        {"exe", "exe", std::nullopt},
        {"x.deb.zip", "x.deb.zip", std::nullopt},
        {"x.appimage.exe", "x.appimage.exe", InstallerKind::Exe},
        {"x.d e b", "x.deb", InstallerKind::Deb},
    };
    for (const auto& c : cases) {
        const std::string name = update::clean_installer_name(c.filename);
        EXPECT_EQ(name, c.name) << c.filename;
        EXPECT_EQ(update::installer_kind(name), c.kind) << c.filename;
    }
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

TEST(Base64, ThisProgramsRule) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"AAEC", bytes({0, 1, 2})},
        {"AA==", bytes({0})},
        {"AA==AAEC", bytes({0})},
        {"AA==#not base64!", bytes({0})},
        {"AA#A", std::nullopt},
        {"A", ""},
        {"AA", bytes({0})},
        {"AAE", bytes({0, 1})},
        {"", ""},
        {"=AAAA", ""},
        {" A\tA\nE\rC ", bytes({0, 1, 2})},
        {"/+//", bytes({0xFF, 0xEF, 0xFF})},
        {"AAEC=", bytes({0, 1, 2})},
        {"-_", std::nullopt},          // the URL-safe alphabet is not this one
        {"AA\vEC", std::nullopt},      // vertical tab is not skipped
        {"AA\xc3\xa9", std::nullopt},  // nor is anything outside ASCII
        {std::string("AA\0EC", 5), std::nullopt},
        {"SGVsbG8sIHdvcmxk", "Hello, world"},
    };
    for (const auto& [data, decoded] : cases)
        EXPECT_EQ(update::decode_base64(data), decoded) << '"' << data << '"';
}

TEST(Base64, RandomBytesOfEveryLengthRemainder) {
    std::mt19937 rng(7);
    for (std::size_t len : {0u, 1u, 2u, 3u, 4u, 5u, 1000u, 1001u, 1002u}) {
        std::string data(len, '\0');
        for (char& c : data)
            c = static_cast<char>(rng());
        EXPECT_EQ(update::decode_base64(base64_model::encode(data)), data) << len;
    }
}

TEST(Base64, OneCharacterAnywhereInALongText) {
    // Long plain runs are decoded several groups at a time: a skipped, an
    // ending or a foreign character at any place, and a second one after
    // it, give what the rule gives.
    std::mt19937 rng(11);
    std::string data(45, '\0');
    for (char& c : data)
        c = static_cast<char>(rng());
    const std::string text = base64_model::encode(data);
    for (char odd : {' ', '\n', '=', '#', '\x80', '\0'}) {
        for (std::size_t at = 0; at <= text.size(); ++at) {
            std::string once = text;
            once.insert(at, 1, odd);
            EXPECT_EQ(update::decode_base64(once), base64_model::decode(once))
                << "'" << odd << "' at " << at;
            std::string twice = once;
            twice.insert(std::min(twice.size(), at + 5), 1, ' ');
            EXPECT_EQ(update::decode_base64(twice), base64_model::decode(twice))
                << "'" << odd << "' at " << at << " and a space";
        }
    }
}

TEST(Progress, PercentRounding) {
    struct Case {
        std::uint64_t received, total;
        std::int32_t percent;
    };
    const Case cases[] = {
        {0, 0, -1},           {5, 0, -1},         {0, 3, 0},
        {1, 3, 33},           {2, 3, 67},         {3, 3, 100},
        {1, 8, 13},           {3, 8, 38},  // halves away from zero
        {7, 8, 88},           {1, 400, 0},        {524288, 1048576, 50},
        {4, 3, 100},  // more than announced stays at 100
        {UINT64_MAX, 1, 100}, {1, UINT64_MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(update::progress_percent(c.received, c.total), c.percent)
            << c.received << "/" << c.total;
}

TEST(Progress, PayloadKeepsItsOrder) {
    EXPECT_EQ(update::progress_payload(524288, 1048576, 50).dump(),
              "{\"received\":524288,\"total\":1048576,\"percent\":50}");
}

// --- the commands -----------------------------------------------------------

// An application that records its events and exit requests.
class RecordingApp : public fakes::App {
  public:
    shell::Status emit(std::string_view event, const Json& payload,
                       std::optional<std::string_view> target) override {
        std::lock_guard lock(mutex);
        events.push_back({std::string(event), payload.dump(), target.has_value()});
        return {};
    }
    shell::Status request_exit(int code) override {
        std::lock_guard lock(mutex);
        exit_codes.push_back(code);
        exit_requested.notify_all();
        if (!exit_result)
            return exit_result;
        return {};
    }
    void cleanup_before_exit() override {
        std::lock_guard lock(mutex);
        ++cleanups;
    }

    struct Event {
        std::string name;
        std::string payload;
        bool targeted;
    };
    std::mutex mutex;
    std::condition_variable exit_requested;
    std::vector<Event> events;
    std::vector<int> exit_codes;
    shell::Status exit_result;
    int cleanups = 0;
};

class Update : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        tmp_ = dir_ / "tmp";
        bin_ = dir_ / "bin";
        fs::create_directories(tmp_);
        fs::create_directories(bin_);
        tmpdir_.set(tmp_.string());
        path_.set(bin_.string() + ":/usr/bin:/bin");
        shell::AppHandle(app_).manage(std::make_shared<update::UpdateState>());
    }
    void TearDown() override {
        // Exit threads of started installers hold the application; let them end.
        for (int i = 0; i < 100 && app_.use_count() > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::pair<bool, std::string> begin(const std::string& filename,
                                       std::optional<std::uint64_t> total = std::nullopt) {
        Json args{{"filename", filename}};
        if (total)
            args["total"] = *total;
        return fakes::answer_of("vemra_update_begin", args, app_);
    }
    std::pair<bool, std::string> chunk(const std::string& data) {
        return fakes::answer_of("vemra_update_chunk", Json{{"data", data}}, app_);
    }
    std::pair<bool, std::string> install() {
        return fakes::answer_of("vemra_update_install", Json::object(), app_);
    }

    fs::path folder() const { return tmp_ / "vemra-update"; }
    std::string quoted(const fs::path& p) const { return Json(p.string()).dump(); }

    // A program on PATH that writes its arguments, one a line, to `record`.
    void recording_program(const std::string& name, const fs::path& record) {
        std::ofstream(bin_ / name)
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << record.string() << ".part && mv "
            << record.string() << ".part " << record.string() << "\n";
        fs::permissions(bin_ / name, fs::perms::owner_all);
    }

    // Waits (up to 10 s) for `file` to exist.
    static bool appears(const fs::path& file) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(file)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::vector<int> wait_exit_requests(std::chrono::seconds timeout) {
        std::unique_lock lock(app_->mutex);
        app_->exit_requested.wait_for(lock, timeout, [&] { return !app_->exit_codes.empty(); });
        return app_->exit_codes;
    }

    fakes::TempDir temp_{"vemra-update-test"};
    const fs::path& dir_ = temp_.path();
    fs::path tmp_, bin_;
    fakes::EnvVar tmpdir_{"TMPDIR"};
    fakes::EnvVar path_{"PATH"};
    std::shared_ptr<RecordingApp> app_ = std::make_shared<RecordingApp>();
};

TEST_F(Update, BeginCreatesAnOwnerOnlyFolderAndAnEmptyFile) {
    auto [ok, path] = begin("C:\\Temp\\..\\My Setup (2).EXE", 3);
    ASSERT_TRUE(ok) << path;
    EXPECT_EQ(path, quoted(folder() / "MySetup2.EXE"));
    EXPECT_EQ(fs::file_size(folder() / "MySetup2.EXE"), 0u);
    struct stat st {};
    ASSERT_EQ(::lstat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Update, BeginRefusesNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"...", "bad installer name"},
        {"/", "bad installer name"},
        {"", "bad installer name"},
        {std::string(125, 'a') + ".deb", "bad installer name"},  // 129 bytes
        {"setup.zip", "unsupported installer kind"},
        {"setup", "unsupported installer kind"},
    };
    for (const auto& [filename, error] : cases)
        EXPECT_EQ(begin(filename), std::make_pair(false, error)) << filename;
    EXPECT_FALSE(fs::exists(folder()));

    const std::string longest = std::string(124, 'a') + ".deb";  // 128 bytes
    EXPECT_EQ(begin("x/" + longest), std::make_pair(true, quoted(folder() / longest)));
}

TEST_F(Update, ChunksAppendAndReportProgress) {
    ASSERT_TRUE(begin("x.deb", 4).first);
    EXPECT_EQ(chunk("AAEC"), std::make_pair(true, std::string("3")));
    EXPECT_EQ(chunk("A"), std::make_pair(true, std::string("3")));  // nothing appended
    EXPECT_EQ(chunk("/w=="), std::make_pair(true, std::string("4")));
    EXPECT_EQ(chunk("/w=="), std::make_pair(true, std::string("5")));  // past the total
    EXPECT_EQ(fakes::read_file(folder() / "x.deb"), bytes({0, 1, 2, 0xFF, 0xFF}));

    ASSERT_EQ(app_->events.size(), 4u);
    for (const auto& e : app_->events) {
        EXPECT_EQ(e.name, "vemra://update-progress");
        EXPECT_FALSE(e.targeted);  // every window
    }
    EXPECT_EQ(Json::parse(app_->events[0].payload),
              (Json{{"received", 3}, {"total", 4}, {"percent", 75}}));
    EXPECT_EQ(Json::parse(app_->events[1].payload),
              (Json{{"received", 3}, {"total", 4}, {"percent", 75}}));
    EXPECT_EQ(Json::parse(app_->events[2].payload),
              (Json{{"received", 4}, {"total", 4}, {"percent", 100}}));
    EXPECT_EQ(Json::parse(app_->events[3].payload),
              (Json{{"received", 5}, {"total", 4}, {"percent", 100}}));
    EXPECT_EQ(install(), std::make_pair(false, std::string("size mismatch")));
}

TEST_F(Update, NoTotalGivesPercentMinusOne) {
    ASSERT_TRUE(begin("x.deb").first);
    ASSERT_TRUE(chunk("AAEC").first);
    ASSERT_EQ(app_->events.size(), 1u);
    EXPECT_EQ(Json::parse(app_->events[0].payload),
              (Json{{"received", 3}, {"total", 0}, {"percent", -1}}));
}

TEST_F(Update, BadDataAndNoDownload) {
    // The data is checked before the state.
    EXPECT_EQ(chunk("AA#A"), std::make_pair(false, std::string("bad base64")));
    EXPECT_EQ(chunk("AAEC"), std::make_pair(false, std::string("no download in progress")));
    EXPECT_EQ(install(), std::make_pair(false, std::string("no download in progress")));
    ASSERT_TRUE(begin("x.deb").first);
    EXPECT_EQ(chunk("AA#A"), std::make_pair(false, std::string("bad base64")));
    EXPECT_EQ(fs::file_size(folder() / "x.deb"), 0u);
    EXPECT_TRUE(app_->events.empty());
}

TEST_F(Update, BeginAgainStartsOver) {
    ASSERT_TRUE(begin("x.deb", 3).first);
    ASSERT_TRUE(chunk("AAEC").first);
    ASSERT_TRUE(begin("y.deb", 1).first);
    EXPECT_EQ(chunk("AA=="), std::make_pair(true, std::string("1")));
    EXPECT_EQ(fakes::read_file(folder() / "x.deb"), bytes({0, 1, 2}));  // the old file stays
    EXPECT_EQ(fakes::read_file(folder() / "y.deb"), bytes({0}));
    ASSERT_TRUE(begin("y.deb").first);  // the same name again: truncated
    EXPECT_EQ(fs::file_size(folder() / "y.deb"), 0u);
    EXPECT_EQ(chunk("AAEC"), std::make_pair(true, std::string("3")));
}

TEST_F(Update, ChunkIntoAVanishedFileIsAnError) {
    ASSERT_TRUE(begin("x.deb").first);
    fs::remove(folder() / "x.deb");
    EXPECT_EQ(chunk("AAEC"), std::make_pair(false, std::string("No such file or directory")));
    EXPECT_FALSE(fs::exists(folder() / "x.deb"));  // not created again
    EXPECT_TRUE(app_->events.empty());
}

TEST_F(Update, InstallChecksTheFile) {
    ASSERT_TRUE(begin("x.deb").first);
    EXPECT_EQ(install(), std::make_pair(false, std::string("incomplete download")));  // empty
    ASSERT_TRUE(chunk("AAEC").first);
    std::ofstream(folder() / "x.deb", std::ios::app) << "more";
    EXPECT_EQ(install(), std::make_pair(false, std::string("incomplete download")));
    fs::remove(folder() / "x.deb");
    EXPECT_EQ(install(), std::make_pair(false, std::string("incomplete download")));

    ASSERT_TRUE(begin("x.deb", 4).first);
    ASSERT_TRUE(chunk("AAEC").first);
    EXPECT_EQ(install(), std::make_pair(false, std::string("size mismatch")));
    EXPECT_TRUE(app_->exit_codes.empty());
}

TEST_F(Update, DebGoesToXdgOpenAndTheProgramEndsAfter900Ms) {
    const fs::path record = dir_ / "xdg-open.args";
    recording_program("xdg-open", record);
    ASSERT_TRUE(begin("x.deb", 3).first);
    ASSERT_TRUE(chunk("AAEC").first);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(install(), std::make_pair(true, quoted(folder() / "x.deb")));
    ASSERT_TRUE(appears(record));
    EXPECT_EQ(fakes::read_file(record), (folder() / "x.deb").string() + "\n");

    EXPECT_EQ(wait_exit_requests(std::chrono::seconds(10)), std::vector<int>{0});
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(850));
    EXPECT_EQ(app_->cleanups, 0);
}

TEST_F(Update, AppImageIsMadeExecutableAndStartedItself) {
    const fs::path marker = dir_ / "started";
    const std::string script = "#!/bin/sh\necho \"$#\" > " + marker.string() + "\n";
    ASSERT_TRUE(begin("Vemra.AppImage").first);
    ASSERT_TRUE(chunk(base64_model::encode(script)).first);
    EXPECT_EQ(install(), std::make_pair(true, quoted(folder() / "Vemra.AppImage")));
    ASSERT_TRUE(appears(marker));
    EXPECT_EQ(fakes::read_file(marker), "0\n");  // no arguments
    EXPECT_TRUE((fs::status(folder() / "Vemra.AppImage").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);
    EXPECT_EQ(wait_exit_requests(std::chrono::seconds(10)), std::vector<int>{0});
}

TEST_F(Update, InstallerThatCannotStart) {
    // No xdg-open and no cmd on this PATH.
    path_.set(bin_.string());
    ASSERT_TRUE(begin("x.deb").first);
    ASSERT_TRUE(chunk("AAEC").first);
    EXPECT_EQ(install(), std::make_pair(false, std::string("Failed to start installer: No such "
                                                           "file or directory")));
    ASSERT_TRUE(begin("x.exe").first);
    ASSERT_TRUE(chunk("AAEC").first);
    EXPECT_EQ(install(), std::make_pair(false, std::string("Failed to start installer: No such "
                                                           "file or directory")));
    EXPECT_TRUE(app_->exit_codes.empty());
}

TEST_F(Update, ExeAndMsiGoToCmdStart) {
    const fs::path record = dir_ / "cmd.args";
    recording_program("cmd", record);
    ASSERT_TRUE(begin("Setup.MSI").first);
    ASSERT_TRUE(chunk("AAEC").first);
    ASSERT_TRUE(install().first);
    ASSERT_TRUE(appears(record));
    EXPECT_EQ(fakes::read_file(record),
              "/C\nstart\n\n" + (folder() / "Setup.MSI").string() + "\n/S\n/UPDATE\n/R\n");
}

TEST(ExitAfterInstallerStart, FallsBackWhenTheEventLoopIsGone) {
    auto app = std::make_shared<RecordingApp>();
    app->exit_result = shell::fail("the event loop is gone");
    std::vector<int> ended;
    update::exit_after_installer_start(shell::AppHandle(app), std::chrono::milliseconds(0),
                                       [&](int code) {
                                           EXPECT_EQ(app->cleanups, 1);  // clean-up first
                                           ended.push_back(code);
                                       });
    EXPECT_EQ(app->exit_codes, std::vector<int>{0});
    EXPECT_EQ(ended, std::vector<int>{0});

    app->exit_result = {};
    ended.clear();
    update::exit_after_installer_start(shell::AppHandle(app), std::chrono::milliseconds(0),
                                       [&](int code) { ended.push_back(code); });
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(app->cleanups, 1);
}

// --- the download folder in a shared temporary directory ---------------------

TEST_F(Update, UnsafeFolderIsRefusedAndNothingIsWrittenThroughIt) {
    const fs::path elsewhere = dir_ / "elsewhere";
    struct Case {
        std::string what;
        std::function<void()> make;
        std::string error;
    };
    const std::string prefix = "the download folder " + folder().string() + " ";
    const Case cases[] = {
        {"symlink", [&] { fs::create_directory_symlink(elsewhere, folder()); },
         "is a symbolic link"},
        {"dangling symlink", [&] { fs::create_directory_symlink(dir_ / "none", folder()); },
         "is a symbolic link"},
        {"file", [&] { std::ofstream(folder()) << "x"; }, "is not a directory"},
        {"open to all",
         [&] {
             fs::create_directory(folder());
             fs::permissions(folder(), fs::perms::all);
         },
         "is writable by other users"},
        {"group-writable",
         [&] {
             fs::create_directory(folder());
             fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_write);
         },
         "is writable by other users"},
    };
    for (const auto& c : cases) {
        fs::remove_all(elsewhere);
        fs::create_directory(elsewhere);
        c.make();
        EXPECT_EQ(begin("x.deb"), std::make_pair(false, prefix + c.error)) << c.what;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
        EXPECT_EQ(chunk("AAEC"), std::make_pair(false, std::string("no download in progress")));
        fs::remove_all(folder());
    }

    if (::geteuid() == 0) {  // the test sandbox runs as root: hand it to another user
        fs::create_directory(folder());
        fs::permissions(folder(), fs::perms::owner_all);
        ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
        EXPECT_EQ(begin("x.deb"), std::make_pair(false, prefix + "belongs to another user"));
        EXPECT_FALSE(fs::exists(folder() / "x.deb"));
    }
}

TEST_F(Update, OwnFolderThatOthersCanReadIsUsed) {
    fs::create_directory(folder());
    fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(begin("x.deb").first);
}

TEST_F(Update, DownloadFileIsNeverOpenedThroughASymlink) {
    const fs::path victim = dir_ / "victim";
    std::ofstream(victim) << "keep";
    ASSERT_TRUE(begin("y.deb").first);  // makes the folder
    fs::create_symlink(victim, folder() / "x.deb");
    EXPECT_EQ(begin("x.deb"),
              std::make_pair(false, std::string("Too many levels of symbolic links")));

    // A file swapped for a link after the begin is not appended through.
    ASSERT_TRUE(begin("z.deb").first);
    fs::remove(folder() / "z.deb");
    fs::create_symlink(victim, folder() / "z.deb");
    EXPECT_EQ(chunk("AAEC"),
              std::make_pair(false, std::string("Too many levels of symbolic links")));
    EXPECT_EQ(fakes::read_file(victim), "keep");
}

TEST_F(Update, TemporaryDirectoryFollowsTmpdir) {
    EXPECT_EQ(update::download_folder(), tmp_ / "vemra-update");
    tmpdir_.set(std::nullopt);
    EXPECT_EQ(update::download_folder(), fs::path("/tmp/vemra-update"));
    tmpdir_.set("");
    EXPECT_EQ(update::download_folder(), fs::path("/tmp/vemra-update"));
}

}  // namespace
