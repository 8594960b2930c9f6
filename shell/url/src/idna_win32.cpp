// One label through the system's IDNA ToASCII (IdnToAscii, without the STD3
// rules) on Windows.

#include <windows.h>

#include <string>

#include "internal.hpp"

namespace weburl::detail {

namespace {

bool to_wide(const std::string& text, std::wstring& out) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), size);
    return true;
}

}  // namespace

std::expected<std::string, std::string> label_to_ascii(const std::string& label) {
    const auto invalid = std::unexpected(std::string("invalid international domain name"));
    std::wstring wide;
    if (label.empty() || !to_wide(label, wide)) {
        return invalid;
    }
    const int size = IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    if (size <= 0) {
        return invalid;
    }
    std::wstring ascii(static_cast<std::size_t>(size), L'\0');
    if (IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), ascii.data(), size) != size) {
        return invalid;
    }
    std::string out;
    out.reserve(ascii.size());
    for (wchar_t c : ascii) {
        if (c >= 0x80) {
            return invalid;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace weburl::detail
