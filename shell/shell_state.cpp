#include "shell/shell_state.h"

int setDialogOpen = 0;
int exitConfirmOpen = 0;
int infoBoxOpen = 0;
int optionsOpen = 0;
int logoDialogOpen = 0;
int displayWasSwitched = 0;
DisplayMode savedDisplay;
std::string logoFolder;
bool seamLinesOn = true;
