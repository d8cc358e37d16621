// nadirix: the logo converter's desktop program. It reads no arguments.

#include <QApplication>

#include "app/nadirix/nadirix_window.h"
#include "platform/platform_init.h"

int main(int, char** argv)
{
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    initPlatform();
    const int status = runNadirix();
    closePlatform();
    return status;
}
