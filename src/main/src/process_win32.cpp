// Processes on Windows through CreateProcessW. A child inherits only the
// handles of its standard streams. A program named without a folder is
// looked for in the folders of PATH only, never in the current folder.

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "vemra/app/process.hpp"
#include "vemra/app/process_win32.hpp"
#include "win32_text.hpp"

namespace vemra::app::proc {
namespace {

using signin::win32::system_message;
using signin::win32::to_wide;

// Lenient: an unpaired surrogate becomes U+FFFD.
std::string utf8_of(std::wstring_view text) {
    if (text.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            size, nullptr, nullptr);
    return out;
}

bool needs_quotes(std::wstring_view arg) {
    return arg.empty() || arg.find_first_of(L" \t\n\v\"&|<>^()%!") != std::wstring_view::npos;
}

void append_argument(std::wstring& line, std::wstring_view arg) {
    if (!needs_quotes(arg)) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Backslashes before the closing quote are doubled.
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = other.h_;
            other.h_ = nullptr;
        }
        return *this;
    }
    void reset() {
        if (h_)
            CloseHandle(h_);
        h_ = nullptr;
    }
    HANDLE get() const { return h_; }
    HANDLE* out() { return &h_; }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    HANDLE h_ = nullptr;
};

Handle open_null(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr));
}

// The program file for argv[0]: as given when it names a folder (or with
// Lookup::Exactly), else the first PATH folder holding it, with ".exe" added
// when it has no extension.
shell::Result<std::wstring> program_file(const std::wstring& name, Lookup lookup) {
    if (lookup == Lookup::Exactly || name.find_first_of(L"\\/:") != std::wstring::npos)
        return name;
    const bool has_extension = name.find(L'.') != std::wstring::npos;
    const std::wstring file = has_extension ? name : name + L".exe";
    const wchar_t* path = _wgetenv(L"PATH");
    std::wstring_view rest = path ? path : L"";
    while (!rest.empty()) {
        const std::size_t end = rest.find(L';');
        std::wstring folder(rest.substr(0, end));
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        if (folder.empty())
            continue;
        if (folder.back() != L'\\' && folder.back() != L'/')
            folder += L'\\';
        const std::wstring candidate = folder + file;
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return candidate;
    }
    return shell::fail(system_message(ERROR_FILE_NOT_FOUND));
}

// Starts argv with the given standard handles (all three inheritable, or
// none for Output::Inherit without capture).
shell::Result<PROCESS_INFORMATION> start(const std::vector<std::string>& argv, Lookup lookup,
                                         HANDLE in, HANDLE out, HANDLE err) {
    if (argv.empty() || argv.front().empty())
        return shell::fail(system_message(ERROR_FILE_NOT_FOUND));
    auto line = command_line(argv);
    if (!line)
        return shell::fail(line.error());
    std::wstring name;
    to_wide(argv.front(), name);
    auto program = program_file(name, lookup);
    if (!program)
        return shell::fail(program.error());

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = in;
    info.StartupInfo.hStdOutput = out;
    info.StartupInfo.hStdError = err;

    // Only the three standard handles are inherited.
    std::vector<HANDLE> inherited;
    for (HANDLE h : {in, out, err}) {
        if (h && h != INVALID_HANDLE_VALUE &&
            std::find(inherited.begin(), inherited.end(), h) == inherited.end())
            inherited.push_back(h);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    bool have_list = !inherited.empty() && size > 0 &&
                     InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                     UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                               inherited.data(), inherited.size() * sizeof(HANDLE),
                                               nullptr, nullptr);
    DWORD flags = creation_flags(argv);
    if (have_list) {
        info.lpAttributeList = attributes;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION process{};
    const BOOL ok =
        CreateProcessW(program->c_str(), line->data(), nullptr, nullptr, have_list ? TRUE : FALSE,
                       flags, nullptr, nullptr, &info.StartupInfo, &process);
    const DWORD code = ok ? 0 : GetLastError();
    if (have_list)
        DeleteProcThreadAttributeList(attributes);
    if (!ok)
        return shell::fail(system_message(code));
    CloseHandle(process.hThread);
    return process;
}

int wait_for(HANDLE process) {
    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process, &code))
        return -1;
    return static_cast<int>(code);
}

struct StdHandles {
    Handle in, out, err;
};

// Inheritable copies of this process's standard streams, or NUL in place of
// output and error.
shell::Result<StdHandles> std_handles(Output output) {
    StdHandles h;
    const HANDLE self = GetCurrentProcess();
    auto copy = [&](DWORD which, Handle& into) {
        HANDLE mine = GetStdHandle(which);
        if (mine && mine != INVALID_HANDLE_VALUE)
            DuplicateHandle(self, mine, self, into.out(), 0, TRUE, DUPLICATE_SAME_ACCESS);
    };
    copy(STD_INPUT_HANDLE, h.in);
    if (output == Output::Discard) {
        h.out = open_null(GENERIC_WRITE);
        h.err = open_null(GENERIC_WRITE);
        if (!h.out || !h.err)
            return shell::fail(system_message(GetLastError()));
    } else {
        copy(STD_OUTPUT_HANDLE, h.out);
        copy(STD_ERROR_HANDLE, h.err);
    }
    return h;
}

}  // namespace

shell::Result<std::wstring> command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        std::wstring arg;
        if (!to_wide(argv[i], arg))
            return shell::fail("an argument is not valid UTF-8");
        if (i > 0)
            line += L' ';
        append_argument(line, arg);
    }
    return line;
}

unsigned long creation_flags(const std::vector<std::string>& argv) {
    if (!argv.empty() && (argv.front() == "cmd" || argv.front() == "reg"))
        return CREATE_NO_WINDOW;
    return 0;
}

shell::Result<int> run_and_wait(const std::vector<std::string>& argv, Output output,
                                Lookup lookup) {
    auto handles = std_handles(output);
    if (!handles)
        return shell::fail(handles.error());
    auto process = start(argv, lookup, handles->in.get(), handles->out.get(), handles->err.get());
    if (!process)
        return shell::fail(process.error());
    Handle owned(process->hProcess);
    return wait_for(owned.get());
}

shell::Result<std::string> capture_output(const std::vector<std::string>& argv, Lookup lookup) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle read_end;
    Handle write_end;
    if (!CreatePipe(read_end.out(), write_end.out(), &inherit, 0))
        return shell::fail(system_message(GetLastError()));
    // This process's end stays with it.
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
    Handle in = open_null(GENERIC_READ);
    Handle err = open_null(GENERIC_WRITE);
    if (!in || !err)
        return shell::fail(system_message(GetLastError()));
    auto process = start(argv, lookup, in.get(), write_end.get(), err.get());
    write_end.reset();
    if (!process)
        return shell::fail(process.error());
    Handle owned(process->hProcess);
    std::string out;
    DWORD read_error = 0;
    char buf[4096];
    for (;;) {
        DWORD n = 0;
        if (ReadFile(read_end.get(), buf, sizeof buf, &n, nullptr)) {
            if (n == 0)
                break;
            out.append(buf, n);
            continue;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_BROKEN_PIPE)
            read_error = code;
        break;
    }
    wait_for(owned.get());
    if (read_error)
        return shell::fail(system_message(read_error));
    return out;
}

shell::Status start_detached(const std::vector<std::string>& argv, Output output, Lookup lookup) {
    auto handles = std_handles(output);
    if (!handles)
        return shell::fail(handles.error());
    auto process = start(argv, lookup, handles->in.get(), handles->out.get(), handles->err.get());
    if (!process)
        return shell::fail(process.error());
    // Nothing to reap on Windows: closing the handle lets the process go.
    CloseHandle(process->hProcess);
    return {};
}

shell::Result<std::string> own_executable() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return shell::fail(system_message(GetLastError()));
        if (n < buf.size()) {
            buf.resize(n);
            return utf8_of(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace vemra::app::proc
