/*
 * Builds the converter's about box from a fixed control table and hands it, with the window
 * layout, to showLinkBox. The link list passed there pairs control ids with targets, so the ids
 * must match those of the two csNotify labels in the table.
 */
#include "app/nadirix/nadirix_about_box.h"

#include <string>

#include "common/program_identity.h"
#include "platform/link_box.h"

namespace {

constexpr Colour kBack = rgb(20, 50, 195);
constexpr Colour kLinkText = rgb(220, 210, 120);
constexpr Colour kLinkBack = rgb(0, 0, 127);

const std::string& titleText()
{
    // Kept static so that the c_str() pointer taken for the title entry stays valid as long as the
    // static table does. The \r\n splits the title into two lines within one label.
    static const std::string text =
        std::string(programTitle) + " Utility\r\nKorvane Logo converter, " + programVersion;
    return text;
}

} // namespace

const std::vector<ControlEntry>& nadirixAboutControlTable()
{
    using K = ControlKind;
    static const std::vector<ControlEntry> table = {
        {kUnnamedControl, K::icon, 0, "VIDEO", 10, 5, 20, 20},
        {AboutId::title, K::label, csCentred, titleText().c_str(), 60, 5, 120, 30, rgb(180, 170, 95), kBack},
        {kUnnamedControl, K::etchedFrame, 0, "", 10, 35, 190, 2},
        {kUnnamedControl, K::staticBitmap, 0, "PATENT", 3, 40, 0, 0},
        {AboutId::contactCaption, K::label, 0, "contact info:", 70, 157, 50, 11, rgb(255, 255, 0), kBack},
        {AboutId::webLink, K::label, csNotify, webPageLine(), 70, 169, 141, 11, kLinkText, kLinkBack},
        {AboutId::copyright, K::label, 0, "Copyright (c) Korvane.\r\nAll rights reserved.", 105, 44, 98, 28, rgb(200, 210, 95), kBack},
        {AboutId::mailLink, K::label, csNotify, emailLine(), 1, 169, 69, 11, kLinkText, kLinkBack},
    };
    return table;
}

PlatformWindow* showNadirixAboutBox(PlatformWindow* owner, const QCursor& hand)
{
    WindowLayout layout;
    layout.caption = "Korvane TOOLS";
    layout.w = 210;
    layout.h = 180;
    layout.style = wsCaption | wsSystemMenu;
    layout.textColour = rgb(255, 0, 0);
    layout.backColour = kBack;
    layout.icon = "VIDEO";
    layout.centred = true;
    // The mail target needs the "mailto:" scheme put before the bare address; the web address is
    // passed as it stands. A link added to the table also needs its pair here.
    return showLinkBox(owner, layout, nadirixAboutControlTable(),
                       {{AboutId::mailLink, std::string("mailto:") + makerMailAddress}, {AboutId::webLink, makerWebAddress}}, hand);
}
