#pragma once
// Commands of velmora-cli. Each adds its subcommand, with its options, to the
// program's parser and returns what runs it once the arguments are parsed.
// A run returns the exit status: 0 done, 1 failed (one line on stderr),
// 2 a usage error the parser could not see (one line on stderr).

#include <functional>

namespace CLI {
class App;
}

using CommandRun = std::function<int()>;

// align FIRST_FILE [--settings F] [-o ALIGNED.INI]: aligns a set, prints the values.
CommandRun addAlignCommand(CLI::App& cli);

// batch FOLDER -o OUTFOLDER [options]: stitches every set of a folder.
CommandRun addBatchCommand(CLI::App& cli);

// convert IN OUT [--quality Q]: reads a picture, writes JPEG or BMP.
CommandRun addConvertCommand(CLI::App& cli);

// detect FIRST_FILE [--settings FILE.INI]: prints the detected image circle.
CommandRun addDetectCommand(CLI::App& cli);

// logo IN.jpg OUT.jpg: the logo converter's strip of a 500 x 500 logo.
CommandRun addLogoCommand(CLI::App& cli);

// stitch FIRST_FILE -o OUT.jpg|OUT.bmp [options]: stitches a set into a panorama file.
CommandRun addStitchCommand(CLI::App& cli);

// synth [SCENE] [options]: renders a synthetic fisheye set.
CommandRun addSynthCommand(CLI::App& cli);

// view PANORAMA -o VIEW.png|.jpg|.bmp [--yaw D] [--pitch D] [--fov D] [--size WxH]:
// one frame of the [360] viewer.
CommandRun addViewCommand(CLI::App& cli);
