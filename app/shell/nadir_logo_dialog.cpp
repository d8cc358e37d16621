/*
 * Runs the modeless window in which a logo picture is picked, previewed and laid on the panorama.
 * Selecting a list entry loads the file into the stitcher's shared currentPicture and passes it on
 * to nadirLogoPicture, the one source the preview pane draws from. The buttons end up in
 * logoCommand: one applies the picture, one removes it and reassembles the panorama, one just
 * drops it and leaves. A flag in dialogOpen and the logoDialog pointer together decide whether a
 * window is already there to be reused.
 */
#include "app/shell/nadir_logo_dialog.h"

#include <QPainter>
#include <QPointer>
#include <filesystem>
#include <system_error>

#include "acquisition/current_picture.h"
#include "acquisition/set_naming.h"
#include "app/acquisition/set_dialog.h"
#include "app/common/desktop_stitcher.h"
#include "common/settings_record.h"
#include "app/common/desktop_sound.h"
#include "engine/assembly.h"
#include "engine/nadir_logo.h"
#include "engine/ui_hooks.h"
#include "platform/bitmap_drawing.h"
#include "platform/cursors.h"
#include "platform/shell_services.h"
#include "shell/shell_state.h"

namespace {

using K = ControlKind;

constexpr Colour kRed = rgb(255, 0, 0);
constexpr Colour kDialogBack = rgb(180, 180, 160);
constexpr Colour kBlack = rgb(0, 0, 0);
constexpr Colour kGreen = rgb(0, 255, 0);

// Where the warning about a picture that is no strip is drawn in the pane, in pixels.
constexpr QPoint kWarningAt(360, 25);

// The set dialog's list filling in its form for the logo folder: every
// ".jpg" and ".tif", lower-cased.
constexpr int kLogoListMode = 1;

// Becomes null by itself once Qt has deleted the window, so it never dangles after deleteLater().
QPointer<PlatformWindow> logoDialog;

std::string captionText() { return "Add the logotype:   " + desktopStitcher().logoFolder; }


// "Clear" and "Exit" forget the picture; the choice flag stays as it was.
void forgetLogoPicture()
{
    // A width of 0 is what paintPreview takes as "no picture", so the size has to go together with
    // the pixels.
    desktopStitcher().nadirLogoPicture.width = desktopStitcher().nadirLogoPicture.height = 0;
    desktopStitcher().nadirLogoPicture.pixels.clear();
}

// The flag drops at once, while the window lives on until the event loop deletes it. Deleting it
// directly would destroy the onCommand or onClose function that is still running.
void closeLogoDialog(PlatformWindow* dialog)
{
    dialogOpen.logoDialog = false;
    dialog->hide();
    dialog->deleteLater();
}

void repaintPreview(PlatformWindow* dialog)
{
    // repaint() draws before it returns, whereas update() would wait for the event loop.
    if (QWidget* pane = dialog->control(LogoDialogId::preview))
        pane->repaint();
}

void paintPreview(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, Qt::black);
    const NadirLogoPicture& logo = desktopStitcher().nadirLogoPicture;
    if (logo.width <= 0)
        return;
    // The height test guards the division, and the cast keeps the fraction: 500x200 gives 2.5 and
    // is drawn, where whole numbers would give 2 and refuse it. Exactly 2.0, as with 400x200, is
    // refused too.
    if (logo.height > 0 && static_cast<double>(logo.width) / logo.height > 2.0) {
        drawBottomUpPixels(painter, logo.pixels.data(), logo.width, logo.height, area, true);
    } else {
        // Opaque mode fills the ground behind the letters with white; black text would vanish on
        // the black pane otherwise.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(kWarningAt, "Not a \"copyright\" logo Image!");
    }
}

void showSelectedPicture(PlatformWindow* dialog)
{
    setBusyCursor(true);
    const std::string shown = trimBlanks(controlText(dialog, LogoDialogId::list));
    if (shown.empty())
        return;
    // The list shows names lower-cased; the file keeps its own case.
    const std::string path = actualFilePath(pathInFolder(desktopStitcher().logoFolder, shown));
    // The overload with an error code returns false for a missing file instead of throwing, and
    // the earlier preview stays.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    // A picture that cannot be read leaves the slot with the picture it held.
    PixelBuffer& currentPicture = desktopStitcher().currentPicture;
    loadPictureFile(currentPicture, path);
    if (currentPicture.width <= 0)
        return;
    setNadirLogoPicture(desktopStitcher(), currentPicture.data(), currentPicture.width, currentPicture.height);
    repaintPreview(dialog);
    setControlText(dialog, LogoDialogId::size,
                   "Size of Image : " + std::to_string(desktopStitcher().nadirLogoPicture.width) + "x" +
                       std::to_string(desktopStitcher().nadirLogoPicture.height));
}

void browseLogoFolder(PlatformWindow* dialog)
{
    const std::string folder = chooseFolder(dialog, desktopStitcher().logoFolder);
    if (folder.empty())
        return;
    // The folder is stored first because the caption on the next line is built from it. A
    // cancelled choice has returned before this point and changes nothing.
    desktopStitcher().logoFolder = withTrailingSlash(folder);
    dialog->setWindowTitle(QString::fromStdString(captionText()));
    fillFisheyeList(dialog, kLogoListMode);
    desktopStitcher().currentPicture.release();
    repaintPreview(dialog);
}

void logoCommand(PlatformWindow* dialog, int id, int code)
{
    // List notifications are dealt with before the cue, so moving through the list stays silent.
    if (id == LogoDialogId::list) {
        if (code == kSelectionChange)
            showSelectedPicture(dialog);
        return;
    }
    playDesktopCue("sound11", "mouse");
    switch (id) {
    case LogoDialogId::browse: browseLogoFolder(dialog); break;
    case LogoDialogId::select:
        // Set before the window closes, so the repaint, refresh and apply calls below already find
        // the picture marked as chosen.
        desktopStitcher().nadirLogoPicture.chosen = true;
        closeLogoDialog(dialog);
        callHook(desktopStitcher().uiHooks.repaintWindows);
        refreshViews(desktopStitcher());
        applyNadirLogo(desktopStitcher());
        break;
    case LogoDialogId::clear:
        forgetLogoPicture();
        // The strip is emptied before the panorama is assembled again, so the new assembly starts
        // without it. "Exit" leaves the strip alone and assembles nothing.
        desktopStitcher().nadirStrip = NadirStrip{};
        closeLogoDialog(dialog);
        assemblePanorama(desktopStitcher());
        break;
    case LogoDialogId::exit:
        forgetLogoPicture();
        closeLogoDialog(dialog);
        break;
    default: break;
    }
}

} // namespace

const std::vector<ControlEntry>& logoDialogControlTable()
{
    static const std::vector<ControlEntry> table = {
        {LogoDialogId::preview, K::pane, 0, "", 5, 18, 572, 40, kNoColour, kBlack},
        {LogoDialogId::pictureCaption, K::label, 0, "Logotype Image", 10, 5, 80, 11},
        {LogoDialogId::browse, K::pushButton, 0, "Browse...", 10, 63, 70, 12},
        {LogoDialogId::listCaption, K::label, 0, "The list of a Logotype Images", 85, 64, 120, 11},
        {LogoDialogId::list, K::listBox, csVScroll, "", 5, 78, 300, 130},
        {LogoDialogId::size, K::label, 0, "Size of Image :", 470, 147, 100, 11, kGreen, kBlack},
        {LogoDialogId::select, K::pushButton, 0, "Select Image", 470, 160, 100, 12},
        {LogoDialogId::clear, K::pushButton, 0, "Clear", 368, 175, 100, 12},
        {LogoDialogId::exit, K::pushButton, 0, "Exit", 470, 175, 100, 12},
    };
    return table;
}

PlatformWindow* openNadirLogoDialog(PlatformWindow* owner)
{
    // Both tests count: after closing, the pointer can still be set until deletion, but the flag
    // is already false and a new window is built.
    if (dialogOpen.logoDialog && logoDialog)
        return logoDialog;
    WindowLayout layout;
    layout.caption = captionText();
    layout.dialog = true;
    layout.w = 582;
    layout.h = 212;
    layout.style = wsCaption | wsSystemMenu;
    layout.textColour = kRed;
    layout.backColour = kDialogBack;
    layout.centred = true;
    auto* dialog = new PlatformWindow(owner, layout);
    dialog->setObjectName("logoDialog");
    buildControls(dialog, logoDialogControlTable());
    dialog->onCommand = [dialog](int id, int code) { logoCommand(dialog, id, code); };
    dialog->onPaint = [dialog](int paneId, QPainter& painter) {
        if (paneId == LogoDialogId::preview)
            paintPreview(painter, dialog->control(LogoDialogId::preview)->rect());
    };
    // The close box leaves like "Exit".
    dialog->onClose = [dialog] { logoCommand(dialog, LogoDialogId::exit, kClicked); };

    // The slot is shared with the rest of the stitcher, so what it held before is let go before
    // this list is used.
    desktopStitcher().currentPicture.release();
    fillFisheyeList(dialog, kLogoListMode);
    dialogOpen.logoDialog = true;
    logoDialog = dialog;
    dialog->show();
    return dialog;
}
