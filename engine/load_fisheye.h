#pragma once

#include <string>

struct Stitcher;

struct WarpPhotometry;

// Positions picture k (1 to 3) of a set and warps it into the part it feeds
// (picture 1 part 1, picture 2 part 3, picture 3 part 2) at the load scale,
// with the brightness and colour correction when one is given.
// True to go on, false when the set is abandoned (by the user or refused).
bool loadFisheyeIntoPart(Stitcher& stitcher, const std::string& path, int pictureNumber, const WarpPhotometry* photometry = nullptr);
