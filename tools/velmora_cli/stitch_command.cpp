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

#include <unistd.h>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/align_set.h"
#include "engine/compile_driver.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/save_panorama.h"
#include "engine/sharpen.h"
#include "engine/stitcher.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"
#include "tools/velmora_cli/stitch_set.h"

namespace {

// Runs one step, with a progress line on a terminal and its time on request.
class StepClock {
public:
    StepClock(bool timings, bool stepLines) : timings_(timings), progress_(stepLines && isatty(STDERR_FILENO) == 1) {}
    template <typename Step>
    auto run(const char* name, Step step)
    {
        if (progress_)
            std::cerr << "velmora-cli: " << name << "...\n";
        const auto start = std::chrono::steady_clock::now();
        auto result = step();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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

private:
    bool timings_;
    bool progress_;
    double total_ = 0.0;
};

void takeSeamSizeFromSettings(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    project.seamSize = kSeamSizes[usableSeamIndex(settings)];
}

// Decodes a logo strip and lays it over the nadir; false when it cannot be read.
bool applyLogoFile(Stitcher& stitcher, const std::string& path)
{
    NadirLogoPicture& nadirLogoPicture = stitcher.nadirLogoPicture;
    currentPicture.release();
    if (!loadPictureFile(path) || currentPicture.width <= 0)
        return false;
    setNadirLogoPicture(stitcher, currentPicture.data(), currentPicture.width, currentPicture.height);
    nadirLogoPicture.chosen = true;
    applyNadirLogo(stitcher);
    return true;
}

} // namespace

std::string stitchSet(Stitcher& stitcher, const StitchRequest& request)
{
    const std::string setError = openCliSet(request.firstFile, request.settingsFile);
    if (!setError.empty())
        return setError;
    request.camera.applyTo(settings);
    std::error_code error;
    if (!request.logoFile.empty() && !std::filesystem::is_regular_file(request.logoFile, error))
        return "cannot read the logo strip " + request.logoFile;

    StepClock clock(request.timings, request.stepLines);
    positioning.positioningDone = 0;
    const char* const loadSteps[3] = {"detect, cut, load picture 1", "load picture 2", "load picture 3"};
    for (int k = 1; k <= 3; ++k) {
        const std::string refusal = clock.run(loadSteps[k - 1], [&stitcher, k] { return loadSetPicture(stitcher, k); });
        if (!refusal.empty())
            return refusal;
    }

    // Without windows nothing shows the decoded picture any more.
    currentPicture.release();

    clock.run("stitch (set-loaded sequence)", [&] {
        takeSeamSizeFromSettings(stitcher);
        runSetLoadedSequence(stitcher);
        return 0;
    });
    if (request.align && !clock.run("align", [&] { return alignSet(stitcher); }))
        return "cannot read the pictures of the set again to align them";
    if (!request.logoFile.empty() && !clock.run("nadir logo", [&] { return applyLogoFile(stitcher, request.logoFile); }))
        return "cannot read the logo strip " + request.logoFile;
    if (request.sharpen)
        clock.run("sharpen", [&] {
            sharpenPanorama(stitcher);
            refreshViews(stitcher);
            return 0;
        });

    const bool jpeg = fileEnding(request.output) == ".jpg";
    const int quality = request.camera.quality;
    std::string reason;
    const bool saved = clock.run(jpeg ? "save JPEG" : "save BMP", [&] {
        if (!jpeg)
            return savePanoramaBmp(stitcher, request.output, &reason);
        return quality != 0 ? savePanoramaJpeg(stitcher, request.output, quality, &reason)
                            : savePanoramaJpeg(stitcher, request.output, &reason);
    });
    if (!saved)
        return "cannot write " + request.output + ": " + reason;
    clock.printTotal();
    return std::string();
}

CommandRun addStitchCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "stitch", "stitch the set FIRST_FILE starts into a panorama");
    const auto request = std::make_shared<StitchRequest>();
    command->add_option("FIRST_FILE", request->firstFile, "first picture of the set")->required();
    command->add_option("-o", request->output, "panorama file to write")
        ->type_name("OUT.jpg|OUT.bmp")
        ->required()
        ->check(fileEndingIn({".jpg", ".bmp"}));
    addSettingsOption(*command, request->settingsFile);
    command->add_option("--logo", request->logoFile, "logo strip laid over the nadir")->type_name("STRIP.jpg");
    command->add_flag("--sharpen", request->sharpen, "sharpen the panorama before it is saved");
    command->add_flag("--align", request->align, "align the set automatically before it is saved");
    command->add_flag("--timings", request->timings, "print the time of each step on stderr");
    addCameraFlags(*command, request->camera);
    return [request] {
        Stitcher stitcher;
        const std::string error = stitchSet(stitcher, *request);
        return error.empty() ? kExitDone : failWith(error);
    };
}
