// velmora-cli detect FIRST_FILE [--settings FILE.INI]: the image circle of the
// set that FIRST_FILE starts, as one JSON line.

#include <cstdio>
#include <iostream>

#include "acquisition/circle_detection.h"
#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "tools/velmora_cli/cli_support.h"

int detectCommand(const Arguments& arguments)
{
    std::string firstFile, settingsFile;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--settings" && i + 1 < arguments.size())
            settingsFile = arguments[++i];
        else if (firstFile.empty() && arguments[i].rfind("--", 0) != 0)
            firstFile = arguments[i];
        else
            return failWith("usage: velmora-cli detect FIRST_FILE [--settings FILE.INI]");
    }
    if (firstFile.empty())
        return failWith("usage: velmora-cli detect FIRST_FILE [--settings FILE.INI]");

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
