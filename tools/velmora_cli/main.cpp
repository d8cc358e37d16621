// velmora-cli: the stitcher's engine without windows, for batch work and tests.

#include <cstring>
#include <iostream>
#include <map>

#include "tools/velmora_cli/cli_commands.h"

namespace {

const char* const kUsage =
    "usage: velmora-cli COMMAND ...\n"
    "  align FIRST_FILE [--settings FILE.INI] [-o ALIGNED.INI]\n"
    "      align the set FIRST_FILE starts; print the chosen values as one JSON line\n"
    "      and write them as a settings record on request\n"
    "  convert IN OUT [--quality Q]\n"
    "      read a JPEG or TIFF picture, write it as JPEG (.jpg) or BMP (.bmp)\n"
    "  detect FIRST_FILE [--settings FILE.INI]\n"
    "      print the image circle of the set FIRST_FILE starts, as one JSON line\n"
    "  logo IN.jpg OUT.jpg\n"
    "      unwrap a 500 x 500 logo into the strip laid over the nadir\n"
    "  stitch FIRST_FILE -o OUT.jpg|OUT.bmp [--settings FILE.INI] [--quality Q]\n"
    "         [--logo STRIP.jpg] [--sharpen] [--align] [--timings]\n"
    "      stitch the set FIRST_FILE starts into a panorama\n"
    "  synth [SCENE.jpg|SCENE.tif] [options]\n"
    "      render a synthetic fisheye set and its ground truth (synth --help)\n"
    "  view PANORAMA.jpg|.bmp -o VIEW.png|.jpg|.bmp [--yaw D] [--pitch D] [--fov D] [--size WxH]\n"
    "      one frame of the [360] viewer (start: yaw -90, pitch 0, fov 65, 400x300)\n";

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, int (*)(const Arguments&)> commands = {
        {"align", alignCommand},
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
    return command->second(Arguments(argv + 2, argv + argc));
}
