#pragma once
// Commands of velmora-cli. Each takes the arguments after its name and returns
// the exit status; errors are one line on stderr.

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

// align FIRST_FILE [--settings F] [-o ALIGNED.INI]: aligns a set, prints the values.
int alignCommand(const Arguments& args);

// batch FOLDER -o OUTFOLDER [options]: stitches every set of a folder.
int batchCommand(const Arguments& args);

// convert IN OUT [--quality Q]: reads a picture, writes JPEG or BMP.
int convertCommand(const Arguments& args);

// detect FIRST_FILE [--settings FILE.INI]: prints the detected image circle.
int detectCommand(const Arguments& args);

// logo IN.jpg OUT.jpg: the logo converter's strip of a 500 x 500 logo.
int logoCommand(const Arguments& args);

// stitch FIRST_FILE -o OUT.jpg|OUT.bmp [options]: stitches a set into a panorama file.
int stitchCommand(const Arguments& args);

// synth [SCENE] [options]: renders a synthetic fisheye set.
int synthCommand(const Arguments& args);

// view PANORAMA -o VIEW.png|.jpg|.bmp [--yaw D] [--pitch D] [--fov D] [--size WxH]:
// one frame of the [360] viewer.
int viewCommand(const Arguments& args);
