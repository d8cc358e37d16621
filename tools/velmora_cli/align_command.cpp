// velmora-cli align FIRST_FILE [--settings FILE.INI] [-o ALIGNED.INI]: the
// automatic alignment of a set, printed as one JSON line and, on request,
// written as a settings record that later stitches start from.
// With --shots K or -o GEOMETRY.json: the alignment of a general set of K
// shots (3 without --shots), its lens and a pose per shot, printed as the
// geometry file that stitch --geometry reads and written to -o.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "engine/align_set.h"
#include "engine/rig/rig_geometry_json.h"
#include "engine/rig/rig_set.h"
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
    int shots = 0; // 0: the three-part set
};

std::string lowerCased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The general path: K pictures by the running-number rule, their start
// geometry and the alignment, printed (and written to -o) as the geometry
// file that stitch --geometry reads.
int runRigAlign(Stitcher& stitcher, const AlignRequest& request, int shots)
{
    const std::string settingsError = loadCliSettings(stitcher, request.settingsFile);
    if (!settingsError.empty())
        return failWith(settingsError);
    const std::vector<std::string> paths = setMemberPaths(request.firstFile, shots);
    std::error_code error;
    for (const std::string& path : paths)
        if (!std::filesystem::is_regular_file(path, error))
            return failWith("set member missing: " + path);
    if (!request.output.empty()) {
        const std::string input = sameFileAmong(request.output, paths);
        if (!input.empty())
            return failWith("refusing to write " + request.output + " over the input " + input +
                            ": the geometry file needs a name of its own");
        const std::string refusal = atomicWriteRefusal(request.output);
        if (!refusal.empty())
            return failWith("cannot write " + request.output + ": " + refusal);
    }
    std::string reason;
    RigPictures set;
    if (!readRigPictures(stitcher, paths, set, reason))
        return failWith(reason);
    RigSetOptions options;
    options.align = true;
    RigSetGeometry found;
    if (!findRigGeometry(set, options, found, reason))
        return failWith(reason);
    const std::string text = rigAlignmentJson(found.alignment);
    if (!request.output.empty() &&
        !writeFileAtomically(request.output, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &reason))
        return failWith("cannot write " + request.output + ": " + reason);
    std::cout << text << (text.empty() || text.back() != '\n' ? "\n" : "");
    return 0;
}

// One flat object: frame and part values as the settings record keeps them,
// the circle in pixels of picture 1 as shown, from its top-left corner.
std::string alignmentJson(const SetAlignment& a, const SettingsRecord& settings)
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
    // The light of pictures 1, 2, 3 that the load step divides out, in the
    // same flat form.
    const PhotometricModel& m = a.photometry;
    std::string json(line);
    if (m.shots.size() == 3) {
        json.pop_back();
        char field[96];
        for (int k = 0; k < 3; ++k) {
            const ShotGains& g = m.shots[static_cast<size_t>(k)];
            std::snprintf(field, sizeof field,
                          ", \"picture%dExposure\": %.4f, \"picture%dRedBalance\": %.4f, \"picture%dBlueBalance\": %.4f",
                          k + 1, g.exposure, k + 1, g.whiteBalance[0], k + 1, g.whiteBalance[2]);
            json += field;
        }
        std::snprintf(field, sizeof field, ", \"vignetteK1\": %.4f, \"vignetteK2\": %.4f, \"vignetteK3\": %.4f}",
                      m.vignetting.k1, m.vignetting.k2, m.vignetting.k3);
        json += field;
    }
    return json;
}

int runAlign(Stitcher& stitcher, const AlignRequest& request)
{
    const std::string& output = request.output;
    // A geometry file, or a set of --shots, is aligned the general way; a
    // settings record holds only the three-part geometry.
    const bool geometryFile = output.size() >= 5 && lowerCased(output.substr(output.size() - 5)) == ".json";
    if (request.shots != 0 || geometryFile) {
        if (!output.empty() && !geometryFile)
            return refuseUsage("-o with --shots writes a geometry file: give it a name ending in .json");
        return runRigAlign(stitcher, request, request.shots != 0 ? request.shots : kDefaultSetShots);
    }
    const std::string setError = openCliSet(stitcher, request.firstFile, request.settingsFile);
    if (!setError.empty())
        return failWith(setError);
    if (!output.empty()) {
        std::vector<std::string> inputs(stitcher.fisheyePaths.begin(), stitcher.fisheyePaths.end());
        inputs.push_back(request.settingsFile);
        const std::string input = sameFileAmong(output, inputs);
        if (!input.empty())
            return failWith("refusing to write " + output + " over the input " + input +
                            ": the aligned settings need a name of their own");
        const std::string refusal = atomicWriteRefusal(output);
        if (!refusal.empty())
            return failWith("cannot write " + output + ": " + refusal);
    }

    stitcher.positioning.positioningDone = 0;
    for (int k = 1; k <= 3; ++k) {
        const std::string refusal = loadSetPicture(stitcher, k);
        if (!refusal.empty())
            return failWith(refusal);
    }
    stitcher.currentPicture.release();

    SetAlignment alignment;
    if (!alignSet(stitcher, &alignment))
        return failWith("cannot read the pictures of the set again to align them");
    if (!output.empty()) {
        const auto record = encodeSettings(stitcher.settings);
        std::string reason;
        if (!writeFileAtomically(output, record.data(), record.size(), &reason))
            return failWith("cannot write " + output + ": " + reason);
    }
    std::cout << alignmentJson(alignment, stitcher.settings) << "\n";
    return 0;
}

} // namespace

CommandRun addAlignCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "align", "align the set FIRST_FILE starts and print the chosen values as one JSON line");
    const auto request = std::make_shared<AlignRequest>();
    command->add_option("FIRST_FILE", request->firstFile, "first picture of the set")->required();
    addSettingsOption(*command, request->settingsFile);
    command->add_option("-o", request->output,
                        "settings record to write the aligned values to; a name ending in .json gets the geometry "
                        "of the general alignment, for stitch --geometry")
        ->type_name("ALIGNED.INI|GEOMETRY.json");
    command->add_option("--shots", request->shots,
                        "align a general set of K shots (2 to 8) and print its lens, poses and matches")
        ->type_name("K")
        ->check(CLI::Range(kFewestSetShots, kMostSetShots));
    return [request] {
        Stitcher stitcher;
        return runAlign(stitcher, *request);
    };
}
