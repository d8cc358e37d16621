// velmora-cli align FIRST_FILE [--settings FILE.INI] [-o ALIGNED.INI]: the
// automatic alignment of a set, printed as one JSON line and, on request,
// written as a settings record that later stitches start from.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "engine/align_set.h"
#include "engine/stitcher.h"
#include "imaging/atomic_file.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

struct AlignRequest {
    std::string firstFile;
    std::string settingsFile;
    std::string output;
};

// One flat object: frame and part values as the settings record keeps them,
// the circle in pixels of picture 1 as shown, from its top-left corner.
std::string alignmentJson(const SetAlignment& a)
{
    const PartGeometry& g = a.geometry;
    char line[1024];
    std::snprintf(line, sizeof line,
                  "{\"frameOffsetX\": %d, \"frameOffsetY\": %d, \"focus\": %.3f, \"horizontalDistance\": %.4f, "
                  "\"verticalDistance\": %.4f, \"part3Offset\": %d, \"part2Offset\": %d, \"part3X\": %d, "
                  "\"part2X\": %d, \"part1Rotation\": %.3f, \"part2Rotation\": %.3f, \"part3Rotation\": %.3f, "
                  "\"part1Brightness\": %d, \"part2Brightness\": %d, \"part3Brightness\": %d, "
                  "\"circleMeasured\": %s, \"circleCentreX\": %.2f, \"circleCentreY\": %.2f, "
                  "\"circleDiameter\": %.2f, \"pictureWidth\": %d, \"pictureHeight\": %d, "
                  "\"overlapRmsBefore\": %.2f, \"overlapRmsAfter\": %.2f, \"searchSeconds\": %.3f}",
                  g.frameOffsetX, g.frameOffsetY, g.focus, g.horizontalDistance, g.verticalDistance,
                  settings.part3Offset, settings.part2Offset, g.part3X, g.part2X, g.partRotation[0],
                  g.partRotation[1], g.partRotation[2], a.partBrightness[0], a.partBrightness[1],
                  a.partBrightness[2], a.rimMeasured ? "true" : "false", a.circleCentreX,
                  a.pictureHeight - a.circleCentreY, a.circleDiameter, a.pictureWidth, a.pictureHeight, a.startRms,
                  a.endRms, a.searchSeconds);
    return line;
}

int runAlign(Stitcher& stitcher, const AlignRequest& request)
{
    const std::string& output = request.output;
    const std::string setError = openCliSet(request.firstFile, request.settingsFile);
    if (!setError.empty())
        return failWith(setError);

    positioning.positioningDone = 0;
    for (int k = 1; k <= 3; ++k) {
        const std::string refusal = loadSetPicture(stitcher, k);
        if (!refusal.empty())
            return failWith(refusal);
    }
    currentPicture.release();

    SetAlignment alignment;
    if (!alignSet(stitcher, &alignment))
        return failWith("cannot read the pictures of the set again to align them");
    if (!output.empty()) {
        const auto record = encodeSettings(settings);
        if (!writeFileAtomically(output, record.data(), record.size()))
            return failWith("cannot write " + output);
    }
    std::cout << alignmentJson(alignment) << "\n";
    return 0;
}

} // namespace

CommandRun addAlignCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "align", "align the set FIRST_FILE starts and print the chosen values as one JSON line");
    const auto request = std::make_shared<AlignRequest>();
    command->add_option("FIRST_FILE", request->firstFile, "first picture of the set")->required();
    addSettingsOption(*command, request->settingsFile);
    command->add_option("-o", request->output, "settings record to write the aligned values to")
        ->type_name("ALIGNED.INI");
    return [request] {
        Stitcher stitcher;
        return runAlign(stitcher, *request);
    };
}
