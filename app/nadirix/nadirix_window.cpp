/*
 * Runs the converter as one dialog whose state lives in file-scope variables, so only one can
 * exist at a time. Creating it lists the current folder and reads the first logo into logoSource;
 * later selections and Browse replace that picture, and both the preview and Convert work from it.
 * Commands arrive through dialogCommand. Ending the dialog clears dialogOpen, which is the
 * condition that keeps the modal loop in runNadirix going.
 */
#include "app/nadirix/nadirix_window.h"

#include <QDir>
#include <QPainter>
#include <qdrawutil.h>

#include "imaging/decode_picture.h"
#include "common/sound_cues.h"
#include "logo_converter/logo_folder.h"
#include "logo_converter/logo_strip.h"
#include "app/nadirix/nadirix_about_box.h"
#include "platform/bitmap_drawing.h"
#include "platform/cursors.h"
#include "platform/resources.h"
#include "platform/shell_services.h"
#include "platform/sound_player.h"

namespace {

// Sizes that keep Convert refused while the folder holds no logo.
constexpr int32_t kNoLogoSide = 240;
// The completion box shows at most this many characters of the path, from its end.
constexpr size_t kShownPathChars = 127;

constexpr Colour kYellow = rgb(255, 255, 0);

// Null until createNadirixDialog and again after endDialog; the helpers below use it unchecked, so
// they may run only in between.
PlatformWindow* dialog = nullptr;
bool dialogOpen = false;
std::string listedFolder; // ends in exactly one "/"
LogoSource logoSource; // the picture the dialog shows and converts
// Holds the entries in the order of the list box's rows, so a row number is also an index here.
std::vector<LogoFileEntry> logoFiles;
QCursor handCursor;

// Strips spaces only, at both ends; text of nothing but spaces gives an empty string. For "  a b "
// first is 2 and the last non-space is at 4, so 3 characters are kept: "a b".
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The one test behind both the Convert button's state and convert() itself. Both sides must equal
// kLogoSide exactly.
bool logoAdmissible()
{
    return logoSource.width == kLogoSide && logoSource.height == kLogoSide;
}

// The preview stretches the top-left 500 x 500 pixels of the picture in the
// buffer over the whole control. Its rows are laid out at the picture's own
// width, so that a refused picture still shows as itself.
void paintPreview(QPainter& painter)
{
    const QRect area(QPoint(0, 0), QSize(painter.device()->width(), painter.device()->height()));
    painter.fillRect(area, Qt::black);
    // The limits keep a small picture from being read past its own edges: one of 300 x 800 gives
    // 300 columns and 500 rows, with a row length of 300.
    drawTopDownPixels(painter, logoSource.pixels.data(), std::min(logoSource.pictureWidth, kLogoSide),
                      std::min(logoSource.pictureHeight, kLogoSide), logoSource.pictureWidth, area);
    // Drawn last so that the sunken border lies over the picture's edge.
    qDrawShadePanel(&painter, area, dialog->palette(), true, 2);
}

// Reads the file whole and decodes it; the status line tells the size check.
void readLogo(const std::string& path)
{
    std::vector<uint8_t> bytes;
    readFileBytes(path.c_str(), bytes);
    // Must come before the Convert button is set, because loading changes the sizes that
    // logoAdmissible() tests.
    setControlText(dialog, NadirixId::status, loadLogoPicture(logoSource, bytes));
    enableControl(dialog, NadirixId::convert, logoAdmissible());
    if (QWidget* preview = dialog->control(NadirixId::preview))
        preview->update();
}

void readSelectedLogo()
{
    const int row = selectedItem(dialog, NadirixId::fileList);
    if (row < 0 || row >= static_cast<int>(logoFiles.size()))
        return;
    setBusyCursor(true);
    // The row shows the entry's listed text, but the file is opened by its fileName, joined
    // directly to the folder's closing slash.
    readLogo(listedFolder + logoFiles[static_cast<size_t>(row)].fileName);
    setBusyCursor(false);
}

void fillList()
{
    logoFiles = listLogoFiles(listedFolder);
    std::vector<std::string> names;
    for (const LogoFileEntry& entry : logoFiles)
        names.push_back(entry.listed);
    setListItems(dialog, NadirixId::fileList, names);
    selectItem(dialog, NadirixId::fileList, 0);
}

// A new folder shows its first logo at once: the list's selection is made by
// the program, and clicking the selected item again would not read it.
void browse()
{
    const std::string chosen = chooseFolder(dialog, listedFolder, "Select Folder");
    // An empty result means no folder was chosen; the list, label and picture stay as they were.
    if (chosen.empty())
        return;
    listedFolder = withOneTrailingSlash(chosen);
    fillList();
    setControlText(dialog, NadirixId::folderLabel, " " + trimmed(listedFolder));
    readSelectedLogo();
}

void convert()
{
    if (!logoAdmissible())
        return;
    const std::string name = saveFileDialog(dialog, "Save Logo", QDir::currentPath().toStdString(),
                                            "Korvane Logo Files (*.JPG)");
    if (name.empty())
        return;
    // Redraws at once where the save dialog had covered the window, since the conversion that
    // follows holds up the event loop.
    dialog->repaint();
    if (!convertLogo(logoSource, name)) {
        setControlText(dialog, NadirixId::status, " Cannot write the logo strip: " + name);
        return;
    }
    playSoundCue(nadirixSoundOutput(), "sound6", "ok");
    playSoundCue(nadirixSoundOutput(), "sound6", "ok");
    // Keeps the end of the path, where the file name is: 130 characters lose their first 3. The
    // size test also stops the unsigned subtraction from wrapping on short names.
    const std::string shown = name.size() > kShownPathChars ? name.substr(name.size() - kShownPathChars) : name;
    messageBox(dialog, trimmed(shown), "Save Logo Completed", MessageButtons::ok, MessageIcon::information);
}

// Serves both Exit and the close box. The window may still be inside its own handler here, so
// deleteLater() puts off its destruction until control is back in the event loop.
void endDialog()
{
    dialogOpen = false;
    dialog->hide();
    dialog->deleteLater();
    dialog = nullptr;
}

void dialogCommand(int id, int code)
{
    switch (id) {
    case NadirixId::fileList:
        if (code == kSelectionChange)
            readSelectedLogo();
        break;
    case NadirixId::browse: browse(); break;
    case NadirixId::about: showNadirixAboutBox(dialog, handCursor); break;
    case NadirixId::convert: convert(); break;
    case NadirixId::exit: endDialog(); break;
    default: break;
    }
}

} // namespace

const std::vector<ControlEntry>& nadirixControlTable()
{
    using K = ControlKind;
    static const std::vector<ControlEntry> table = {
        {NadirixId::preview, K::pane, 0, "", 5, 5, 200, 180},
        {NadirixId::fileList, K::listBox, csVScroll | csClientEdge, "", 215, 5, 170, 170, rgb(0, 0, 0), rgb(240, 230, 255)},
        {NadirixId::browse, K::pushButton, 0, "Browse...", 215, 170, 50, 14},
        {NadirixId::about, K::pushButton, 0, "About", 275, 170, 50, 14},
        {NadirixId::convert, K::pushButton, 0, "Convert", 335, 170, 50, 14},
        {NadirixId::folderLabel, K::label, csSunken, " ", 5, 188, 380, 12, kYellow, rgb(0, 0, 255)},
        {NadirixId::status, K::label, csSunken, "", 5, 204, 300, 12, rgb(0, 255, 0), rgb(0, 0, 150)},
        {NadirixId::exit, K::pushButton, 0, "Exit", 335, 204, 50, 13},
        {NadirixId::noteCaption, K::label, csCentred, "Note:", 5, 222, 25, 10, kYellow, rgb(255, 0, 0)},
        {NadirixId::noteText, K::label, 0, "Use only square images, with the size 500x500 pixels.", 32, 222, 200, 10, kYellow},
    };
    return table;
}

PlatformWindow* createNadirixDialog()
{
    logoSource = LogoSource{};
    // Gives the preview a zeroed buffer before any file has been read. The cast makes the product
    // a size_t calculation.
    logoSource.pixels.assign(static_cast<size_t>(kLogoSide) * kLogoSourceRows, 0u);
    handCursor = resourceCursor("H_POINT");
    listedFolder = withOneTrailingSlash(QDir::currentPath().toStdString());

    WindowLayout layout;
    layout.caption = "Korvane Logo Converter Utility";
    layout.w = 394;
    layout.h = 255;
    layout.style = wsCaption | wsSystemMenu | wsMinimiseBox;
    layout.icon = "VIDEO";
    layout.backColour = rgb(0, 20, 125);
    layout.centred = true;
    dialog = new PlatformWindow(nullptr, layout);
    buildControls(dialog, nadirixControlTable());
    setControlText(dialog, NadirixId::folderLabel, " " + QDir::currentPath().toStdString());
    dialog->onCommand = dialogCommand;
    dialog->onPaint = [](int, QPainter& painter) { paintPreview(painter); };
    dialog->onClose = endDialog;

    // With no logo to read, these 240s remain and fail the test against 500. They must be set
    // before readSelectedLogo(), or they would overwrite the size of a logo just read.
    logoSource.width = logoSource.height = kNoLogoSide;
    fillList();
    readSelectedLogo();
    // Needed for an empty folder, where readSelectedLogo() returns before it reaches the button.
    enableControl(dialog, NadirixId::convert, logoAdmissible());
    dialogOpen = true;
    dialog->show();
    return dialog;
}

const LogoSource& nadirixLogoSource() { return logoSource; }

// Created on first use and shared by every caller, so the handlers runNadirix() installs are the
// ones convert() plays through.
SoundOutput& nadirixSoundOutput()
{
    static SoundOutput soundOutput;
    return soundOutput;
}

bool nadirixDialogOpen()
{
    return dialogOpen;
}

int runNadirix()
{
    nadirixSoundOutput().play = [](const std::string& type, const std::string& name, SoundMode mode) {
        playWave(resourceBytes(type, name), mode);
    };
    nadirixSoundOutput().stop = [] { stopWave(); };
    createNadirixDialog();
    // dialogOpen is already true here because createNadirixDialog() sets it; otherwise the loop's
    // condition would fail from the start.
    runModalLoop([] { return dialogOpen; });
    return 0;
}
