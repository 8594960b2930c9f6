// Runs the web-platform-tests URL parser data (urltestdata.json) through
// weburl::parse.
//
// The parser takes no base URL, so a case runs when its base cannot change
// the outcome:
//   - it has no base; or
//   - its input (trimmed of leading and trailing C0 controls and spaces,
//     without tabs and newlines) starts with a scheme and ':' and the base
//     plays no part in the standard's state machine from there: the input's
//     scheme differs from the base's, or it is not special, or the scheme is
//     special and what follows the ':' starts with two slashes or
//     backslashes (both then go to the authority, or the file host, without
//     looking at the base).
// Every other case is relative to its base and does not run. The rule looks
// only at the texts of the case, never at what the parser answers.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "weburl/url.hpp"

namespace {

// Cases that are known to differ, each with the reason.
const std::set<std::string>& skipped_inputs() {
    static const std::set<std::string> skipped = {
        // U+2603 SNOWMAN: UTS #46 keeps it ("valid, NV8"), but libidn2 also
        // applies the IDNA2008 code point rules, under which symbols are
        // DISALLOWED, so the host is refused instead of becoming "xn--n3h".
        "ftp://%e2%98%83",
        "https://%e2%98%83",
    };
    return skipped;
}

struct WptCase {
    nlohmann::json data;
    std::string label;  // for test output
};

// The data holds lone UTF-16 surrogates in "\uXXXX" escapes, which the JSON
// reader refuses; a browser turns them into U+FFFD before parsing, so they
// become "\uFFFD" here.
std::string replace_lone_surrogates(const std::string& text) {
    auto surrogate_at = [&](std::size_t i, bool high) {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') {
            return false;
        }
        const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
        const char e = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 3])));
        if (d != 'D') {
            return false;
        }
        return high ? (e >= '8' && e <= 'B') : (e >= 'C' && e <= 'F');
    };
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!in_string) {
            in_string = c == '"';
            out.push_back(c);
            continue;
        }
        if (c == '"') {
            in_string = false;
            out.push_back(c);
        } else if (c == '\\' && surrogate_at(i, true)) {
            if (surrogate_at(i + 6, false)) {
                out.append(text, i, 12);
                i += 11;
            } else {
                out += "\\uFFFD";
                i += 5;
            }
        } else if (c == '\\' && surrogate_at(i, false)) {
            out += "\\uFFFD";
            i += 5;
        } else if (c == '\\') {
            out.push_back(c);
            out.push_back(text[++i]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

nlohmann::json load_data() {
    std::ifstream file(URL_TEST_DATA, std::ios::binary);
    if (!file) {
        return nullptr;
    }
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

// Mirrors the parser's own input clean-up for the selection rule above.
std::string cleaned(const std::string& input) {
    std::size_t begin = 0, end = input.size();
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) {
        --end;
    }
    std::string out;
    for (std::size_t i = begin; i < end; ++i) {
        if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') {
            out.push_back(input[i]);
        }
    }
    return out;
}

// The scheme (lower case) and what follows its ':', or nothing.
std::optional<std::pair<std::string, std::string>> split_scheme(const std::string& input) {
    if (input.empty() || !std::isalpha(static_cast<unsigned char>(input[0]))) {
        return std::nullopt;
    }
    std::size_t i = 1;
    while (i < input.size() && (std::isalnum(static_cast<unsigned char>(input[i])) ||
                                input[i] == '+' || input[i] == '-' || input[i] == '.')) {
        ++i;
    }
    if (i >= input.size() || input[i] != ':') {
        return std::nullopt;
    }
    std::string scheme = input.substr(0, i);
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::pair{scheme, input.substr(i + 1)};
}

bool base_is_irrelevant(const nlohmann::json& c) {
    if (!c.contains("base") || c["base"].is_null()) {
        return true;
    }
    const auto input = split_scheme(cleaned(c["input"].get<std::string>()));
    if (!input) {
        return false;
    }
    const auto base = split_scheme(cleaned(c["base"].get<std::string>()));
    static const std::set<std::string> kSpecial = {"http", "https", "ws", "wss", "ftp", "file"};
    if (!base || base->first != input->first || !kSpecial.contains(input->first)) {
        return true;
    }
    const std::string& rest = input->second;
    auto is_slash = [](char ch) { return ch == '/' || ch == '\\'; };
    return rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1]);
}

std::vector<WptCase> runnable_cases() {
    std::vector<WptCase> cases;
    const nlohmann::json data = load_data();
    if (!data.is_array()) {
        return cases;
    }
    for (const auto& entry : data) {
        if (!entry.is_object() || !base_is_irrelevant(entry)) {
            continue;
        }
        cases.push_back({entry, entry["input"].get<std::string>()});
    }
    return cases;
}

std::string search_of(const weburl::Url& url) {
    return url.query && !url.query->empty() ? "?" + *url.query : "";
}

std::string hash_of(const weburl::Url& url) {
    return url.fragment && !url.fragment->empty() ? "#" + *url.fragment : "";
}

std::string port_of(const weburl::Url& url) {
    return url.port ? std::to_string(*url.port) : "";
}

std::string host_of(const weburl::Url& url) {
    return url.port ? url.host_text() + ":" + port_of(url) : url.host_text();
}

void PrintTo(const WptCase& c, std::ostream* os) {
    *os << c.label;
}

class WptUrlTest : public testing::TestWithParam<WptCase> {};

TEST_P(WptUrlTest, MatchesExpectedComponents) {
    const nlohmann::json& c = GetParam().data;
    const std::string input = c["input"].get<std::string>();
    if (skipped_inputs().contains(input)) {
        GTEST_SKIP() << "known difference, see skipped_inputs()";
    }
    const auto url = weburl::parse(input);
    if (c.value("failure", false)) {
        EXPECT_FALSE(url.has_value()) << "parsed as " << url->serialize();
        return;
    }
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->serialize(), c["href"].get<std::string>());
    EXPECT_EQ(url->scheme + ":", c["protocol"].get<std::string>());
    EXPECT_EQ(url->username, c["username"].get<std::string>());
    EXPECT_EQ(url->password, c["password"].get<std::string>());
    EXPECT_EQ(host_of(*url), c["host"].get<std::string>());
    EXPECT_EQ(url->host_text(), c["hostname"].get<std::string>());
    EXPECT_EQ(port_of(*url), c["port"].get<std::string>());
    EXPECT_EQ(url->path, c["pathname"].get<std::string>());
    EXPECT_EQ(search_of(*url), c["search"].get<std::string>());
    EXPECT_EQ(hash_of(*url), c["hash"].get<std::string>());
    if (c.contains("origin")) {
        EXPECT_EQ(url->origin(), c["origin"].get<std::string>());
    }
}

std::string case_name(const testing::TestParamInfo<WptCase>& info) {
    return "case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(UrlTestData, WptUrlTest, testing::ValuesIn(runnable_cases()), case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WptUrlTest);

// Guards against the data going missing: an empty instantiation would pass.
TEST(WptUrlData, IsPresentAndSelected) {
    ASSERT_TRUE(load_data().is_array()) << "urltestdata.json not found at " URL_TEST_DATA;
    EXPECT_FALSE(runnable_cases().empty());
}

}  // namespace
