#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/help_documents.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

// An installation: programs in bin/, documents in share/doc/velmora/; a copy
// beside the program (as in the build tree) comes first.
TEST(HelpDocuments, FoundBesideTheProgramOrInTheInstallation)
{
    ScratchFolder folder;
    const fs::path bin = folder.path() / "bin";
    const fs::path docs = folder.path() / "share/doc/velmora";
    fs::create_directories(bin);
    fs::create_directories(docs);
    std::ofstream(docs / "velmora.pdf") << "%PDF-";
    std::ofstream(docs / "quickstart.pdf") << "%PDF-";
    std::ofstream(bin / "quickstart.pdf") << "%PDF-";
    const std::string programs = bin.string() + "/";

    EXPECT_TRUE(fs::equivalent(findHelpDocument(programs, "velmora.pdf"), docs / "velmora.pdf"));
    EXPECT_EQ(findHelpDocument(programs, "quickstart.pdf"), programs + "quickstart.pdf");
    EXPECT_EQ(findHelpDocument(programs, "equipment.pdf"), "");
    fs::create_directory(bin / "equipment.pdf");
    EXPECT_EQ(findHelpDocument(programs, "equipment.pdf"), "") << "a folder is not a document";
}
