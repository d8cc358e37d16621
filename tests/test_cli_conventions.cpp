// What every velmora-cli command does with --help, misuse and failure: the
// exit status and which stream gets what.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/settings_record.h"
#include "tests/test_support.h"

namespace {

constexpr int kDone = 0, kFailed = 1, kUsage = 2;

bool oneLine(const std::string& text)
{
    return !text.empty() && text.find('\n') == text.size() - 1;
}

const char* const kCommands[] = {"align", "batch", "convert", "detect", "logo", "stitch", "synth", "view"};

} // namespace

TEST(CliConventions, HelpOfEveryCommandGoesToStdoutWithExitZero)
{
    ScratchFolder folder;
    for (const std::string command : kCommands) {
        const CommandResult help = runCli(folder.path(), command + " --help");
        EXPECT_EQ(help.status, kDone) << command;
        EXPECT_EQ(help.errors, "") << command;
        EXPECT_NE(help.output.find("Usage: velmora-cli " + command), std::string::npos) << help.output;
        EXPECT_NE(help.output.find("--threads"), std::string::npos) << command;
    }
    const CommandResult overview = runCli(folder.path(), "--help");
    EXPECT_EQ(overview.status, kDone);
    for (const std::string command : kCommands)
        EXPECT_NE(overview.output.find(command), std::string::npos) << command;
}

TEST(CliConventions, MisuseIsExitTwoOnStderrAndFailureExitOne)
{
    ScratchFolder folder;
    writeBytes(folder.file("bad.jpg"), {1, 2, 3});
    const struct {
        const char* arguments;
        int status;
        const char* named; // what the one line on stderr names
    } cases[] = {
        {"frobnicate", kUsage, "frobnicate"},
        {"stitch", kUsage, "FIRST_FILE"},
        {"stitch a0001.jpg", kUsage, "-o"},
        {"stitch a0001.jpg -o pano.png", kUsage, ".jpg"},
        {"stitch a0001.jpg -o pano.jpg --quality 30", kUsage, "--quality"},
        {"stitch a0001.jpg -o pano.jpg --frobnicate", kUsage, "--frobnicate"},
        {"stitch a0001.jpg -o pano.jpg", kFailed, "a0001.jpg"},
        {"batch", kUsage, "FOLDER"},
        {"batch . -o out --jobs 0", kUsage, "--jobs"},
        {"batch missing -o out", kFailed, "missing"},
        {"detect", kUsage, "FIRST_FILE"},
        {"detect a0001.jpg --threads 0", kUsage, "--threads"},
        {"detect a0001.jpg", kFailed, "a0001.jpg"},
        {"align", kUsage, "FIRST_FILE"},
        {"align a0001.jpg", kFailed, "a0001.jpg"},
        {"convert bad.jpg", kUsage, "OUT"},
        {"convert bad.jpg out.jpg --quality 101", kUsage, "--quality"},
        {"convert bad.jpg out.jpg", kFailed, "bad.jpg"},
        {"logo bad.jpg", kUsage, "OUT"},
        {"logo bad.jpg strip.jpg", kFailed, "bad.jpg"},
        {"view", kUsage, "PANORAMA"},
        {"view bad.jpg -o v.png --yaw inf", kUsage, "--yaw"},
        {"view bad.jpg -o v.png", kFailed, "bad.jpg"},
        {"synth --size 32", kUsage, "--size"},
        {"synth missing.jpg --size 32x24 --supersampling 1", kFailed, "missing.jpg"},
    };
    for (const auto& c : cases) {
        const CommandResult result = runCli(folder.path(), c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_EQ(result.output, "") << c.arguments;
        EXPECT_TRUE(oneLine(result.errors)) << c.arguments << ": " << result.errors;
        EXPECT_NE(result.errors.find(c.named), std::string::npos) << c.arguments << ": " << result.errors;
    }
}

TEST(CliConventions, NoArgumentsPrintsTheUsageOnStderr)
{
    ScratchFolder folder;
    const CommandResult bare = runCli(folder.path(), "");
    EXPECT_EQ(bare.status, kUsage);
    EXPECT_EQ(bare.output, "");
    for (const std::string command : kCommands)
        EXPECT_NE(bare.errors.find(command), std::string::npos) << command;
}

TEST(CliConventions, VersionIsTheProjectsOneVersion)
{
    ScratchFolder folder;
    const CommandResult version = runCli(folder.path(), "--version");
    EXPECT_EQ(version.status, kDone);
    EXPECT_EQ(version.output, std::string("velmora-cli ") + VELMORA_VERSION + "\n");
    EXPECT_EQ(version.errors, "");

    for (const char* page : {"docs/velmora-cli.1", "docs/velmora.1", "docs/nadirix.1"}) {
        std::ifstream man(std::string(VELMORA_SOURCE_DIR) + "/" + page);
        std::string header;
        std::getline(man, header);
        EXPECT_NE(header.find(std::string("\"Velmora ") + VELMORA_VERSION + "\""), std::string::npos)
            << page << ": " << header;
    }
}

// Without --settings a command reads ./Velmora.INI, else the user's settings
// file; --verbose says which, and nothing is said without it.
TEST(CliConventions, VerboseSaysWhichSettingsFileIsUsed)
{
    ScratchFolder folder, config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const std::string userFile = config.file("velmora/Velmora.INI");
    const auto saysSettings = [&](const std::string& expected) {
        const CommandResult result = runCli(folder.path(), "detect a0001.jpg --verbose");
        EXPECT_NE(result.errors.find(expected), std::string::npos) << result.errors;
        EXPECT_EQ(runCli(folder.path(), "detect a0001.jpg").errors.find(expected), std::string::npos);
    };
    saysSettings("no settings file at " + userFile);

    std::filesystem::create_directories(config.file("velmora"));
    const auto record = encodeSettings(SettingsRecord{});
    writeBytes(userFile, std::vector<uint8_t>(record.begin(), record.end()));
    saysSettings("settings from " + userFile);

    writeBytes(folder.file(kSettingsFileName), std::vector<uint8_t>(record.begin(), record.end()));
    saysSettings("settings from " + folder.path().string() + "/" + kSettingsFileName);
    unsetenv("XDG_CONFIG_HOME");
}
