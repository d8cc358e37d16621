// velmora-cli synth: renders a synthetic fisheye set with its ground truth.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include "acquisition/current_picture.h"
#include "tools/synth/synth_set.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

const char* const kSynthDescription =
    "Renders three circular-fisheye pictures (equidistant lens, axis in the horizon at\n"
    "headings 0, 120 and 240 degrees) of an equirectangular SCENE picture, or of a\n"
    "built-in interior, with the ground-truth panorama (2N x N) and a parameter file.";

struct SynthRequest {
    SynthSetOptions options;
    std::string scenePath;
    int32_t width = 2048, height = 1536;
    bool centreGiven = false, diameterGiven = false, fovGiven = false;
    double centreX = 0, centreY = 0, diameter = 0, fov = 0;
};

bool parseReal(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// "A<separator>B" as two reals.
bool parsePair(const std::string& text, char separator, double& a, double& b)
{
    const size_t at = text.find(separator);
    return at != std::string::npos && parseReal(text.substr(0, at), a) && parseReal(text.substr(at + 1), b);
}

// An option whose text value read(value) takes; false refuses it.
void addReadOption(CLI::App& command, const std::string& name, const std::string& typeName, const std::string& help,
                   std::function<bool(const std::string&)> read)
{
    command
        .add_option_function<std::string>(
            name,
            [name, read](const std::string& value) {
                if (!read(value))
                    throw CLI::ValidationError(name, "bad value: " + value);
            },
            help)
        ->type_name(typeName);
}

int runSynth(SynthRequest& request)
{
    SynthSetOptions& options = request.options;
    const std::string& scenePath = request.scenePath;
    options.camera = defaultSynthCamera(request.width, request.height);
    if (request.centreGiven) {
        options.camera.centreX = request.centreX;
        options.camera.centreY = request.centreY;
    }
    if (request.diameterGiven)
        options.camera.diameter = request.diameter;
    options.camera.fieldOfView =
        request.fovGiven ? request.fov : loadStepFieldOfView(options.camera.diameter, request.height);
    const std::string problem = checkSynthSetOptions(options);
    if (!problem.empty())
        return refuseUsage(problem);

    SynthScene scene;
    if (!scenePath.empty()) {
        if (!loadPictureFile(scenePath) || !synthSceneFromPicture(currentPicture, scene))
            return failWith("cannot read the scene picture " + scenePath);
        options.sceneName = scenePath;
    }
    SynthSetFiles files;
    const std::string failure = writeSynthSet(scene, options, &files);
    if (!failure.empty())
        return failWith(failure);
    for (const std::string& path : files.pictures)
        std::cout << path << "\n";
    if (!files.truth.empty())
        std::cout << files.truth << "\n";
    std::cout << files.parameters << "\n";
    return 0;
}

} // namespace

CommandRun addSynthCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "synth", "render a synthetic fisheye set and its ground truth");
    command->footer(kSynthDescription);
    const auto request = std::make_shared<SynthRequest>();
    SynthRequest& r = *request;
    SynthSetOptions& o = r.options;
    command->add_option("SCENE", r.scenePath, "equirectangular scene picture (.jpg, .tif); the built-in interior without it");
    addReadOption(*command, "--size", "WxH", "picture size (2048x1536)", [&r](const std::string& value) {
        double w = 0, h = 0;
        const bool ok = parsePair(value, 'x', w, h) && w == std::floor(w) && h == std::floor(h) && w >= 0 && h >= 0 &&
                        w <= kMaxSynthSide && h <= kMaxSynthSide;
        r.width = static_cast<int32_t>(w);
        r.height = static_cast<int32_t>(h);
        return ok;
    });
    addReadOption(*command, "--centre,--center", "X,Y",
                  "circle centre, pixels from the top-left corner (default: where the default settings cut the frame)",
                  [&r](const std::string& value) { return r.centreGiven = parsePair(value, ',', r.centreX, r.centreY); });
    addReadOption(*command, "--diameter", "D", "circle diameter in pixels (0.967 x height)",
                  [&r](const std::string& value) { return r.diameterGiven = parseReal(value, r.diameter); });
    addReadOption(*command, "--fov", "DEGREES",
                  "field of view across the circle (what the stitcher assumes: 180 x 20/19 for a circle narrower "
                  "than the height)",
                  [&r](const std::string& value) { return r.fovGiven = parseReal(value, r.fov); });
    addReadOption(*command, "--exposure", "EV[,EV,EV]", "exposure of pictures 1, 2, 3 (0)", [&o](const std::string& value) {
        std::array<double, 3>& e = o.exposure;
        const size_t first = value.find(','), second = value.find(',', first + 1);
        if (first == std::string::npos) {
            const bool ok = parseReal(value, e[0]);
            e[1] = e[2] = e[0];
            return ok;
        }
        return second != std::string::npos && parseReal(value.substr(0, first), e[0]) &&
               parseReal(value.substr(first + 1, second - first - 1), e[1]) && parseReal(value.substr(second + 1), e[2]);
    });
    addReadOption(*command, "--noise", "SIGMA", "Gaussian noise in 8-bit levels (0)",
                  [&o](const std::string& value) { return parseReal(value, o.quality.noise); });
    addReadOption(*command, "--seed", "N", "seed of the noise (1)", [&o](const std::string& value) {
        int seed = 0;
        const bool ok = parseInteger(value, seed) && seed >= 0;
        o.quality.seed = static_cast<uint32_t>(seed);
        return ok;
    });
    addReadOption(*command, "--supersampling", "S", "S x S samples per pixel (3)",
                  [&o](const std::string& value) { return parseInteger(value, o.quality.supersampling); });
    command->add_option("--out", o.folder, "output folder, created when missing (.)")->type_name("FOLDER");
    command->add_option("--name", o.firstName, "first picture's name; the others follow the set numbering (synth0001.jpg)")
        ->type_name("FIRST.jpg");
    command->add_option("--truth", o.truthName, "ground-truth file, .jpg or .bmp (FIRST_truth.jpg)")->type_name("NAME");
    addReadOption(*command, "--truth-height", "H", "ground-truth height, its width being 2H (picture height)",
                  [&o](const std::string& value) { return parseInteger(value, o.truthHeight) && o.truthHeight > 0; });
    command->add_flag_callback("--no-truth", [&o] { o.writeTruth = false; }, "write no ground truth");
    command->add_option("--quality", o.jpegQuality, "JPEG quality of the pictures, 1 to 100 (90)")
        ->type_name("Q")
        ->check(CLI::Range(1, 100));
    command->add_option("--chroma", o.chroma420, "JPEG chroma subsampling (420)")
        ->type_name("420|444")
        ->transform(CLI::Transformer(std::map<std::string, bool>{{"420", true}, {"444", false}}));
    return [request] { return runSynth(*request); };
}
