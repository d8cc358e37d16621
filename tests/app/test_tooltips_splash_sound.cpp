/*
 * Checks tooltips, the splash screen, sound playback and the drawing of bottom-up bitmaps against
 * the real widgets, modal loops and clock. The tooltip cases create the main window before they
 * look up the tools dialog in windowSet, then ask single controls for their text. The splash cases
 * swap the sound callbacks in desktopStitcher() for a recorder and act from a polling timer, which
 * has to be running before runSplashScreen() blocks. The player cases bypass those callbacks and
 * call playWave directly, changing environment variables for a while to take the audio device
 * away. Because this state is global, the tooltip and splash classes reset it before each test.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

#include "app/common/desktop_stitcher.h"
#include "app/views/positioning_ids.h"
#include "app/common/menu_ids.h"
#include "app/shell/main_window_labels.h"
#include "common/settings_record.h"
#include "app/views/tools_ids.h"
#include "common/sound_cues.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "platform/bitmap_drawing.h"
#include "platform/controls.h"
#include "platform/resources.h"
#include "platform/sound_player.h"
#include "platform/tooltips.h"
#include "shell/splash_effect.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "app/shell/splash_screen.h"
#include "tests/app/gui_test_support.h"
#include "app/views/tooltip_texts.h"
#include "app/views/tooltips.h"
#include "app/views/window_set.h"

namespace {

// A stand-in for the positioning dialog: a few of its controls and its tooltip handler.
PlatformWindow* positioningStandIn()
{
    // The dialog has no parent, so the caller owns it; both tests hold it in a unique_ptr.
    auto* dialog = new PlatformWindow(nullptr, WindowLayout{});
    // Control 2010 is here to give a control that exists but is expected to have an empty tip.
    buildControls(dialog, {{PositioningId::moveLeft, ControlKind::bitmapButton, 0, "left", 0, 0, 16, 15},
                           {PositioningId::savePosition, ControlKind::pushButton, 0, "Save", 20, 0, 30, 15},
                           {2010, ControlKind::pushButton, 0, "Other", 60, 0, 30, 15}});
    // The handler keeps a raw pointer to the dialog, which is fine only because the handler is
    // stored in that same dialog.
    dialog->onNotify = [dialog](TooltipRequest& request) { positioningTooltipText(request, dialog); };
    createPositioningTooltips(dialog);
    return dialog;
}

// An empty result means that no tip would show. Menu ids work here too when the owner is
// mainWindow.
QString tip(PlatformWindow* owner, int id)
{
    return tooltipFor(owner->control(id));
}

} // namespace

class TooltipTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resetGuiState(); }
    // Qt Test runs this even after a failed comparison has returned early from a test, so the main
    // window does not reach the next one.
    void cleanup() { destroyMainWindow(); }

    void textsComeFromTheOwnersTable()
    {
        createMainWindow();
        std::unique_ptr<PlatformWindow> positioning(positioningStandIn());
        PlatformWindow* tools = windowSet.toolsDialogs[kMainIndex];

        QCOMPARE(tip(tools, ToolsId::moveLeft), QString(" Move left for ZENTRA [2][3] on main Zentra window/[360] "));
        QCOMPARE(tip(positioning.get(), PositioningId::moveLeft), QString(" Moving left "));
        QCOMPARE(tip(positioning.get(), PositioningId::savePosition), QString(" Save current position of fisheye circle "));
        QCOMPARE(tip(tools, ToolsId::horizontalAdd), QString("[add] Horizontal \"distance\" corrections "));
        QCOMPARE(tip(tools, ToolsId::clearLogicFill), QString("Select a fill value for the \"Clear Logic\" mode "));
        // Menu captions show without their ampersands.
        QCOMPARE(tip(mainWindow, MenuId::openFisheyes), QString("Open Fisheyes"));
        QCOMPARE(tip(mainWindow, MenuId::addLogo), QString("Add the Logo"));
        QCOMPARE(tip(mainWindow, MenuId::nadirix), QString("Nadirix"));
        // Controls nobody registered show nothing.
        for (int id : {ToolsId::step1, ToolsId::step5, ToolsId::normalise, ToolsId::saveTuning, ToolsId::xPosValue,
                       ToolsId::multiplierCaption})
            QCOMPARE(tip(tools, id), QString());
        QCOMPARE(tip(positioning.get(), 2010), QString());
        QCOMPARE(tip(mainWindow, MainId::fisheyeSize), QString());
    }

    void tooltipHelpMenuAndTheBusyEngineSilenceThem()
    {
        createMainWindow();
        std::unique_ptr<PlatformWindow> positioning(positioningStandIn());
        PlatformWindow* tools = windowSet.toolsDialogs[kMainIndex];

        // Each trigger flips the global tooltipsEnabled, so the second one below brings the tips
        // back for the busy checks.
        menuItem(mainWindow, MenuId::tooltipHelp)->trigger();
        QVERIFY(!tooltipsEnabled);
        QCOMPARE(tip(tools, ToolsId::moveLeft), QString());
        QCOMPARE(tip(mainWindow, MenuId::openFisheyes), QString());
        QCOMPARE(tip(positioning.get(), PositioningId::moveLeft), QString());
        menuItem(mainWindow, MenuId::tooltipHelp)->trigger();
        QVERIFY(tooltipsEnabled);
        QCOMPARE(tip(tools, ToolsId::moveRight), QString(" Move right for ZENTRA [2][3] on main Zentra window/[360] "));

        // While busy only the positioning dialog still explains its controls.
        desktopStitcher().project.busyFlag = true;
        QCOMPARE(tip(tools, ToolsId::moveLeft), QString());
        QCOMPARE(tip(mainWindow, MenuId::openFisheyes), QString());
        QCOMPARE(tip(positioning.get(), PositioningId::moveLeft), QString(" Moving left "));
        desktopStitcher().project.busyFlag = false;
    }
};

class SplashAndSoundTest : public QObject {
    Q_OBJECT

private:
    struct Spy {
        QStringList played;
        int stops = 0;
    };
    // Both callbacks hold spy by reference, so it has to outlive every sound call made through
    // them.
    void spyOnSounds(Spy& spy)
    {
        // An entry reads like "sound0/ocean0 looped"; the other modes are recorded alike, without
        // a suffix.
        desktopStitcher().soundOutput.play = [&spy](const std::string& type, const std::string& name, SoundMode mode) {
            spy.played << QString::fromStdString(type + "/" + name + (mode == SoundMode::looped ? " looped" : ""));
        };
        desktopStitcher().soundOutput.stop = [&spy] { ++spy.stops; };
    }
    // Runs action from within the splash's modal loop as soon as the splash shows.
    static void whenSplashShows(QTimer& poll, std::function<void()> action)
    {
        // The action is captured by copy, since the parameter is gone by the time the modal loop
        // runs. The poll timer is captured by reference and has to live until then.
        QObject::connect(&poll, &QTimer::timeout, [&poll, action] {
            if (splashWindow && splashWindow->isVisible()) {
                // Stopping first keeps a later tick from running the action a second time.
                poll.stop();
                action();
            }
        });
        poll.start(10);
    }
    // Milliseconds of a PCM wave file's data.
    static int waveMilliseconds(const QByteArray& wave)
    {
        // A plain PCM header takes 44 bytes, with the byte rate at offset 28 and the data size at
        // offset 40; a shorter buffer would be read past its end.
        if (wave.size() < 44)
            return 0;
        const auto* header = reinterpret_cast<const uchar*>(wave.constData());
        const quint32 byteRate = qFromLittleEndian<quint32>(header + 28);
        const quint32 dataBytes = qFromLittleEndian<quint32>(header + 40);
        // The product is widened to 64 bits because 32 bits overflow above about 4.29 million data
        // bytes. For example, 1323 bytes at 22050 bytes per second give 60 ms. A zero byte rate
        // yields 0 instead of a division by zero.
        return byteRate == 0 ? 0 : int(quint64(dataBytes) * 1000 / byteRate);
    }

private slots:
    void init() { resetGuiState(); }
    void cleanup() { closeSoundPlayer(); }

    void enterStopsTheSurfAndGoesOn()
    {
        Spy spy;
        spyOnSounds(spy);
        desktopStitcher().settings.soundOff = 1; // the splash loop plays all the same
        QTimer poll;
        // These checks need the live splash, so they run inside its modal loop. The click comes
        // last because it ends the loop, after which splashWindow is null.
        whenSplashShows(poll, [] {
            QCOMPARE(splashWindow->windowTitle(), QString("Korvane Velmora Stitcher"));
            QVERIFY(splashWindow->hasWindowTimer(kSplashTimer));
            QCOMPARE(splash.display.width, 320); // the title picture decoded
            QCOMPARE(splash.display.height, 200);
            qobject_cast<QPushButton*>(splashWindow->control(SplashId::enter))->click();
        });
        QCOMPARE(runSplashScreen(), SplashOutcome::entered);
        // value(0) gives an empty string when nothing was played, so the comparison fails without
        // an index error.
        QCOMPARE(spy.played.value(0), QString("sound0/ocean0 looped"));
        QCOMPARE(spy.stops, 1);
        QVERIFY(!splashWindow);
    }

    void theCloseBoxEndsIt()
    {
        Spy spy;
        spyOnSounds(spy);
        QTimer poll;
        whenSplashShows(poll, [] { splashWindow->close(); });
        QCOMPARE(runSplashScreen(), SplashOutcome::closed);
        // Leaving by the close box sends no stop, whereas Enter sends exactly one.
        QCOMPARE(spy.stops, 0);
    }

    void playerPlaysOneSoundAtATime()
    {
        const QByteArray click = resourceBytes("SOUND11", "Mouse");
        const QByteArray surf = resourceBytes("sound0", "ocean0");
        QVERIFY(click.startsWith("RIFF") && surf.startsWith("RIFF"));

        // A looped sound plays on past its end: the click lasts 60 ms.
        const int clickLength = waveMilliseconds(click);
        // A length of 0 would make the wait below prove nothing, and the upper limit keeps that
        // wait short: 60 ms gives 180 ms.
        QVERIFY(clickLength > 0 && clickLength < 200);
        playWave(click, SoundMode::looped);
        QTest::qWait(3 * clickLength);
        QVERIFY(wavePlaying());
        // A new sound cuts off the loop, and plays once.
        playWave(surf, SoundMode::looped);
        QVERIFY(wavePlaying());
        playWave(click, SoundMode::asynchronous);
        // The click ends by itself after 60 ms. Had the surf loop survived, wavePlaying() would
        // stay true and the two seconds would run out.
        QTRY_VERIFY_WITH_TIMEOUT(!wavePlaying(), 2000);

        QElapsedTimer clock;
        clock.start();
        // Synchronous playback returns only when the sound is over, hence no waiting before the
        // next check. The limit of 900 ms leaves 150 ms of tolerance.
        playWave(resourceBytes("sound10", "exit"), SoundMode::synchronous);
        QVERIFY(!wavePlaying());
        QVERIFY(clock.elapsed() >= 900); // the exit cue lasts 1.05 s

        playWave(surf, SoundMode::looped);
        stopWave();
        QVERIFY(!wavePlaying());
    }

    void withoutAnAudioDeviceEverythingIsSilent()
    {
        // The player is closed first so that the next playWave has to open the device again and
        // meets the changed driver name.
        closeSoundPlayer();
        const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        QElapsedTimer clock;
        clock.start();
        playWave(resourceBytes("sound10", "exit"), SoundMode::synchronous);
        playWave(resourceBytes("sound0", "ocean0"), SoundMode::looped);
        QVERIFY(!wavePlaying());
        stopWave();
        // The exit cue alone would take 1.05 s, so staying under 500 ms shows that the synchronous
        // call did not wait for it.
        QVERIFY(clock.elapsed() < 500);
        // Closed once more, so that nothing set up under the bogus driver name is carried past the
        // restored variable.
        closeSoundPlayer();
        qputenv("SDL_AUDIODRIVER", driver);
        // A missing or broken resource plays nothing either.
        playWave(resourceBytes("sound99", "none"), SoundMode::synchronous);
        // These eight bytes carry the right opening tag but no header behind it.
        playWave(QByteArray("RIFF...."), SoundMode::asynchronous);
        QVERIFY(!wavePlaying());
    }

    // Without a sound server or card the cues stay silent and say nothing on
    // stderr (SDL's ALSA backend would print its failed attempts there).
    void withoutASoundCardNothingIsPrinted()
    {
        // If the file cannot be opened, the test still runs; it is skipped only when the first
        // line is there and does not report missing cards.
        QFile cards("/proc/asound/cards");
        if (cards.open(QIODevice::ReadOnly) && !cards.readLine().contains("no soundcards"))
            QSKIP("this machine has a sound card");
        closeSoundPlayer();
        const QByteArray driver = qgetenv("SDL_AUDIODRIVER"), runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray server = qgetenv("PULSE_SERVER");
        // Sound servers usually put their sockets in the runtime directory, so an empty one hides
        // a running server.
        QTemporaryDir emptyRuntime;
        qunsetenv("SDL_AUDIODRIVER");
        qunsetenv("PULSE_SERVER");
        qputenv("XDG_RUNTIME_DIR", emptyRuntime.path().toUtf8());
        QTemporaryFile errors;
        QVERIFY(errors.open());
        // Flushing here sends text buffered earlier to the real stderr and not into the captured
        // file.
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        // Redirecting the descriptor itself also catches what C libraries print, not just Qt's
        // messages.
        dup2(errors.handle(), STDERR_FILENO);
        playWave(resourceBytes("SOUND11", "Mouse"), SoundMode::asynchronous);
        // The result is only stored here: a failing QVERIFY would return at once and leave stderr
        // redirected and the environment changed.
        const bool playing = wavePlaying();
        // Anything still buffered must reach the temporary file before the descriptor is switched
        // back.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        closeSoundPlayer();
        qputenv("SDL_AUDIODRIVER", driver);
        qputenv("XDG_RUNTIME_DIR", runtime);
        if (!server.isEmpty())
            qputenv("PULSE_SERVER", server);
        QVERIFY(!playing);
        // The duplicated descriptor shares its file position with errors, so it has to be rewound
        // before reading.
        errors.seek(0);
        QCOMPARE(QString::fromUtf8(errors.readAll()), QString());
    }
};

class DrawingTest : public QObject {
    Q_OBJECT

private slots:
    // A bottom-up buffer shows its last row at the top, and stretches to the target.
    void bottomUpBuffersAreDrawnTheRightWayUp()
    {
        // Pixels are 0x00RRGGBB values and the first row in memory is the bottom one.
        const uint32_t pixels[] = {0x00FF0000u, 0x0000FF00u,  // bottom row: red, green
                                   0x000000FFu, 0xAAFFFFFFu}; // top row: blue, white (fourth byte ignored)
        QImage canvas(4, 4, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        drawBottomUpPixels(painter, pixels, 2, 2, QRectF(0, 0, 4, 4), false);
        painter.end();
        // Each source pixel covers a 2 by 2 block of the canvas. The top left block therefore
        // shows the third element, blue, and the bottom left block, sampled at (1, 3), the first,
        // red.
        QCOMPARE(canvas.pixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(canvas.pixel(3, 1), qRgb(255, 255, 255));
        QCOMPARE(canvas.pixel(1, 3), qRgb(255, 0, 0));
        QCOMPARE(canvas.pixel(2, 2), qRgb(0, 255, 0));
    }
};

REGISTER_GUI_TEST(DrawingTest);
REGISTER_GUI_TEST(TooltipTest);
REGISTER_GUI_TEST(SplashAndSoundTest);
#include "test_tooltips_splash_sound.moc"
