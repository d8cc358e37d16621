#pragma once
// Small helpers shared by the velmora-cli commands.

#include <string>
#include <vector>

#include "tools/velmora_cli/cli_commands.h"

struct Stitcher;

// Prints "velmora-cli: message" on stderr and returns exit status 1.
int failWith(const std::string& message);

// Lower-cased last four characters of a name (".jpg", ".bmp", ".tif").
std::string fileEnding(const std::string& name);

// Parses an integer option value; false when it is not a whole number.
bool parseInteger(const std::string& text, int& value);

// --verbose: tellVerbose prints "velmora-cli: message" on stderr only then.
void setVerbose(bool verbose);
void tellVerbose(const std::string& message);

// Fills the stitcher's settings from a 608-byte settings file: the one given, else
// "Velmora.INI" in the current directory when there is one, else the user's
// (settingsFolderToUse), else the defaults; --verbose says which. A damaged
// settings file is not deleted here; the defaults apply, said on stderr.
// Returns an error message for a given file that cannot be read, else "".
std::string loadCliSettings(Stitcher& stitcher, const std::string& settingsFile);

// Sets the stitcher's fisheyePaths to the set that firstFile starts; returns
// the first member that is not a file with the reason ("PATH: reason"), or ""
// when all three are there.
std::string setFisheyePaths(Stitcher& stitcher, const std::string& firstFile);

// Why the pictures of the stitcher's fisheyePaths cannot make one panorama
// (their headers declare sizes that differ), or "".
std::string setSizesRefusal(const Stitcher& stitcher);

// The first of inputs that is the file output names (the same device and
// inode, through links), or "" when output is none of them or does not exist.
std::string sameFileAmong(const std::string& output, const std::vector<std::string>& inputs);

// What the set commands do first: the settings (as loadCliSettings) and the
// set that firstFile starts, its three pictures of one size. Returns why it
// cannot go on, or "".
std::string openCliSet(Stitcher& stitcher, const std::string& firstFile, const std::string& settingsFile);

// Loads picture k (1 to 3) of the stitcher's fisheyePaths into its part, positioned without a
// dialog. Returns why the set was refused or abandoned, or "" when it loaded.
std::string loadSetPicture(Stitcher& stitcher, int k);
