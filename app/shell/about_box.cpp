/*
 * Builds the modeless about box from a fixed control table and keeps a single instance of it. The
 * table's texts and colours go to showLinkBox together with a target for each of the two link
 * lines; the targets are matched by control id, so a link line and its target must carry the same
 * id.
 */
#include "app/shell/about_box.h"

#include <QPointer>
#include <string>

#include "platform/link_box.h"
#include "shell/program_info.h"
#include "app/views/cursor_set.h"

namespace {

constexpr Colour kBack = rgb(20, 50, 195);
constexpr Colour kLinkText = rgb(220, 210, 120);
constexpr Colour kLinkBack = rgb(0, 0, 127);

const std::string& titleText()
{
    // Built once and kept to the end of the program, so the c_str() pointer put into the control
    // table stays valid for as long as the table itself.
    static const std::string text = std::string(programTitle) + "\r\nby Korvane, " + programVersion;
    return text;
}

} // namespace

const std::vector<ControlEntry>& aboutControlTable()
{
    using K = ControlKind;
    static const std::vector<ControlEntry> table = {
        {kUnnamedControl, K::icon, 0, "VIDEO", 10, 5, 20, 20},
        {AboutId::title, K::label, csCentred, titleText().c_str(), 67, 5, 96, 30, rgb(180, 170, 95), kBack},
        {kUnnamedControl, K::etchedFrame, 0, "", 10, 35, 190, 2},
        {kUnnamedControl, K::staticBitmap, 0, "PATENT", 5, 40, 0, 0},
        {AboutId::contactCaption, K::label, 0, "contact info:", 49, 157, 50, 11, rgb(255, 255, 0), kBack},
        {AboutId::webLink, K::label, csNotify, webPageLine(), 70, 169, 141, 11, kLinkText, kLinkBack},
        {AboutId::copyright, K::label, 0, "Copyright (c) Korvane.\r\nAll rights reserved.", 106, 44, 98, 28, rgb(200, 210, 95), kBack},
        // The address needs the web line's width: on the row below it, not cut beside it.
        {AboutId::mailLink, K::label, csNotify, emailLine(), 70, 181, 141, 11, kLinkText, kLinkBack},
    };
    return table;
}

PlatformWindow* showAboutBox(PlatformWindow* owner)
{
    // One box at a time: a second command brings the open one to the front.
    static QPointer<PlatformWindow> openBox;
    // The QPointer becomes null by itself when the box is destroyed. A closed box therefore leads
    // to a new one below, and a dangling pointer is not raised.
    if (openBox) {
        openBox->raise();
        openBox->activateWindow();
        return openBox;
    }
    WindowLayout layout;
    layout.caption = "Korvane TOOLS";
    layout.w = 210;
    layout.h = 220;
    layout.style = wsCaption | wsSystemMenu;
    layout.textColour = rgb(255, 0, 0);
    layout.backColour = kBack;
    layout.icon = "VIDEO";
    layout.centred = true;
    openBox = showLinkBox(owner, layout, aboutControlTable(),
                          {{AboutId::mailLink, std::string("mailto:") + makerMailAddress},
                           {AboutId::webLink, makerWebAddress}},
                          cursorSet.point);
    return openBox;
}
