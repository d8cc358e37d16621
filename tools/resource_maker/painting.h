#pragma once
// The build-time painter of the program's pictures: bitmaps, cursors, the
// program icon and the splash screen's title picture.

#include <QImage>
#include <string>

#include "platform/resource_list.h"

// The bitmap or cursor with that name, at its listed size; a null image for an unknown name.
QImage paintBitmap(const std::string& name, int width, int height);
QImage paintCursor(const std::string& name);
QImage paintIcon(int size = kIconSize);
// Nadirix's desktop icon, of its own.
QImage paintNadirixIcon(int size);
QImage paintTitle(int width, int height);
