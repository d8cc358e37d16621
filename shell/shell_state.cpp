#include "shell/shell_state.h"

DialogGuards dialogOpen;
bool displayWasSwitched = false;
DisplayMode savedDisplay;
std::vector<uint8_t> viewerImageMemory;
std::string logoFolder;
bool seamLinesOn = true;
