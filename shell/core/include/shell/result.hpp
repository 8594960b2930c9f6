#pragma once
// Failures that are answers: a value or a short display text.

#include <expected>
#include <string>

namespace shell {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

}  // namespace shell
