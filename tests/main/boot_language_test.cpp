// The Boot language: the manufacturer candidates, the parse of `reg`'s output,
// the search over the candidates and a recording `reg` on PATH.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes.hpp"
#include "vemra/app/boot_language.hpp"

namespace {

namespace fs = std::filesystem;
using vemra::app::last_token_number;
using vemra::app::manufacturer_candidates;
using vemra::app::read_boot_language;
using Strings = std::vector<std::string>;

shell::Config config(std::optional<std::string> publisher, std::string identifier,
                     std::string product = "Vemra-inbox") {
    shell::Config c;
    c.publisher = std::move(publisher);
    c.identifier = std::move(identifier);
    c.product_name = std::move(product);
    return c;
}

TEST(BootLanguage, ManufacturerCandidates) {
    struct Case {
        std::optional<std::string> publisher;
        std::string identifier;
        Strings candidates;
    };
    // A publisher comes first as it stands, even when empty; the identifier's part after its first
    // dot, up to the next, follows. "io.vemra.desktop.inbox" gives "vemra", "io..inbox" and "io."
    // give an empty candidate, and "nodot" gives none, so the empty string in the last case is the
    // publisher's.
    const Case cases[] = {
        {std::nullopt, "io.vemra.desktop.inbox", {"vemra"}},
        {"Vemra Ltd", "io.vemra.desktop.inbox", {"Vemra Ltd", "vemra"}},
        {std::nullopt, "io.vemra", {"vemra"}},
        {std::nullopt, "io..inbox", {""}},
        {std::nullopt, "io.", {""}},
        {std::nullopt, "nodot", {}},
        {"Vemra Ltd", "nodot", {"Vemra Ltd"}},
        {"", "", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manufacturer_candidates(config(c.publisher, c.identifier)), c.candidates)
            << c.identifier;
}

TEST(BootLanguage, RegistryKey) {
    EXPECT_EQ(vemra::app::registry_key("vemra", "Vemra-inbox"),
              "HKCU\\Software\\vemra\\Vemra-inbox");
    // An empty product name still leaves the separator, so the key ends in a backslash.
    EXPECT_EQ(vemra::app::registry_key("vemra", ""), "HKCU\\Software\\vemra\\");
}

// What `reg query` prints for a string value holding `data`.
std::string reg_output(const std::string& data) {
    // `data` is the last token as long as it is not empty and holds no white space; the line ends
    // after it have to be skipped to reach it.
    return "\r\nHKEY_CURRENT_USER\\Software\\vemra\\Vemra-inbox\r\n"
           "    Installer Language    REG_SZ    " +
           data + "\r\n\r\n";
}

TEST(BootLanguage, LastTokenNumber) {
    // 4294967295 is the largest 32-bit value; one more gives none instead of wrapping to 0. 0x429
    // equals 1065 but is not decimal, so it gives none as well, not the 0 before the "x".
    const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
        {reg_output("1065"), 1065},
        {reg_output("+1065"), 1065},
        {reg_output("-1065"), std::nullopt},
        {reg_output("0x429"), std::nullopt},
        {reg_output("abc"), std::nullopt},
        {reg_output("4294967295"), 4294967295u},
        {reg_output("4294967296"), std::nullopt},
        {reg_output("99999999999999999999999"), std::nullopt},
        {reg_output("0001033"), 1033},
        {reg_output("++1065"), std::nullopt},
        {reg_output("+"), std::nullopt},
        {"", std::nullopt},
        {" \r\n\t ", std::nullopt},
        {"10 65", 65},
        {"1065", 1065},
        {"1065\u3000", 1065},         // ideographic space is white space
        {"x\u00a01065\u2029", 1065},  // so are no-break space and paragraph separator
        {"1065\xff", std::nullopt},   // an ill-formed byte belongs to the token
        {"\xff\xfe 1025", 1025},
        {"\u0661\u0660\u0666\u0665", std::nullopt},  // digits of another script
        {"1065\u200b", std::nullopt},                // zero width space is not white space
    };
    for (const auto& [output, number] : cases)
        EXPECT_EQ(last_token_number(output), number) << output;
}

TEST(BootLanguage, LanguageTable) {
    // The results follow the low ten bits of the id: 1065 is 0x429 and leaves 0x29, "fa"; 2057 is
    // 0x809 and leaves 0x09, "en", as does 0x10409. 1036 leaves 0x0C, which has no language here.
    const std::pair<std::uint32_t, std::optional<std::string>> cases[] = {
        {1065, "fa"},    {1033, "en"},         {1025, "ar"},      {2057, "en"},  // en-GB
        {0x29, "fa"},    {1036, std::nullopt}, {0, std::nullopt}, {0x3FF, std::nullopt},
        {0x10409, "en"}, {0x400 | 0x01, "ar"},
    };
    for (const auto& [id, lang] : cases)
        EXPECT_EQ(vemra::app::language_of(id), lang) << id;
}

TEST(BootLanguage, SearchOverTheCandidates) {
    using Output = std::optional<std::string>;
    struct Case {
        std::string what;
        std::vector<Output> outputs;  // for the publisher's key, then the identifier's
        std::optional<std::string> lang;
        std::size_t queries;
    };
    // A number that is read ends the search even when it names no known language, so 1036 under
    // the first key hides 1065 under the second. No output, empty output and a value that is not
    // decimal pass on to the next candidate.
    const Case cases[] = {
        {"first found", {reg_output("1065"), reg_output("1033")}, "fa", 1},
        {"first cannot start", {std::nullopt, reg_output("1033")}, "en", 2},
        {"first missing", {"", reg_output("1025")}, "ar", 2},
        {"first hexadecimal", {reg_output("0x429"), reg_output("1065")}, "fa", 2},
        {"unknown language ends it", {reg_output("1036"), reg_output("1065")}, std::nullopt, 1},
        {"nothing anywhere", {std::nullopt, ""}, std::nullopt, 2},
    };
    const shell::Config cfg = config("Vemra Ltd", "io.vemra.desktop.inbox");
    for (const auto& c : cases) {
        std::vector<Strings> asked;
        auto lang = read_boot_language(cfg, [&](const Strings& args) -> Output {
            asked.push_back(args);
            // The arguments are stored first, so the count minus one is this query's index. A
            // third query would make at() throw, as the cases hold two outputs.
            return c.outputs.at(asked.size() - 1);
        });
        EXPECT_EQ(lang, c.lang) << c.what;
        ASSERT_EQ(asked.size(), c.queries) << c.what;
        EXPECT_EQ(asked[0], (Strings{"query", "HKCU\\Software\\Vemra Ltd\\Vemra-inbox", "/v",
                                     "Installer Language"}));
        if (asked.size() > 1) {
            EXPECT_EQ(asked[1], (Strings{"query", "HKCU\\Software\\vemra\\Vemra-inbox", "/v",
                                         "Installer Language"}));
        }
    }
}

// Runs the search against a real child process, a shell script named `reg` in a temporary folder
// put first on PATH. The system folders stay behind it because the script needs cat.
class RegOnPath : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        path_.set(dir_.string() + ":/usr/bin:/bin");
    }

    // A `reg` that records its arguments, prints `output`, writes to its
    // standard error and fails.
    void install_reg(const std::string& output) {
        // A file of its own keeps the shell from interpreting the output's backslashes. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // script runs.
        std::ofstream(dir_ / "output", std::ios::binary) << output;
        // Arguments are appended one to a line, so a second query would show as extra lines. The
        // error text ends in a number: mixed into the output, it could be taken for the value.
        // Exit status 1 must not discard the output either.
        std::ofstream(dir_ / "reg")
            << "#!/bin/sh\n"
            << "printf '%s\\n' \"$@\" >> " << (dir_ / "args").string() << "\ncat "
            << (dir_ / "output").string() << "\necho 'ERROR: 9999' >&2\nexit 1\n";
        fs::permissions(dir_ / "reg", fs::perms::owner_all);
    }

    std::optional<std::string> boot_language(std::string product = "Vemra-inbox") {
        shell::ApplicationContext context;
        context.config = config(std::nullopt, "io.vemra.desktop.inbox", std::move(product));
        return read_boot_language(
            shell::AppHandle(std::make_shared<fakes::App>(std::move(context))));
    }

    // Declared before `dir_`, which is a reference to this folder's path.
    fakes::TempDir temp_{"vemra-reg"};
    const fs::path& dir_ = temp_.path();
    fakes::EnvVar path_{"PATH"};
};

TEST_F(RegOnPath, ReadsTheValueThroughTheRegTool) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {reg_output("1065"), "fa"},         {reg_output("1033"), "en"}, {reg_output("1025"), "ar"},
        {reg_output("1036"), std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [output, lang] : cases) {
        // The script appends, so the arguments of the previous round have to go first; removing an
        // absent file is no error.
        fs::remove(dir_ / "args");
        install_reg(output);
        EXPECT_EQ(boot_language(), lang) << output;
        EXPECT_EQ(fakes::read_file(dir_ / "args"),
                  "query\nHKCU\\Software\\vemra\\Vemra-inbox\n/v\nInstaller Language\n");
    }
    fs::remove(dir_ / "args");
    install_reg(reg_output("1065"));
    EXPECT_EQ(boot_language(""), "fa");
    EXPECT_EQ(fakes::read_file(dir_ / "args"),
              "query\nHKCU\\Software\\vemra\\\n/v\nInstaller Language\n");
}

TEST_F(RegOnPath, NoRegToolGivesNone) {
    // No script is installed in this test and the system folders are gone from PATH, so the tool
    // cannot start; that has to end as no language.
    path_.set(dir_.string());
    EXPECT_EQ(boot_language(), std::nullopt);
}

}  // namespace
