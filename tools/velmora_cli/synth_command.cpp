// velmora-cli synth: renders a synthetic fisheye set with its ground truth.

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "acquisition/current_picture.h"
#include "tools/synth/synth_set.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

const char* const kSynthHelp =
    "usage: velmora-cli synth [SCENE.jpg|SCENE.tif] [options]\n"
    "Renders three circular-fisheye pictures (equidistant lens, axis in the horizon at\n"
    "headings 0, 120 and 240 degrees) of an equirectangular SCENE picture, or of a\n"
    "built-in interior, with the ground-truth panorama (2N x N) and a parameter file.\n"
    "  --size WxH            picture size (2048x1536)\n"
    "  --centre X,Y          circle centre, pixels from the top-left corner\n"
    "                        (default: where the default settings cut the frame)\n"
    "  --diameter D          circle diameter in pixels (0.967 x height)\n"
    "  --fov DEGREES         field of view across the circle (what the stitcher\n"
    "                        assumes: 180 x 20/19 for a circle narrower than the height)\n"
    "  --exposure EV[,EV,EV] exposure of pictures 1, 2, 3 (0)\n"
    "  --gain G[,G,G]        gain of pictures 1, 2, 3 on the code values (1)\n"
    "  --white-balance R:B[,R:B,R:B]\n"
    "                        red and blue factors of pictures 1, 2, 3 (1:1)\n"
    "  --vignetting V        the rim of the circle V darker than its centre (0)\n"
    "  --noise SIGMA         Gaussian noise in 8-bit levels (0)\n"
    "  --seed N              seed of the noise (1)\n"
    "  --supersampling S     S x S samples per pixel (3)\n"
    "  --out FOLDER          output folder, created when missing (.)\n"
    "  --name FIRST.jpg      first picture's name; the others follow the set\n"
    "                        numbering (synth0001.jpg)\n"
    "  --truth NAME          ground-truth file, .jpg or .bmp (FIRST_truth.jpg)\n"
    "  --truth-height H      ground-truth height, its width being 2H (picture height)\n"
    "  --no-truth            write no ground truth\n"
    "  --quality Q           JPEG quality (90)\n"
    "  --chroma 420|444      JPEG chroma subsampling (420)\n";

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

// "A,B,C" as one or more reals, each read by the given reader.
template <typename Read>
bool parseList(const std::string& text, Read read)
{
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(',', begin);
        if (!read(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin)))
            return false;
        if (end == std::string::npos)
            return true;
        begin = end + 1;
    }
}

// "A<separator>B" as two reals.
bool parsePair(const std::string& text, char separator, double& a, double& b)
{
    const size_t at = text.find(separator);
    return at != std::string::npos && parseReal(text.substr(0, at), a) && parseReal(text.substr(at + 1), b);
}

} // namespace

int synthCommand(const Arguments& args)
{
    SynthSetOptions options;
    std::string scenePath;
    int32_t width = 2048, height = 1536;
    bool centreGiven = false, diameterGiven = false, fovGiven = false;
    double centreX = 0, centreY = 0, diameter = 0, fov = 0;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kSynthHelp;
            return 0;
        }
        if (a == "--no-truth") {
            options.writeTruth = false;
            continue;
        }
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
            if (!scenePath.empty())
                return failWith("synth takes one scene picture at most");
            scenePath = a;
            continue;
        }
        if (i + 1 >= args.size())
            return failWith("option " + a + " needs a value");
        const std::string& value = args[++i];
        bool ok = true;
        double w = 0, h = 0;
        if (a == "--size") {
            ok = parsePair(value, 'x', w, h) && w == std::floor(w) && h == std::floor(h) && w >= 0 &&
                 h >= 0 && w <= kMaxSynthSide && h <= kMaxSynthSide;
            width = static_cast<int32_t>(w);
            height = static_cast<int32_t>(h);
        } else if (a == "--centre" || a == "--center") {
            ok = centreGiven = parsePair(value, ',', centreX, centreY);
        } else if (a == "--diameter") {
            ok = diameterGiven = parseReal(value, diameter);
        } else if (a == "--fov") {
            ok = fovGiven = parseReal(value, fov);
        } else if (a == "--exposure") {
            std::array<double, 3>& e = options.exposure;
            const size_t first = value.find(','), second = value.find(',', first + 1);
            if (first == std::string::npos) {
                ok = parseReal(value, e[0]);
                e[1] = e[2] = e[0];
            } else {
                ok = second != std::string::npos && parseReal(value.substr(0, first), e[0]) &&
                     parseReal(value.substr(first + 1, second - first - 1), e[1]) &&
                     parseReal(value.substr(second + 1), e[2]);
            }
        } else if (a == "--gain") {
            std::vector<double>& gains = options.photometry.gain;
            gains.clear();
            ok = parseList(value, [&](const std::string& item) {
                double g = 0;
                if (!parseReal(item, g))
                    return false;
                gains.push_back(g);
                return true;
            }) && gains.size() <= 3;
        } else if (a == "--white-balance") {
            std::vector<std::array<double, 2>>& factors = options.photometry.whiteBalance;
            factors.clear();
            ok = parseList(value, [&](const std::string& item) {
                double red = 0, blue = 0;
                if (!parsePair(item, ':', red, blue))
                    return false;
                factors.push_back({red, blue});
                return true;
            }) && factors.size() <= 3;
        } else if (a == "--vignetting") {
            ok = parseReal(value, options.photometry.vignetting);
        } else if (a == "--noise") {
            ok = parseReal(value, options.quality.noise);
        } else if (a == "--seed") {
            int seed = 0;
            ok = parseInteger(value, seed) && seed >= 0;
            options.quality.seed = static_cast<uint32_t>(seed);
        } else if (a == "--supersampling") {
            ok = parseInteger(value, options.quality.supersampling);
        } else if (a == "--out") {
            options.folder = value;
        } else if (a == "--name") {
            options.firstName = value;
        } else if (a == "--truth") {
            options.truthName = value;
        } else if (a == "--truth-height") {
            ok = parseInteger(value, options.truthHeight) && options.truthHeight > 0;
        } else if (a == "--quality") {
            ok = parseInteger(value, options.jpegQuality);
        } else if (a == "--chroma") {
            ok = value == "420" || value == "444";
            options.chroma420 = value == "420";
        } else {
            return failWith("unknown option " + a + " (velmora-cli synth --help)");
        }
        if (!ok)
            return failWith("bad value for " + a + ": " + value);
    }

    options.camera = defaultSynthCamera(width, height);
    if (centreGiven) {
        options.camera.centreX = centreX;
        options.camera.centreY = centreY;
    }
    if (diameterGiven)
        options.camera.diameter = diameter;
    options.camera.fieldOfView = fovGiven ? fov : loadStepFieldOfView(options.camera.diameter, height);
    const std::string problem = checkSynthSetOptions(options);
    if (!problem.empty())
        return failWith(problem);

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
