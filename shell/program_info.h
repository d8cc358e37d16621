#pragma once
// The program's title line, version and the maker's addresses, shown by the
// splash, the main window, the Info box and the about box.

#include <string>

extern const char* const programTitle;
extern const char* const programVersion;
extern const char* const makerWebAddress;
extern const char* const makerMailAddress;

// The text of the Info box (menu command MenuId::info), line by line.
std::string infoBoxText();

// Today's date as shown by the main window: "MM-DD-YYYY".
std::string startDateText();
