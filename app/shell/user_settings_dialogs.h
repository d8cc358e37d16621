#pragma once
// Menu commands 616 and 617: a user settings file loaded or saved through the
// file dialogs, starting in the given folder. Both wait for the views.

#include <string>

class PlatformWindow;

void loadUserSettings(PlatformWindow* owner, const std::string& startFolder);
void saveUserSettings(PlatformWindow* owner, const std::string& startFolder);
