#pragma once
// Commands of velmora-cli. Each takes the arguments after its name and returns
// the exit status; errors are one line on stderr.

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;


// detect FIRST_FILE [--settings FILE.INI]: prints the detected image circle.
int detectCommand(const Arguments& arguments);
