// velmora-cli: the stitcher's engine without windows, for batch work and tests.

#include <iostream>
#include <map>

#include <malloc.h>
#include <sys/resource.h>

#include "common/out_of_memory.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"

namespace {

// The name of the subcommand the arguments chose, or "".
std::string chosenCommand(const CLI::App& cli)
{
    const auto chosen = cli.get_subcommands();
    return chosen.empty() ? std::string() : chosen.front()->get_name();
}

// Under an address-space limit every malloc arena counts with all it
// reserves (64 MB for each thread that allocates); two arenas leave that
// room to the pictures and buffers.
void fitArenasToAddressLimit()
{
    constexpr int kArenasUnderLimit = 2;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, kArenasUnderLimit);
}

} // namespace

int main(int argc, char** argv)
{
    fitArenasToAddressLimit();
    CLI::App cli("The stitcher's engine without windows: stitch fisheye sets, detect and align them, convert "
                 "pictures, render views.",
                 "velmora-cli");
    cli.set_version_flag("--version", "velmora-cli " VELMORA_VERSION, "print the version and exit");
    cli.require_subcommand(1);
    std::map<std::string, CommandRun> runs = {
        {"align", addAlignCommand(cli)}, {"batch", addBatchCommand(cli)},   {"convert", addConvertCommand(cli)},
        {"detect", addDetectCommand(cli)}, {"logo", addLogoCommand(cli)},   {"stitch", addStitchCommand(cli)},
        {"synth", addSynthCommand(cli)},   {"view", addViewCommand(cli)},
    };
    // Set after the commands, which would take it over otherwise.
    cli.footer("velmora-cli COMMAND --help shows the options of a command.");
    if (argc < 2) {
        std::cerr << cli.help();
        return kExitUsage;
    }
    if (argv[1][0] != '-' && runs.count(argv[1]) == 0)
        return refuseUsage(std::string("unknown command ") + argv[1] + " (see velmora-cli --help)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return kExitDone;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        return kExitDone;
    } catch (const CLI::ParseError& error) {
        const std::string command = chosenCommand(cli);
        const std::string helpLine = command.empty() ? "velmora-cli --help" : "velmora-cli " + command + " --help";
        return refuseUsage((command.empty() ? "" : command + ": ") + error.what() + " (see " + helpLine + ")");
    }
    // Memory a command could not have ends it with a message, not an abort.
    const std::string command = cli.get_subcommands().front()->get_name();
    try {
        return runs.at(command)();
    } catch (const std::bad_alloc& failure) {
        std::cerr << "velmora-cli: " << outOfMemoryMessage("running " + command, failure) << "\n";
        return kExitFailed;
    }
}
