#pragma once
// A fisheye set is three pictures whose names differ by a running number. The
// rule that proposes members 2 and 3 from member 1, and the filter that
// decides which files the set list shows.

#include <string>
#include <vector>

// Member 1 + step (step 1 or 2) of the set that firstPath starts: the path
// without its last 8 characters, the number the four characters before the
// last four begin with plus step, written with at least four digits, and the
// last four characters. dscn0041.jpg gives dscn0042.jpg and dscn0043.jpg;
// img9999.jpg gives img10000.jpg and img10001.jpg. The rule expects four
// digits before a four-character extension; a path shorter than 8 characters
// keeps what it has of each piece.
std::string setMemberPath(const std::string& firstPath, int step);

// Shots a set may have: the three of the three-part stitch is the default.
constexpr int kDefaultSetShots = 3;
constexpr int kFewestSetShots = 2;
constexpr int kMostSetShots = 8;

// Member 1 + step of a set of `shots` pictures. Three shots follow
// setMemberPath exactly. Other sets follow it too where its four digits
// before a four-character extension are there; otherwise the running number
// is the run of digits that ends the name before its extension, of any
// length, and keeps at least its number of digits: set1_1.jpg gives
// set1_2.jpg, ..., and img_09.jpeg gives img_10.jpeg.
std::string setMemberPath(const std::string& firstPath, int step, int shots);

// The paths of all members of a set of `shots` pictures, member 1 first.
std::vector<std::string> setMemberPaths(const std::string& firstPath, int shots);

// Whether a file name qualifies as a set member in the list: the part before
// its first "." is longer than four characters and ends in a digit.
bool qualifiesAsSetMember(const std::string& name);

// The list items for the file names of a folder: the names ending in ".jpg"
// or ".tif" in any case, lower-cased, kept only when they qualify as set
// members if memberRule is set, and sorted.
std::vector<std::string> setListItems(const std::vector<std::string>& fileNames, bool memberRule);

// The sets of `shots` pictures among sorted names: each name whose other
// members are among the names too, none of them in an earlier set, in name order.
// The first members of the sets, and the names that belong to none.
struct SetsOfFolder {
    std::vector<std::string> firstMembers;
    std::vector<std::string> unmatched;
};
SetsOfFolder groupIntoSets(const std::vector<std::string>& sortedNames, int shots = kDefaultSetShots);

// The first member of the set that name belongs to among sorted names, as
// groupIntoSets groups them; name itself when it is in no set.
std::string setStartFor(const std::string& name, const std::vector<std::string>& sortedNames,
                        int shots = kDefaultSetShots);

// The path of a file name in a folder ("/" between them; the name alone for
// an empty folder).
std::string pathInFolder(const std::string& folder, const std::string& name);

// File names are case-sensitive here while the set list shows them lower-cased:
// the path of the file whose name matches the path's name without regard to
// case (the path itself when it names a file, or when no file matches).
std::string actualFilePath(const std::string& path);

// The names of the plain files of a folder (no subfolders); none when it cannot be read.
std::vector<std::string> folderFileNames(const std::string& folder);
