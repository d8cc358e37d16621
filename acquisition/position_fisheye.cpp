#include "acquisition/position_fisheye.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "acquisition/circle_detection.h"
#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/frame_cutting.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "shell/settings_record.h"

namespace {

// Without windows the dialog ends as it would without user action: at the
// values it sets when it opens and, with Auto Lock on, at the square its
// first paint centres on the detected circle.
int positionWithoutDialog()
{
    startPositioning();
    if (settings.autoLock == 1)
        lockFrameOnCircle();
    return 1;
}

} // namespace

int positionFisheye(const std::string& path, int /*pictureNumber*/)
{
    const std::string trimmed = trimBlanks(path);
    std::error_code error;
    if (trimmed.empty() || !std::filesystem::is_regular_file(trimmed, error))
        return 1;

    if (positioning.positioningDone == 0)
        detectFisheyeCircle();
    loadPictureFile(trimmed);
    const int32_t w = currentPicture.width, h = currentPicture.height;

    if (positioning.positioningDone == 0) {
        preparePanorama(w, h);
        callHook(uiHooks.setMainWindowText, 505,
                 " Size of fisheye:" + std::to_string(w) + " x " + std::to_string(h) + " pixel");
        positioning.displayHeader = BitmapInfoHeader{};
        positioning.displayHeader.width = w;
        positioning.displayHeader.height = h;
        callHook(uiHooks.rescaleZentraView);
    }

    callHook(uiHooks.processPendingMessages);
    {
        // The slot takes the cut frame afterwards, so its picture moves into
        // the working picture instead of being copied.
        PixelBuffer working = std::move(currentPicture);
        currentPicture.release();
        if (settings.orientation == 1) {
            positioning.shownPicture = turnQuarterLeft(working);
            positioning.displayHeader.width = h;
            positioning.displayHeader.height = w;
        } else {
            positioning.shownPicture = std::move(working);
        }
    }
    callHook(uiHooks.processPendingMessages);

    int dialogResult = 1;
    if (positioning.positioningDone == 0) {
        dialogResult = uiHooks.runPositioningDialog ? uiHooks.runPositioningDialog() : positionWithoutDialog();
        callHook(uiHooks.repaintWindows);
        callHook(uiHooks.updateZentraView);
        positioning.positioningDone = 1;
    }

    cutFisheyeFrame();
    // The slot now holds the frame, so that its recorded size N x N matches its pixels.
    currentPicture.width = project.fisheyeFrame.width;
    currentPicture.height = project.fisheyeFrame.height;
    currentPicture.spareRows = 0;
    currentPicture.pixels = project.fisheyeFrame.pixels;

    callHook(uiHooks.repaintMainWindow);
    positioning.shownPicture.release();
    callHook(uiHooks.processPendingMessages);
    return dialogResult == -1 ? 0 : 1;
}
