#pragma once
// The command line of the desktop programs: --help and --version print and
// end the program before any window exists; misuse ends it with status 2.

#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

// The exit status when the program is to end here, else nothing.
inline std::optional<int> parseProgramArguments(CLI::App& cli, int argc, char** argv)
{
    cli.set_version_flag("--version", cli.get_name() + " " VELMORA_VERSION, "print the version and exit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << cli.get_name() << ": " << error.what() << " (see " << cli.get_name() << " --help)\n";
        return 2;
    }
    return std::nullopt;
}
