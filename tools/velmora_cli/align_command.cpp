// velmora-cli align FIRST_FILE [--settings FILE.INI] [-o ALIGNED.INI]: the
// automatic alignment of a set, printed as one JSON line and, on request,
// written as a settings record that later stitches start from.
// With --shots K: the alignment of a general set of K shots, its lens and a
// pose per shot, printed as one JSON line.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "engine/align_set.h"
#include "engine/rig/rig_align.h"
#include "engine/rig/rig_start.h"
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

constexpr int kFewestShots = 2;
constexpr int kMostShots = 8;
const char* const kProjectionNames[] = {"equidistant", "equisolid", "stereographic", "orthographic"};
const char* const kMethodNames[] = {"features", "photometric"};

// A JSON string of any text: quotes, backslashes and control characters escaped.
std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The lens, each shot's circle and pose (shots counted from 1, positions in
// pixels from the picture's top-left corner), the matches of each overlap.
std::string rigAlignmentJson(const RigAlignResult& r, const RigStartNotes& notes, const std::vector<std::string>& paths,
                             double seconds)
{
    const LensModel& lens = r.geometry.lens;
    char text[512];
    std::snprintf(text, sizeof text,
                  "{\"method\": \"%s\", \"projection\": \"%s\", \"fieldOfView\": %.3f, \"a\": %.5f, \"b\": %.5f, "
                  "\"c\": %.5f, \"residualPixels\": %.3f, \"greyResidual\": %.4f, \"startLens\": \"%s\", ",
                  kMethodNames[static_cast<int>(r.method)], kProjectionNames[static_cast<int>(lens.projection)],
                  lens.fieldOfView, lens.a, lens.b, lens.c, r.residualPixels, r.greyResidual,
                  notes.lensSource == RigLensSource::database ? "database" : "standard");
    std::string json = text;
    json += "\"lensName\": " + jsonText(notes.lensName) + ", \"shots\": [";
    for (size_t k = 0; k < r.geometry.shots.size(); ++k) {
        const RigShot& s = r.geometry.shots[k];
        std::snprintf(text, sizeof text,
                      "%s{\"shot\": %zu, \"file\": ", k ? ", " : "", k + 1);
        json += text + jsonText(paths[k]);
        std::snprintf(text, sizeof text,
                      ", \"pictureWidth\": %d, \"pictureHeight\": %d, \"circleCentreX\": %.3f, "
                      "\"circleCentreY\": %.3f, \"circleRadius\": %.3f, \"yaw\": %.3f, \"pitch\": %.3f, "
                      "\"roll\": %.3f}",
                      s.width, s.height, s.circle.centreX, s.circle.centreY, s.circle.radius, s.pose.yaw,
                      s.pose.pitch, s.pose.roll);
        json += text;
    }
    json += "], \"overlaps\": [";
    for (size_t n = 0; n < r.overlaps.size(); ++n) {
        std::snprintf(text, sizeof text, "%s{\"first\": %d, \"second\": %d, \"matches\": %d}", n ? ", " : "",
                      r.overlaps[n].first + 1, r.overlaps[n].second + 1, r.overlaps[n].matches);
        json += text;
    }
    std::snprintf(text, sizeof text, "], \"searchSeconds\": %.3f}", seconds);
    return json + text;
}

// The general path: K pictures by the running-number rule, their start
// geometry and the alignment.
int runRigAlign(const AlignRequest& request)
{
    std::vector<std::string> paths{request.firstFile};
    for (int k = 1; k < request.shots; ++k)
        paths.push_back(setMemberPath(request.firstFile, k));
    std::vector<PixelBuffer> pictures(paths.size());
    for (size_t k = 0; k < paths.size(); ++k) {
        std::string reason;
        if (!loadPictureFile(paths[k], &reason))
            return failWith("cannot read " + paths[k] + (reason.empty() ? "" : ": " + reason));
        pictures[k] = std::move(currentPicture);
        currentPicture = PixelBuffer();
    }
    std::vector<const PixelBuffer*> views;
    for (const PixelBuffer& p : pictures)
        views.push_back(&p);

    const auto began = std::chrono::steady_clock::now();
    RigGeometry start;
    RigStartNotes notes;
    std::string reason;
    if (!startRigGeometry(views, paths, start, notes, reason))
        return failWith(reason);
    RigAlignResult result;
    if (!alignRig(views, start, result, reason))
        return failWith(reason);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << rigAlignmentJson(result, notes, paths, seconds) << "\n";
    return 0;
}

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
    if (request.shots != 0) {
        if (!output.empty())
            return refuseUsage("-o writes the settings record of a three-part set; it cannot hold the geometry "
                               "of --shots");
        return runRigAlign(request);
    }
    const std::string setError = openCliSet(request.firstFile, request.settingsFile);
    if (!setError.empty())
        return failWith(setError);
    if (!output.empty()) {
        std::vector<std::string> inputs(fisheyePaths.begin(), fisheyePaths.end());
        inputs.push_back(request.settingsFile);
        const std::string input = sameFileAmong(output, inputs);
        if (!input.empty())
            return failWith("refusing to write " + output + " over the input " + input +
                            ": the aligned settings need a name of their own");
        const std::string refusal = atomicWriteRefusal(output);
        if (!refusal.empty())
            return failWith("cannot write " + output + ": " + refusal);
    }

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
        std::string reason;
        if (!writeFileAtomically(output, record.data(), record.size(), &reason))
            return failWith("cannot write " + output + ": " + reason);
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
    command->add_option("--shots", request->shots, "align a general set of K shots (2 to 8) and print its lens and poses")
        ->type_name("K")
        ->check(CLI::Range(kFewestShots, kMostShots));
    return [request] {
        Stitcher stitcher;
        return runAlign(stitcher, *request);
    };
}
