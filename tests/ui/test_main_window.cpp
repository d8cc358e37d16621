/*
 * Drives the main window through its menu items, accelerators and close requests, and checks the
 * menu marks, settings and engine state that follow. The window, settings and project are globals,
 * so a test sets the values it needs, opens the window and then reads the same globals back.
 * init() resets that state before a test and cleanup() takes the window down after it. Values
 * meant to shape the window at creation must be set before openMainWindow().
 */
#include <QAction>
#include <QApplication>
#include <QTest>

#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "shell/shell_state.h"
#include "shell/ui/main_window.h"
#include "tests/ui/gui_test_support.h"

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    void openMainWindow()
    {
        createMainWindow();
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
    }
    // Sends the keys to the main window and handles the events they leave behind, so callers can
    // check the result on the next line.
    void press(QKeySequence keys)
    {
        // Accelerators work while one of the program's windows is active.
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
        QTest::keySequence(mainWindow, keys);
        QApplication::processEvents();
    }

private slots:
    // Tests share global state, so what one leaves in settings or project must not reach the next.
    void init() { resetGuiState(); }
    void cleanup()
    {
        closePendingNote();
        destroyMainWindow();
    }

    // Compares text, mark and grey state of the listed items at creation, then checks that
    // enablePanoramaMenus() turns on those that wait for a panorama.
    void menuBarHoldsEveryCommandWithItsState()
    {
        openMainWindow();
        struct Item {
            int id;
            const char* text;
            bool checked, enabled;
        };
        // The state at creation, with the default settings (landscape, automatic compile, sound on).
        const Item items[] = {
            {402, "&Open Fisheyes\tCtrl+O", false, true}, {409, "&Info\tCtrl+N", false, true},
            {429, "&Undo\tCtrl+Z", false, false},         {430, "&Add the Logo\tCtrl+A", false, false},
            {410, "&Save\tCtrl+S", false, false},         {404, "&Exit\tAlt+F4", false, true},
            {522, "&Portait", false, true},               {523, "&Landscape", true, true},
            {509, "&Size 300x224", false, false},         {510, "&Size 320x240", false, false},
            {511, "&Size 360x270", false, false},         {512, "&Size 400x300", true, false},
            {513, "&Size 480x360", false, false},         {514, "&Size 640x480", false, false},
            {444, "&Compile automatic", true, true},      {445, "&Compile manual", false, true},
            {614, "Nadirix\tF7", false, true},            {615, "Sharpen\tF8", false, false},
            {618, "Gaussian\tF9", false, false},          {594, "&Options\tCtrl+T", false, true},
            {478, "&Enable tooltip help", true, true},    {3020, "&Enable line of the seam center", true, true},
            {616, "&Load a user's INI file", false, false}, {617, "&Save a user's INI file", false, false},
            {487, "&Sound support OFF\tCtrl+C", false, true}, {405, "Contents\tF1", false, true},
            {406, "&Equipment documentation\tCtrl+F2", false, true}, {407, "&Quick Start\tCtrl+F3", false, true},
            {479, "&Korvane on the Net\tCtrl+H", false, true}, {442, "&About Stitcher", false, true},
        };
        for (const Item& item : items) {
            QCOMPARE(QString::fromStdString(menuItemText(mainWindow, item.id)), QString(item.text));
            // The item's text is the failure message, which tells the rows of the table apart.
            QVERIFY2(menuItemChecked(mainWindow, item.id) == item.checked, item.text);
            QVERIFY2(menuItemEnabled(mainWindow, item.id) == item.enabled, item.text);
        }
        // These ids name controls in the window as well as menu items, and both must be grey
        // together.
        for (int id : {410, 429, 430, 615})
            QVERIFY(!controlEnabled(mainWindow, id));
        QCOMPARE(QString::fromStdString(controlText(mainWindow, 441)), QString(" transform"));

        enablePanoramaMenus();
        // 509, 512 and 514 stand here for the six size items, 509 to 514.
        for (int id : {429, 430, 410, 509, 512, 514, 615, 618, 616, 617})
            QVERIFY(menuItemEnabled(mainWindow, id));
        for (int id : {410, 429, 430, 615})
            QVERIFY(controlEnabled(mainWindow, id));
    }

    // Checks both directions: settings mark the items at creation, and triggering an item writes
    // the setting and moves the mark. Orientation 1 belongs to item 522 and 2 to 523; compile mode
    // 1 belongs to 444 and 2 to 445.
    void modeMenusFollowTheSettings()
    {
        settings.orientation = 1;
        settings.compileMode = 2;
        settings.soundOff = 1;
        openMainWindow();
        QVERIFY(menuItemChecked(mainWindow, 522) && !menuItemChecked(mainWindow, 523));
        QVERIFY(menuItemChecked(mainWindow, 445) && !menuItemChecked(mainWindow, 444));
        QVERIFY(menuItemChecked(mainWindow, 487));

        menuItem(mainWindow, 444)->trigger();
        QCOMPARE(settings.compileMode, 1);
        QVERIFY(menuItemChecked(mainWindow, 444) && !menuItemChecked(mainWindow, 445));
        menuItem(mainWindow, 523)->trigger();
        QCOMPARE(settings.orientation, 2);
        QVERIFY(menuItemChecked(mainWindow, 523) && !menuItemChecked(mainWindow, 522));
        // Triggering a checked item keeps the program's mark, not Qt's toggle.
        menuItem(mainWindow, 523)->trigger();
        QVERIFY(menuItemChecked(mainWindow, 523));

        // A value that is neither 1 nor 2 leaves both items of the pair unmarked.
        settings.orientation = 0;
        // Item 487 is marked for 1 but not for 5, so the mark is not a plain test for non-zero.
        settings.soundOff = 5;
        // The settings were written directly here, not through a menu command, so the marks have
        // to be brought up to date by hand.
        syncModeMenus();
        QVERIFY(!menuItemChecked(mainWindow, 522) && !menuItemChecked(mainWindow, 523));
        QVERIFY(!menuItemChecked(mainWindow, 487));
    }

    void acceleratorsReachTheirCommandsUnlessGrey()
    {
        openMainWindow();
        // Sound starts on, so the first press takes soundOff from 0 to 1 and the second takes it
        // back to 0.
        press(QKeySequence("Ctrl+C"));
        QCOMPARE(settings.soundOff, 1);
        QVERIFY(menuItemChecked(mainWindow, 487));
        press(QKeySequence("Ctrl+C"));
        QCOMPARE(settings.soundOff, 0);

        bool optionsShown = false;
        // The action is set up before the key press that opens the dialog. It notes that the
        // dialog came and dismisses it with a command.
        actOnNextWindow("optionsDialog", [&optionsShown](QWidget* dialog) {
            optionsShown = true;
            static_cast<PlatformWindow*>(dialog)->command(611, 0); // "Cansel"
        });
        press(QKeySequence("Ctrl+T"));
        QVERIFY(optionsShown);

        // Grey before a panorama exists: the keys do nothing.
        viewsCreated = 1;
        SeenFileDialog seen;
        // This answer stays armed while the commands are grey. An empty title after the first
        // Ctrl+S shows that no file dialog opened, and the same answer then serves the Ctrl+S that
        // follows enablePanoramaMenus().
        answerNextFileDialog(QString(), &seen);
        press(QKeySequence("Ctrl+S"));
        press(QKeySequence("F9"));
        QCOMPARE(seen.title, QString());
        QVERIFY(!menuItemChecked(mainWindow, 618));

        enablePanoramaMenus();
        press(QKeySequence("Ctrl+S"));
        QCOMPARE(seen.title, QString("Save Korvane frame"));
        press(QKeySequence("F9"));
        QVERIFY(menuItemChecked(mainWindow, 618));
        QCOMPARE(project.gaussianOn, 1);
        project.gaussianOn = 0;
    }

    // With busyFlag set, the menu item and its accelerator must both leave the sound setting and
    // mark alone, and a close request must leave the window open.
    void commandsWaitWhileTheEngineIsBusy()
    {
        openMainWindow();
        project.busyFlag = 1;
        menuItem(mainWindow, 487)->trigger();
        press(QKeySequence("Ctrl+C"));
        QCOMPARE(settings.soundOff, 0);
        QVERIFY(!menuItemChecked(mainWindow, 487));
        // No message box answer is armed here, so the refusal has to come without a question.
        mainWindow->close();
        QVERIFY(mainWindowOpen);
        project.busyFlag = 0;
    }

    void exitAsksFirst()
    {
        openMainWindow();
        SeenMessageBox seen;
        // Armed before close(), which does not return until the question is answered.
        answerNextMessageBox(QMessageBox::No, &seen);
        mainWindow->close();
        QCOMPARE(seen.text, QString("Are you sure?"));
        QCOMPARE(seen.caption, QString("Exit IDE"));
        QVERIFY(mainWindowOpen);
        // Answering No must also clear the flag, not just keep the window.
        QCOMPARE(exitConfirmOpen, 0);

        // Filled first so that finding it empty after Yes proves that the exit released it.
        viewerImageMemory.assign(kViewerImageBytes, 0);
        answerNextMessageBox(QMessageBox::Yes);
        // The second round goes through the Exit item instead of close(), so both ways out are
        // seen to ask.
        menuItem(mainWindow, 404)->trigger();
        QVERIFY(!mainWindowOpen);
        QVERIFY(viewerImageMemory.empty());
        exitConfirmOpen = 0;
    }
};

// The static object's constructor adds the class to guiTests() before main() starts, so the loop
// there finds it.
REGISTER_GUI_TEST(MainWindowTest);
#include "test_main_window.moc"
