#pragma once
// Opening a help document from the Help menu; a document that is missing or
// that no program on this desktop can show is told in a message box.

#include <string>

class PlatformWindow;

void openHelpDocument(PlatformWindow* owner, const std::string& name);
