// nadirix: the logo converter's desktop program. It takes no arguments
// beyond --help and --version.

#include <QApplication>

#include "app/nadirix/nadirix_window.h"
#include "gui/program_arguments.h"
#include "platform/platform_init.h"

int main(int argc, char** argv)
{
    CLI::App cli("Turns a square 500 x 500 logo into the strip Velmora lays over a panorama's nadir.", "nadirix");
    if (const auto status = parseProgramArguments(cli, argc, argv))
        return *status;

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    initPlatform();
    const int status = runNadirix();
    closePlatform();
    return status;
}
