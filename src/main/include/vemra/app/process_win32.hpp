#pragma once
// What the Windows process layer builds before CreateProcessW, for tests.

#include <string>
#include <vector>

#include "shell/result.hpp"

namespace vemra::app::proc {

// The command line of argv by the rules that CommandLineToArgvW and the C
// run-time undo: an argument that is empty or holds white space, a quote or
// one of cmd's operator characters (& | < > ^ ( ) % !) is quoted, with the
// backslashes before a quote doubled. Fails for text that is not UTF-8.
shell::Result<std::wstring> command_line(const std::vector<std::string>& argv);

// CREATE_NO_WINDOW for the system's console tools `cmd` and `reg`, which would
// otherwise open a console window from this windowed program; 0 for the rest.
unsigned long creation_flags(const std::vector<std::string>& argv);

}  // namespace vemra::app::proc
