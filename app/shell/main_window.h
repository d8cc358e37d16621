#pragma once
// The main window: a wide, low strip at the top of the screen with the menu
// bar, the toolbar and a few status labels; window 1 of the window set. Its
// commands are dispatched to the parts that carry them out.

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/menus.h"

extern PlatformWindow* mainWindow;
// True from the main window's creation until the exit is confirmed.
extern bool mainWindowOpen;

// The menu bar; its key hints are also the accelerator keys.
const std::vector<MenuLine>& mainMenuTable();
const std::vector<ControlEntry>& mainControlTable();

// Builds and shows the main window (with its Tools dialog).
PlatformWindow* createMainWindow();
// Destroys the main window and with it every window it owns.
void destroyMainWindow();

void mainCommand(int id, int code);

// Command 402: the set dialog, with the given list item selected when it is there.
void openFisheyeSet(const std::string& selectItem = "");

// Check marks of the fisheye mode, the compile mode and the sound switch from the settings.
void syncModeMenus();
// Enables the menu items and toolbar buttons that need a panorama.
void enablePanoramaMenus();

// Creates the Zentra view (window 2) and the [360] viewer (window 3), once.
void createViews();

// Asks "Are you sure?"; Yes ends the program.
void confirmExit();
void exitProgram();
