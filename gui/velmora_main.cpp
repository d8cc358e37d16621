// velmora: the stitcher's desktop program. It reads no arguments.

#include <QApplication>

#include "platform/platform_init.h"
#include "app/shell/startup.h"

int main(int, char** argv)
{
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    initPlatform();
    const int status = runStitcher();
    closePlatform();
    return status;
}
