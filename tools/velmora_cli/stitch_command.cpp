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
#include "engine/align_set.h"
#include "engine/compile_driver.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/save_panorama.h"
#include "engine/sharpen.h"
#include "imaging/atomic_file.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"
#include "tools/velmora_cli/stitch_set.h"

namespace {

// Runs one step, with a progress line on a terminal and its time on request;
// keeps the name of the step under way for a failure's message.
class StepClock {
public:
    StepClock(bool timings, bool stepLines) : timings_(timings), progress_(stepLines && isatty(STDERR_FILENO) == 1) {}
    template <typename Step>
    auto run(const char* name, Step step)
    {
        current_ = name;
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
    const char* current() const { return current_; }

private:
    bool timings_;
    bool progress_;
    double total_ = 0.0;
    const char* current_ = "opening the set";
};

void takeSeamSizeFromSettings()
{
    project.seamSize = kSeamSizes[usableSeamIndex(settings)];
}

// Decodes a logo strip; "" or why it cannot be read.
std::string readLogoFile(const std::string& path, PixelBuffer& logo)
{
    std::string reason;
    currentPicture.release();
    if (!loadPictureFile(path, &reason))
        return reason.empty() ? "not a picture" : reason;
    logo = std::move(currentPicture);
    currentPicture.release();
    return std::string();
}

void applyLogo(const PixelBuffer& logo)
{
    setNadirLogoPicture(logo.data(), logo.width, logo.height);
    nadirLogoPicture.chosen = true;
    applyNadirLogo();
}

// Why the panorama cannot go to request.output, found before any work: the
// target is one of the inputs, or a place no file can be written.
std::string outputRefusal(const StitchRequest& request)
{
    std::vector<std::string> inputs(fisheyePaths.begin(), fisheyePaths.end());
    inputs.insert(inputs.end(), {request.logoFile, request.settingsFile});
    const std::string input = sameFileAmong(request.output, inputs);
    if (!input.empty())
        return "refusing to write " + request.output + " over the input " + input +
               ": the panorama needs a name of its own";
    const std::string reason = atomicWriteRefusal(request.output);
    return reason.empty() ? std::string() : "cannot write " + request.output + ": " + reason;
}

std::string stitchSteps(const StitchRequest& request, StepClock& clock)
{
    const std::string setError = openCliSet(request.firstFile, request.settingsFile);
    if (!setError.empty())
        return setError;
    request.camera.applyTo(settings);
    const std::string outputError = outputRefusal(request);
    if (!outputError.empty())
        return outputError;
    PixelBuffer logo;
    if (!request.logoFile.empty()) {
        const std::string logoError = clock.run("read the logo strip", [&] { return readLogoFile(request.logoFile, logo); });
        if (!logoError.empty())
            return "cannot read the logo strip " + request.logoFile + ": " + logoError;
    }

    positioning.positioningDone = 0;
    const char* const loadSteps[3] = {"detect, cut, load picture 1", "load picture 2", "load picture 3"};
    for (int k = 1; k <= 3; ++k) {
        const std::string refusal = clock.run(loadSteps[k - 1], [k] { return loadSetPicture(k); });
        if (!refusal.empty())
            return refusal;
    }

    // Without windows nothing shows the decoded picture any more.
    currentPicture.release();

    clock.run("stitch (set-loaded sequence)", [] {
        takeSeamSizeFromSettings();
        runSetLoadedSequence();
        return 0;
    });
    if (request.align && !clock.run("align", [] { return alignSet(); }))
        return "cannot read the pictures of the set again to align them";
    if (!request.logoFile.empty())
        clock.run("nadir logo", [&] {
            applyLogo(logo);
            return 0;
        });
    if (request.sharpen)
        clock.run("sharpen", [] {
            sharpenPanorama();
            refreshViews();
            return 0;
        });

    const bool jpeg = fileEnding(request.output) == ".jpg";
    const int quality = request.camera.quality;
    std::string reason;
    const bool saved = clock.run(jpeg ? "save JPEG" : "save BMP", [&] {
        if (!jpeg)
            return savePanoramaBmp(request.output, &reason);
        return quality != 0 ? savePanoramaJpeg(request.output, quality, &reason)
                            : savePanoramaJpeg(request.output, &reason);
    });
    if (!saved)
        return "cannot write " + request.output + ": " + reason;
    clock.printTotal();
    return std::string();
}

} // namespace

std::string stitchSet(const StitchRequest& request)
{
    StepClock clock(request.timings, request.stepLines);
    try {
        return stitchSteps(request, clock);
    } catch (const std::bad_alloc& failure) {
        releaseSetPictures();
        currentPicture.release();
        return outOfMemoryMessage(std::string("the step \"") + clock.current() + "\"", failure);
    }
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
        const std::string error = stitchSet(*request);
        return error.empty() ? kExitDone : failWith(error);
    };
}
