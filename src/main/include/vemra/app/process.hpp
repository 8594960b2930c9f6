#pragma once
// Starting programs with argument vectors (never through a shell). A started
// program gets this process's standard streams (or /dev/null for output and
// error) and no other open descriptor.

#include <string>
#include <vector>

#include "shell/result.hpp"

namespace vemra::app::proc {

enum class Output {
    Inherit,  // the program writes to this process's standard output and error
    Discard,  // standard output and error go to /dev/null
};

// How the program of argv[0] is found.
enum class Lookup {
    Path,     // searched through PATH, like a shell would
    Exactly,  // argv[0] is the program file's path
};

// Runs argv (argv[0] is the program) with standard input inherited and waits
// for it. Gives its exit code (-1 when a signal ended it), or the system's
// text when it could not be started.
shell::Result<int> run_and_wait(const std::vector<std::string>& argv, Output output,
                                Lookup lookup = Lookup::Path);

// Runs argv with standard input and error on /dev/null and waits for it.
// Gives all it wrote to standard output (its exit code is not looked at), or
// the system's text when it could not be started or its output not read.
shell::Result<std::string> capture_output(const std::vector<std::string>& argv,
                                          Lookup lookup = Lookup::Path);

// Starts argv without waiting for it. The process is reaped in the background
// when it ends, so none is left behind as a zombie. The error is the system's
// text when it could not be started.
shell::Status start_detached(const std::vector<std::string>& argv, Output output,
                             Lookup lookup = Lookup::Path);

// The full path of the running program's file.
shell::Result<std::string> own_executable();

}  // namespace vemra::app::proc
