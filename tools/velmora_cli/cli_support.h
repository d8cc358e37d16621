#pragma once
// Small helpers shared by the velmora-cli commands.

#include <string>

#include "tools/velmora_cli/cli_commands.h"

// Prints "velmora-cli: message" on stderr and returns exit status 1.
int failWith(const std::string& message);

// Lower-cased last four characters of a name (".jpg", ".bmp", ".tif").
std::string fileEnding(const std::string& name);

// Parses an integer option value; false when it is not a whole number.
bool parseInteger(const std::string& text, int& value);
