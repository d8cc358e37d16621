/*
 * Scans one folder and returns its JPEG and TIFF names, matched and sorted in lower case and
 * paired with their real spelling.
 */
#include "acquisition/picture_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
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

std::vector<ListedPicture> listPictures(const std::string& folder)
{
    std::vector<ListedPicture> pictures;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // An error left by this test does not end the loop, since the increment sets the code anew
        // before it is checked.
        if (!it->is_regular_file(error))
            continue;
        const std::string name = it->path().filename().string();
        const std::string shown = lowerCase(name);
        if (endsWith(shown, ".jpg") || endsWith(shown, ".tif"))
            pictures.push_back({shown, name});
    }
    // "A.JPG" and "a.jpg" are both shown as "a.jpg"; comparing the real names then keeps their
    // order independent of the folder's.
    std::sort(pictures.begin(), pictures.end(), [](const ListedPicture& a, const ListedPicture& b) {
        return a.shown != b.shown ? a.shown < b.shown : a.fileName < b.fileName;
    });
    return pictures;
}
