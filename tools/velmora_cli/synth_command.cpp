// velmora-cli synth: renders a synthetic fisheye set with its ground truth.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "acquisition/current_picture.h"
#include "tools/synth/synth_rig.h"
#include "tools/synth/synth_set.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

// Turns the synth command line into rendered fisheye pictures, an optional ground-truth panorama
// and a parameter file. The option callbacks fill one shared request while the command line is
// parsed; the closure returned at the end then runs it. One flag in the request picks the path:
// the fixed three-shot set, or the general set once an option of that kind was read. Both paths
// settle the geometry, check the options, load the scene, write the files and print their paths.
// Defaults that depend on other options are worked out only at the run, so the order of the
// options does not matter.
const char* const kSynthDescription =
    "Renders three circular-fisheye pictures (equidistant lens, axis in the horizon at\n"
    "headings 0, 120 and 240 degrees) of an equirectangular SCENE picture, or of a\n"
    "built-in interior, with the ground-truth panorama (2N x N) and a parameter file.\n"
    "Any of --shots, --projection, --abc, --yaw, --pitch, --roll or --sizes makes a\n"
    "general set instead: K shots through any lens, each with its own pose and picture\n"
    "size (the circle in the middle of each picture unless --centre is given), and the\n"
    "true geometry in the parameter file.";

// What a general set is made of, beyond the options of the three-shot set.
struct RigRequest {
    // Set by the general-set options and tested once, in runSynth. A refused value also assigns
    // false here, but the exception that follows ends the parsing, so the false is not acted on.
    bool asked = false;
    int32_t shots = 3;
    LensModel lens;
    // Degrees, one entry per shot. An empty list means the option was not given, and the pose from
    // evenSynthRig then stays as it is.
    std::vector<double> yaw, pitch, roll;
    std::vector<std::pair<int32_t, int32_t>> sizes;
};

// Filled by callbacks that hold references into it, so it must stay at one address from the
// registration of the options to the end of the run.
struct SynthRequest {
    SynthSetOptions options;
    std::string scenePath;
    int32_t width = 2048, height = 1536;
    // These tell a given value from a missing one. The defaults hang on the picture size, which
    // may come later on the command line, so no fixed start value could stand for them.
    bool centreGiven = false, diameterGiven = false, fovGiven = false;
    double centreX = 0, centreY = 0, diameter = 0, fov = 0;
    RigRequest rig;
};

bool parseReal(const std::string& text, double& value)
{
    // Without this test an empty text would pass as 0: strtod converts nothing and leaves end on
    // the terminating zero, which the next test accepts.
    if (text.empty())
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // The number has to fill the whole text, so "12px" stops at the p and is refused. strtod also
    // reads "inf" and "nan" and turns 1e400 into infinity; isfinite keeps those out. The caller's
    // value is untouched on failure.
    if (*end != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// "A<separator>B" as two reals.
bool parsePair(const std::string& text, char separator, double& a, double& b)
{
    // The split is at the first separator, so "1,2,3" leaves "2,3" for the second number, which
    // parseReal refuses. When only the second number is bad, a has already been overwritten.
    const size_t at = text.find(separator);
    return at != std::string::npos && parseReal(text.substr(0, at), a) && parseReal(text.substr(at + 1), b);
}

// "A,B,C" as one or more items, each taken by take(item); false refuses the text.
bool parseList(const std::string& text, const std::function<bool(const std::string&)>& take)
{
    size_t begin = 0;
    // For "5,7" the first turn takes "5" and moves begin to 2; the second finds no comma, takes
    // "7" and ends. An empty text or a trailing comma still hands an empty item to take, which the
    // number parsers refuse.
    for (;;) {
        const size_t end = text.find(',', begin);
        if (!take(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin)))
            return false;
        if (end == std::string::npos)
            return true;
        begin = end + 1;
    }
}

// One real per shot, at most kMaxSynthRigShots of them.
bool parseReals(const std::string& text, std::vector<double>& values)
{
    values.clear();
    return parseList(text,
                     [&values](const std::string& item) {
                         // The slot is added first and parsed in place, so a bad item leaves a 0
                         // at the end of the list. Callers must drop the list when the result is
                         // false.
                         values.push_back(0);
                         return parseReal(item, values.back());
                     }) &&
           values.size() <= static_cast<size_t>(kMaxSynthRigShots);
}

bool parseSize(const std::string& text, int32_t& width, int32_t& height)
{
    // Both sides are read as reals and then tested for whole numbers, so "2e3x1e3" is taken as
    // 2000 by 1000 and "100.5x80" is refused. Both ends of the range, 0 and kMaxSynthSide, are
    // accepted.
    double w = 0, h = 0;
    const bool ok = parsePair(text, 'x', w, h) && w == std::floor(w) && h == std::floor(h) && w >= 0 && h >= 0 &&
                    w <= kMaxSynthSide && h <= kMaxSynthSide;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return ok;
}

// The rig of the request; "" or what is wrong with it.
std::string buildRig(const SynthRequest& q, RigGeometry& rig)
{
    const RigRequest& r = q.rig;
    const size_t k = static_cast<size_t>(r.shots);
    // A given list must match the shot count exactly, which keeps the indexing in the loop below
    // within bounds. The test sits here because --shots may follow --yaw on the command line.
    for (const auto* list : {&r.yaw, &r.pitch, &r.roll})
        if (!list->empty() && list->size() != k)
            return "--yaw, --pitch and --roll take one value per shot";
    if (!r.sizes.empty() && r.sizes.size() != k)
        return "--sizes takes one size per shot";
    // One lens serves all the shots, so a single height has to set its default circle: that of the
    // first shot. With --sizes starting at 2000x1000 the diameter becomes 967; with the default
    // 2048x1536 it is 1485.312.
    const int32_t firstHeight = r.sizes.empty() ? q.height : r.sizes[0].second;
    const double diameter = q.diameterGiven ? q.diameter : 0.967 * firstHeight;
    // Every shot starts from the common size and an even heading; the loop below then replaces
    // whatever was given shot by shot.
    rig = evenSynthRig(r.lens, r.shots, q.width, q.height, diameter);
    // Set after evenSynthRig, whose result would otherwise overwrite it. The default is derived
    // from the same diameter and height as the circle, so a given --diameter changes it too.
    rig.lens.fieldOfView = q.fovGiven ? q.fov : loadStepFieldOfView(diameter, firstHeight);
    for (size_t i = 0; i < k; ++i) {
        RigShot& s = rig.shots[i];
        if (!r.sizes.empty()) {
            s.width = r.sizes[i].first;
            s.height = r.sizes[i].second;
        }
        // Must follow the size assignment, as the default centre is the middle of this shot's own
        // picture: 1024, 768 for 2048x1536. A given centre is used for every shot alike, whatever
        // its size.
        s.circle.centreX = q.centreGiven ? q.centreX : s.width / 2.0;
        s.circle.centreY = q.centreGiven ? q.centreY : s.height / 2.0;
        if (!r.yaw.empty())
            s.pose.yaw = r.yaw[i];
        if (!r.pitch.empty())
            s.pose.pitch = r.pitch[i];
        if (!r.roll.empty())
            s.pose.roll = r.roll[i];
    }
    return "";
}

// An empty path counts as success and leaves the scene as it was constructed, which is the
// built-in interior. Otherwise the conversion runs only after the file has loaded.
bool loadScene(const std::string& scenePath, SynthScene& scene)
{
    PixelBuffer picture;
    return scenePath.empty() || (loadPictureFile(picture, scenePath) && synthSceneFromPicture(picture, scene));
}

// Runs the general set: builds the rig, copies over the options it shares with the three-shot set,
// checks the whole and writes it. Usage errors go through refuseUsage, reading and writing
// failures through failWith.
int runSynthRig(SynthRequest& request)
{
    const SynthSetOptions& common = request.options;
    SynthRigOptions options;
    std::string problem = buildRig(request, options.geometry);
    if (!problem.empty())
        return refuseUsage(problem);
    // The array of the three-shot set is copied whole, so three exposures are handed over whatever
    // the number of shots.
    options.exposure.assign(common.exposure.begin(), common.exposure.end());
    options.photometry = common.photometry;
    options.quality = common.quality;
    options.folder = common.folder;
    options.firstName = common.firstName;
    options.writeTruth = common.writeTruth;
    options.truthName = common.truthName;
    options.truthHeight = common.truthHeight;
    options.jpegQuality = common.jpegQuality;
    options.chroma420 = common.chroma420;
    // Checked before the scene is loaded, so a bad option is reported before any picture is read
    // or written.
    problem = checkSynthRigOptions(options);
    if (!problem.empty())
        return refuseUsage(problem);

    SynthScene scene;
    if (!loadScene(request.scenePath, scene))
        return failWith("cannot read the scene picture " + request.scenePath);
    options.sceneName = request.scenePath;
    SynthRigFiles files;
    // An empty string means success; files then holds the paths that are printed below, one per
    // line, with the parameter file last.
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

// An option whose text value read(value) takes; false refuses it.
void addReadOption(CLI::App& command, const std::string& name, const std::string& typeName, const std::string& help,
                   std::function<bool(const std::string&)> read)
{
    command
        .add_option_function<std::string>(
            name,
            [name, read](const std::string& value) {
                // read stores the value itself and only reports whether it was good. The exception
                // stops CLI11's parsing, so a half-stored value does not reach the run. name and
                // read are captured by copy because this lambda runs long after addReadOption has
                // returned.
                if (!read(value))
                    throw CLI::ValidationError(name, "bad value: " + value);
            },
            help)
        ->type_name(typeName);
}

// Sends a general request to runSynthRig and otherwise completes the three-shot camera, in an
// order that matters: defaults from the picture size, then the given centre and diameter, then the
// field of view.
int runSynth(SynthRequest& request)
{
    if (request.rig.asked)
        return runSynthRig(request);
    SynthSetOptions& options = request.options;
    const std::string& scenePath = request.scenePath;
    options.camera = defaultSynthCamera(request.width, request.height);
    if (request.centreGiven) {
        options.camera.centreX = request.centreX;
        options.camera.centreY = request.centreY;
    }
    if (request.diameterGiven)
        options.camera.diameter = request.diameter;
    // Reads the diameter after any override above, so that the default field of view belongs to
    // the circle that is really drawn.
    options.camera.fieldOfView =
        request.fovGiven ? request.fov : loadStepFieldOfView(options.camera.diameter, request.height);
    const std::string problem = checkSynthSetOptions(options);
    if (!problem.empty())
        return refuseUsage(problem);

    SynthScene scene;
    if (!loadScene(scenePath, scene))
        return failWith("cannot read the scene picture " + scenePath);
    options.sceneName = scenePath;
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

// Registers the options and returns the function that runs the command. Nothing is rendered here;
// the callbacks only fill the request.
CommandRun addSynthCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "synth", "render a synthetic fisheye set and its ground truth");
    command->footer(kSynthDescription);
    // The callbacks below hold plain references into this object, and the returned closure is what
    // keeps it alive. The caller must therefore keep that closure until parsing is over, even if
    // the command is not run.
    const auto request = std::make_shared<SynthRequest>();
    SynthRequest& r = *request;
    SynthSetOptions& o = r.options;
    command->add_option("SCENE", r.scenePath, "equirectangular scene picture (.jpg, .tif); the built-in interior without it");
    addReadOption(*command, "--size", "WxH", "picture size (2048x1536)",
                  [&r](const std::string& value) { return parseSize(value, r.width, r.height); });
    // The assignment inside the return does two jobs: it records that the value was given and
    // passes on the verdict of the parser.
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
        // With no comma at all, first + 1 wraps round to 0 and the second search finds nothing
        // either, so the line is well defined for a single value.
        const size_t first = value.find(','), second = value.find(',', first + 1);
        // One value goes to all three pictures: "0.5" gives 0.5, 0.5, 0.5. Otherwise exactly three
        // are needed: "0,-1,1.5" splits at 1 and 4, while "1,0" lacks a second comma and "0,1,2,3"
        // leaves "2,3" as its last number.
        if (first == std::string::npos) {
            const bool ok = parseReal(value, e[0]);
            e[1] = e[2] = e[0];
            return ok;
        }
        return second != std::string::npos && parseReal(value.substr(0, first), e[0]) &&
               parseReal(value.substr(first + 1, second - first - 1), e[1]) && parseReal(value.substr(second + 1), e[2]);
    });
    addReadOption(*command, "--gain", "G[,G...]", "gain of each picture on the code values (1)",
                  [&o](const std::string& value) {
                      // Cleared first, so the list holds just the values of this text. The upper
                      // limit is that of a general set, and the count is not compared with the
                      // number of shots here.
                      std::vector<double>& gains = o.photometry.gain;
                      gains.clear();
                      return parseList(value,
                                       [&gains](const std::string& item) {
                                           double g = 0;
                                           if (!parseReal(item, g))
                                               return false;
                                           gains.push_back(g);
                                           return true;
                                       }) &&
                             gains.size() <= static_cast<size_t>(kMaxSynthRigShots);
                  });
    addReadOption(*command, "--white-balance", "R:B[,R:B...]", "red and blue factors of each picture (1:1)",
                  [&o](const std::string& value) {
                      std::vector<std::array<double, 2>>& factors = o.photometry.whiteBalance;
                      factors.clear();
                      return parseList(value,
                                       [&factors](const std::string& item) {
                                           // A pair is stored only when both factors parse:
                                           // "1.1:0.9" adds red 1.1 and blue 0.9, while "1.1"
                                           // alone has no colon and refuses the whole option.
                                           double red = 0, blue = 0;
                                           if (!parsePair(item, ':', red, blue))
                                               return false;
                                           factors.push_back({red, blue});
                                           return true;
                                       }) &&
                             factors.size() <= static_cast<size_t>(kMaxSynthRigShots);
                  });
    addReadOption(*command, "--vignetting", "V", "the rim of the circle V darker than its centre, 0 to below 1 (0)",
                  [&o](const std::string& value) { return parseReal(value, o.photometry.vignetting); });
    addReadOption(*command, "--noise", "SIGMA", "Gaussian noise in 8-bit levels (0)",
                  [&o](const std::string& value) { return parseReal(value, o.quality.noise); });
    addReadOption(*command, "--seed", "N", "seed of the noise (1)", [&o](const std::string& value) {
        // Read as a signed number so that a minus sign can be refused. The cast runs in either
        // case, but a negative seed makes the option throw, so its wrapped value is not used.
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
    // The field is a bool, so the transformer turns the text 420 into true and 444 into false
    // before CLI11 stores it.
    command->add_option("--chroma", o.chroma420, "JPEG chroma subsampling (420)")
        ->type_name("420|444")
        ->transform(CLI::Transformer(std::map<std::string, bool>{{"420", true}, {"444", false}}));

    RigRequest& rig = r.rig;
    // The order must match the values of LensProjection, because the index found is cast straight
    // to it: equisolid is entry 1 and becomes the enumerator with value 1. A new name also needs
    // the loop bound of 4 raised.
    const char* const projections[] = {"equidistant", "equisolid", "stereographic", "orthographic"};
    addReadOption(*command, "--shots", "K", "number of shots of a general set, 2 to 8, at even headings (3)",
                  [&rig](const std::string& value) {
                      // The assignment takes the result of all three tests together, so an
                      // accepted count, even the default 3, selects the general set.
                      return rig.asked = parseInteger(value, rig.shots) && rig.shots >= kMinSynthRigShots &&
                                         rig.shots <= kMaxSynthRigShots;
                  });
    addReadOption(*command, "--projection", "NAME",
                  "lens projection: equidistant, equisolid, stereographic or orthographic (equidistant)",
                  [&rig, projections](const std::string& value) {
                      for (int i = 0; i < 4; ++i)
                          if (value == projections[i]) {
                              rig.lens.projection = static_cast<LensProjection>(i);
                              return rig.asked = true;
                          }
                      return false;
                  });
    addReadOption(*command, "--abc", "A,B,C", "radial correction on the radius normalised to the circle (0,0,0)",
                  [&rig](const std::string& value) {
                      // Parsed into a local list first, so the lens changes only when there are
                      // exactly three numbers.
                      std::vector<double> abc;
                      if (!parseReals(value, abc) || abc.size() != 3)
                          return false;
                      rig.lens.a = abc[0];
                      rig.lens.b = abc[1];
                      rig.lens.c = abc[2];
                      return rig.asked = true;
                  });
    // Only the form of the list and its upper limit are tested here; whether it has one heading
    // per shot is settled in buildRig.
    addReadOption(*command, "--yaw", "Y1,Y2,...", "heading of each shot in degrees (360 (k - 1) / K)",
                  [&rig](const std::string& value) { return rig.asked = parseReals(value, rig.yaw); });
    addReadOption(*command, "--pitch", "P1,P2,...", "pitch of each shot in degrees (0)",
                  [&rig](const std::string& value) { return rig.asked = parseReals(value, rig.pitch); });
    addReadOption(*command, "--roll", "R1,R2,...", "roll of each shot in degrees (0)",
                  [&rig](const std::string& value) { return rig.asked = parseReals(value, rig.roll); });
    addReadOption(*command, "--sizes", "W1xH1,...", "picture size of each shot (--size)", [&rig](const std::string& value) {
        rig.sizes.clear();
        return rig.asked = parseList(value,
                                     [&rig](const std::string& item) {
                                         // The new entry is parsed in place through back(), so a
                                         // bad size leaves an unfinished entry behind, and the
                                         // refusal then ends the parsing.
                                         rig.sizes.emplace_back();
                                         return parseSize(item, rig.sizes.back().first, rig.sizes.back().second);
                                     }) &&
                           rig.sizes.size() <= static_cast<size_t>(kMaxSynthRigShots);
    });
    // Capturing the shared pointer by value keeps the request alive for the callbacks and for the
    // run.
    return [request] { return runSynth(*request); };
}
