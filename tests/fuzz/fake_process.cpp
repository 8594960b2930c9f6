// The process layer for the fuzz target: nothing is started. `which` answers
// as the input chose, and every speaking run is checked instead of started.

#include <cstdlib>

#include "fuzz_state.hpp"
#include "utf8/utf8.hpp"
#include "vemra/app/process.hpp"

namespace vemra::app::proc {

shell::Result<int> run_and_wait(const std::vector<std::string>& argv, Output, Lookup) {
    if (argv.empty())
        std::abort();
    if (argv[0] == "which")
        return fuzz_state::speech_found ? 0 : 1;
    if (argv[0] == "spd-say" && argv.size() == 2 && argv[1] == "-C")
        return 0;
    std::abort();  // no other program is waited for
}

shell::Status start_detached(const std::vector<std::string>& argv, Output output, Lookup) {
    if (argv.empty())
        std::abort();
    if (argv[0] == "spd-say") {
        // spd-say -r N [-l L] -- TEXT, output discarded, text cut and not blank.
        if (output != Output::Discard || argv.size() < 5 || argv[1] != "-r")
            std::abort();
        int n = std::atoi(argv[2].c_str());
        if (n < -90 || n > 100 || std::to_string(n) != argv[2])
            std::abort();
        if (argv[argv.size() - 2] != "--" || (argv.size() != 5 && argv.size() != 7))
            std::abort();
        const std::string& text = argv.back();
        if (utf8::first_scalars(text, 400).size() != text.size() ||
            utf8::trim_white_space(text).empty())
            std::abort();
        return {};
    }
    if (argv[0] == "/fake/vemra-inbox" && argv.size() == 2)
        return {};
    std::abort();
}

shell::Result<std::string> own_executable() {
    return std::string("/fake/vemra-inbox");
}

}  // namespace vemra::app::proc
