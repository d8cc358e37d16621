#pragma once
// The save command: the save dialog, then the panorama written as JPEG or BMP
// as the name's ending says.

#include <string>

class PlatformWindow;

// Does nothing before the views exist. A write that fails, and a name that
// ends in neither ".jpg" nor ".bmp", are told in a message box.
void saveCommand(PlatformWindow* owner, const std::string& startFolder);

// Tells the user that a file could not be written, naming it and the reason.
void reportWriteFailure(PlatformWindow* owner, const std::string& fileName, const std::string& reason);
