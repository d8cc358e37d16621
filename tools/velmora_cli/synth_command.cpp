// velmora-cli synth: renders a synthetic fisheye set with its ground truth.

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "acquisition/current_picture.h"
#include "tools/synth/synth_rig.h"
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
    "  --chroma 420|444      JPEG chroma subsampling (420)\n"
    "A general set (any of these options): K shots through any lens, a pose and a\n"
    "picture size per shot; the parameter file records the true geometry.\n"
    "  --shots K             number of shots, 2 to 8, at even headings (3)\n"
    "  --projection NAME     equidistant, equisolid, stereographic or orthographic\n"
    "  --abc A,B,C           radial correction on the radius normalised to the circle\n"
    "  --yaw Y1,Y2,...       heading of each shot in degrees (360 (k - 1) / K)\n"
    "  --pitch P1,P2,...     pitch of each shot in degrees (0)\n"
    "  --roll R1,R2,...      roll of each shot in degrees (0)\n"
    "  --sizes W1xH1,...     picture size of each shot (--size); the circle sits in\n"
    "                        the middle of each picture unless --centre is given\n";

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

// Comma-separated reals, one per shot.
bool parseList(const std::string& text, std::vector<double>& values)
{
    values.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        double v = 0;
        if (!parseReal(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v))
            return false;
        values.push_back(v);
        if (comma == std::string::npos)
            return values.size() <= static_cast<size_t>(kMaxSynthRigShots);
        start = comma + 1;
    }
}

bool parseProjection(const std::string& text, LensProjection& projection)
{
    const char* const names[] = {"equidistant", "equisolid", "stereographic", "orthographic"};
    for (int i = 0; i < 4; ++i)
        if (text == names[i]) {
            projection = static_cast<LensProjection>(i);
            return true;
        }
    return false;
}

// What a general set is made of, beyond the options of the three-shot set.
struct RigRequest {
    bool asked = false;
    int32_t shots = 3;
    LensModel lens;
    std::vector<double> yaw, pitch, roll;
    std::vector<std::pair<int32_t, int32_t>> sizes;
};

bool parseSizes(const std::string& text, std::vector<std::pair<int32_t, int32_t>>& sizes)
{
    sizes.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double w = 0, h = 0;
        if (!parsePair(item, 'x', w, h) || w != std::floor(w) || h != std::floor(h) || w < 0 || h < 0 ||
            w > kMaxSynthSide || h > kMaxSynthSide)
            return false;
        sizes.emplace_back(static_cast<int32_t>(w), static_cast<int32_t>(h));
        if (comma == std::string::npos)
            return sizes.size() <= static_cast<size_t>(kMaxSynthRigShots);
        start = comma + 1;
    }
}

// The rig of the request; "" or what is wrong with it.
std::string buildRig(const RigRequest& r, int32_t width, int32_t height, bool centreGiven, double centreX,
                     double centreY, bool diameterGiven, double diameter, RigGeometry& rig)
{
    const size_t k = static_cast<size_t>(r.shots);
    for (const auto* list : {&r.yaw, &r.pitch, &r.roll})
        if (!list->empty() && list->size() != k)
            return "--yaw, --pitch and --roll take one value per shot";
    if (!r.sizes.empty() && r.sizes.size() != k)
        return "--sizes takes one size per shot";
    const double d = diameterGiven ? diameter : 0.967 * (r.sizes.empty() ? height : r.sizes[0].second);
    rig = evenSynthRig(r.lens, r.shots, width, height, d);
    for (size_t i = 0; i < k; ++i) {
        RigShot& s = rig.shots[i];
        if (!r.sizes.empty()) {
            s.width = r.sizes[i].first;
            s.height = r.sizes[i].second;
        }
        s.circle.centreX = centreGiven ? centreX : s.width / 2.0;
        s.circle.centreY = centreGiven ? centreY : s.height / 2.0;
        if (!r.yaw.empty())
            s.pose.yaw = r.yaw[i];
        if (!r.pitch.empty())
            s.pose.pitch = r.pitch[i];
        if (!r.roll.empty())
            s.pose.roll = r.roll[i];
    }
    return "";
}

int synthRigCommand(const RigRequest& request, const SynthSetOptions& common, const std::string& scenePath,
                    int32_t width, int32_t height, bool centreGiven, double centreX, double centreY,
                    bool diameterGiven, double diameter, bool fovGiven, double fov)
{
    SynthRigOptions options;
    std::string problem = buildRig(request, width, height, centreGiven, centreX, centreY, diameterGiven, diameter,
                                   options.geometry);
    if (!problem.empty())
        return failWith(problem);
    const RigShot& first = options.geometry.shots[0];
    options.geometry.lens.fieldOfView = fovGiven ? fov : loadStepFieldOfView(2 * first.circle.radius, first.height);
    options.exposure.assign(common.exposure.begin(), common.exposure.end());
    options.quality = common.quality;
    options.folder = common.folder;
    options.firstName = common.firstName;
    options.writeTruth = common.writeTruth;
    options.truthName = common.truthName;
    options.truthHeight = common.truthHeight;
    options.jpegQuality = common.jpegQuality;
    options.chroma420 = common.chroma420;
    problem = checkSynthRigOptions(options);
    if (!problem.empty())
        return failWith(problem);

    SynthScene scene;
    if (!scenePath.empty()) {
        if (!loadPictureFile(scenePath) || !synthSceneFromPicture(currentPicture, scene))
            return failWith("cannot read the scene picture " + scenePath);
        options.sceneName = scenePath;
    }
    SynthRigFiles files;
    const std::string failure = writeSynthRig(scene, options, &files);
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

int synthCommand(const Arguments& args)
{
    SynthSetOptions options;
    std::string scenePath;
    int32_t width = 2048, height = 1536;
    bool centreGiven = false, diameterGiven = false, fovGiven = false;
    double centreX = 0, centreY = 0, diameter = 0, fov = 0;
    RigRequest rig;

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
        } else if (a == "--shots") {
            ok = rig.asked = parseInteger(value, rig.shots) && rig.shots >= kMinSynthRigShots &&
                             rig.shots <= kMaxSynthRigShots;
        } else if (a == "--projection") {
            ok = rig.asked = parseProjection(value, rig.lens.projection);
        } else if (a == "--abc") {
            std::vector<double> abc;
            ok = rig.asked = parseList(value, abc) && abc.size() == 3;
            if (ok) {
                rig.lens.a = abc[0];
                rig.lens.b = abc[1];
                rig.lens.c = abc[2];
            }
        } else if (a == "--yaw") {
            ok = rig.asked = parseList(value, rig.yaw);
        } else if (a == "--pitch") {
            ok = rig.asked = parseList(value, rig.pitch);
        } else if (a == "--roll") {
            ok = rig.asked = parseList(value, rig.roll);
        } else if (a == "--sizes") {
            ok = rig.asked = parseSizes(value, rig.sizes);
        } else {
            return failWith("unknown option " + a + " (velmora-cli synth --help)");
        }
        if (!ok)
            return failWith("bad value for " + a + ": " + value);
    }

    if (rig.asked)
        return synthRigCommand(rig, options, scenePath, width, height, centreGiven, centreX, centreY,
                               diameterGiven, diameter, fovGiven, fov);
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
