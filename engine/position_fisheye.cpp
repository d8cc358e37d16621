#include "engine/position_fisheye.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <utility>

#include "acquisition/circle_detection.h"
#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/frame_cutting.h"
#include "common/settings_record.h"
#include "common/thread_pool.h"
#include "engine/panorama_project.h"
#include "engine/set_limits.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

namespace {

// The part the first picture of a set feeds.
constexpr int kFirstPicturePart = 0;

// Without windows the dialog ends as it would without user action: at the
// values it sets when it opens and, with Auto Lock on, at the square its
// first paint centres on the detected circle.
int positionWithoutDialog(SettingsRecord& settings, FisheyePositioning& positioning)
{
    startPositioning(settings, positioning);
    if (settings.autoLock == 1)
        lockFrameOnCircle(settings, positioning);
    return 1;
}

// The three decodes of a set keep two or three threads busy and nothing
// else; without windows (no panorama shown that a refused set would lose)
// and with threads to spare, the buffers are prepared beside them.
bool canPrepareWhileDecoding(const Stitcher& stitcher)
{
    const UiHooks& uiHooks = stitcher.uiHooks;
    return !uiHooks.viewsCreated && !uiHooks.runPositioningDialog && workerThreadCount() > 1;
}

// Decodes the set on a thread of its own while this one prepares the
// panorama for the declared size and makes the first picture's part real;
// returns what decodeSetPictures answers.
bool prepareWhileDecoding(Stitcher& stitcher, int32_t width, int32_t height, uint64_t memoryForPictures)
{
    SetPictures& setPictures = stitcher.setPictures;
    const std::array<std::string, 3>& paths = stitcher.fisheyePaths;
    const auto decode = [&setPictures, &paths, memoryForPictures] {
        return decodeSetPictures(setPictures, paths, memoryForPictures);
    };
    std::future<bool> decoded;
    try {
        decoded = std::async(std::launch::async, decode);
    } catch (const std::system_error&) { // no thread to be had: one step after the other
        decoded = std::async(std::launch::deferred, decode);
    }
    // The future's end waits for the decodes, should the preparation throw.
    PanoramaProject& project = stitcher.project;
    preparePanorama(stitcher, width, height);
    makeStitchBuffersReal(project);
    project.partSource[kFirstPicturePart].touchPages();
    project.partImage[kFirstPicturePart].touchPages();
    return decoded.get();
}

} // namespace

bool positionFisheye(Stitcher& stitcher, const std::string& path, int pictureNumber)
{
    PixelStore deadPicture;
    return positionFisheye(stitcher, path, pictureNumber, deadPicture);
}

bool positionFisheye(Stitcher& stitcher, const std::string& path, int /*pictureNumber*/, PixelStore& deadPicture)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    PixelBuffer& currentPicture = stitcher.currentPicture;
    FisheyePositioning& positioning = stitcher.positioning;
    const std::string trimmed = trimBlanks(path);

    int32_t preparedWidth = 0, preparedHeight = 0;
    if (positioning.positioningDone == 0) {
        // The size the first picture declares is judged before anything is
        // decoded; the set's three are decoded at once only beside the
        // panorama's buffers.
        const uint64_t total = memoryAvailableForSet(stitcher);
        uint64_t forPictures = total;
        bool setDecoded = false;
        int32_t declaredWidth = 0, declaredHeight = 0;
        if (readDeclaredSize(trimmed, declaredWidth, declaredHeight)) {
            const uint64_t onePicture = uint64_t(declaredWidth) * uint64_t(declaredHeight) * sizeof(uint32_t);
            const std::string refusal =
                setSizeRefusal(declaredWidth, declaredHeight, total - std::min(total, onePicture));
            if (!refusal.empty()) {
                callHook(uiHooks.setRefused, SetRefusal{trimmed, SetRefusalCause::unfit, refusal});
                return false;
            }
            const uint64_t setBytes = setBytesNeeded(declaredHeight);
            forPictures = total - std::min(total, setBytes);
            if (canPrepareWhileDecoding(stitcher)) {
                setDecoded = prepareWhileDecoding(stitcher, declaredWidth, declaredHeight, forPictures);
                preparedWidth = declaredWidth;
                preparedHeight = declaredHeight;
            }
        }
        if (preparedHeight == 0)
            setDecoded = decodeSetPictures(stitcher.setPictures, stitcher.fisheyePaths, forPictures);
        positioning.unreadablePicture =
            detectFisheyeCircleAfterDecode(stitcher.settings, stitcher.fisheyePaths, stitcher.setPictures,
                                           currentPicture, positioning, setDecoded);
    }
    // A picture that does not decode, or whose panorama cannot be made, ends
    // the set before any buffer is sized from it, but in a run without
    // windows, which has no panorama to lose and prepares the buffers while
    // the pictures decode.
    std::string reason;
    PixelBuffer before = std::move(currentPicture);
    currentPicture.release();
    if (!loadSetPicture(stitcher.setPictures, currentPicture, trimmed, &reason)) {
        currentPicture = std::move(before);
        callHook(uiHooks.setRefused, SetRefusal{trimmed, SetRefusalCause::unreadable, reason});
        return false;
    }
    deadPicture.swap(before.pixels);
    const int32_t w = currentPicture.width, h = currentPicture.height;

    if (positioning.positioningDone == 0) {
        reason = setSizeRefusal(w, h, memoryAvailableForSet(stitcher));
        if (!reason.empty()) {
            callHook(uiHooks.setRefused, SetRefusal{trimmed, SetRefusalCause::unfit, reason});
            return false;
        }
        if (w != preparedWidth || h != preparedHeight) {
            preparePanorama(stitcher, w, h);
            makeStitchBuffersReal(stitcher.project);
        }
        callHook(uiHooks.pictureSizeKnown, w, h);
        positioning.displayHeader = BitmapInfoHeader{};
        positioning.displayHeader.width = w;
        positioning.displayHeader.height = h;
        callHook(uiHooks.rescaleZentraView);
    }

    callHook(uiHooks.processPendingMessages);
    // Landscape: the working picture is the slot's picture itself, lent for
    // the dialog and the cut and given back afterwards.
    const bool portrait = stitcher.settings.orientation == kPortrait;
    if (portrait) {
        positioning.shownPicture = turnQuarterLeft(currentPicture);
        positioning.displayHeader.width = h;
        positioning.displayHeader.height = w;
    } else {
        positioning.shownPicture = std::move(currentPicture);
        currentPicture.release();
    }
    callHook(uiHooks.processPendingMessages);

    int dialogResult = 1;
    if (positioning.positioningDone == 0) {
        dialogResult = uiHooks.runPositioningDialog ? uiHooks.runPositioningDialog()
                                                    : positionWithoutDialog(stitcher.settings, positioning);
        callHook(uiHooks.repaintWindows);
        callHook(uiHooks.updateZentraView);
        positioning.positioningDone = 1;
    }

    cutFisheyeFrame(stitcher.settings, positioning, project.fisheyeFrame, project.partWidth);
    // The slot keeps the decoded picture at its own size, so that a next
    // picture that does not decode is cut as this one.
    if (!portrait)
        currentPicture = std::move(positioning.shownPicture);
    positioning.shownPicture.release();

    callHook(uiHooks.repaintMainWindow);
    callHook(uiHooks.processPendingMessages);
    if (dialogResult == -1) {
        releaseSetPictures(stitcher.setPictures); // the set is abandoned
        return false;
    }
    return true;
}
