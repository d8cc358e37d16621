// velmora: the stitcher's desktop program. velmora PICTURE opens the set
// dialog on the set the picture belongs to.

#include <QApplication>

#include "gui/program_arguments.h"
#include "platform/platform_init.h"
#include "app/shell/startup.h"

int main(int argc, char** argv)
{
    CLI::App cli("Stitches three circular-fisheye photographs into a 360-degree panorama.", "velmora");
    std::string picture;
    cli.add_option("FILE", picture,
                   "a picture of a fisheye set: the set dialog opens on its folder, its set selected");
    if (const auto status = parseProgramArguments(cli, argc, argv))
        return *status;

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    initPlatform();
    const int status = runStitcher(picture);
    closePlatform();
    return status;
}
