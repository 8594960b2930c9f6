#pragma once
// Texts of the Windows API: UTF-8 to and from UTF-16, and the system's
// message for an error code.

#include <string>
#include <string_view>

namespace vemra::signin::win32 {

// The system's message for a GetLastError code, in UTF-8 without the line
// break at its end; "Windows error <code>" when the system has none.
std::string system_message(unsigned long code);

// Strict conversions: false for ill-formed input.
bool to_wide(std::string_view text, std::wstring& out);
bool to_utf8(std::wstring_view text, std::string& out);

}  // namespace vemra::signin::win32
