/*
 * Runs the folder listing against real files in a scratch folder, checking which names are taken,
 * their form and order, and the limit on their number. It also checks how a folder's text is
 * ended.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "logo_converter/logo_folder.h"
#include "tests/test_support.h"

namespace {

void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

std::vector<std::string> listed(const std::vector<LogoFileEntry>& entries)
{
    std::vector<std::string> names;
    for (const LogoFileEntry& entry : entries)
        names.push_back(entry.listed);
    return names;
}

} // namespace

TEST(LogoFolder, ListsJpegFilesLowerCasedAndSortedWithTheirRealNames)
{
    ScratchFolder folder;
    // Ignoring case, only the first three names end in .jpg: photo.jpeg has another ending and
    // stripjpg lacks the dot.
    for (const char* name : {"Zeta.JPG", "alpha.jpg", "Mid.Jpg", "notes.txt", "photo.jpeg", "stripjpg"})
        touch(folder.file(name));
    // A directory with a matching name must stay out of the list, so the name alone does not
    // decide.
    std::filesystem::create_directory(folder.file("folder.jpg"));

    const std::vector<LogoFileEntry> entries = listLogoFiles(folder.path().string() + "/");
    EXPECT_EQ(listed(entries), (std::vector<std::string>{"alpha.jpg", "mid.jpg", "zeta.jpg"}));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].fileName, "Mid.Jpg");
    EXPECT_EQ(entries[2].fileName, "Zeta.JPG");
}

TEST(LogoFolder, StopsAfterTheLimitAndSurvivesAMissingFolder)
{
    ScratchFolder folder;
    // Three files beyond the limit, so the count matches only if the listing stops by itself.
    for (size_t i = 0; i < kMaxLogoFiles + 3; ++i)
        touch(folder.file("logo" + std::to_string(i) + ".jpg"));
    EXPECT_EQ(listLogoFiles(folder.path().string()).size(), kMaxLogoFiles);
    EXPECT_TRUE(listLogoFiles(folder.file("missing")).empty());
}

TEST(LogoFolder, FolderTextEndsInExactlyOneSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/logos", "/home/logos/"}, {"/home/logos///", "/home/logos/"}, {"/", "/"}, {"", "/"},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(withOneTrailingSlash(folder), expected) << folder;
}
