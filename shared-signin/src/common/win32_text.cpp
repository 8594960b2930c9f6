/*
 * Converts text between UTF-8 and UTF-16 in two passes, the first measuring and the second filling
 * a string of exactly that size, and builds system error messages on top of that. Both converters
 * clear their output first, so a false return leaves it empty. Empty input succeeds early, because
 * the API calls treat a zero length as an error.
 */
#include "win32_text.hpp"

#include <windows.h>

namespace vemra::signin::win32 {

std::string system_message(unsigned long code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, hence the cast of the pointer's address and the LocalFree
    // below; IGNORE_INSERTS leaves placeholders such as %1 alone, since no arguments are passed.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr && !to_utf8(std::wstring_view(buffer, length), text)) {
        text.clear();
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    // Also true after a failed conversion or a message of nothing but trimmed characters.
    if (text.empty()) {
        text = "Windows error " + std::to_string(code);
    }
    return text;
}

bool to_wide(std::string_view text, std::wstring& out) {
    out.clear();
    if (text.empty()) {
        return true;
    }
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), size);
    return true;
}

bool to_utf8(std::wstring_view text, std::string& out) {
    out.clear();
    if (text.empty()) {
        return true;
    }
    int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), size, nullptr, nullptr);
    return true;
}

}  // namespace vemra::signin::win32
