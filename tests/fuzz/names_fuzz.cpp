// Fuzz target: the names the program makes from the page's texts.
//
// Child-window label: 1 to 48 ASCII letters, digits, '_' and '-', the
// label characters of the text in their order, "vemra-game" when it has none;
// more text after it only adds to a label that is not full.
//
// Installer file name: only ASCII letters, digits, '-', '.' and '_', no dot
// at either end, nothing of a folder before the last '/' or '\'; cleaning it
// again changes nothing. Its kind ignores ASCII case.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "vemra/app/update.hpp"
#include "vemra/app/window_commands.hpp"

namespace {

using fuzz_check::require;

bool is_ascii_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_label_char(char c) {
    return is_ascii_alnum(c) || c == '_' || c == '-';
}

// Whether `part` is what is left of `whole` after dropping some characters.
bool is_subsequence(std::string_view part, std::string_view whole) {
    std::size_t at = 0;
    for (char c : whole)
        if (at < part.size() && part[at] == c)
            ++at;
    return at == part.size();
}

void check_label(std::string_view input) {
    using vemra::app::child_window_label;
    const std::string label = child_window_label(std::string(input));
    require(!label.empty() && label.size() <= 48, "a label of the wrong length", {input, label});
    for (char c : label)
        require(is_label_char(c), "a label with another character", {input, label});

    std::size_t kept = 0;
    for (char c : input)
        kept += is_label_char(c);
    if (kept == 0) {
        require(label == "vemra-game", "no label character but another label", {input, label});
        return;
    }
    require(label.size() == std::min<std::size_t>(kept, 48), "label characters lost or added",
            {input, label});
    require(is_subsequence(label, input), "the label's characters are not the text's in order",
            {input, label});
    require(child_window_label(label) == label, "a label is not its own label", {input, label});
    const std::string longer = child_window_label(std::string(input) + "x-Y_9");
    require(longer.starts_with(label) && (label.size() == 48 || longer.size() > label.size()),
            "more text changes the label's start", {input, label, longer});
}

void check_installer_name(std::string_view input) {
    using vemra::app::update::clean_installer_name;
    using vemra::app::update::installer_kind;
    const std::string name = clean_installer_name(input);
    for (char c : name)
        require(is_ascii_alnum(c) || c == '-' || c == '.' || c == '_',
                "a file name with another character", {input, name});
    require(name.empty() || (name.front() != '.' && name.back() != '.'), "a dot at an end",
            {input, name});
    const std::string_view last = input.substr(input.find_last_of("/\\") + 1);
    require(is_subsequence(name, last), "the name is not made of the last part's characters",
            {input, name});
    require(clean_installer_name("folder/..\\" + std::string(input)) == name,
            "a folder before the name changes it", {input, name});
    require(clean_installer_name(name) == name, "cleaning twice changes the name", {input, name});

    std::string upper(input);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    require(installer_kind(upper) == installer_kind(input), "the kind depends on the case",
            {input});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_label(input);
    check_installer_name(input);
    return 0;
}
