/*
 * Lets the user lay a square frame and its circle over the fisheye picture, then returns whether
 * to stitch or cancel. The buttons and the mouse filter change the same frame offsets and working
 * focus in the stitcher's positioning state and ask for a repaint; paintPositioning turns these
 * into screen positions and refreshes the position labels. Offsets are kept in picture pixels and
 * divided by the display scale for drawing. runPositioningDialog owns the window and waits until
 * dialogResult is no longer 0.
 */
#include "app/views/positioning_dialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTime>
#include <cstdio>
#include <cstdlib>

#include "acquisition/fisheye_positioning.h"
#include "app/common/desktop_stitcher.h"
#include "app/views/positioning_ids.h"
#include "common/rounding.h"
#include "common/settings_record.h"
#include "app/common/desktop_sound.h"
#include "platform/bitmap_drawing.h"
#include "platform/controls.h"
#include "platform/cursors.h"
#include "platform/shell_services.h"
#include "app/views/tooltips.h"
#include "engine/settings_save.h"

namespace {

namespace P = PositioningId;
constexpr int kPictureArea = kPositioningPictureArea;
using K = ControlKind;

constexpr Colour kYellow = rgb(255, 255, 0);
constexpr Colour kBlue = rgb(0, 0, 255);
constexpr Colour kLockOn = rgb(255, 0, 0);
constexpr Colour kLockOff = rgb(120, 50, 20);
constexpr double kFocusStep = 0.001f; // a single-precision constant
// The clock ticks on a timer of its own, so that it runs without input.
constexpr int kClockTimer = 1;
constexpr int kClockMilliseconds = 1000;
constexpr int kSquare = 480; // screen pixels of the frame's side
constexpr int kHalfSquare = 240;

// A QPointer turns null by itself when the window is deleted, so positioningDialog() needs no
// clearing.
QPointer<PlatformWindow> dialog;
// 0 means the dialog is still open; any other value ends the modal loop.
int dialogResult = 0;

// One set of sizes per orientation; the shorter picture side is 480 pixels in both, the side of
// the frame's square.
struct Layout {
    int x, y, w, h;
    int areaW, areaH;         // dialog units of the picture area
    int pictureW, pictureH;   // pixels the picture is drawn at
    int panelX, panelH;
};
constexpr Layout kLandscapeLayout{20, 50, 508, 335, 426, 295, 640, 480, 442, 325};
constexpr Layout kPortraitLayout{20, 0, 408, 437, 320, 394, 480, 640, 342, 405};

bool portrait()
{
    return desktopStitcher().settings.orientation == kPortrait;
}

std::vector<ControlEntry> controlTable()
{
    // The table is built anew on each call, so it follows the orientation set at that moment.
    const Layout& l = portrait() ? kPortraitLayout : kLandscapeLayout;
    // Side panel columns and rows: the portrait layout moves them 100 units left and lower down.
    const int px = portrait() ? 345 : 445;
    const int keyX[3] = {px, px + 18, px + 36};
    const int keyY[3] = {portrait() ? 355 : 272, portrait() ? 372 : 290, portrait() ? 389 : 308};
    const int lockY = portrait() ? 300 : 212, optionsY = portrait() ? 313 : 228, zoomY = portrait() ? 345 : 260;
    const int labelsY = portrait() ? 419 : 313, boxY = portrait() ? 414 : 308;
    const int saveY = portrait() ? 415 : 308, saveW = portrait() ? 25 : 37, saveH = portrait() ? 18 : 17;
    return {
        {kPictureArea, K::pane, 0, "", 5, 5, l.areaW, l.areaH},
        {P::sidePanel, K::label, 0, "", l.panelX, 5, 61, l.panelH, kNoColour, rgb(0, 128, 197)},
        {P::clock, K::label, csCentred, "", px - 1, 7, 57, 11, rgb(0, 255, 0), rgb(0, 0, 127)},
        {P::autoLockLabel, K::label, csCentred, "", px, lockY, 54, 11, kYellow, kLockOff},
        {P::focusStep1, K::optionButton, csGroup, "zoom+ 1x1", px, optionsY, 52, 9, kYellow, kBlue},
        {P::focusStep1 + 1, K::optionButton, 0, "zoom+ 1x2", px, optionsY + 10, 52, 9, kYellow, kBlue},
        {P::focusStep1 + 2, K::optionButton, 0, "zoom+ 1x3", px, optionsY + 20, 52, 9, kYellow, kBlue},
        {P::focusLabel, K::label, csCentred, "", px, zoomY, 54, 11, kYellow, rgb(20, 50, 120)},
        {P::focusDecrease, K::bitmapButton, 0, "DLEFT", keyX[0], keyY[0], 18, 17},
        {P::moveUp, K::bitmapButton, 0, "UP", keyX[1], keyY[0], 18, 17},
        {P::focusIncrease, K::bitmapButton, 0, "DRIGHT", keyX[2], keyY[0], 18, 17},
        {P::moveLeft, K::bitmapButton, 0, "LEFT", keyX[0], keyY[1], 18, 17},
        {P::runStitching, K::bitmapButton, 0, "STOP", keyX[1], keyY[1], 18, 17},
        {P::moveRight, K::bitmapButton, 0, "RIGHT", keyX[2], keyY[1], 18, 17},
        {P::savedPosition, K::bitmapButton, 0, "CENTER", keyX[0], keyY[2], 18, 17},
        {P::moveDown, K::bitmapButton, 0, "DOWN", keyX[1], keyY[2], 18, 17},
        {P::autoLock, K::bitmapButton, 0, "BRIT", keyX[2], keyY[2], 18, 17},
        {P::horizontalPosition, K::label, csCentred, "", 8, labelsY, 70, 11, kYellow, kBlue},
        {P::verticalPosition, K::label, csCentred, "", 80, labelsY, 70, 11, kYellow, kBlue},
        {-1, K::etchedFrame, 0, "", 4, boxY, 149, 20},
        {P::savePosition, K::pushButton, 0, "save", 160, saveY, saveW, saveH},
    };
}

std::string focusText(float focus)
{
    char text[32];
    std::snprintf(text, sizeof text, "zoom=%.3f", static_cast<double>(focus));
    return text;
}

// The mask "-####;+####": the sign shown is the opposite of the value's.
std::string fishText(const char* caption, int32_t value)
{
    // Zero counts as positive, so 12 reads "-12", -5 reads "+5" and 0 reads "-0"; widening to 64
    // bits first lets abs() take the smallest int32_t without overflow.
    return caption + std::string(value >= 0 ? "-" : "+") + std::to_string(std::abs(static_cast<int64_t>(value)));
}

void refreshZoomLabel(PlatformWindow* window)
{
    setControlText(window, P::focusLabel, focusText(desktopStitcher().positioning.workingFocus));
}

void showAutoLock(PlatformWindow* window)
{
    const bool on = desktopStitcher().settings.autoLock == 1;
    setControlText(window, P::autoLockLabel, std::string("Auto Lock=") + (on ? "On" : "Off"));
    setControlColours(window, P::autoLockLabel, kYellow, on ? kLockOn : kLockOff);
}

void releaseAutoLock(PlatformWindow* window)
{
    SettingsRecord& settings = desktopStitcher().settings;
    // Without an active lock nothing changes, so the manual controls can call this every time.
    // With one, the working focus falls back to savedFocus, which a caller must have updated first
    // if its own focus is to survive.
    if (settings.autoLock != 1)
        return;
    settings.autoLock = 0;
    showAutoLock(window);
    desktopStitcher().positioning.workingFocus = settings.savedFocus;
    refreshZoomLabel(window);
}

void repaintArea(PlatformWindow* window)
{
    if (QWidget* area = window->control(kPictureArea))
        area->update();
}

void stepFocus(PlatformWindow* window, int direction)
{
    FisheyePositioning& positioning = desktopStitcher().positioning;
    // The sum is formed in double and then rounded to float: at multiplier 3, one step down takes
    // 0.950 to about 0.947.
    positioning.workingFocus =
        static_cast<float>(positioning.workingFocus + direction * positioning.focusStepMultiplier * kFocusStep);
    // Must come before releaseAutoLock, which copies savedFocus back into workingFocus; otherwise
    // a step taken under the lock would be lost.
    desktopStitcher().settings.savedFocus = positioning.workingFocus;
    refreshZoomLabel(window);
    releaseAutoLock(window);
    repaintArea(window);
}

void moveFrame(PlatformWindow* window, int dx, int dy)
{
    FisheyePositioning& positioning = desktopStitcher().positioning;
    // A press moves the frame by one picture pixel, whatever the zoom step; on screen that is 1 /
    // scale pixels, so several presses may pass before the drawing shifts.
    positioning.frameOffsetX += dx;
    positioning.frameOffsetY += dy;
    refreshZoomLabel(window);
    // With the lock left on, the next paint would run lockFrameOnCircle on these offsets before
    // drawing them.
    releaseAutoLock(window);
    repaintArea(window);
}

void positioningCommand(PlatformWindow* window, int id)
{
    FisheyePositioning& positioning = desktopStitcher().positioning;
    SettingsRecord& settings = desktopStitcher().settings;
    switch (id) {
    case P::runStitching:
        playDesktopCue("sound9", "load");
        dialogResult = kPositioningRun;
        break;
    case P::savePosition:
        playDesktopCue("sound11", "mouse");
        settings.savedOffsetX = positioning.frameOffsetX;
        settings.savedOffsetY = positioning.frameOffsetY;
        settings.savedFocus = positioning.workingFocus;
        saveSettingsFile(desktopStitcher(), SettingsWriteMode::truncate);
        break;
    case P::focusStep1:
    case P::focusStep1 + 1:
    // The button ids are consecutive, so the id itself gives the multiplier: focusStep1 + 2 gives
    // 3.
    case P::focusStep1 + 2: positioning.focusStepMultiplier = id - P::focusStep1 + 1; break;
    case P::focusDecrease: stepFocus(window, -1); break;
    case P::focusIncrease: stepFocus(window, 1); break;
    case P::moveLeft: moveFrame(window, -1, 0); break;
    case P::moveRight: moveFrame(window, 1, 0); break;
    case P::moveUp: moveFrame(window, 0, -1); break;
    case P::moveDown: moveFrame(window, 0, 1); break;
    case P::savedPosition:
        playDesktopCue("sound11", "mouse");
        positioning.frameOffsetX = settings.savedOffsetX;
        positioning.frameOffsetY = settings.savedOffsetY;
        positioning.workingFocus = settings.savedFocus;
        repaintArea(window);
        break;
    case P::autoLock:
        settings.autoLock = settings.autoLock == 1 ? 0 : 1;
        // Switching on takes the detected focus and also stores it as savedFocus; switching off
        // then reads savedFocus, so the detected focus stays unless something else has written
        // savedFocus since.
        positioning.workingFocus = settings.autoLock == 1 ? positioning.detectedFocus : settings.savedFocus;
        if (settings.autoLock == 1)
            settings.savedFocus = positioning.workingFocus;
        refreshZoomLabel(window);
        showAutoLock(window);
        repaintArea(window);
        break;
    default: break;
    }
}

void paintPositioning(PlatformWindow* window, QPainter& painter)
{
    FisheyePositioning& positioning = desktopStitcher().positioning;
    const PixelBuffer& shown = positioning.shownPicture;
    const Layout& l = portrait() ? kPortraitLayout : kLandscapeLayout;
    painter.fillRect(QRect(0, 0, l.pictureW, l.pictureH), Qt::black);
    const double scale = positioningDisplayScale(desktopStitcher().settings, positioning);
    // Written as a negation so that NaN is caught along with zero and negative scales; the area
    // then stays black and the divisions below are not reached.
    if (!(scale > 0))
        return;
    // The picture at the square's scale on both axes, so that the square and
    // the circle lie over what the cut will take; a picture other than 4:3
    // (3:2 cameras) then runs past the area's far edge instead of being
    // squeezed under a square that would no longer match it.
    drawBottomUpPixels(painter, shown.data(), shown.width, shown.height,
                       QRectF(0, 0, shown.width / scale, shown.height / scale), true);

    // Has to run before the offsets and the focus are read below, so that the drawing shows the
    // locked frame.
    if (desktopStitcher().settings.autoLock == 1)
        lockFrameOnCircle(desktopStitcher().settings, positioning);
    // From picture pixels to screen pixels: at scale 4 an offset of 240 becomes 60.
    const int32_t dx = roundHalfEven(positioning.frameOffsetX / scale);
    const int32_t dy = roundHalfEven(positioning.frameOffsetY / scale);

    // The focus is the circle's diameter as a share of the square. At 0.95 it is 456 pixels, the
    // margin is 24 >> 1 = 12, and with no offset the circle runs from 12 to 468; a focus above 1
    // gives a negative margin and a circle larger than the square.
    const double d = kSquare * static_cast<double>(positioning.workingFocus);
    const int32_t margin = roundHalfEven(kSquare - d) >> 1;
    const int32_t left = margin + dx, top = margin + dy;
    const int32_t right = roundHalfEven(d + left), bottom = roundHalfEven(d + top);
    // In opaque mode the gaps of the dash-dot line are filled with the dark green background
    // colour.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor(0, 100, 0));
    painter.setBrush(Qt::NoBrush);
    // An ellipse through (left, top, right, bottom) with the right and bottom edges excluded.
    painter.setPen(QPen(QColor(0, 255, 0), 1, Qt::DashDotLine));
    // With a 1-pixel pen Qt draws an outline one pixel wider and higher than its rectangle, hence
    // the further - 1 in each size.
    painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    painter.setPen(QPen(QColor(0, 0, 255), 1));
    painter.drawEllipse(QRect(left - 1, top - 1, right - left + 1, bottom - top + 1));
    painter.setBackgroundMode(Qt::TransparentMode);

    painter.setPen(QPen(QColor(128, 128, 128), 1));
    // The outline of the square from (dx - 1, dy - 1) to (480 + dx, 480 + dy), right and bottom excluded.
    painter.drawRect(QRect(dx - 1, dy - 1, kSquare, kSquare));
    painter.drawLine(kHalfSquare + dx, dy, kHalfSquare + dx, kSquare + dy);
    painter.drawLine(dx, kHalfSquare + dy, kSquare + dx, kHalfSquare + dy);

    // The readout counts from 240 on the landscape X axis and on the portrait Y axis, from 0 on
    // the other: in landscape an offset of 250 shows as "X fish =-10".
    const int32_t refX = portrait() ? 0 : kHalfSquare, refY = portrait() ? kHalfSquare : 0;
    setControlText(window, P::horizontalPosition, fishText("X fish =", positioning.frameOffsetX - refX));
    setControlText(window, P::verticalPosition, fishText("Y fish =", positioning.frameOffsetY - refY));
}

// Dragging with the left button alone puts the square's centre under the mouse.
class PictureAreaMouse : public QObject {
public:
    explicit PictureAreaMouse(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // buttons() holds all buttons now down, so the equality fails if a second one is pressed
        // too.
        if (mouse->buttons() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
            return false;
        FisheyePositioning& positioning = desktopStitcher().positioning;
        const double scale = positioningDisplayScale(desktopStitcher().settings, positioning);
        // The reverse of the paint step: at scale 4 a mouse at x = 300 gives (300 - 240) * 4 =
        // 240, which is drawn as 60 and puts the centre back at 240 + 60 = 300.
        positioning.frameOffsetX = roundHalfEven((mouse->position().x() - kHalfSquare) * scale);
        positioning.frameOffsetY = roundHalfEven((mouse->position().y() - kHalfSquare) * scale);
        static_cast<QWidget*>(watched)->update();
        return true;
    }
};

PlatformWindow* createPositioningDialog(PlatformWindow* owner)
{
    FisheyePositioning& positioning = desktopStitcher().positioning;
    const Layout& l = portrait() ? kPortraitLayout : kLandscapeLayout;
    WindowLayout layout;
    layout.caption = " Correct positions of \"fisheyes\"";
    layout.dialog = true;
    layout.x = l.x;
    layout.y = l.y;
    layout.w = l.w;
    layout.h = l.h;
    layout.style = wsCaption | wsSystemMenu;
    layout.backColour = rgb(180, 180, 160);
    layout.icon = "VIDEO";
    auto* window = new PlatformWindow(owner, layout);
    window->setObjectName("positioningDialog");
    buildControls(window, controlTable());
    // Checks the button for the step in force, the reverse of the command's mapping: multiplier 2
    // checks focusStep1 + 1.
    checkControl(window, P::focusStep1 + positioning.focusStepMultiplier - 1, true);
    QWidget* area = window->control(kPictureArea);
    area->setCursor(moveCursor());
    // The area is the filter's parent and deletes it.
    area->installEventFilter(new PictureAreaMouse(area));

    window->onCommand = [window](int id, int) {
        positioningCommand(window, id);
        window->setCursor(arrowCursor());
    };
    window->onPaint = [window](int paneId, QPainter& painter) {
        if (paneId == kPictureArea)
            paintPositioning(window, painter);
    };
    window->onNotify = [window](TooltipRequest& request) { positioningTooltipText(request, window); };
    window->onClose = [] { dialogResult = kPositioningCancelled; };

    // What the dialog does when it is created.
    createPositioningTooltips(window);
    showAutoLock(window);
    startPositioning(desktopStitcher().settings, positioning);
    refreshZoomLabel(window);
    return window;
}

} // namespace

int runPositioningDialog(PlatformWindow* owner)
{
    // A result left from an earlier run would end the loop at once.
    dialogResult = 0;
    PlatformWindow* window = createPositioningDialog(owner);
    dialog = window;
    auto showTime = [window] {
        setControlText(window, P::clock, QTime::currentTime().toString("hh:mm:ss").toStdString());
    };
    showTime();
    window->onTimer = [showTime](int id) {
        if (id == kClockTimer)
            showTime();
    };
    window->setWindowTimer(kClockTimer, kClockMilliseconds);
    window->show();
    runModalLoop([] { return dialogResult == 0; });
    // Also empties the QPointer, so positioningDialog() returns null until the next run.
    delete window;
    return dialogResult == kPositioningCancelled ? kPositioningCancelled : kPositioningRun;
}

PlatformWindow* positioningDialog()
{
    return dialog;
}
