#pragma once
// The texts of the Info box and the main window's date.

#include <string>

#include "common/program_identity.h"

// The text of the Info box (menu command MenuId::info), line by line.
std::string infoBoxText();

// Today's date as shown by the main window: "MM-DD-YYYY".
std::string startDateText();
