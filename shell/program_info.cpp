/*
 * Builds the Info box text from fixed lines and the program's title and version, and formats the
 * current local date.
 */
#include "shell/program_info.h"

#include <ctime>

std::string infoBoxText()
{
    return std::string("This is ") + programTitle + ", " + programVersion + "\n"
        + "It transforms three fisheye shots into a 360-degree panorama in JPG format.\n"
        + "\n"
        + "System Requriments:\n"
        + "\tMin Screen Resolution 1024x768\n"
        + "\tMin CPU PII-233Mhz\n"
        + "\tMin 64Mb SDRAM\n"
        + "\tMin 4Mb VIDEORAM\n"
        + "______________________________________________\n"
        + "Support OS MS Windows 95,98,ME,2000,NT4,NT5,XP\n"
        + "\n"
        + "Made by the Velmora team for Korvane.";
}

std::string startDateText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The date takes 10 characters and a terminator, so 16 bytes hold it; strftime would leave the
    // contents undefined if it did not fit.
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &local);
    return text;
}
