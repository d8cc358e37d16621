#pragma once
// The help documents of the Help menu: beside the program (where the build
// puts them) or in the installed documentation folder.

#include <string>

// The path of the document name ("velmora.pdf"), looked up beside the program
// in programFolder (ending in "/"), then in the documentation folder of an
// installation seen from there. Empty when neither holds it.
std::string findHelpDocument(const std::string& programFolder, const std::string& name);
