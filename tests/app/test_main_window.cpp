/*
 * Checks the main window against the menu table and the settings: which items exist, what is grey
 * or marked, and what keys, menu items and closing do. The tests act through real actions,
 * shortcuts and close requests, then read the shared stitcher settings and the menu marks, which
 * have to agree. Each test starts from a reset state and opens the window itself, so that it can
 * change settings first. Dialogs and message boxes get their answers arranged before the command
 * that brings them up, because the command waits for them.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <set>

#include "app/common/desktop_stitcher.h"
#include "app/common/menu_ids.h"
#include "app/shell/main_window_labels.h"
#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "shell/shell_state.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/shell/options_ids.h"
#include "tests/app/gui_test_support.h"
#include "views/viewer_state.h"

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Items whose marks follow the settings rather than the table.
    const std::set<int> modeItems = {MenuId::portrait, MenuId::landscape, MenuId::compileAutomatic,
                                     MenuId::compileManual, MenuId::soundOff};
    // Toolbar buttons that wait for a panorama.
    const std::vector<int> panoramaButtons = {MenuId::save, MenuId::undo, MenuId::addLogo, MenuId::sharpen};

    // Waits until the window is active, since its accelerators depend on that. A failed QVERIFY
    // here marks the test as failed but returns from this helper alone, and the calling test runs
    // on.
    void openMainWindow()
    {
        createMainWindow();
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
    }
    void press(QKeySequence keys)
    {
        // Accelerators work while one of the program's windows is active.
        mainWindow->activateWindow();
        // Activation is asked for on each press, because a dialog may have taken it since the
        // window was opened.
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
        QTest::keySequence(mainWindow, keys);
        QApplication::processEvents();
    }

private slots:
    void init() { resetGuiState(); }
    void cleanup()
    {
        destroyMainWindow();
    }

    void menuBarFollowsItsTable()
    {
        openMainWindow();
        // Walk the table and the menu bar side by side: every popup, separator
        // and item in table order, each item with its text, key hint and state.
        std::vector<QMenu*> open;
        // A stack of the actions not yet matched, with one list for each level of menu now open.
        // The bottom list is the menu bar itself, and the last one belongs to the innermost popup.
        std::vector<QList<QAction*>> pending = {mainWindow->menuBar()->actions()};
        // Runs in step with the stack above and tells whether a level is grey. The flag is passed
        // down, so an item in a grey popup counts as grey even if its own line does not say so.
        std::vector<bool> greyPopup = {false};
        std::set<int> ids;
        // Takes the next action of the innermost menu. It returns null when that menu has run out,
        // so that a missing item is reported by the check that follows and is not read from an
        // empty list.
        auto next = [&]() -> QAction* {
            if (pending.back().isEmpty())
                return nullptr;
            return pending.back().takeFirst();
        };
        for (const MenuLine& line : mainMenuTable()) {
            // Names the table line in a failure message, since one loop checks the whole menu.
            const QByteArray where = QByteArray(line.text) + " " + QByteArray::number(line.id);
            switch (line.entry) {
            case MenuEntry::popup: {
                QAction* action = next();
                QVERIFY2(action && action->menu(), where);
                QCOMPARE(action->text(), QString(line.text));
                // From here on the table's lines are matched against this popup's actions, until
                // its end line.
                pending.push_back(action->menu()->actions());
                greyPopup.push_back(greyPopup.back() || (line.state & miGrey));
                break;
            }
            case MenuEntry::end:
                // An action left over at the end of a popup is one the table does not have.
                QVERIFY2(pending.back().isEmpty(), where);
                pending.pop_back();
                greyPopup.pop_back();
                break;
            case MenuEntry::separator: {
                QAction* action = next();
                QVERIFY2(action && action->isSeparator(), where);
                break;
            }
            case MenuEntry::item: {
                QAction* action = next();
                // The action found by its place in the menu has to be the same one that is found
                // by its id.
                QVERIFY2(action && menuItem(mainWindow, line.id) == action, where);
                // insert tells whether the id was new, so an id used twice in the table fails
                // here.
                QVERIFY2(ids.insert(line.id).second, where);
                const QString hint = line.keyHint ? "\t" + QString(line.keyHint) : QString();
                // The shown text is the table's text, a tab and the key hint; without a hint there
                // is no tab either.
                QCOMPARE(QString::fromStdString(menuItemText(mainWindow, line.id)), QString(line.text) + hint);
                QVERIFY2(menuItemEnabled(mainWindow, line.id) == !(greyPopup.back() || (line.state & miGrey)), where);
                if (!modeItems.count(line.id))
                    QVERIFY2(menuItemChecked(mainWindow, line.id) == bool(line.state & miChecked), where);
                break;
            }
            }
        }
        // Every popup has been closed again, and the menu bar has no entry beyond the table's.
        QCOMPARE(pending.size(), size_t(1));
        QVERIFY(pending.back().isEmpty());

        // Every key hint, and nothing else, is an accelerator of the window.
        std::multiset<QString> hints, keys;
        // Both sides go through QKeySequence, so that a different spelling of the same key does
        // not count as a difference. The multisets also notice a key that is bound twice.
        for (const MenuLine& line : mainMenuTable())
            if (line.entry == MenuEntry::item && line.keyHint)
                hints.insert(QKeySequence(line.keyHint).toString());
        for (QShortcut* shortcut : mainWindow->findChildren<QShortcut*>())
            keys.insert(shortcut->key().toString());
        QVERIFY(hints == keys);

        // The marks the default settings give: landscape, automatic compile, sound on.
        QVERIFY(menuItemChecked(mainWindow, MenuId::landscape) && !menuItemChecked(mainWindow, MenuId::portrait));
        QVERIFY(menuItemChecked(mainWindow, MenuId::compileAutomatic));
        QVERIFY(!menuItemChecked(mainWindow, MenuId::compileManual));
        QVERIFY(!menuItemChecked(mainWindow, MenuId::soundOff));
        // The checked viewer size is the settings' default size index.
        const int defaultSize = desktopStitcher().defaultSettings.viewerSizeIndex;
        // The ids of the viewer sizes follow one another, so the index is added to the base: index
        // 2 is the item two ids after it.
        QVERIFY(menuItemChecked(mainWindow, MenuId::viewerSizeIndexBase + defaultSize));
        for (int id : panoramaButtons)
            QVERIFY(!controlEnabled(mainWindow, id));
        QCOMPARE(QString::fromStdString(controlText(mainWindow, MainId::progressBar)), QString(" transform"));

        // One call releases both the menu items and the toolbar buttons that were grey until now.
        enablePanoramaMenus();
        for (int id : {MenuId::undo, MenuId::addLogo, MenuId::save, MenuId::viewerSize300, MenuId::viewerSize400,
                       MenuId::viewerSize640, MenuId::sharpen, MenuId::gaussian, MenuId::loadUserSettings,
                       MenuId::saveUserSettings})
            QVERIFY(menuItemEnabled(mainWindow, id));
        for (int id : panoramaButtons)
            QVERIFY(controlEnabled(mainWindow, id));
    }

    void modeMenusFollowTheSettings()
    {
        // Set before the window is created, so this checks that the first marks come from the
        // settings. Orientation 1 is portrait and 2 landscape; compile mode 1 is automatic and 2
        // manual.
        desktopStitcher().settings.orientation = 1;
        desktopStitcher().settings.compileMode = 2;
        desktopStitcher().settings.soundOff = 1;
        openMainWindow();
        QVERIFY(menuItemChecked(mainWindow, MenuId::portrait) && !menuItemChecked(mainWindow, MenuId::landscape));
        QVERIFY(menuItemChecked(mainWindow, MenuId::compileManual) && !menuItemChecked(mainWindow, MenuId::compileAutomatic));
        QVERIFY(menuItemChecked(mainWindow, MenuId::soundOff));

        // The other direction: the menu item writes the setting, and the mark moves from one item
        // of the pair to the other.
        menuItem(mainWindow, MenuId::compileAutomatic)->trigger();
        QCOMPARE(desktopStitcher().settings.compileMode, 1);
        QVERIFY(menuItemChecked(mainWindow, MenuId::compileAutomatic) && !menuItemChecked(mainWindow, MenuId::compileManual));
        menuItem(mainWindow, MenuId::landscape)->trigger();
        QCOMPARE(desktopStitcher().settings.orientation, 2);
        QVERIFY(menuItemChecked(mainWindow, MenuId::landscape) && !menuItemChecked(mainWindow, MenuId::portrait));
        // Triggering a checked item keeps the program's mark, not Qt's toggle.
        menuItem(mainWindow, MenuId::landscape)->trigger();
        QVERIFY(menuItemChecked(mainWindow, MenuId::landscape));

        // A value that is neither 1 nor 2 leaves both items of the pair unmarked.
        desktopStitcher().settings.orientation = 0;
        // Sound off is marked for the value 1, not for just any non-zero value, so 5 leaves it
        // unmarked.
        desktopStitcher().settings.soundOff = 5;
        // Writing a setting directly does not move the marks; this call brings them up to date.
        syncModeMenus();
        QVERIFY(!menuItemChecked(mainWindow, MenuId::portrait) && !menuItemChecked(mainWindow, MenuId::landscape));
        QVERIFY(!menuItemChecked(mainWindow, MenuId::soundOff));
    }

    void acceleratorsReachTheirCommandsUnlessGrey()
    {
        openMainWindow();
        // The key switches the setting over, from 0 to 1 and with the second press back to 0.
        press(QKeySequence("Ctrl+C"));
        QCOMPARE(desktopStitcher().settings.soundOff, 1);
        QVERIFY(menuItemChecked(mainWindow, MenuId::soundOff));
        press(QKeySequence("Ctrl+C"));
        QCOMPARE(desktopStitcher().settings.soundOff, 0);

        bool optionsShown = false;
        // The action cancels the dialog, so the key press below can return. The flag proves that
        // the dialog really came up.
        actOnNextWindow("optionsDialog", [&optionsShown](QWidget* dialog) {
            optionsShown = true;
            static_cast<PlatformWindow*>(dialog)->command(OptionsId::cancel, kClicked);
        });
        press(QKeySequence("Ctrl+T"));
        QVERIFY(optionsShown);

        // Grey before a panorama exists: the keys do nothing.
        desktopStitcher().uiHooks.viewsCreated = true;
        SeenFileDialog seen;
        // One arranged answer serves both presses of Ctrl+S. The title stays empty while the item
        // is grey, and the answer is then still waiting for the dialog that comes after the menus
        // are enabled.
        answerNextFileDialog(QString(), &seen);
        press(QKeySequence("Ctrl+S"));
        press(QKeySequence("F9"));
        QCOMPARE(seen.title, QString());
        QVERIFY(!menuItemChecked(mainWindow, MenuId::gaussian));

        enablePanoramaMenus();
        press(QKeySequence("Ctrl+S"));
        QCOMPARE(seen.title, QString("Save Korvane frame"));
        press(QKeySequence("F9"));
        QVERIFY(menuItemChecked(mainWindow, MenuId::gaussian));
        QVERIFY(desktopStitcher().project.gaussianOn);
        desktopStitcher().project.gaussianOn = 0;
    }

    void commandsWaitWhileTheEngineIsBusy()
    {
        openMainWindow();
        // Raised by hand, with no engine work behind it, to see that a menu item, a key and a
        // close request all leave things as they were.
        desktopStitcher().project.busyFlag = true;
        menuItem(mainWindow, MenuId::soundOff)->trigger();
        press(QKeySequence("Ctrl+C"));
        QCOMPARE(desktopStitcher().settings.soundOff, 0);
        QVERIFY(!menuItemChecked(mainWindow, MenuId::soundOff));
        mainWindow->close();
        QVERIFY(mainWindowOpen);
        // No engine run is there to lower the flag, so the test does it.
        desktopStitcher().project.busyFlag = false;
    }

    void exitAsksFirst()
    {
        openMainWindow();
        SeenMessageBox seen;
        // Answering No must leave the window open and also lower the confirmation flag, which the
        // checks below confirm.
        answerNextMessageBox(QMessageBox::No, &seen);
        mainWindow->close();
        QCOMPARE(seen.text, QString("Are you sure?"));
        QCOMPARE(seen.caption, QString("Exit IDE"));
        QVERIFY(mainWindowOpen);
        QVERIFY(!dialogOpen.exitConfirm);

        // Gives the viewer image some pixels, so that finding it empty after the exit shows that
        // leaving the program released it.
        allocateViewerImage(viewerImage);
        answerNextMessageBox(QMessageBox::Yes);
        menuItem(mainWindow, MenuId::exit)->trigger();
        QVERIFY(!mainWindowOpen);
        QVERIFY(viewerImage.pixels.empty());
        // After No the program had lowered this flag; after Yes the test lowers it itself.
        dialogOpen.exitConfirm = false;
    }
};

REGISTER_GUI_TEST(MainWindowTest);
#include "test_main_window.moc"
