// velmora-cli stitch FIRST_FILE -o OUT.jpg|OUT.bmp: what the stitcher does when
// a set is opened and confirmed without touching anything, then the save.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <system_error>

#include <unistd.h>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/align_set.h"
#include "engine/compile_driver.h"
#include "engine/load_fisheye.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/save_panorama.h"
#include "engine/sharpen.h"
#include "engine/ui_hooks.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

const char* const kStitchUsage =
    "usage: velmora-cli stitch FIRST_FILE -o OUT.jpg|OUT.bmp [--settings FILE.INI] [--quality Q]\n"
    "                          [--logo STRIP.jpg] [--sharpen] [--align] [--timings]";

struct StitchOptions {
    std::string firstFile;
    std::string output;
    std::string settingsFile;
    std::string logoFile;
    int quality = 0; // 0: the settings' quality
    bool sharpen = false;
    bool align = false;
    bool timings = false;
};

// Parses the arguments; returns an error message, or "" when they are fine.
std::string parseStitchOptions(const Arguments& args, StitchOptions& options)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "-o" && hasValue)
            options.output = args[++i];
        else if (a == "--settings" && hasValue)
            options.settingsFile = args[++i];
        else if (a == "--logo" && hasValue)
            options.logoFile = args[++i];
        else if (a == "--quality" && hasValue) {
            if (!parseInteger(args[++i], options.quality))
                return "--quality needs a whole number";
        } else if (a == "--sharpen")
            options.sharpen = true;
        else if (a == "--align")
            options.align = true;
        else if (a == "--timings")
            options.timings = true;
        else if (options.firstFile.empty() && a.rfind("-", 0) != 0)
            options.firstFile = a;
        else
            return kStitchUsage;
    }
    if (options.firstFile.empty() || options.output.empty())
        return kStitchUsage;
    const std::string ending = fileEnding(options.output);
    if (ending != ".jpg" && ending != ".bmp")
        return "the output name must end in .jpg or .bmp: " + options.output;
    return std::string();
}

// Runs one step, with a progress line on a terminal and its time on request.
class StepClock {
public:
    explicit StepClock(bool timings) : timings_(timings), progress_(isatty(STDERR_FILENO) == 1) {}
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

void takeSeamSizeFromSettings()
{
    constexpr float kSeamSizes[] = {0.30f, 0.40f, 0.45f, 0.48f};
    project.seamSize = kSeamSizes[usableSeamIndex(settings)];
}

// Decodes a logo strip and lays it over the nadir; false when it cannot be read.
bool applyLogoFile(const std::string& path)
{
    currentPicture.release();
    if (!loadPictureFile(path) || currentPicture.width <= 0)
        return false;
    setNadirLogoPicture(currentPicture.data(), currentPicture.width, currentPicture.height);
    nadirLogoPicture.chosen = true;
    applyNadirLogo();
    return true;
}

} // namespace

int stitchCommand(const Arguments& args)
{
    StitchOptions options;
    const std::string usageError = parseStitchOptions(args, options);
    if (!usageError.empty())
        return failWith(usageError);
    const std::string settingsError = loadCliSettings(options.settingsFile);
    if (!settingsError.empty())
        return failWith(settingsError);
    const std::string missing = setFisheyePaths(options.firstFile);
    if (!missing.empty())
        return failWith("set member missing: " + missing);
    std::error_code error;
    if (!options.logoFile.empty() && !std::filesystem::is_regular_file(options.logoFile, error))
        return failWith("cannot read the logo strip " + options.logoFile);

    StepClock clock(options.timings);
    positioning.positioningDone = 0;
    std::string refusal;
    uiHooks.reportSetRefusal = [&refusal](const std::string& message) { refusal = message; };
    const char* const loadSteps[3] = {"detect, cut, load picture 1", "load picture 2", "load picture 3"};
    for (int k = 1; k <= 3; ++k) {
        const int loaded = clock.run(loadSteps[k - 1], [&] {
            return loadFisheyeIntoPart(fisheyePaths[static_cast<size_t>(k - 1)], k);
        });
        if (loaded != 0) {
            uiHooks.reportSetRefusal = nullptr;
            return failWith(refusal.empty() ? "the set was abandoned in the positioning step" : refusal);
        }
    }
    uiHooks.reportSetRefusal = nullptr;

    // Without windows nothing shows the decoded picture any more.
    currentPicture.release();

    clock.run("stitch (set-loaded sequence)", [] {
        takeSeamSizeFromSettings();
        runSetLoadedSequence();
        return 0;
    });
    if (options.align && !clock.run("align", [] { return alignSet() == 1; }))
        return failWith("cannot read the pictures of the set again to align them");
    if (!options.logoFile.empty() && !clock.run("nadir logo", [&] { return applyLogoFile(options.logoFile); }))
        return failWith("cannot read the logo strip " + options.logoFile);
    if (options.sharpen)
        clock.run("sharpen", [] {
            sharpenPanorama();
            refreshViews();
            return 0;
        });

    const bool jpeg = fileEnding(options.output) == ".jpg";
    std::string reason;
    const bool saved = clock.run(jpeg ? "save JPEG" : "save BMP", [&] {
        if (!jpeg)
            return savePanoramaBmp(options.output, &reason) == 1;
        return (options.quality > 0 ? savePanoramaJpeg(options.output, options.quality, &reason)
                                    : savePanoramaJpeg(options.output, &reason)) == 0;
    });
    if (!saved)
        return failWith("cannot write " + options.output + ": " + reason);
    clock.printTotal();
    return 0;
}
