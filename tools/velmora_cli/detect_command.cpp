// velmora-cli detect FIRST_FILE [--settings FILE.INI]: the image circle of the
// set that FIRST_FILE starts, as one JSON line.

#include <cstdio>
#include <iostream>
#include <memory>

#include "acquisition/circle_detection.h"
#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

struct DetectRequest {
    std::string firstFile;
    std::string settingsFile;
};

int runDetect(const DetectRequest& request)
{
    const std::string& firstFile = request.firstFile;
    const std::string& settingsFile = request.settingsFile;
    const std::string setError = openCliSet(firstFile, settingsFile);
    if (!setError.empty())
        return failWith(setError);
    if (const int unread = detectFisheyeCircle()) {
        const std::string& path = fisheyePaths[static_cast<size_t>(unread - 1)];
        std::string reason;
        loadPictureFile(path, &reason);
        return failWith("cannot read the picture " + path + ": " + reason);
    }

    char line[128];
    std::snprintf(line, sizeof line, "{\"circleCentreX\": %d, \"circleCentreY\": %d, \"detectedFocus\": %.3f}",
                  positioning.circleCentreX, positioning.circleCentreY, positioning.detectedFocus);
    std::cout << line << "\n";
    return 0;
}

} // namespace

CommandRun addDetectCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "detect", "print the image circle of the set FIRST_FILE starts, as one JSON line");
    const auto request = std::make_shared<DetectRequest>();
    command->add_option("FIRST_FILE", request->firstFile, "first picture of the set")->required();
    addSettingsOption(*command, request->settingsFile);
    return [request] { return runDetect(*request); };
}
