#pragma once
// The Boot language: the language the installer recorded in the registry
// value "Installer Language", read through the `reg` tool, for the page's
// first paint. Where no `reg` exists the Boot language is none.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace vemra::app {

// The manufacturers tried, in order: the bundle publisher when there is one,
// then the identifier's second dot-separated part when it has a dot.
std::vector<std::string> manufacturer_candidates(const shell::Config& config);

// "HKCU\Software\<manufacturer>\<product>".
std::string registry_key(std::string_view manufacturer, std::string_view product);

// The last white-space separated token of `output` (UTF-8, ill-formed bytes
// as U+FFFD) as an unsigned 32-bit decimal number with at most one leading
// "+"; none when there is no token or it is not such a number.
std::optional<std::uint32_t> last_token_number(std::string_view output);

// "fa", "en" or "ar" by the primary language (the low 10 bits); none for any
// other language.
std::optional<std::string> language_of(std::uint32_t language_id);

// Runs `reg` with these arguments and gives its standard output, or none when
// it could not be started or its output not read.
using RegistryQuery = std::function<std::optional<std::string>(const std::vector<std::string>&)>;

// The system's `reg` tool, found through PATH and started without a console
// window, with these arguments: its standard output.
std::optional<std::string> run_reg_tool(const std::vector<std::string>& args);

// Tries each manufacturer's key in turn; the first value that reads as a
// number ends the search, whether its language is known or not.
std::optional<std::string> read_boot_language(const shell::Config& config,
                                              const RegistryQuery& query);

// The same with run_reg_tool.
std::optional<std::string> read_boot_language(const shell::AppHandle& app);

}  // namespace vemra::app
