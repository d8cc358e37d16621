#pragma once
// The program's resources, looked up by kind (or sound type) and name without
// regard to case: bitmaps, cursors, icons, the title JPEG and the WAV sounds.

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <string>

// The bytes of a resource such as ("sound11", "MOUSE") or ("jpeg", "TITLE"); empty when missing.
QByteArray resourceBytes(const std::string& type, const std::string& name);
QPixmap resourceBitmap(const std::string& name);
QIcon resourceIcon(const std::string& name);
