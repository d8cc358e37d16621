#include "shell/help_documents.h"

#include <filesystem>
#include <system_error>

// The installed documentation folder relative to the installed programs,
// given by the build (for example "../share/doc/velmora/").
#ifndef VELMORA_DOCS_FROM_PROGRAMS
#define VELMORA_DOCS_FROM_PROGRAMS "../share/doc/velmora/"
#endif

std::string findHelpDocument(const std::string& programFolder, const std::string& name)
{
    for (const std::string& folder : {programFolder, programFolder + VELMORA_DOCS_FROM_PROGRAMS}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder + name, error))
            return folder + name;
    }
    return std::string();
}
