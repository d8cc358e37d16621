#pragma once
// Menu bars from a table in the order of a menu script: a popup opens a
// submenu that runs to its end row. Items carry a command id, an optional key
// hint shown after a tab, and their state at creation (checked, grey).

#include <string>
#include <vector>

#include "platform/platform_window.h"

class QAction;

enum class MenuEntry { popup, item, separator, end };
enum MenuItemState : unsigned { miChecked = 1, miGrey = 2 };

struct MenuLine {
    MenuEntry entry;
    const char* text = "";
    int id = 0;
    const char* keyHint = nullptr;
    unsigned state = 0;
};

void attachMenu(PlatformWindow* window, const std::vector<MenuLine>& table);

QAction* menuItem(PlatformWindow* window, int id);
// The item's text as the table gave it: text, tab, key hint.
std::string menuItemText(PlatformWindow* window, int id);
void checkMenuItem(PlatformWindow* window, int id, bool checked);
bool menuItemChecked(PlatformWindow* window, int id);
void enableMenuItem(PlatformWindow* window, int id, bool enabled);
// Grey counts the item's own state and that of the submenus holding it.
bool menuItemEnabled(PlatformWindow* window, int id);
// Enables or greys the submenu that holds the item.
void enableMenuPopupOf(PlatformWindow* window, int id, bool enabled);

// Makes each item's key hint (as "Ctrl+O", "Alt+F4", "F7") an accelerator key
// of the window: it sends the item's command unless the item is grey.
void installMenuAccelerators(PlatformWindow* window, const std::vector<MenuLine>& table);
