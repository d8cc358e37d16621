// velmora-cli: the stitcher's engine without windows, for batch work and tests.

#include <cstring>
#include <iostream>
#include <map>

#include "tools/velmora_cli/cli_commands.h"

namespace {

const char* const kUsage =
    "usage: velmora-cli COMMAND ...\n"
    "  detect FIRST_FILE [--settings FILE.INI]\n"
    "      print the image circle of the set FIRST_FILE starts, as one JSON line\n";

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, int (*)(const Arguments&)> commands = {
        {"detect", detectCommand},
    };
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::cout << kUsage;
        return argc < 2 ? 1 : 0;
    }
    const auto command = commands.find(argv[1]);
    if (command == commands.end()) {
        std::cerr << "velmora-cli: unknown command " << argv[1] << "\n" << kUsage;
        return 1;
    }
    return command->second(Arguments(argv + 2, argv + argc));
}
