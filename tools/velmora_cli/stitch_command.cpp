// velmora-cli stitch FIRST_FILE -o OUT.jpg|OUT.bmp: what the stitcher does when
// a set is opened and confirmed without touching anything, then the save.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/out_of_memory.h"
#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/compile_driver.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/rig/rig_geometry_json.h"
#include "engine/rig/rig_panorama.h"
#include "engine/rig/rig_set.h"
#include "engine/save_panorama.h"
#include "engine/sharpen.h"
#include "engine/stitcher.h"
#include "imaging/atomic_file.h"
#include "imaging/decode_picture.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"
#include "tools/velmora_cli/stitch_set.h"

namespace {

// Runs one step, with a progress line on a terminal and its time on request;
// keeps the name of the step under way for a failure's message.
class StepClock {
public:
    // Progress lines need a terminal on stderr, so a log file does not collect them. The timings
    // do not depend on that and are printed to a file as well.
    StepClock(bool timings, bool stepLines) : timings_(timings), progress_(stepLines && isatty(STDERR_FILENO) == 1) {}
    // The step's result is stored before it is returned, and a variable cannot be void, so a step
    // with nothing to report returns 0.
    template <typename Step>
    auto run(const char* name, Step step)
    {
        // Set before the step starts, so that current() still names it when the step throws. Only
        // the pointer is kept, so the names must outlive the clock, as string literals do.
        current_ = name;
        if (progress_)
            std::cerr << "velmora-cli: " << name << "...\n";
        const auto start = std::chrono::steady_clock::now();
        auto result = step();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The total adds up the timed steps only; work between them, such as reading the settings
        // or checking the output, is not in it.
        total_ += ms;
        if (timings_)
            std::fprintf(stderr, "%-28s %9.1f ms\n", name, ms);
        return result;
    }
    void printTotal() const
    {
        if (timings_)
            std::fprintf(stderr, "%-28s %9.1f ms\n", "total", total_);
    }
    const char* current() const { return current_; }

private:
    bool timings_;
    bool progress_;
    double total_ = 0.0;
    // Stands until the first step runs, so a failure while the set is being opened has a name too.
    const char* current_ = "opening the set";
};

void takeSeamSizeFromSettings(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    // The seam size is looked up in a table by the index that usableSeamIndex derives from the
    // settings, so the flags must have been applied to them before this.
    project.seamSize = kSeamSizes[usableSeamIndex(stitcher.settings)];
}

// Decodes a logo strip; "" or why it cannot be read.
std::string readLogoFile(const std::string& path, PixelBuffer& logo)
{
    std::string reason;
    // The fallback text matters because the caller takes an empty string as success; a failed load
    // without a reason would otherwise pass.
    if (!loadPictureFile(logo, path, &reason))
        return reason.empty() ? "not a picture" : reason;
    return std::string();
}

void applyLogo(Stitcher& stitcher, const PixelBuffer& logo)
{
    NadirLogoPicture& nadirLogoPicture = stitcher.nadirLogoPicture;
    // The picture has to be in place and marked as chosen before it is applied to the panorama.
    setNadirLogoPicture(stitcher, logo.data(), logo.width, logo.height);
    nadirLogoPicture.chosen = true;
    applyNadirLogo(stitcher);
}

// Why the panorama (or the geometry file written beside it) cannot go where
// the request says, found before any work: the target is one of the inputs,
// or a place no file can be written.
std::string outputRefusal(const StitchRequest& request, const std::vector<std::string>& pictures)
{
    std::vector<std::string> inputs(pictures);
    // Options that were not given add empty names here, which sameFileAmong passes over.
    inputs.insert(inputs.end(), {request.logoFile, request.settingsFile, request.geometryFile});
    for (const std::string& output : {request.output, request.saveGeometryFile}) {
        if (output.empty())
            continue;
        const std::string input = sameFileAmong(output, inputs);
        // The two outputs are told apart by comparing the name, only to word the message.
        const char* what = output == request.output ? "the panorama" : "the geometry file";
        if (!input.empty())
            return "refusing to write " + output + " over the input " + input + ": " + what +
                   " needs a name of its own";
        // Asked now so that a target that cannot be written is reported before minutes of
        // stitching rather than after them.
        const std::string reason = atomicWriteRefusal(output);
        if (!reason.empty())
            return "cannot write " + output + ": " + reason;
    }
    return std::string();
}

std::string readGeometryFile(const std::string& path, RigGeometry& geometry)
{
    std::error_code error;
    // The size is taken before reading, so that an oversized file is refused without being loaded
    // into memory. The error_code form reports a missing file as a return value instead of
    // throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return "cannot read the geometry file " + path;
    if (size > kMostRigGeometryBytes)
        return "the geometry file " + path + " is larger than " + std::to_string(kMostRigGeometryBytes) + " bytes";
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!readFileBytes(path.c_str(), bytes, &reason))
        return "cannot read the geometry file " + path + ": " + reason;
    // The parser's reason is put behind the path, so the user sees which file holds the mistake.
    if (!readRigGeometryJson(std::string(bytes.begin(), bytes.end()), geometry, reason))
        return path + ": " + reason;
    return std::string();
}

// The general way into the engine's panorama: the pictures, their geometry
// given, measured or aligned, each warped straight into the panorama.
std::string generalPanorama(Stitcher& stitcher, const StitchRequest& request, const std::vector<std::string>& paths,
                            StepClock& clock)
{
    RigGeometry given;
    // The geometry file is read before the pictures, since a mistake in it can be reported at once
    // without decoding the set.
    if (!request.geometryFile.empty()) {
        const std::string geometryError = readGeometryFile(request.geometryFile, given);
        if (!geometryError.empty())
            return geometryError;
    }
    std::string reason;
    RigPictures set;
    if (!clock.run("read pictures", [&] { return readRigPictures(stitcher, paths, set, reason); }))
        return reason;
    RigSetOptions options;
    // A given geometry is used without a search, otherwise --align decides between a full
    // alignment and measuring circles and lens only. options.given points to the local above,
    // which therefore has to live until findRigGeometry returns.
    options.given = request.geometryFile.empty() ? nullptr : &given;
    options.align = request.align;
    RigSetGeometry found;
    const char* step = options.given ? "take the geometry" : options.align ? "circles, lens, align" : "circles, lens";
    if (!clock.run(step, [&] { return findRigGeometry(set, options, found, reason); }))
        return reason;
    // The rms values are fractions, so 0.052 is printed as 5.2 %.
    if (found.aligned && request.timings)
        std::fprintf(stderr, "overlaps' light: rms difference %.1f %% before, %.1f %% after the fit (%d pairs)\n",
                     100 * found.photometry.rmsBefore, 100 * found.photometry.rmsAfter, found.photometry.pairsUsed);
    // Written before the warp, so the geometry is kept even if the stitch itself then fails. After
    // an alignment the file holds the alignment, otherwise the plain geometry.
    if (!request.saveGeometryFile.empty()) {
        const std::string text = found.aligned ? rigAlignmentJson(found.alignment) : rigGeometryJson(found.geometry);
        if (!writeFileAtomically(request.saveGeometryFile, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 &reason))
            return "cannot write " + request.saveGeometryFile + ": " + reason;
    }
    // This is a note and no refusal: the run goes on with a cross-fade.
    if (request.blend == kBlendMultiBand)
        std::fprintf(stderr, "velmora-cli: the multi-band blend is made for three-part stitches; this set is "
                             "cross-faded\n");
    RigWarpOptions warp;
    warp.seamSize = kSeamSizes[usableSeamIndex(stitcher.settings)];
    RigCapFill caps;
    // The warp reports through this pointer how much it filled at the poles, which is read below
    // once the step is done.
    warp.capFill = &caps;
    if (!clock.run("stitch (general warp)", [&] { return showRigPanorama(stitcher, set, found.geometry, warp, reason); }))
        return reason;
    if (caps.filledPixels > 0) {
        char note[160];
        std::snprintf(note, sizeof note,
                      "no shot sees %.1f degrees around the zenith and %.1f around the nadir well: filled from the ring "
                      "around them",
                      caps.zenithGapDegrees, caps.nadirGapDegrees);
        // The note goes out with --timings or --verbose; with neither, the filling is not
        // mentioned.
        if (request.timings)
            std::fprintf(stderr, "%s\n", note);
        else
            tellVerbose(note);
    }
    return std::string();
}

// The three-part way: the Parts' load step per picture and the set-loaded
// sequence.
void threePartPanorama(Stitcher& stitcher, const StitchRequest& request, StepClock& clock, std::string& refusal)
{
    stitcher.positioning.positioningDone = 0;
    const char* const loadSteps[3] = {"detect, cut, load picture 1", "load picture 2", "load picture 3"};
    // The loop stops at the first refusal, so later pictures are not loaded in vain, and the
    // refusal goes back to the caller through the reference.
    for (int k = 1; k <= 3 && refusal.empty(); ++k)
        refusal = clock.run(loadSteps[k - 1], [&stitcher, k] { return loadSetPicture(stitcher, k); });
    if (!refusal.empty())
        return;

    // Without windows nothing shows the decoded picture any more.
    stitcher.currentPicture.release();

    // The blend mode and, inside the step, the seam size must be in the project before the
    // set-loaded sequence runs.
    stitcher.project.blendMode = request.blend;
    clock.run("stitch (set-loaded sequence)", [&] {
        takeSeamSizeFromSettings(stitcher);
        runSetLoadedSequence(stitcher);
        return 0;
    });
}

// Runs a stitch from settings to saved file and returns "" or the reason it stopped. Cheap
// refusals come first: the settings, the members, the output's place and the logo strip are
// checked before the long steps. Then the panorama is made one of two ways, and the logo, the
// sharpening and the save are the same for both.
std::string stitchSteps(Stitcher& stitcher, const StitchRequest& request, StepClock& clock)
{
    // Three shots without --align or a geometry go the three-part way, every
    // other set the general way.
    const bool general = request.shots != kDefaultSetShots || request.align || !request.geometryFile.empty();
    std::vector<std::string> paths;
    if (general) {
        // openCliSet is not used here because it fixes the set at three paths and insists on equal
        // sizes; this way takes request.shots members and checks only that each is a regular file.
        const std::string settingsError = loadCliSettings(stitcher, request.settingsFile);
        if (!settingsError.empty())
            return settingsError;
        paths = setMemberPaths(request.firstFile, request.shots);
        std::error_code error;
        for (const std::string& path : paths)
            if (!std::filesystem::is_regular_file(path, error))
                return "set member missing: " + path;
    } else {
        const std::string setError = openCliSet(stitcher, request.firstFile, request.settingsFile);
        if (!setError.empty())
            return setError;
        // The three paths are copied so that the output check below works on one list for both
        // ways.
        paths.assign(stitcher.fisheyePaths.begin(), stitcher.fisheyePaths.end());
    }
    // The flags must come after the settings are loaded, which would overwrite them, and before
    // the stitch, which reads its seam size from the same record.
    request.camera.applyTo(stitcher.settings);
    const std::string outputError = outputRefusal(request, paths);
    if (!outputError.empty())
        return outputError;
    PixelBuffer logo;
    // The strip is decoded before the stitch, so an unreadable one costs no long run; it is laid
    // on later, when there is a panorama to lay it on.
    if (!request.logoFile.empty()) {
        const std::string logoError = clock.run("read the logo strip", [&] { return readLogoFile(request.logoFile, logo); });
        if (!logoError.empty())
            return "cannot read the logo strip " + request.logoFile + ": " + logoError;
    }

    std::string refusal;
    if (general)
        refusal = generalPanorama(stitcher, request, paths, clock);
    else
        threePartPanorama(stitcher, request, clock, refusal);
    if (!refusal.empty())
        return refusal;
    // The logo goes on before the sharpening, and both come before the save.
    if (!request.logoFile.empty())
        clock.run("nadir logo", [&] {
            applyLogo(stitcher, logo);
            return 0;
        });
    if (request.sharpen)
        clock.run("sharpen", [&] {
            sharpenPanorama(stitcher);
            // The views are brought up to date after the panorama's pixels have changed.
            refreshViews(stitcher);
            return 0;
        });

    const bool jpeg = fileEnding(request.output) == ".jpg";
    const int quality = request.camera.quality;
    std::string reason;
    const bool saved = clock.run(jpeg ? "save JPEG" : "save BMP", [&] {
        if (!jpeg)
            return savePanoramaBmp(stitcher, request.output, &reason);
        // Nothing reads the parts after the save of a stitch run.
        const int used = quality != 0 ? quality : settingsJpegQuality(stitcher.settings);
        return savePanoramaJpeg(stitcher, request.output, used, &reason, PartsAfterSave::notRead);
    });
    if (!saved)
        return "cannot write " + request.output + ": " + reason;
    // Reached only after a successful save, so a failed run prints no total.
    clock.printTotal();
    return std::string();
}

} // namespace

std::string stitchSet(Stitcher& stitcher, const StitchRequest& request)
{
    // The clock stands outside the try block so that the handler can still ask it which step ran
    // out of memory.
    StepClock clock(request.timings, request.stepLines);
    try {
        return stitchSteps(stitcher, request, clock);
    } catch (const std::bad_alloc& failure) {
        // The pictures are released first, which gives memory back before the message is built and
        // leaves the stitcher without a half-loaded set.
        releaseSetPictures(stitcher.setPictures);
        stitcher.currentPicture.release();
        return outOfMemoryMessage(std::string("the step \"") + clock.current() + "\"", failure);
    }
}

CommandRun addStitchCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "stitch", "stitch the set FIRST_FILE starts into a panorama");
    // Parser and run share this request: the options write into its fields during the parse, and
    // the run holds it alive until it is done.
    const auto request = std::make_shared<StitchRequest>();
    command->add_option("FIRST_FILE", request->firstFile, "first picture of the set")->required();
    command->add_option("-o", request->output, "panorama file to write")
        ->type_name("OUT.jpg|OUT.bmp")
        ->required()
        ->check(fileEndingIn({".jpg", ".bmp"}));
    addSettingsOption(*command, request->settingsFile);
    command->add_option("--logo", request->logoFile, "logo strip laid over the nadir")->type_name("STRIP.jpg");
    command->add_flag("--sharpen", request->sharpen, "sharpen the panorama before it is saved");
    command->add_option("--shots", request->shots, "pictures of the set, by running number (3)")
        ->type_name("K")
        ->check(CLI::Range(kFewestSetShots, kMostSetShots));
    CLI::Option* align =
        command->add_flag("--align", request->align, "find the lens and every shot's pose before the stitch");
    // A given geometry and --align contradict each other, so the parser refuses the pair, and the
    // run need not decide between them.
    command->add_option("--geometry", request->geometryFile, "stitch with this geometry, without a search")
        ->type_name("FILE.json")
        ->excludes(align);
    command->add_option("--save-geometry", request->saveGeometryFile, "write the geometry the stitch used")
        ->type_name("FILE.json");
    // No variable is bound to this option; instead the validator is handed the address of
    // request->blend, which stays valid because the request is on the heap.
    command->add_option("--blend", "how the overlaps are blended (crossfade)")
        ->type_name("crossfade|multiband")
        ->check(CLI::Validator(BlendModeOption{&request->blend}, ""));
    command->add_flag("--timings", request->timings, "print the time of each step on stderr");
    addCameraFlags(*command, request->camera);
    return [request] {
        // Each run starts with a fresh stitcher, and an error text becomes exit status 1 through
        // failWith.
        Stitcher stitcher;
        const std::string error = stitchSet(stitcher, *request);
        return error.empty() ? kExitDone : failWith(error);
    };
}
