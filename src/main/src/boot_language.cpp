/*
 * Reads the registry value "Installer Language" and turns it into a language tag. The config
 * supplies manufacturer names, each name makes a key together with the product name, and the query
 * callback returns the output text for that key. The number at the end of that text is then mapped
 * to a tag. The overload taking the app plugs in the `reg` tool as the query.
 */
#include "vemra/app/boot_language.hpp"

#include "utf8/utf8.hpp"
#include "vemra/app/process.hpp"

namespace vemra::app {

std::vector<std::string> manufacturer_candidates(const shell::Config& config) {
    std::vector<std::string> out;
    if (config.publisher)
        out.push_back(*config.publisher);
    const std::string_view id = config.identifier;
    const std::size_t first = id.find('.');
    if (first != std::string_view::npos) {
        // The second dot-separated part: "org.acme.mail" and "org.acme" both give "acme". An
        // identifier without a dot adds no candidate.
        const std::string_view rest = id.substr(first + 1);
        out.emplace_back(rest.substr(0, rest.find('.')));
    }
    return out;
}

std::string registry_key(std::string_view manufacturer, std::string_view product) {
    std::string key = "HKCU\\Software\\";
    key += manufacturer;
    key += '\\';
    key += product;
    return key;
}

std::optional<std::uint32_t> last_token_number(std::string_view output) {
    // The byte range of the last run of scalars that are not white space.
    std::size_t token_begin = 0;
    std::size_t token_end = 0;
    bool in_token = false;
    for (std::size_t at = 0; at < output.size();) {
        const utf8::Decoded d = utf8::decode(output.substr(at));
        // A malformed sequence counts as token text, not as a separator, so in the last token it
        // fails the digit check below.
        const bool space = d.valid && utf8::is_white_space(d.value);
        if (!space && !in_token)
            token_begin = at;
        if (!space)
            token_end = at + d.length;
        in_token = !space;
        at += d.length;
    }
    std::string_view token = output.substr(token_begin, token_end - token_begin);
    if (token.starts_with('+'))
        token.remove_prefix(1);
    if (token.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the token is.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::string> language_of(std::uint32_t language_id) {
    // The low 10 bits are the primary language: 1065 is 0x429, which masks to 0x29 and gives "fa".
    switch (language_id & 0x3FF) {
        case 0x29:
            return "fa";
        case 0x09:
            return "en";
        case 0x01:
            return "ar";
        default:
            return std::nullopt;
    }
}

std::optional<std::string> read_boot_language(const shell::Config& config,
                                              const RegistryQuery& query) {
    for (const std::string& manufacturer : manufacturer_candidates(config)) {
        auto output = query(
            {"query", registry_key(manufacturer, config.product_name), "/v", "Installer Language"});
        if (!output)
            continue;
        // The first candidate that yields a number settles the answer: for a language not listed
        // above this returns none, and later candidates are not queried.
        if (auto id = last_token_number(*output))
            return language_of(*id);
    }
    return std::nullopt;
}

std::optional<std::string> run_reg_tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"reg"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto out = proc::capture_output(argv);
    if (!out)
        return std::nullopt;
    return std::move(*out);
}

std::optional<std::string> read_boot_language(const shell::AppHandle& app) {
    return read_boot_language(app.context().config, run_reg_tool);
}

}  // namespace vemra::app
