/*
 * Derives the file names of a picture set by counting up the number in the first name, and uses
 * that rule to sort a folder's names into sets. setMemberPaths builds on the two setMemberPath
 * overloads, groupIntoSets checks its results against the names present, and setStartFor searches
 * the groups for a given name. The remaining functions list, filter and join names, and find a
 * file whose case differs from the name asked for. Nothing is kept between calls.
 */
#include "acquisition/set_naming.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>


namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

// Splits by position alone: the last four characters are the extension, the four before them the
// number. "DSC_0099.jpg" with step 1 gives 99 + 1 = 100, padded to "DSC_0100.jpg"; 9999 grows to
// 10000, five digits. Paths under eight characters get an empty base instead of a wrapped length.
std::string setMemberPath(const std::string& firstPath, int step)
{
    const size_t length = firstPath.size();
    const size_t baseLength = length >= 8 ? length - 8 : 0;
    const size_t extensionStart = length >= 4 ? length - 4 : 0;
    const std::string base = firstPath.substr(0, baseLength);
    const std::string numberPart = firstPath.substr(baseLength, extensionStart - baseLength);
    const std::string extension = firstPath.substr(extensionStart);

    int number = 0;
    for (const char c : numberPart) {
        // Reading stops at the first non-digit, so "12a4" counts as 12.
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
    }
    std::string digits = std::to_string(number + step);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return base + digits + extension;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the path has the four digits and the four-character extension that
// setMemberPath expects.
bool fitsFourDigitRule(const std::string& path)
{
    const size_t length = path.size();
    // The length test must come first: the index here and the iterators below reach back up to
    // eight characters.
    if (length < 8 || path[length - 4] != '.')
        return false;
    return std::all_of(path.end() - 8, path.end() - 4, isDigit);
}

} // namespace

// Falls back on the fixed four-digit rule for the default shot count or a name that fits it;
// otherwise counts up the run of digits before the extension, whatever its length. "shot7.jpeg"
// with step 1 becomes "shot8.jpeg", and "p007.jpeg" becomes "p008.jpeg", as the run's width is
// kept.
std::string setMemberPath(const std::string& firstPath, int step, int shots)
{
    if (shots == kDefaultSetShots || fitsFourDigitRule(firstPath))
        return setMemberPath(firstPath, step);
    const size_t nameStart = firstPath.find_last_of('/') == std::string::npos ? 0 : firstPath.find_last_of('/') + 1;
    const size_t dot = firstPath.find_last_of('.');
    // A dot before the name belongs to a folder, as in "/a.b/img5", and must not be taken for the
    // start of an extension.
    const size_t stemEnd = dot == std::string::npos || dot < nameStart ? firstPath.size() : dot;
    size_t digitsStart = stemEnd;
    while (digitsStart > nameStart && isDigit(firstPath[digitsStart - 1]))
        --digitsStart;
    // Nine digits at most, so that the number and its successors stay exact.
    if (digitsStart == stemEnd || stemEnd - digitsStart > 9)
        return setMemberPath(firstPath, step);
    const std::string run = firstPath.substr(digitsStart, stemEnd - digitsStart);
    std::string digits = std::to_string(std::stoll(run) + step);
    if (digits.size() < run.size())
        digits.insert(0, run.size() - digits.size(), '0');
    return firstPath.substr(0, digitsStart) + digits + firstPath.substr(stemEnd);
}

// The first path is returned unchanged and is there even when shots is 0 or 1.
std::vector<std::string> setMemberPaths(const std::string& firstPath, int shots)
{
    std::vector<std::string> paths{firstPath};
    for (int step = 1; step < shots; ++step)
        paths.push_back(setMemberPath(firstPath, step, shots));
    return paths;
}

bool qualifiesAsSetMember(const std::string& name)
{
    // The stem ends at the first dot, not the last. "img12.jpg" qualifies with five characters
    // ending in a digit; "0001.jpg" has four and does not.
    const std::string stem = name.substr(0, name.find('.'));
    return stem.size() > 4 && std::isdigit(static_cast<unsigned char>(stem.back()));
}

std::vector<std::string> setListItems(const std::vector<std::string>& fileNames, bool memberRule)
{
    std::vector<std::string> items;
    for (const std::string& name : fileNames) {
        // Items leave in lower case, so on a case-sensitive system actualFilePath is needed to get
        // from an item to its file.
        const std::string item = lowerCase(name);
        if ((endsWith(item, ".jpg") || endsWith(item, ".tif")) && (!memberRule || qualifiesAsSetMember(item)))
            items.push_back(item);
    }
    std::sort(items.begin(), items.end());
    return items;
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    std::string folderPart = folder;
    while (!folderPart.empty() && folderPart.back() == '/')
        folderPart.pop_back();
    // A folder made of slashes alone is the root and must keep one, or the result would become a
    // relative path.
    if (folderPart.empty() && !folder.empty())
        return "/" + name;
    return folderPart.empty() ? name : folderPart + "/" + name;
}

// Tries the exact path first, then compares the folder's names without regard to case. If several
// differ only in case, the first the folder yields wins; with no match the path comes back
// unchanged, so a result is no proof that the file exists.
std::string actualFilePath(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        return path;
    const std::filesystem::path wanted(path);
    const std::string wantedName = lowerCase(wanted.filename().string());
    const std::filesystem::path folder = wanted.has_parent_path() ? wanted.parent_path() : std::filesystem::path(".");
    for (const std::string& name : folderFileNames(folder.string()))
        if (lowerCase(name) == wantedName)
            return (wanted.has_parent_path() ? folder / name : std::filesystem::path(name)).string();
    return path;
}

std::vector<std::string> folderFileNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        if (entries->is_regular_file(error))
            names.push_back(entries->path().filename().string());
    return names;
}

// Walks the names in order and lets each claim its successors, so the input order decides the
// grouping. With three shots, 0001, 0003, 0004 and 0005 give one set starting at 0003; 0001 stays
// unmatched because 0002 is absent.
SetsOfFolder groupIntoSets(const std::vector<std::string>& sortedNames, int shots)
{
    const std::set<std::string> names(sortedNames.begin(), sortedNames.end());
    std::set<std::string> used;
    SetsOfFolder sets;
    for (const std::string& name : sortedNames) {
        const std::vector<std::string> members = setMemberPaths(name, shots);
        const bool complete = std::all_of(members.begin(), members.end(), [&](const std::string& member) {
            return names.count(member) && !used.count(member);
        });
        // With fewer than two shots no set is formed and all names end up unmatched. This test
        // also keeps members[1] within bounds.
        if (!complete || members.size() < 2 || members[1] == name)
            continue;
        // Marked once the whole set is known to be present, so an incomplete set does not use up
        // names that a later one needs.
        used.insert(members.begin(), members.end());
        sets.firstMembers.push_back(name);
    }
    for (const std::string& name : sortedNames)
        if (!used.count(name))
            sets.unmatched.push_back(name);
    return sets;
}

// Groups the whole list again instead of counting back from the name, so the answer agrees with
// groupIntoSets: among 0001 to 0006 with three shots, 0005 leads to 0004. A name in no set is
// returned as its own start.
std::string setStartFor(const std::string& name, const std::vector<std::string>& sortedNames, int shots)
{
    for (const std::string& first : groupIntoSets(sortedNames, shots).firstMembers) {
        const std::vector<std::string> members = setMemberPaths(first, shots);
        if (std::find(members.begin(), members.end(), name) != members.end())
            return first;
    }
    return name;
}
