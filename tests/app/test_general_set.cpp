// A set of four shots through the desktop program: the set dialog offers 3,
// 4, 6 and 8 shots and opens it the general way, Auto align brings it nearer
// its truth, and a roll correction of one shot previews, fixes and undoes as
// the three-part corrections do.

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <filesystem>

#include "app/acquisition/set_dialog.h"
#include "app/common/desktop_stitcher.h"
#include "app/common/menu_ids.h"
#include "app/shell/general_set.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "common/control_codes.h"
#include "common/settings_record.h"
#include "app/views/tools_ids.h"
#include "app/views/window_set.h"
#include "engine/ui_hooks.h"
#include "engine/panorama_project.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "tests/app/gui_test_support.h"
#include "tools/synth/synth_rig.h"
#include "tools/synth/synth_set.h"
#include "tools/synth/synth_trial.h"
#include "app/views/tools_commands.h"

// The one test below is a chain: opening, aligning, rolling and undoing each start from the state
// the step before left. A step added in the middle shifts what the later undo calls take back.
class GeneralSetTest : public QObject {
    Q_OBJECT

private:
    std::filesystem::path folder;
    // The panorama rendered straight from the scene, 300 rows high like the stitched one, and the
    // measure for the scores.
    PixelBuffer truth;

    // Hands a button's id straight to the command handler as coming from the main tools dialog, so
    // no button has to be found or clicked.
    static void tools(int id)
    {
        ToolsCommand command;
        command.dialog = kMainTools;
        command.id = id;
        toolsCommand(desktopStitcher(), command);
    }

private slots:
    void initTestCase()
    {
        // The process id in the name keeps test runs at the same time out of each other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("velmora-gui-general-set-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(folder);
        // Four shots 90 degrees apart, the second and fourth turned off
        // their nominal headings, one tilted, the camera level otherwise.
        LensModel lens;
        // The field of view comes from an image circle of 0.94 * 300 = 282 pixels in a picture 300
        // high. The rig below takes the same diameter; changing one without the other would make
        // lens and pictures disagree.
        lens.fieldOfView = loadStepFieldOfView(0.94 * 300, 300);
        SynthRigOptions options;
        options.geometry = evenSynthRig(lens, 4, 400, 300, 0.94 * 300);
        // Indexes count from 0, so these are shots 2, 4 and 3. The offsets of 3, -2.5 and 1.5
        // degrees are the errors that opening by nominal headings leaves in and that the alignment
        // has to reduce.
        options.geometry.shots[1].pose.yaw += 3;
        options.geometry.shots[3].pose.yaw -= 2.5;
        options.geometry.shots[2].pose.pitch = 1.5;
        options.quality.supersampling = 1;
        options.folder = folder.string();
        options.firstName = "room0001.jpg";
        // The truth is not written among the shots; it is rendered into memory below from the same
        // scene and quality.
        options.writeTruth = false;
        const SynthScene scene;
        QCOMPARE(QString::fromStdString(writeSynthRig(scene, options)), QString());
        renderSynthTruth(scene, 300, options.quality, truth);
    }
    void cleanupTestCase() { std::filesystem::remove_all(folder); }
    void init() { resetGuiState(); }
    void cleanup() { destroyMainWindow(); }

    void opensAlignsAndCorrectsAFourShotSet()
    {
        createMainWindow();
        desktopStitcher().fisheyeFolder = folder.string() + "/";
        QStringList offered;
        // Set up before the menu command, which opens the dialog. The action notes the offered
        // counts, picks row 1 (4 shots), sends the selection change itself and then presses Open,
        // so that the count is in place when the set opens.
        actOnNextWindow("fisheyeSetDialog", [&offered](QWidget* widget) {
            auto* dialog = static_cast<PlatformWindow*>(widget);
            if (auto* shots = qobject_cast<QComboBox*>(dialog->control(setdlg::kShots)))
                for (int i = 0; i < shots->count(); ++i)
                    offered << shots->itemText(i).trimmed();
            selectItem(dialog, setdlg::kShots, 1);
            dialog->command(setdlg::kShots, kSelectionChange);
            dialog->command(setdlg::kOpen, kClicked);
        });
        mainCommand(MenuId::openFisheyes, 0);
        // The list is filled inside the dialog's action, so this also fails if the dialog never
        // came up.
        QCOMPARE(offered, (QStringList{"3 shots", "4 shots", "6 shots", "8 shots"}));
        QVERIFY(desktopStitcher().project.generalSet);
        QVERIFY(menuItemEnabled(mainWindow, MenuId::autoAlign));
        QCOMPARE(desktopStitcher().project.panorama.width, 600);
        QCOMPARE(desktopStitcher().project.panorama.height, 300);
        const PanoramaScore plain = scorePanorama(desktopStitcher().project, truth);

        mainCommand(MenuId::autoAlign, 0);
        QCOMPARE(desktopStitcher().project.busyFlag, false);
        const PanoramaScore aligned = scorePanorama(desktopStitcher().project, truth);
        // At least half a decibel is asked for, so that a tiny numerical change does not pass as
        // an improvement.
        QVERIFY2(aligned.wholePsnr > plain.wholePsnr + 0.5,
                 qPrintable(QString("%1 -> %2 dB").arg(plain.wholePsnr).arg(aligned.wholePsnr)));
        const PixelStore alignedPixels = desktopStitcher().project.panorama.pixels;

        // Shot 2's roll: previewed, dropped by undo, previewed again and fixed.
        tools(ToolsId::workArea3);
        tools(ToolsId::rotateRight);
        QVERIFY(desktopStitcher().project.panorama.pixels != alignedPixels);
        // The roll is a preview that has not been fixed, so this undo drops the preview and leaves
        // the alignment in place.
        mainCommand(MenuId::undo, 0);
        QVERIFY(desktopStitcher().project.panorama.pixels == alignedPixels);
        tools(ToolsId::rotateRight);
        tools(ToolsId::rotateRight);
        // Fixing makes the two previewed turns one undo step: a single undo further down returns
        // to the aligned pixels.
        tools(ToolsId::fixRotation);
        const PixelStore rolled = desktopStitcher().project.panorama.pixels;
        // The Zentra view gaining focus shows the chosen shot's roll, not a part's rotation.
        callHook(desktopStitcher().uiHooks.partValuesChanged);
        char roll[16];
        std::snprintf(roll, sizeof roll, "%.2f", desktopGeneralSet().session.fixed.shots[size_t(desktopGeneralSet().session.shot)].pose.roll);
        QCOMPARE(QString::fromStdString(controlText(windowSet.toolsDialogs[kZentraIndex], ToolsId::rotationValue)),
                 QString(roll));
        // With a roll of zero the comparison above could pass on a field that was never updated.
        QVERIFY(QString(roll) != "0.00");
        QVERIFY(rolled != alignedPixels);
        // The three-part corrections leave the panorama alone.
        tools(ToolsId::horizontalAdd);
        tools(ToolsId::morph);
        QVERIFY(desktopStitcher().project.panorama.pixels == rolled);
        // This undo has to take back the roll, which shows that the two ignored corrections left
        // no undo step of their own.
        mainCommand(MenuId::undo, 0);
        QVERIFY(desktopStitcher().project.panorama.pixels == alignedPixels);
        mainCommand(MenuId::undo, 0); // the alignment
        QVERIFY(scorePanorama(desktopStitcher().project, truth).wholePsnr < aligned.wholePsnr - 0.5);
    }
};

REGISTER_GUI_TEST(GeneralSetTest);
#include "test_general_set.moc"
