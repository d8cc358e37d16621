#pragma once
// The pictures of a folder as the stitcher's lists show them: every "*.jpg"
// and "*.tif" name, in lower case, sorted. Names on this system keep their
// case, so each listed name carries the real one to open.

#include <string>
#include <vector>

struct ListedPicture {
    std::string shown;    // lower case, as listed
    std::string fileName; // as in the folder
};

// Files only, no subfolders; a folder that cannot be read lists nothing.
std::vector<ListedPicture> listPictures(const std::string& folder);
