#pragma once
// A child process of the Windows tests: started from an argument list, waited
// for with a time-out, killed by the destructor when still running; and the
// paths and text conversions the tests and their helper share.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace win32_test {

// This program's file.
inline std::wstring own_path() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::wstring(buffer, n);
}

// The folder of this program's file, where the helper lies too.
inline std::wstring own_folder() {
    const std::wstring path = own_path();
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

inline std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

inline std::wstring wide(const std::string& text) {
    std::wstring out(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

#ifdef WIN32_TEST_HELPER
// The helper program of the tests.
inline std::wstring helper() {
    return own_folder() + wide(WIN32_TEST_HELPER);
}
#endif

class Child {
  public:
    // `program` is a full path; the arguments hold no quote or white space.
    Child(const std::wstring& program, const std::vector<std::string>& args) {
        std::wstring line = L"\"" + program + L"\"";
        for (const std::string& arg : args)
            line += L" " + wide(arg);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &info_)) {
            CloseHandle(info_.hThread);
            started_ = true;
        }
    }
    ~Child() {
        if (started_) {
            if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(info_.hProcess, 99);
            CloseHandle(info_.hProcess);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return started_; }

    // The exit code, or none when it is still running after `timeout`.
    std::optional<DWORD> wait(std::chrono::milliseconds timeout) {
        if (!started_ || WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout.count())) !=
                             WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

  private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

}  // namespace win32_test
