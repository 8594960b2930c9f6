// The program's Windows platform steps under Wine: the Boot language read
// through Wine's own `reg` from values that `reg add` wrote, the installer's
// start command line and a real `cmd /C start` of it, the creation flags and
// the window title's language rule.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child.hpp"
#include "vemra/app/boot_language.hpp"
#include "vemra/app/process.hpp"
#include "vemra/app/process_win32.hpp"
#include "vemra/app/startup.hpp"
#include "vemra/app/update.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace vemra::app;

namespace {

shell::Config inbox_config() {
    shell::Config config;
    config.product_name = "Vemra-inbox";
    config.identifier = "io.vemra.desktop.inbox";
    return config;
}

const char* const kKey = "HKCU\\Software\\vemra\\Vemra-inbox";

int reg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"reg"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto code = proc::run_and_wait(argv, proc::Output::Discard);
    return code ? *code : -1;
}

class BootLanguage : public ::testing::Test {
  protected:
    void TearDown() override { reg({"delete", kKey, "/f"}); }
};

}  // namespace

TEST_F(BootLanguage, ReadsTheValuesThatRegAddWrote) {
    struct Case {
        const char* data;
        std::optional<std::string> language;
    };
    const Case cases[] = {
        {"1065", "fa"},          // Persian (Iran)
        {"1033", "en"},          // English (United States)
        {"1025", "ar"},          // Arabic (Saudi Arabia)
        {"1036", std::nullopt},  // French: a number, but no language of ours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ASSERT_EQ(reg({"add", kKey, "/v", "Installer Language", "/d", c.data, "/f"}), 0);
        // Wine's reg answers in the real output form.
        auto output = run_reg_tool({"query", kKey, "/v", "Installer Language"});
        ASSERT_TRUE(output.has_value());
        EXPECT_NE(output->find("REG_SZ"), std::string::npos) << *output;
        EXPECT_EQ(read_boot_language(inbox_config(), run_reg_tool), c.language);
    }

    // The value gone (the key stays): none.
    ASSERT_EQ(reg({"delete", kKey, "/v", "Installer Language", "/f"}), 0);
    EXPECT_EQ(read_boot_language(inbox_config(), run_reg_tool), std::nullopt);
}

TEST_F(BootLanguage, PublisherKeyWithoutTheValueFallsBackToTheIdentifiersPart) {
    ASSERT_EQ(reg({"add", kKey, "/v", "Installer Language", "/d", "1065", "/f"}), 0);
    shell::Config config = inbox_config();
    config.publisher = "Vemra Publisher";
    EXPECT_EQ(read_boot_language(config, run_reg_tool), "fa");
}

TEST(ProcessFlags, OnlyCmdAndRegWithoutAConsoleWindow) {
    EXPECT_EQ(proc::creation_flags({"cmd", "/C", "start"}),
              static_cast<unsigned long>(CREATE_NO_WINDOW));
    EXPECT_EQ(proc::creation_flags({"reg", "query"}), static_cast<unsigned long>(CREATE_NO_WINDOW));
    EXPECT_EQ(CREATE_NO_WINDOW, 0x8000000);
    EXPECT_EQ(proc::creation_flags({"xdg-open", "x"}), 0ul);
    EXPECT_EQ(proc::creation_flags({"C:\\setup.exe"}), 0ul);
}

TEST(InstallerStart, CommandLine) {
    const fs::path plain = L"C:\\users\\u\\Temp\\vemra-update\\setup.exe";
    const std::vector<std::string> argv =
        update::installer_command(update::InstallerKind::Exe, plain);
    EXPECT_EQ(argv, (std::vector<std::string>{"cmd", "/C", "start", "",
                                              "C:\\users\\u\\Temp\\vemra-update\\setup.exe", "/S",
                                              "/UPDATE", "/R"}));
    EXPECT_EQ(proc::command_line(argv).value_or(L"?"),
              L"cmd /C start \"\" C:\\users\\u\\Temp\\vemra-update\\setup.exe /S /UPDATE /R");
    EXPECT_EQ(update::installer_command(update::InstallerKind::Msi, plain), argv);

    // A path with a space, or with one of cmd's operator characters, is quoted.
    const fs::path spaced = L"C:\\users\\u\\Temp\\vemra-update\\Vemra Setup (1).exe";
    EXPECT_EQ(proc::command_line(update::installer_command(update::InstallerKind::Exe, spaced))
                  .value_or(L"?"),
              L"cmd /C start \"\" \"C:\\users\\u\\Temp\\vemra-update\\Vemra Setup (1).exe\" /S "
              L"/UPDATE /R");
    const fs::path persian = L"C:\\tmp\\\u0646\u0635\u0628.exe";
    EXPECT_EQ(proc::command_line(update::installer_command(update::InstallerKind::Exe, persian))
                  .value_or(L"?"),
              L"cmd /C start \"\" C:\\tmp\\\u0646\u0635\u0628.exe /S /UPDATE /R");

    // Backslashes before a quote are doubled, the quote escaped.
    EXPECT_EQ(proc::command_line({"a b\\", "x\"y", "c\\\\d"}).value_or(L"?"),
              L"\"a b\\\\\" \"x\\\"y\" c\\\\d");
}

TEST(InstallerStart, CmdStartRunsTheInstallerWithItsSwitches) {
    const fs::path dir =
        fs::temp_directory_path() / ("vemra update " + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The helper under an installer's name, with a space in its path.
    const fs::path setup = dir / "Vemra Setup.exe";
    fs::copy_file(win32_test::helper(), setup);
    const fs::path args = dir / "Vemra Setup.exe.args";

    auto started = proc::start_detached(
        update::installer_command(update::InstallerKind::Exe, setup), proc::Output::Discard);
    ASSERT_TRUE(started.has_value()) << started.error();
    const auto deadline = steady_clock::now() + seconds(60);
    while (!fs::exists(args) && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(20));
    ASSERT_TRUE(fs::exists(args)) << "the installer did not run";
    std::ifstream in(args, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "/S\n/UPDATE\n/R\n");
    in.close();
    std::error_code ec;
    for (int i = 0; i < 100 && fs::exists(dir); ++i) {
        fs::remove_all(dir, ec);  // the installer may still be ending
        if (fs::exists(dir))
            std::this_thread::sleep_for(milliseconds(50));
    }
}

TEST(WindowTitle, PersianForThePrimaryLanguage0x29) {
    const std::string persian = "صندوقِ ورودی";
    EXPECT_EQ(title_for_language_id(0x0429), persian);  // Persian (Iran)
    EXPECT_EQ(title_for_language_id(0x048C), "Inbox");  // Dari: primary 0x8C
    EXPECT_EQ(title_for_language_id(0x0029), persian);
    EXPECT_EQ(title_for_language_id(0x7C29), persian);  // any sublanguage
    EXPECT_EQ(title_for_language_id(0x0409), "Inbox");
    EXPECT_EQ(title_for_language_id(0x0401), "Inbox");
    EXPECT_EQ(title_for_language_id(0x0000), "Inbox");
}

// Run by ctest under a Persian and an English user interface language, which
// Wine takes from the locale it was started in.
TEST(WindowTitle, OfTheUserInterfaceLanguage) {
    const char* expected = std::getenv("VEMRA_EXPECT_TITLE");
    if (expected == nullptr)
        GTEST_SKIP() << "VEMRA_EXPECT_TITLE is not set";
    const LANGID ui = GetUserDefaultUILanguage();
    EXPECT_EQ(window_title(), std::string(expected) == "fa" ? "صندوقِ ورودی" : "Inbox") << ui;
    EXPECT_EQ(ui, std::string(expected) == "fa" ? 0x0429 : 0x0409);
}
