// Prints the program's page texts for the script tests:
//   page_texts_tool page-script
//   page_texts_tool offline TITLE ERROR_CODE RETRY_ADDRESS
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vemra/pages/pages.hpp"

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    std::string out;
    if (mode == "page-script" && argc == 2) {
        out = vemra::pages::page_script();
    } else if (mode == "offline" && argc == 5) {
        out = vemra::pages::offline_page_html(argv[2], std::strtoll(argv[3], nullptr, 10), argv[4]);
    } else {
        std::fputs("usage: page_texts_tool page-script | offline TITLE CODE ADDRESS\n", stderr);
        return 2;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
