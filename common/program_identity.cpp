#include "common/program_identity.h"

#include <string>

const char* const programTitle = "Korvane Velmora Stitcher";
const char* const programVersion = "Ver " VELMORA_VERSION;
// Placeholders of the deliverable; the about boxes and menu command MenuId::makerWebsite open them.
const char* const makerWebAddress = "https://www.example.org";
const char* const makerMailAddress = "info@example.org";

const char* webPageLine()
{
    static const std::string text = std::string("web page: ") + makerWebAddress;
    return text.c_str();
}

const char* emailLine()
{
    static const std::string text = std::string("email: ") + makerMailAddress;
    return text.c_str();
}
