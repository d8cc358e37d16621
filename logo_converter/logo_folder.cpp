/*
 * Lists a folder's .jpg files sorted by lower-cased name, and brings folder paths to one trailing
 * slash. File system errors shorten the list or leave it empty.
 */
#include "logo_converter/logo_folder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

std::string lowerCased(std::string text)
{
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string withOneTrailingSlash(const std::string& folder)
{
    // "a//" becomes "a/"; an empty folder becomes "/".
    std::string text = folder;
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text + "/";
}

std::vector<LogoFileEntry> listLogoFiles(const std::string& folder)
{
    std::vector<LogoFileEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator file(folder, error);
    // A folder that cannot be opened skips the loop; a failed increment ends it, keeping the
    // entries found.
    for (; !error && file != std::filesystem::directory_iterator() && entries.size() < kMaxLogoFiles;
         file.increment(error)) {
        const std::string name = file->path().filename().string();
        std::string listed = lowerCased(name);
        // Kept apart from error, so a failed check skips only this file.
        std::error_code notAFile;
        if (endsWith(listed, ".jpg") && file->is_regular_file(notAFile))
            entries.push_back({std::move(listed), name});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LogoFileEntry& a, const LogoFileEntry& b) { return a.listed < b.listed; });
    return entries;
}
