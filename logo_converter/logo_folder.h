#pragma once
// The logo converter's folder: the list of its ".jpg" files as the dialog
// shows them (lower-cased, sorted) with the real name each stands for.

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kMaxLogoFiles = 1000;

struct LogoFileEntry {
    std::string listed;   // lower-cased, as the list shows it
    std::string fileName; // the name on disk, for reading
};

// The folder text with its trailing "/" removed, then exactly one added.
std::string withOneTrailingSlash(const std::string& folder);

// The first kMaxLogoFiles regular files of folder whose names end in ".jpg"
// in any case, in the order the folder gives them, then sorted by the listed
// name (of two names that differ only in case the first found comes first).
std::vector<LogoFileEntry> listLogoFiles(const std::string& folder);
