#include "app/shell/general_set.h"

#include <cstdio>
#include <memory>

#include "app/common/desktop_stitcher.h"
#include "common/control_codes.h"
#include "common/settings_record.h"
#include "common/settings_values.h"
#include "app/common/desktop_sound.h"
#include "app/views/tools_ids.h"
#include "engine/kept_panorama.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/rig/rig_panorama.h"
#include "engine/rig/rig_session.h"
#include "engine/ui_hooks.h"
#include "app/views/tools_commands.h"
#include "app/views/tools_events.h"
#include "views/view_hooks.h"

namespace {

// The one general set of the program's windows.
RigSession session;
// The three-part panorama that Auto align turned into a general set, for
// the undo that goes back past the alignment.
std::unique_ptr<KeptPanorama> threePartPanorama;

// Degrees per unit of the step multiplier.
constexpr double kDegreesPerStep = 0.1;
// The brightness slider's neutral level and its range.
constexpr int32_t kNeutralLevel = 127;
constexpr int32_t kHighestLevel = 254;
// The slider's level of the chosen shot's previewed brightness.
int32_t brightnessLevel = kNeutralLevel;

RigWarpOptions warpOptions()
{
    // The seam sizes of the Tools dialogs' list.
    constexpr float kSeamSizes[] = {0.30f, 0.40f, 0.45f, 0.48f};
    RigWarpOptions options;
    options.seamSize = kSeamSizes[usableSeamIndex(desktopStitcher().settings)];
    return options;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The chosen shot's previewed pose in the value fields of the three dialogs.
void showShotValues()
{
    if (!session.open())
        return;
    const ShotPose& pose = session.preview.shots[size_t(session.shot)].pose;
    setToolsText(ToolsId::xPosValue, number(pose.yaw));
    setToolsText(ToolsId::yPosValue, number(pose.pitch));
    setToolsText(ToolsId::rotationValue, number(pose.roll));
    setToolsText(ToolsId::singleMulti, session.allShots ? "multi" : "single");
    callHook(viewHooks.setZentraCaption, " Zentra shot " + std::to_string(session.shot + 1) + " of " +
                                             std::to_string(session.fixed.shots.size()));
}

void showPreview()
{
    std::string reason;
    callHook(viewHooks.showHourglass);
    if (refreshRigPanorama(desktopStitcher(), session.set, session.preview, warpOptions(), reason))
        refreshViews(desktopStitcher());
    showShotValues();
}

void previewBy(RigCorrection correction, double amount)
{
    previewRigCorrection(session, correction, rigCorrectionValue(session, correction) + amount);
    showPreview();
}

void resetBrightnessSlider()
{
    brightnessLevel = kNeutralLevel;
    moveToolsSlider(ToolsId::brightness1, kNeutralLevel);
}

void fix()
{
    playDesktopCue("sound6", "ok");
    fixRigCorrection(session);
    resetBrightnessSlider();
    showShotValues();
}

void choose(int32_t step, bool first)
{
    fixRigCorrection(session); // a pending correction of the shot left behind is kept
    if (first)
        session.shot = 0;
    else
        chooseRigShot(session, step);
    resetBrightnessSlider();
    showShotValues();
}

bool generalToolsCommand(const ToolsCommand& command)
{
    if (!session.open())
        return false;
    const double step = kDegreesPerStep * stepSize;
    const bool mainDialog = command.dialog == kMainTools;
    switch (command.id) {
    case ToolsId::workArea1: choose(-1, false); return true;
    case ToolsId::workArea2: choose(0, true); return true;
    case ToolsId::workArea3: choose(1, false); return true;
    case ToolsId::singleMulti:
        fixRigCorrection(session);
        session.allShots = !session.allShots;
        showShotValues();
        return true;
    case ToolsId::rotateRight: previewBy(RigCorrection::roll, step); return true;
    case ToolsId::rotateLeft: previewBy(RigCorrection::roll, -step); return true;
    case ToolsId::moveLeft:
    case ToolsId::moveRight:
    case ToolsId::moveUp:
    case ToolsId::moveDown:
        // The other dialogs' arrows move their views.
        if (!mainDialog)
            return false;
        if (command.id == ToolsId::moveUp || command.id == ToolsId::moveDown)
            previewBy(RigCorrection::pitch, command.id == ToolsId::moveUp ? step : -step);
        else
            previewBy(RigCorrection::yaw, command.id == ToolsId::moveRight ? step : -step);
        return true;
    case ToolsId::resetBrightness1:
        previewRigCorrection(session, RigCorrection::brightness, 1);
        resetBrightnessSlider();
        showPreview();
        return true;
    case ToolsId::fixRotation:
    case ToolsId::fixDistances:
    case ToolsId::fixBrightness:
    case ToolsId::fixNormalisation: fix(); return true;
    case ToolsId::stitch:
        playDesktopCue("sound6", "ok");
        showPreview();
        return true;
    case ToolsId::focusZentra:
    case ToolsId::focusViewer:
    case ToolsId::zoomIn:
    case ToolsId::zoomOut:
    case ToolsId::stopMotion:
    case ToolsId::wholePanorama:
    case ToolsId::step1:
    case ToolsId::step3:
    case ToolsId::step5: return false;
    default: return true; // the three-part corrections: nothing to do here
    }
}

bool generalToolsScroll(int id, int code, int position)
{
    if (!session.open())
        return false;
    if (id != ToolsId::brightness1)
        return true;
    switch (code) {
    case kPageUp: brightnessLevel -= stepSize; break;
    case kPageDown: brightnessLevel += stepSize; break;
    case kThumbTrack: brightnessLevel = position; return true;
    case kEndTrack: return true;
    default: break;
    }
    brightnessLevel = brightnessLevel < 1 ? 1 : brightnessLevel > kHighestLevel ? kHighestLevel : brightnessLevel;
    previewRigCorrection(session, RigCorrection::brightness, double(brightnessLevel) / kNeutralLevel);
    showPreview();
    return true;
}

} // namespace

bool openGeneralSet(const std::vector<std::string>& paths, std::string& reason)
{
    RigSession opened;
    if (!openRigSession(desktopStitcher(), opened, paths, reason) || !showRigPanorama(desktopStitcher(), opened.set, opened.fixed, warpOptions(), reason))
        return false;
    session = std::move(opened);
    threePartPanorama.reset();
    resetBrightnessSlider();
    // The size label names the first picture, as after a three-shot set.
    const PixelBuffer& first = session.set.pictures.front();
    callHook(desktopStitcher().uiHooks.pictureSizeKnown, first.width, first.height);
    return true;
}

bool autoAlignGeneralSet(std::string& reason)
{
    desktopStitcher().project.busyFlag = true;
    callHook(desktopStitcher().uiHooks.processPendingMessages);
    const bool fromThreeParts = !session.open() || !desktopStitcher().project.generalSet;
    RigSession aligned;
    if (fromThreeParts) {
        const std::array<std::string, 3>& shown = desktopStitcher().fisheyePaths;
        const std::vector<std::string> paths(shown.begin(), shown.end());
        if (!openRigSession(desktopStitcher(), aligned, paths, reason)) {
            desktopStitcher().project.busyFlag = false;
            return false;
        }
    } else {
        fixRigCorrection(session);
        aligned = session;
    }
    std::unique_ptr<KeptPanorama> kept;
    if (fromThreeParts)
        kept = std::make_unique<KeptPanorama>(keepPanorama(desktopStitcher()));
    const bool done = alignRigSession(aligned, reason) &&
                      refreshRigPanorama(desktopStitcher(), aligned.set, aligned.fixed, warpOptions(), reason);
    desktopStitcher().project.busyFlag = false;
    if (!done) {
        if (kept)
            restorePanorama(desktopStitcher(), std::move(*kept));
        return false;
    }
    if (fromThreeParts) {
        // One undo goes back to the three-part set, not to its start geometry.
        aligned.undo.clear();
        threePartPanorama = std::move(kept);
    }
    session = std::move(aligned);
    resetBrightnessSlider();
    refreshViews(desktopStitcher());
    showShotValues();
    return true;
}

bool undoGeneralSet()
{
    if (!session.open() || !desktopStitcher().project.generalSet)
        return false;
    if (undoRigCorrection(session)) {
        resetBrightnessSlider();
        showPreview();
    } else if (threePartPanorama) {
        // Back past the alignment: the three-part set as it was before.
        restorePanorama(desktopStitcher(), std::move(*threePartPanorama));
        threePartPanorama.reset();
        session = RigSession{};
        refreshViews(desktopStitcher());
    }
    return true;
}

void forgetGeneralSetUnlessShown()
{
    if (!desktopStitcher().project.generalSet) {
        session = RigSession{};
        threePartPanorama.reset();
    }
}

void installGeneralSetTools()
{
    generalSetTools.command = generalToolsCommand;
    generalSetTools.scroll = generalToolsScroll;
}
