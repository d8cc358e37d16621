// velmora-cli batch FOLDER -o OUTFOLDER: every fisheye set of a folder stitched
// into a panorama of its own, one set after another or several at once on
// threads of this process.

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "acquisition/current_picture.h"
#include "acquisition/set_naming.h"
#include "common/memory_room.h"
#include "common/thread_pool.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"
#include "tools/velmora_cli/batch_jobs.h"
#include "tools/velmora_cli/batch_progress_line.h"
#include "tools/velmora_cli/batch_threads.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"
#include "tools/velmora_cli/stitch_set.h"

namespace fs = std::filesystem;

namespace {

struct BatchOptions {
    std::string folder;
    std::string outFolder;
    std::string settingsFile;
    std::string format = "jpg";
    int jobs = 1;
    bool overwrite = false;
    bool align = false;
    int shots = kDefaultSetShots;
    BlendMode blend = kBlendCrossFade;
    CameraFlags camera;
};

bool isPictureName(const std::string& name)
{
    const std::string ending = fileEnding(name);
    return ending == ".jpg" || ending == ".tif";
}

// The pictures of a folder, in name order.
std::vector<std::string> pictureNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && isPictureName(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct SetJob {
    fs::path first;
    fs::path output;
};

using FileId = std::pair<dev_t, ino_t>;

// The files a path names (through links); false when there is none.
bool fileIdOf(const fs::path& path, FileId& id)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return false;
    id = {status.st_dev, status.st_ino};
    return true;
}

// The batch's inputs: every picture of the folder and the settings file.
std::map<FileId, fs::path> batchInputs(const BatchOptions& options)
{
    std::map<FileId, fs::path> inputs;
    std::error_code error;
    FileId id;
    for (const auto& entry : fs::directory_iterator(options.folder, error))
        if (isPictureName(entry.path().filename().string()) && fileIdOf(entry.path(), id))
            inputs.emplace(id, entry.path());
    if (!options.settingsFile.empty() && fileIdOf(options.settingsFile, id))
        inputs.emplace(id, options.settingsFile);
    return inputs;
}

bool isInput(const fs::path& output, const std::map<FileId, fs::path>& inputs)
{
    FileId id;
    return fileIdOf(output, id) && inputs.count(id) != 0;
}

// Why the batch would write a panorama over one of its inputs (the output
// folder is the picture folder and a panorama is named as a picture), or "".
std::string inputCollision(const std::vector<SetJob>& jobs, const std::map<FileId, fs::path>& inputs)
{
    FileId id;
    for (const SetJob& job : jobs) {
        const auto input = fileIdOf(job.output, id) ? inputs.find(id) : inputs.end();
        if (input != inputs.end())
            return "refusing to write the panorama of " + job.first.filename().string() + " over the input " +
                   input->second.string() + ": choose an output folder other than the picture folder";
    }
    return std::string();
}

// Sets done, rate and time left on one terminal line; nothing off a terminal.
class BatchProgress {
public:
    explicit BatchProgress(size_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}

    void setDone(size_t done)
    {
        done_ = done;
        draw();
    }
    void failed(const std::string& set, const std::string& message)
    {
        clearLine();
        std::cerr << "velmora-cli: " << set << ": " << message << "\n";
        draw();
    }
    void finish() { clearLine(); }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

private:
    using Clock = std::chrono::steady_clock;
    void clearLine() const
    {
        if (shown_)
            std::cerr << "\r\033[K" << std::flush;
    }
    // The line is drawn anew at the terminal's width, which may change.
    void draw() const
    {
        if (!shown_)
            return;
        winsize size{};
        const size_t columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col
                                                                                             : kDefaultColumns;
        std::cerr << "\r\033[K" << batchProgressLine(done_, total_, seconds(), columns) << std::flush;
    }

    static constexpr size_t kDefaultColumns = 80;
    size_t total_;
    size_t done_ = 0;
    bool shown_;
    Clock::time_point start_ = Clock::now();
};

// What velmora-cli stitch does for the set of a job.
StitchRequest setRequest(const SetJob& job, const BatchOptions& options)
{
    StitchRequest request;
    request.firstFile = job.first.string();
    request.output = job.output.string();
    request.settingsFile = options.settingsFile;
    request.camera = options.camera;
    request.align = options.align;
    request.shots = options.shots;
    request.blend = options.blend;
    request.stepLines = false;
    return request;
}

// A fresh stitcher, but with the engine's big buffers kept for the next set:
// one of the same size reuses them.
void resetKeepingBuffers(Stitcher& stitcher)
{
    const auto buffersOf = [](PanoramaProject& p) {
        return std::array<PixelBuffer*, 9>{&p.fisheyeFrame, &p.partSource[0], &p.partSource[1], &p.partSource[2],
                                           &p.partImage[0],  &p.partImage[1],  &p.partImage[2],  &p.panorama,
                                           &p.impositionMask};
    };
    Stitcher fresh;
    const auto kept = buffersOf(stitcher.project);
    const auto next = buffersOf(fresh.project);
    for (size_t i = 0; i < kept.size(); ++i)
        *next[i] = std::move(*kept[i]);
    stitcher = std::move(fresh);
}

// The memory the largest set of `shots` pictures needs while it is
// stitched, from the size its first picture declares; 0 when no picture says.
uint64_t largestSetBytes(const std::vector<SetJob>& jobs, int shots)
{
    uint64_t largest = 0;
    for (const SetJob& job : jobs) {
        int32_t width = 0, height = 0;
        if (readDeclaredSize(job.first.string(), width, height))
            largest = std::max(largest, setStitchBytes(width, height, shots));
    }
    return largest;
}

int runBatch(const BatchOptions& options)
{
    std::error_code error;
    if (!fs::is_directory(options.folder, error))
        return failWith("not a folder: " + options.folder);
    fs::create_directories(options.outFolder, error);
    if (error || !fs::is_directory(options.outFolder, error))
        return failWith("cannot make the output folder " + options.outFolder + ": " +
                        (error ? error.message() : std::string("a file of that name is in the way")));
    if (access(options.outFolder.c_str(), W_OK | X_OK) != 0)
        return failWith("cannot write into the output folder " + options.outFolder + ": " + std::strerror(errno));
    if (!options.settingsFile.empty()) {
        // Read once here, so that a bad file stops the batch before any set.
        Stitcher check;
        const std::string settingsError = loadCliSettings(check, options.settingsFile);
        if (!settingsError.empty())
            return failWith(settingsError);
    }

    const std::map<FileId, fs::path> inputs = batchInputs(options);
    std::vector<SetJob> jobs;
    size_t skipped = 0;
    const SetsOfFolder sets = groupIntoSets(pictureNames(options.folder), options.shots);
    for (const std::string& name : sets.firstMembers) {
        const fs::path first = fs::path(options.folder) / name;
        const fs::path output = fs::path(options.outFolder) / (first.stem().string() + "." + options.format);
        if (!options.overwrite && fs::exists(output, error) && !isInput(output, inputs)) {
            ++skipped;
            continue;
        }
        jobs.push_back({first, output});
    }

    const std::string collision = inputCollision(jobs, inputs);
    if (!collision.empty())
        return failWith(collision);

    // Each set checks the memory on its own as it starts, the first ones all
    // at the same moment, so the batch runs no more of them at once than the
    // cores and the memory can take.
    int atOnce = 1;
    if (options.jobs > 1 && jobs.size() > 1) {
        const uint64_t setBytes = largestSetBytes(jobs, options.shots), room = memoryRoom();
        atOnce = batchJobLimit(options.jobs, usableCores(), room, setBytes);
        std::string why;
        if (atOnce < options.jobs) {
            why = " (--jobs " + std::to_string(options.jobs) + ": " + std::to_string(usableCores()) + " cores";
            if (setBytes > 0)
                why += ", memory for " + std::to_string(room / setBytes) + " sets";
            why += ")";
        }
        std::printf("batch: %d sets at once%s\n", atOnce, why.c_str());
        std::fflush(stdout);
    }

    BatchProgress progress(jobs.size());
    size_t stitched = 0, failed = 0;
    const auto done = [&](size_t job, const std::string& message) {
        if (message.empty())
            ++stitched;
        else {
            ++failed;
            progress.failed(jobs[job].first.filename().string(), message);
        }
        progress.setDone(stitched + failed);
    };
    progress.setDone(0);
    // One stitcher per thread: a set of the size of the thread's last one
    // reuses its buffers.
    std::vector<std::unique_ptr<Stitcher>> stitchers(static_cast<size_t>(atOnce));
    const auto stitchJob = [&](size_t job, size_t slot) {
        if (!stitchers[slot])
            stitchers[slot] = std::make_unique<Stitcher>();
        Stitcher& stitcher = *stitchers[slot];
        resetKeepingBuffers(stitcher);
        return stitchSet(stitcher, setRequest(jobs[job], options));
    };
    runOnThreads(jobs.size(), atOnce, stitchJob, done);
    progress.finish();

    std::printf("batch: %zu stitched, %zu failed, %zu skipped, %.1f s\n", stitched, failed, skipped, progress.seconds());
    if (!sets.unmatched.empty()) {
        std::string names;
        for (const std::string& name : sets.unmatched)
            names += " " + name;
        std::printf("batch: in no complete set, not stitched:%s\n", names.c_str());
    }
    return failed > 0 ? 1 : 0;
}

} // namespace

CommandRun addBatchCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "batch", "stitch every set of a folder");
    command->footer("Stitches every set of FOLDER into OUTFOLDER/FIRST.jpg (or .bmp); sets whose panorama\n"
                    "exists already are skipped unless --overwrite is given.");
    const auto options = std::make_shared<BatchOptions>();
    command->add_option("FOLDER", options->folder, "folder of the fisheye sets")->required();
    command->add_option("-o", options->outFolder, "folder the panoramas are written to, made when missing")
        ->type_name("OUTFOLDER")
        ->required();
    addSettingsOption(*command, options->settingsFile);
    command->add_option("--jobs", options->jobs, "sets stitched at once (1)")
        ->type_name("N")
        ->check(CLI::Range(1, kMostWorkerThreads));
    command->add_option("--format", options->format, "format of the panoramas (jpg)")
        ->type_name("jpg|bmp")
        ->check(CLI::IsMember({"jpg", "bmp"}));
    command->add_flag("--overwrite", options->overwrite, "stitch sets whose panorama exists already");
    command->add_option("--shots", options->shots, "pictures of each set, by running number (3)")
        ->type_name("K")
        ->check(CLI::Range(kFewestSetShots, kMostSetShots));
    command->add_flag("--align", options->align, "find the lens and every shot's pose of each set");
    command->add_option("--blend", "how the overlaps are blended (crossfade)")
        ->type_name("crossfade|multiband")
        ->check(CLI::Validator(BlendModeOption{&options->blend}, ""));
    addCameraFlags(*command, options->camera);
    return [options] { return runBatch(*options); };
}
