// velmora-cli: the stitcher's engine without windows, for batch work and tests.

#include <cstring>
#include <iostream>
#include <map>

#include "common/out_of_memory.h"
#include "common/thread_pool.h"
#include "tools/velmora_cli/cli_commands.h"

namespace {

const char* const kUsage =
    "usage: velmora-cli COMMAND ... [--threads N]\n"
    "  align FIRST_FILE [--settings FILE.INI] [-o ALIGNED.INI]\n"
    "      align the set FIRST_FILE starts; print the chosen values as one JSON line\n"
    "      and write them as a settings record on request\n"
    "  batch FOLDER -o OUTFOLDER [--settings FILE.INI] [--jobs N] [--format jpg|bmp] [--overwrite]\n"
    "        [camera flags]\n"
    "      stitch every set of a folder (batch --help)\n"
    "  convert IN OUT [--quality Q]\n"
    "      read a JPEG or TIFF picture, write it as JPEG (.jpg) or BMP (.bmp)\n"
    "  detect FIRST_FILE [--settings FILE.INI]\n"
    "      print the image circle of the set FIRST_FILE starts, as one JSON line\n"
    "  logo IN.jpg OUT.jpg\n"
    "      unwrap a 500 x 500 logo into the strip laid over the nadir\n"
    "  stitch FIRST_FILE -o OUT.jpg|OUT.bmp [--settings FILE.INI] [--logo STRIP.jpg] [--sharpen]\n"
    "         [--align] [--timings] [camera flags]\n"
    "      stitch the set FIRST_FILE starts into a panorama (stitch --help)\n"
    "  synth [SCENE.jpg|SCENE.tif] [options]\n"
    "      render a synthetic fisheye set and its ground truth (synth --help)\n"
    "  view PANORAMA.jpg|.bmp -o VIEW.png|.jpg|.bmp [--yaw D] [--pitch D] [--fov D] [--size WxH]\n"
    "      one frame of the [360] viewer (start: yaw -90, pitch 0, fov 65, 400x300)\n"
    "--threads N (or VELMORA_THREADS=N) sets the threads of the image work; all cores without it.\n";

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, int (*)(const Arguments&)> commands = {
        {"align", alignCommand},
        {"batch", batchCommand},
        {"convert", convertCommand},
        {"detect", detectCommand},
        {"logo", logoCommand},
        {"stitch", stitchCommand},
        {"synth", synthCommand},
        {"view", viewCommand},
    };
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::cout << kUsage;
        return argc < 2 ? 1 : 0;
    }
    const auto command = commands.find(argv[1]);
    if (command == commands.end()) {
        std::cerr << "velmora-cli: unknown command " << argv[1] << "\n" << kUsage;
        return 1;
    }
    // --threads N is taken out before the command sees its arguments.
    Arguments args;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") != 0) {
            args.emplace_back(argv[i]);
            continue;
        }
        const int threads = i + 1 < argc ? parseThreadCount(argv[i + 1]) : 0;
        if (threads == 0) {
            std::cerr << "velmora-cli: --threads needs a whole number from 1 to " << kMostWorkerThreads << "\n";
            return 1;
        }
        setWorkerThreadCount(threads);
        ++i;
    }
    // Memory a command could not have ends it with a message, not an abort.
    try {
        return command->second(args);
    } catch (const std::bad_alloc& failure) {
        std::cerr << "velmora-cli: " << outOfMemoryMessage(std::string("running ") + argv[1], failure) << "\n";
        return 1;
    }
}
