#pragma once
// Controls built from a table: one row per control with its id, kind, style,
// text, place and size in dialog units, and colours (text on background).

#include <string>
#include <vector>

#include "platform/platform_window.h"

enum class ControlKind {
    label,        // static text
    pushButton,   // text button
    bitmapButton, // button showing the bitmap resource named by the text
    checkBox,
    optionButton,
    groupBox,
    etchedFrame,
    dropDownList, // items in the text, separated by "|"; h is the dropped-down height
    listBox,      // items as for dropDownList
    editField,
    trackbar,     // 0 .. 255, page size 1, starting at 127
    staticBitmap, // the bitmap resource named by the text, at its own size
    icon,         // the icon resource named by the text
    pane,         // a child area painted by the window's onPaint handler
};

enum ControlStyle : unsigned {
    csSunken = 1,
    csCentred = 2,
    csBordered = 4,
    csNotify = 8,      // a label that sends a command when clicked
    csFlat = 16,       // flat button
    csPushLike = 32,   // raised button face
    csClientEdge = 64, // sunken outer edge
    csModalFrame = 128,
    csDisabled = 256,
    csGroup = 512,     // the option button starts a new group of exclusive choices
    csVScroll = 1024,
};
// The clickable labels of the Tools dialogs: bordered, sunken, centred and notifying.
constexpr unsigned csClickable = csBordered | csSunken | csCentred | csNotify;

struct ControlEntry {
    int id;
    ControlKind kind;
    unsigned style;
    const char* text;
    int x, y, w, h; // dialog units
    Colour textColour = kNoColour;
    Colour backColour = kNoColour;
};

// Adds the controls to the window's client area, in table order (later rows lie on top).
void buildControls(PlatformWindow* window, const std::vector<ControlEntry>& table);

// Access by (window, id); an id the window does not hold is ignored.
void setControlText(PlatformWindow* window, int id, const std::string& text);
std::string controlText(PlatformWindow* window, int id); // a list's selected item
void enableControl(PlatformWindow* window, int id, bool enabled);
bool controlEnabled(PlatformWindow* window, int id);
void checkControl(PlatformWindow* window, int id, bool checked);
bool controlChecked(PlatformWindow* window, int id);
void setListItems(PlatformWindow* window, int id, const std::vector<std::string>& items); // selects nothing
void selectItem(PlatformWindow* window, int id, int index); // -1 selects nothing
int selectedItem(PlatformWindow* window, int id);
void setSliderPosition(PlatformWindow* window, int id, int position);
int sliderPosition(PlatformWindow* window, int id);
void setControlColours(PlatformWindow* window, int id, Colour text, Colour background);
void resizeControl(PlatformWindow* window, int id, int w, int h); // dialog units
