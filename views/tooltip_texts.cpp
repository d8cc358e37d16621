/*
 * Supplies the tooltip wording, and the ids of the controls that have a tooltip, for three kinds
 * of window told apart by TooltipOwner. The owner picks a table first and the control id is looked
 * up in it second, because the windows reuse ids for different actions. Each owner has a text map
 * and a separate id list that name the same controls, so a new tooltip needs an entry in both.
 */
#include "views/tooltip_texts.h"

#include <map>

// Starts switched on. The lookups below do not consult it: they return the text whatever its
// value.
bool tooltipsEnabled = true;

namespace {

const std::map<int, std::string>& toolsTexts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The spaces around the texts are part of them and are handed out unchanged.
    static const std::map<int, std::string> texts = {
        {415, " Move left for ZENTRA [2][3] on main Zentra window/[360] "},
        {416, " Move right for ZENTRA [2][3] on main Zentra window/[360] "},
        {413, " Move up for ZENTRA [2][3] on main Zentra window/[360] "},
        {414, " Move down for ZENTRA [2][3] on main Zentra window/[360] "},
        {417, " Stop moving for [360]view "},
        {412, " Zoom in for main Zentra window/[360] "},
        {411, " Zoom out for main Zentra window/[360] "},
        {3014, " Rotate left ZENTRA[1][2][3] "},
        {3013, " Rotate right ZENTRA[1][2][3] "},
        {596, " Single/Multi Zentra's mode for all corrections "},
        {603, " Morfhing mode ON/OFF "},
        {604, " \"size of seam\" for color corrections "},
        {3015, " Set focus for main Zentra window "},
        {3016, " Set focus for [360] viewer "},
        {424, " Set work area Zentra #1  [1]-3-2-[1] "},
        {425, " Set work area Zentra #2  1-3-[2]-1 "},
        {427, " Set work area Zentra #3  1-[3]-2-1 "},
        {432, " Fixed \"ROTATE\" corrections "},
        {598, " Fixed changing of \"BRITNESS\" "},
        {4007, " Run init stitching process"},
        {599, " Set \"BRITNESS\" value "},
        {600, " Set \"BRITNESS\" value "},
        {601, " Set \"BRITNESS\" value "},
        {5181, " Reset \"BRITNESS\" value "},
        {5182, " Reset \"BRITNESS\" value "},
        {5183, " Reset \"BRITNESS\" value "},
        {582, " FIX \"distance\" corrections "},
        {578, "[add] Horizontal \"distance\" corrections "},
        {579, "[sub] Horizontal \"distance\" corrections "},
        {581, "[add] Vertical \"distance\" corrections "},
        {580, "[sub] Vertical \"distance\" corrections "},
        {602, " Show full size pano in main window "},
        {428, " Fixed \"BRITNESS\" normalization "},
        {490, " RGB RED color adjust "},
        {491, " RGB GREEN color adjust "},
        {492, " RGB BLUE color adjust "},
        {3231, " Reset RED color "},
        {3232, " Reset GREEN color "},
        {3233, " Reset BLUE color "},
        {4008, " Enabling the \"Clear Logic\" mode "},
        {4010, " Select value for the \"Clear Logic\" mode "},
        {4011, "Select a fill value for the \"Clear Logic\" mode "},
        {3030, " Standart mode of the imposition"},
        {3022, " Mode of the imposition Zentra1 area"},
        {3023, " Mode of the imposition Zentra2 area"},
        {3024, " Mode of the imposition Zentra3 area"},
        {3025, " Eraser mode"},
        {3027, " Full clear imposition areas"},
    };
    return texts;
}

// The ampersands are menu mnemonic marks. They stay in the text returned from here, so "&Save"
// comes out with its ampersand.
const std::map<int, std::string>& mainTexts()
{
    // The captions of the matching menu commands.
    static const std::map<int, std::string> texts = {
        {402, "&Open Fisheyes"}, {410, "&Save"},    {429, "&Undo"},    {615, "Sharpen"},
        {614, "Nadirix"},        {594, "&Options"}, {405, "Contents"}, {430, "&Add the Logo"},
    };
    return texts;
}

// Several ids also occur in the Tools table with another meaning: 417 runs the stitching here but
// stops the movement there, and 3014 changes the focus distance here but rotates there. The two
// tables therefore cannot be merged by id.
const std::map<int, std::string>& positioningTexts()
{
    static const std::map<int, std::string> texts = {
        {415, " Moving left "},
        {416, " Moving right "},
        {413, " Moving up "},
        {414, " Moving down "},
        {417, " Run process of stitching "},
        {2005, " Save current position of fisheye circle "},
        {3014, " Increase focus distance "},
        {3013, " Decrease focus distance "},
        {431, " Reset auto-position value ON\\OFF "},
        {3012, " Default central position "},
        {2001, " Horizontal position of fisheye circle "},
        {2002, " Vertical position of fisheye circle "},
    };
    return texts;
}

const std::map<int, std::string>& textsOf(TooltipOwner owner)
{
    // The positioning case leaves the switch and shares the final return, so the function yields a
    // valid table even for a value outside the three enumerators.
    switch (owner) {
    case TooltipOwner::tools:
        return toolsTexts();
    case TooltipOwner::main:
        return mainTexts();
    case TooltipOwner::positioning:
        break;
    }
    return positioningTexts();
}

} // namespace

// Every id listed here has a text in the map of the same owner. An id added only here would get an
// empty text from tooltipText, and one added only to the map would not be reported as having a
// tooltip.
const std::vector<int>& tooltipControls(TooltipOwner owner)
{
    static const std::vector<int> tools = {
        415, 416, 413, 414, 417, 412, 411, 3014, 3013, 596, 603, 604, 3015, 3016, 424, 425,
        427, 432, 4007, 5181, 5182, 5183, 599, 600, 601, 598, 578, 581, 579, 580, 582, 602,
        428, 490, 491, 492, 3231, 3232, 3233, 4008, 4010, 4011, 3030, 3022, 3023, 3024, 3025, 3027,
    };
    static const std::vector<int> main = {402, 410, 429, 615, 614, 594, 405, 430};
    static const std::vector<int> positioning = {415, 416, 413, 414, 417, 2005, 3014, 3013, 3012, 431, 2001, 2002};
    switch (owner) {
    case TooltipOwner::tools:
        return tools;
    case TooltipOwner::main:
        return main;
    case TooltipOwner::positioning:
        break;
    }
    return positioning;
}

std::string tooltipText(TooltipOwner owner, int controlId)
{
    const auto& texts = textsOf(owner);
    // The map is const, so it is searched with find and a miss adds nothing. For id 417 the tools
    // owner gives the stop text, positioning gives the stitching text, and main, which has no such
    // entry, gives an empty string.
    const auto text = texts.find(controlId);
    return text == texts.end() ? std::string() : text->second;
}
