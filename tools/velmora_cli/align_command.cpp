// velmora-cli align FIRST_FILE [--settings FILE.INI] [-o ALIGNED.INI]: the
// automatic alignment of a set, printed as one JSON line and, on request,
// written as a settings record that later stitches start from.

#include <cstdio>
#include <iostream>
#include <string>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "engine/align_set.h"
#include "imaging/atomic_file.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

const char* const kAlignUsage = "usage: velmora-cli align FIRST_FILE [--settings FILE.INI] [-o ALIGNED.INI]";

std::string alignmentJson(const SetAlignment& a)
{
    const PartGeometry& g = a.geometry;
    char line[1024];
    std::snprintf(line, sizeof line,
                  "{\"frameOffsetX\": %d, \"frameOffsetY\": %d, \"focus\": %.3f, \"horizontalDistance\": %.4f, "
                  "\"verticalDistance\": %.4f, \"part3Offset\": %d, \"part2Offset\": %d, \"part3X\": %d, "
                  "\"part2X\": %d, \"partRotation\": [%.3f, %.3f, %.3f], \"partBrightness\": [%d, %d, %d], "
                  "\"circleMeasured\": %s, \"circleCentre\": [%.2f, %.2f], \"circleDiameter\": %.2f, "
                  "\"overlapRmsBefore\": %.2f, \"overlapRmsAfter\": %.2f, \"searchSeconds\": %.3f}",
                  g.frameOffsetX, g.frameOffsetY, g.focus, g.horizontalDistance, g.verticalDistance,
                  settings.part3Offset, settings.part2Offset, g.part3X, g.part2X, g.partRotation[0],
                  g.partRotation[1], g.partRotation[2], a.partBrightness[0], a.partBrightness[1],
                  a.partBrightness[2], a.rimMeasured ? "true" : "false", a.circleCentreX, a.circleCentreY,
                  a.circleDiameter, a.startRms, a.endRms, a.searchSeconds);
    return line;
}

} // namespace

int alignCommand(const Arguments& args)
{
    std::string firstFile, settingsFile, output;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--settings" && hasValue)
            settingsFile = args[++i];
        else if (args[i] == "-o" && hasValue)
            output = args[++i];
        else if (firstFile.empty() && args[i].rfind("-", 0) != 0)
            firstFile = args[i];
        else
            return failWith(kAlignUsage);
    }
    if (firstFile.empty())
        return failWith(kAlignUsage);
    const std::string setError = openCliSet(firstFile, settingsFile);
    if (!setError.empty())
        return failWith(setError);

    positioning.positioningDone = 0;
    for (int k = 1; k <= 3; ++k) {
        const std::string refusal = loadSetPicture(k);
        if (!refusal.empty())
            return failWith(refusal);
    }
    currentPicture.release();

    SetAlignment alignment;
    if (!alignSet(&alignment))
        return failWith("cannot read the pictures of the set again to align them");
    if (!output.empty()) {
        const auto record = encodeSettings(settings);
        if (!writeFileAtomically(output, record.data(), record.size()))
            return failWith("cannot write " + output);
    }
    std::cout << alignmentJson(alignment) << "\n";
    return 0;
}
