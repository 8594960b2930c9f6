#pragma once
// Packaging templates: a text with @key@ placeholders, filled with values
// written in the syntax of the file being made.

#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace vemra::packaging {

// How a value is written into the file: a desktop entry's value, XML
// character data or attribute text, or a quoted CMake argument.
enum class Syntax { desktop, xml, cmake };

// The template with every @key@ replaced by its value, escaped for `syntax`.
// A placeholder without a value, an empty one (@@) and an '@' without its
// closing '@' are errors, so a misspelt key never reaches a package.
std::expected<std::string, std::string> fill_template(
    std::string_view text, const std::map<std::string, std::string, std::less<>>& values,
    Syntax syntax);

}  // namespace vemra::packaging
