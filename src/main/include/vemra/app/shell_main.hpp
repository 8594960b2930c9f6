#pragma once

namespace vemra::app {

// The program's main function. Returns only from a sign-in switch path, with
// its exit code; otherwise the shell's event loop ends the process.
int shell_main(int argc, char** argv);

}  // namespace vemra::app
