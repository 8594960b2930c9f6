/*
 * Hands control to shell_main and returns its exit code.
 */
#include "vemra/app/shell_main.hpp"

int main(int argc, char** argv) {
    return vemra::app::shell_main(argc, argv);
}
