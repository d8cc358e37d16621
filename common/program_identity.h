#pragma once
// The title line, version and the maker's addresses that both desktop programs
// show (splash, main window, Info box, about boxes).

extern const char* const programTitle;
extern const char* const programVersion;
extern const char* const makerWebAddress;
extern const char* const makerMailAddress;

// The about boxes' link lines: "web page: " and "email: " with the addresses.
const char* webPageLine();
const char* emailLine();
