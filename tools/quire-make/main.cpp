// quire-make: turns a text into a quire book. See Tool.h.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/quire-make/Tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    quire::make::ToolEnvironment env;
    env.standardOutputIsTerminal = isatty(STDOUT_FILENO) == 1;
    return quire::make::runTool(args, std::cout, std::cerr, env);
}
