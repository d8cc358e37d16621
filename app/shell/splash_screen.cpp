/*
 * Runs the title screen as a modal window and reports how it was left. A timer steps the water
 * effect and repaints the picture pane, and painting that pane in turn draws the picture and moves
 * the dots. The shared splash record carries the pictures and dots between these handlers, while
 * the handlers for the button and the close box end the loop through a local flag.
 */
#include "app/shell/splash_screen.h"

#include <QPainter>
#include <QPushButton>
#include <chrono>

#include "imaging/decode_picture.h"
#include "app/common/desktop_sound.h"
#include "platform/bitmap_drawing.h"
#include "platform/resources.h"
#include "platform/shell_services.h"
#include "shell/program_info.h"
#include "shell/splash_effect.h"

PlatformWindow* splashWindow = nullptr;

namespace {

// Seconds on a clock that never jumps (a clock of the day would stop the surf at midnight).
double splashClock()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void loadTitle()
{
    const QByteArray jpeg = resourceBytes("JPEG", "TITLE");
    PixelStore pixels;
    int32_t width = 0, height = 0;
    // Releasing first means that a failed decode leaves no earlier title behind; the source then
    // stays as release() left it.
    splash.source.release();
    if (decodePictureBytes(reinterpret_cast<const uint8_t*>(jpeg.constData()), static_cast<size_t>(jpeg.size()),
                           RowOrder::bottomUp, pixels, width, height)) {
        splash.source.width = width;
        splash.source.height = height;
        splash.source.pixels.swap(pixels);
    }
    // The painter reads display, not source, so display has to start as a copy of the picture.
    splash.display = splash.source;
}

void paintPicture(QPainter& painter)
{
    drawBottomUpPixels(painter, splash.display.data(), splash.display.width, splash.display.height,
                       QRectF(0, 0, splash.display.width, splash.display.height), false);
    // The dots advance once per paint, so their speed follows how often the pane is repainted,
    // normally by the timer.
    moveSplashDots();
    for (int x : splash.rightDots) {
        painter.setPen(QColor::fromRgb(rightDotColour(x)));
        painter.drawPoint(x, kDotRow);
    }
    for (int x : splash.leftDots) {
        painter.setPen(QColor::fromRgb(leftDotColour(x)));
        painter.drawPoint(x, kDotRow);
    }
}

} // namespace

const std::vector<ControlEntry>& splashControlTable()
{
    using K = ControlKind;
    static const std::vector<ControlEntry> table = {
        {SplashId::enter, K::pushButton, 0, "Enter", 182, 127, 33, 14},
        {SplashId::picture, K::pane, 0, "", 1, 1, 215, 125},
        {2004, K::label, csCentred, programVersion, 2, 128, 42, 13, rgb(255, 255, 0), rgb(127, 0, 0)},
    };
    return table;
}

SplashOutcome runSplashScreen()
{
    const double start = splashClock();
    loadTitle();

    WindowLayout layout;
    layout.caption = programTitle;
    layout.w = 217;
    layout.h = 144;
    layout.style = wsCaption | wsSystemMenu;
    layout.backColour = rgb(128, 128, 128);
    layout.icon = "VIDEO";
    layout.centred = true;
    // The window has no parent, so this function deletes it itself after the loop.
    auto* window = new PlatformWindow(nullptr, layout);
    window->setWindowModality(Qt::ApplicationModal);
    splashWindow = window;
    buildControls(window, splashControlTable());
    window->defaultButton = SplashId::enter;
    if (auto* enter = qobject_cast<QPushButton*>(window->control(SplashId::enter)))
        enter->setDefault(true);
    placeSplashDots();
    splash.surfPlaying = false;

    bool running = true;
    SplashOutcome outcome = SplashOutcome::closed;
    window->onPaint = [](int id, QPainter& painter) {
        if (id == SplashId::picture)
            paintPicture(painter);
    };
    window->onTimer = [window, start](int id) {
        if (id != kSplashTimer)
            return;
        splashWaterStep(desktopStitcher().soundOutput, desktopStitcher().settings, splashClock() - start);
        if (QWidget* picture = window->control(SplashId::picture))
            picture->repaint();
    };
    // The handler refers to locals of this function; that works because the window is deleted
    // before they go out of scope.
    window->onCommand = [&](int id, int) {
        if (id != SplashId::enter)
            return;
        stopSound(desktopStitcher().soundOutput);
        outcome = SplashOutcome::entered;
        running = false;
    };
    window->onClose = [&] {
        outcome = SplashOutcome::closed;
        running = false;
    };

    // A tick every 100 ms gives about ten steps and repaints a second.
    window->setWindowTimer(kSplashTimer, 100);
    playSplashLoop(desktopStitcher().soundOutput);
    window->show();
    runModalLoop([&] { return running; });

    // Cleared before the delete, so that splashWindow does not point to a destroyed window.
    splashWindow = nullptr;
    delete window;
    splash.source.release();
    splash.display.release();
    return outcome;
}
