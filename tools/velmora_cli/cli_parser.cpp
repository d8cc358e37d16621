/*
 * Builds the option pieces that the commands share on top of CLI11: a subcommand with its thread
 * and verbose switches, the settings option, and validators that answer an empty string to accept
 * a value or a message to refuse it. The checks run while the arguments are parsed, so a refused
 * value ends the program before the command's run is called.
 */
#include "tools/velmora_cli/cli_parser.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "common/thread_pool.h"
#include "tools/velmora_cli/cli_support.h"

CLI::App* addCommand(CLI::App& cli, const std::string& name, const std::string& description)
{
    CLI::App* command = cli.add_subcommand(name, description);
    command->add_option_function<int>(
               "--threads", [](const int& threads) { setWorkerThreadCount(threads); },
               "threads of the image work (or VELMORA_THREADS=N); without it, the cores the program may run on")
        ->type_name("N")
        ->check(CLI::Range(1, kMostWorkerThreads));
    command->add_flag_callback(
        "--verbose", [] { setVerbose(true); }, "say on stderr which settings file is used");
    return command;
}

CLI::Option* addSettingsOption(CLI::App& command, std::string& settingsFile)
{
    return command
        .add_option("--settings", settingsFile,
                    "608-byte settings record to use instead of ./Velmora.INI or the user's settings file")
        ->type_name("FILE.INI");
}

CLI::Validator fileEndingIn(std::initializer_list<const char*> endings)
{
    const std::vector<std::string> allowed(endings.begin(), endings.end());
    std::string list;
    for (const std::string& ending : allowed)
        list += (list.empty() ? "" : "|") + ending;
    // The endings and their list are captured by value because the validator is used long after
    // this call has returned; {".jpg", ".bmp"} makes the list ".jpg|.bmp".
    return CLI::Validator(
        [allowed, list](std::string& name) {
            for (const std::string& ending : allowed)
                if (fileEnding(name) == ending)
                    return std::string();
            return "the name must end in " + list + ": " + name;
        },
        "", "file ending");
}

CLI::Validator finiteNumber()
{
    return CLI::Validator(
        [](std::string& text) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // strtod stops at the first character it cannot use, so "12x" leaves end on the x and
            // is refused, and "1e999" becomes infinity and fails isfinite. Empty text needs its
            // own test, because end then stands on the terminator as it does after a good number.
            return !text.empty() && *end == 0 && std::isfinite(value) ? std::string() : "not a finite number: " + text;
        },
        "", "finite number");
}

int refuseUsage(const std::string& message)
{
    std::cerr << "velmora-cli: " << message << "\n";
    return kExitUsage;
}
