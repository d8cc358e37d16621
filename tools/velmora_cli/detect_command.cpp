// velmora-cli detect FIRST_FILE [--settings FILE.INI]: the image circle of the
// set that FIRST_FILE starts, as one JSON line.

#include <cstdio>
#include <iostream>
#include <memory>

#include "acquisition/circle_detection.h"
#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"
#include "engine/stitcher.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

// Written by the parser and read by the run; an empty settingsFile means that the usual settings
// file is looked up.
struct DetectRequest {
    std::string firstFile;
    std::string settingsFile;
};

// The circle as image tools count: pixels of the first picture as it is shown
// and cut (turned a quarter when portrait), from its top-left corner.
std::string circleJson(const CircleDetection& found, int32_t orientation)
{
    // A portrait picture is shown turned by a quarter, so its sides change places: 4000 x 3000 as
    // stored is reported as 3000 x 4000.
    const bool portrait = orientation == kPortrait;
    const int32_t shownWidth = portrait ? found.height : found.width;
    const int32_t shownHeight = portrait ? found.width : found.height;
    char line[256];
    // The detection counts y from the bottom row, the output from the top, hence the flip: with a
    // shown height of 3000, a centre at 1400 is printed as 2999 - 1400 = 1599. The x needs no
    // change.
    std::snprintf(line, sizeof line,
                  "{\"circleCentreX\": %d, \"circleCentreY\": %d, \"circleDiameter\": %d, \"detectedFocus\": %.3f, "
                  "\"pictureWidth\": %d, \"pictureHeight\": %d}",
                  found.circleCentreX, shownHeight - 1 - found.circleCentreY, found.diameter, found.detectedFocus,
                  shownWidth, shownHeight);
    return line;
}

int runDetect(Stitcher& stitcher, const DetectRequest& request)
{
    // Paths, settings and equal sizes must be settled first, since the detection takes the
    // settings and all three paths from the stitcher.
    const std::string setError = openCliSet(stitcher, request.firstFile, request.settingsFile);
    if (!setError.empty())
        return failWith(setError);
    CircleDetection found;
    // The result is 0 when the pictures could be read, else the number, counted from 1, of the one
    // that could not.
    const int unread = detectFisheyeCircle(stitcher.settings, stitcher.fisheyePaths, stitcher.setPictures,
                                           stitcher.currentPicture, stitcher.positioning, memoryRoom(), &found);
    if (unread != 0) {
        const std::string& path = stitcher.fisheyePaths[static_cast<size_t>(unread - 1)];
        std::string reason;
        PixelBuffer unreadable;
        // The detection tells only which picture failed, so it is loaded once more here just to
        // get the reason for the message.
        loadPictureFile(unreadable, path, &reason);
        return failWith("cannot read the picture " + path + ": " + reason);
    }
    // Two failures are told apart to help the user: no rim points at all, and below, rim points
    // from which no trial for a centre was accepted.
    if (found.edgesFound == 0)
        return failWith("no image circle found in the set " + request.firstFile +
                        ": the pictures share no bright area on a dark surround");
    if (found.acceptedTrials == 0)
        return failWith("no image circle found in the set " + request.firstFile +
                        ": the points found on its rim do not agree on one centre");
    // Only the JSON line goes to stdout; errors and verbose notes go to stderr, so a script can
    // read the output directly.
    std::cout << circleJson(found, stitcher.settings.orientation) << "\n";
    return kExitDone;
}

} // namespace

CommandRun addDetectCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "detect", "print the image circle of the set FIRST_FILE starts, as one JSON line");
    const auto request = std::make_shared<DetectRequest>();
    command->add_option("FIRST_FILE", request->firstFile, "first picture of the set")->required();
    addSettingsOption(*command, request->settingsFile);
    return [request] {
        // The stitcher is made when the command runs, not here at registration, because main
        // registers the commands on every start and runs just one.
        Stitcher stitcher;
        return runDetect(stitcher, *request);
    };
}
