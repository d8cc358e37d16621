/*
 * Looks up tooltip texts by owner and control id. Each owner has two parallel tables: a map from
 * id to text, read through tooltipText, and a list of ids, handed out by tooltipControls, that
 * fixes the order of registration. A control needs an entry in both: an id found only in the list
 * yields an empty text, and one found only in the map is missed by callers that walk the list. The
 * tables are function-local statics, built on first use and not changed afterwards, so the
 * references handed out stay valid while the program runs.
 */
#include "app/views/tooltip_texts.h"

#include <map>

#include "app/views/positioning_ids.h"
#include "app/common/menu_ids.h"
#include "app/views/tools_ids.h"

// Consulted when a text is requested, not when controls are registered, so a change takes effect
// with the next request and nothing has to be registered again.
bool tooltipsEnabled = true;

namespace {

// The ids must be unique within the table: a map built from an initialiser list keeps one entry
// per key, so a second text for the same id would be dropped without an error.
const std::map<int, std::string>& toolsTexts()
{
    // The leading and trailing spaces are part of the texts and are handed out unchanged. A text
    // should stay within 79 bytes, since the tooltip handlers copy it into an 80-byte buffer and
    // cut the rest.
    static const std::map<int, std::string> texts = {
        {ToolsId::moveLeft, " Move left for ZENTRA [2][3] on main Zentra window/[360] "},
        {ToolsId::moveRight, " Move right for ZENTRA [2][3] on main Zentra window/[360] "},
        {ToolsId::moveUp, " Move up for ZENTRA [2][3] on main Zentra window/[360] "},
        {ToolsId::moveDown, " Move down for ZENTRA [2][3] on main Zentra window/[360] "},
        {ToolsId::stopMotion, " Stop moving for [360]view "},
        {ToolsId::zoomIn, " Zoom in for main Zentra window/[360] "},
        {ToolsId::zoomOut, " Zoom out for main Zentra window/[360] "},
        {ToolsId::rotateLeft, " Rotate left ZENTRA[1][2][3] "},
        {ToolsId::rotateRight, " Rotate right ZENTRA[1][2][3] "},
        {ToolsId::singleMulti, " Single/Multi Zentra's mode for all corrections "},
        {ToolsId::morph, " Morfhing mode ON/OFF "},
        {ToolsId::seamList, " \"size of seam\" for color corrections "},
        {ToolsId::focusZentra, " Set focus for main Zentra window "},
        {ToolsId::focusViewer, " Set focus for [360] viewer "},
        {ToolsId::workArea1, " Set work area Zentra #1  [1]-3-2-[1] "},
        {ToolsId::workArea2, " Set work area Zentra #2  1-3-[2]-1 "},
        {ToolsId::workArea3, " Set work area Zentra #3  1-[3]-2-1 "},
        {ToolsId::fixRotation, " Fixed \"ROTATE\" corrections "},
        {ToolsId::fixBrightness, " Fixed changing of \"BRITNESS\" "},
        {ToolsId::stitch, " Run init stitching process"},
        {ToolsId::brightness1, " Set \"BRITNESS\" value "},
        {ToolsId::brightness2, " Set \"BRITNESS\" value "},
        {ToolsId::brightness3, " Set \"BRITNESS\" value "},
        {ToolsId::resetBrightness1, " Reset \"BRITNESS\" value "},
        {ToolsId::resetBrightness2, " Reset \"BRITNESS\" value "},
        {ToolsId::resetBrightness3, " Reset \"BRITNESS\" value "},
        {ToolsId::fixDistances, " FIX \"distance\" corrections "},
        {ToolsId::horizontalAdd, "[add] Horizontal \"distance\" corrections "},
        {ToolsId::horizontalSubtract, "[sub] Horizontal \"distance\" corrections "},
        {ToolsId::verticalAdd, "[add] Vertical \"distance\" corrections "},
        {ToolsId::verticalSubtract, "[sub] Vertical \"distance\" corrections "},
        {ToolsId::wholePanorama, " Show full size pano in main window "},
        {ToolsId::fixNormalisation, " Fixed \"BRITNESS\" normalization "},
        {ToolsId::redLevel, " RGB RED color adjust "},
        {ToolsId::greenLevel, " RGB GREEN color adjust "},
        {ToolsId::blueLevel, " RGB BLUE color adjust "},
        {ToolsId::resetRed, " Reset RED color "},
        {ToolsId::resetGreen, " Reset GREEN color "},
        {ToolsId::resetBlue, " Reset BLUE color "},
        {ToolsId::clearLogic, " Enabling the \"Clear Logic\" mode "},
        {ToolsId::clearLogicValue, " Select value for the \"Clear Logic\" mode "},
        {ToolsId::clearLogicFill, "Select a fill value for the \"Clear Logic\" mode "},
        {ToolsId::penStandard, " Standart mode of the imposition"},
        {ToolsId::penPart1, " Mode of the imposition Zentra1 area"},
        {ToolsId::penPart2, " Mode of the imposition Zentra2 area"},
        {ToolsId::penPart3, " Mode of the imposition Zentra3 area"},
        {ToolsId::penEraser, " Eraser mode"},
        {ToolsId::clearImposition, " Full clear imposition areas"},
    };
    return texts;
}

// Keyed by menu command id, so a toolbar control is found here only if it carries the id of its
// command. The ampersands stay in the text; the lookup does not strip them.
const std::map<int, std::string>& mainTexts()
{
    // The captions of the matching menu commands.
    static const std::map<int, std::string> texts = {
        {MenuId::openFisheyes, "&Open Fisheyes"}, {MenuId::save, "&Save"},    {MenuId::undo, "&Undo"},    {MenuId::sharpen, "Sharpen"},
        {MenuId::nadirix, "Nadirix"},        {MenuId::options, "&Options"}, {MenuId::contents, "Contents"}, {MenuId::addLogo, "&Add the Logo"},
    };
    return texts;
}

// A separate map, not an addition to the Tools one, so an id needs to be unique only within its
// owner. Both have a moveLeft, for example, and the owner passed in decides which text is found.
const std::map<int, std::string>& positioningTexts()
{
    static const std::map<int, std::string> texts = {
        {PositioningId::moveLeft, " Moving left "},
        {PositioningId::moveRight, " Moving right "},
        {PositioningId::moveUp, " Moving up "},
        {PositioningId::moveDown, " Moving down "},
        {PositioningId::runStitching, " Run process of stitching "},
        {PositioningId::savePosition, " Save current position of fisheye circle "},
        {PositioningId::focusIncrease, " Increase focus distance "},
        {PositioningId::focusDecrease, " Decrease focus distance "},
        {PositioningId::autoLock, " Reset auto-position value ON\\OFF "},
        {PositioningId::savedPosition, " Default central position "},
        {PositioningId::horizontalPosition, " Horizontal position of fisheye circle "},
        {PositioningId::verticalPosition, " Vertical position of fisheye circle "},
    };
    return texts;
}

// Picks the map that belongs to an owner. The positioning case leaves the switch and shares the
// final return, which also gives the function a result on the path after the switch. A new owner
// without a case of its own would therefore get the positioning texts; tooltipControls is built
// the same way, so the two must be extended together.
const std::map<int, std::string>& textsOf(TooltipOwner owner)
{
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

// The lists exist beside the maps because a map runs in ascending id order, not in the order
// written. The Tools list starts with moveLeft (415), whereas walking its map would start with
// zoomOut (411). The reference points to a static list, so callers can iterate over it without
// copying.
const std::vector<int>& tooltipControls(TooltipOwner owner)
{
    static const std::vector<int> tools = {
        ToolsId::moveLeft, ToolsId::moveRight, ToolsId::moveUp, ToolsId::moveDown, ToolsId::stopMotion,
        ToolsId::zoomIn, ToolsId::zoomOut, ToolsId::rotateLeft, ToolsId::rotateRight, ToolsId::singleMulti,
        ToolsId::morph, ToolsId::seamList, ToolsId::focusZentra, ToolsId::focusViewer, ToolsId::workArea1,
        ToolsId::workArea2, ToolsId::workArea3, ToolsId::fixRotation, ToolsId::stitch,
        ToolsId::resetBrightness1, ToolsId::resetBrightness2, ToolsId::resetBrightness3, ToolsId::brightness1,
        ToolsId::brightness2, ToolsId::brightness3, ToolsId::fixBrightness, ToolsId::horizontalAdd,
        ToolsId::verticalAdd, ToolsId::horizontalSubtract, ToolsId::verticalSubtract, ToolsId::fixDistances,
        ToolsId::wholePanorama, ToolsId::fixNormalisation, ToolsId::redLevel, ToolsId::greenLevel,
        ToolsId::blueLevel, ToolsId::resetRed, ToolsId::resetGreen, ToolsId::resetBlue, ToolsId::clearLogic,
        ToolsId::clearLogicValue, ToolsId::clearLogicFill, ToolsId::penStandard, ToolsId::penPart1,
        ToolsId::penPart2, ToolsId::penPart3, ToolsId::penEraser, ToolsId::clearImposition,
    };
    static const std::vector<int> main = {
        MenuId::openFisheyes, MenuId::save, MenuId::undo, MenuId::sharpen, MenuId::nadirix, MenuId::options,
        MenuId::contents, MenuId::addLogo,
    };
    static const std::vector<int> positioning = {
        PositioningId::moveLeft, PositioningId::moveRight, PositioningId::moveUp, PositioningId::moveDown,
        PositioningId::runStitching, PositioningId::savePosition, PositioningId::focusIncrease,
        PositioningId::focusDecrease, PositioningId::savedPosition, PositioningId::autoLock,
        PositioningId::horizontalPosition, PositioningId::verticalPosition,
    };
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

// Uses find because the maps are const and an unknown id must not create an entry. For the Tools
// owner, 4007 (stitch) gives " Run init stitching process", while 3031 (status) has no entry and
// gives "". The result is a copy, so the caller may keep it or change it.
std::string tooltipText(TooltipOwner owner, int controlId)
{
    const auto& texts = textsOf(owner);
    const auto text = texts.find(controlId);
    return text == texts.end() ? std::string() : text->second;
}
