#pragma once
// Commands of velmora-cli. Each takes the arguments after its name and returns
// the exit status; errors are one line on stderr.

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

// velmora-cli synth [SCENE] [options]: renders a synthetic fisheye set.
int synthCommand(const Arguments& args);
