/*
 * Turns a kind and a name into a lower-case path among the Qt resources compiled into the program:
 * ("sound11", "MOUSE") reads :/res/sound11/mouse. A missing picture gives a null pixmap.
 */
#include "platform/resources.h"

#include <QFile>

namespace {

QString resourcePath(const std::string& type, const std::string& name)
{
    return ":/res/" + QString::fromStdString(type).toLower() + "/" + QString::fromStdString(name).toLower();
}

} // namespace

QByteArray resourceBytes(const std::string& type, const std::string& name)
{
    QFile file(resourcePath(type, name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QPixmap resourceBitmap(const std::string& name)
{
    return QPixmap(resourcePath("bitmap", name));
}

QIcon resourceIcon(const std::string& name)
{
    return QIcon(resourcePath("icon", name));
}
