/*
 * Opens, aligns, corrects and undoes the general set, and answers the Tools controls while a
 * session is open. A control changes the session's preview, which showPreview warps into the
 * panorama and showShotValues copies into the value fields; fixing makes the pending correction
 * lasting. Opening and aligning work on a local session that replaces the one in the state only
 * after everything has succeeded. The two Tools handlers return true when the control has been
 * dealt with and false to leave it to the caller.
 */
#include "app/shell/general_set.h"

#include <algorithm>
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

// Degrees per unit of the step multiplier.
constexpr double kDegreesPerStep = 0.1;
// The brightness slider's neutral level and its range.
constexpr int32_t kNeutralLevel = GeneralSetState::kNeutralLevel;
constexpr int32_t kHighestLevel = 254;

// Read from the settings at each call, so a seam size chosen meanwhile counts from the next warp
// on. usableSeamIndex has to give 0 to 3 for the four entries; index 1 gives 0.40.
RigWarpOptions warpOptions()
{
    // The seam sizes of the Tools dialogs' list.
    constexpr float kSeamSizes[] = {0.30f, 0.40f, 0.45f, 0.48f};
    RigWarpOptions options;
    options.seamSize = kSeamSizes[usableSeamIndex(desktopStitcher().settings)];
    return options;
}

// Always two decimals, so 1.5 becomes "1.50"; snprintf cuts a longer text to the buffer instead of
// running past it.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The chosen shot's previewed pose in the value fields of the three dialogs.
void showShotValues(const GeneralSetState& state)
{
    // Also reached through the showValues handler, which can be called without a session; there
    // may then be no shot to index. The shot number counts from 0 and is shown from 1: shot 2 of
    // five reads "3 of 5".
    if (!state.session.open())
        return;
    const ShotPose& pose = state.session.preview.shots[size_t(state.session.shot)].pose;
    setToolsText(ToolsId::xPosValue, number(pose.yaw));
    setToolsText(ToolsId::yPosValue, number(pose.pitch));
    setToolsText(ToolsId::rotationValue, number(pose.roll));
    setToolsText(ToolsId::singleMulti, state.session.allShots ? "multi" : "single");
    callHook(viewHooks.setZentraCaption, " Zentra shot " + std::to_string(state.session.shot + 1) + " of " +
                                             std::to_string(state.session.fixed.shots.size()));
}

// Warps the whole preview again. The views are refreshed only after a successful warp, while the
// value fields follow the previewed pose in either case.
void showPreview(const GeneralSetState& state)
{
    std::string reason;
    callHook(viewHooks.showHourglass);
    if (refreshRigPanorama(desktopStitcher(), state.session.set, state.session.preview, warpOptions(), reason))
        refreshViews(desktopStitcher());
    showShotValues(state);
}

// previewRigCorrection is given the new total and not the step, so the present value is added
// first: from 0.2 a step of 0.1 asks for 0.3, and repeated presses add up.
void previewBy(GeneralSetState& state, RigCorrection correction, double amount)
{
    previewRigCorrection(state.session, correction, rigCorrectionValue(state.session, correction) + amount);
    showPreview(state);
}

// The stored level and the slider on screen change together; otherwise the next page step would
// start from a level the slider does not show.
void resetBrightnessSlider(GeneralSetState& state)
{
    state.brightnessLevel = kNeutralLevel;
    moveToolsSlider(ToolsId::brightness1, kNeutralLevel);
}

void fix(GeneralSetState& state)
{
    playDesktopCue("sound6", "ok");
    fixRigCorrection(state.session);
    resetBrightnessSlider(state);
    showShotValues(state);
}

// With first set, step is ignored and shot 0 is chosen; otherwise chooseRigShot moves by step, -1
// or 1.
void choose(GeneralSetState& state, int32_t step, bool first)
{
    fixRigCorrection(state.session); // a pending correction of the shot left behind is kept
    if (first)
        state.session.shot = 0;
    else
        chooseRigShot(state.session, step);
    resetBrightnessSlider(state);
    showShotValues(state);
}

bool generalToolsCommand(GeneralSetState& state, const ToolsCommand& command)
{
    if (!state.session.open())
        return false;
    // With a step multiplier of 5 one press turns or moves the shot by 0.5 degrees.
    const double step = kDegreesPerStep * stepSize;
    const bool mainDialog = command.dialog == kMainTools;
    switch (command.id) {
    case ToolsId::workArea1: choose(state, -1, false); return true;
    case ToolsId::workArea2: choose(state, 0, true); return true;
    case ToolsId::workArea3: choose(state, 1, false); return true;
    case ToolsId::singleMulti:
        // The pending correction was made for the old choice of one shot or all, so it is fixed
        // before that choice changes.
        fixRigCorrection(state.session);
        state.session.allShots = !state.session.allShots;
        showShotValues(state);
        return true;
    case ToolsId::rotateRight: previewBy(state, RigCorrection::roll, step); return true;
    case ToolsId::rotateLeft: previewBy(state, RigCorrection::roll, -step); return true;
    case ToolsId::moveLeft:
    case ToolsId::moveRight:
    case ToolsId::moveUp:
    case ToolsId::moveDown:
        // The other dialogs' arrows move their views.
        if (!mainDialog)
            return false;
        if (command.id == ToolsId::moveUp || command.id == ToolsId::moveDown)
            previewBy(state, RigCorrection::pitch, command.id == ToolsId::moveUp ? step : -step);
        else
            previewBy(state, RigCorrection::yaw, command.id == ToolsId::moveRight ? step : -step);
        return true;
    case ToolsId::resetBrightness1:
        // Brightness is a factor, and 1 leaves the shot unchanged. It agrees with the neutral
        // slider, as 127 / 127 is 1.
        previewRigCorrection(state.session, RigCorrection::brightness, 1);
        resetBrightnessSlider(state);
        showPreview(state);
        return true;
    case ToolsId::fixRotation:
    case ToolsId::fixDistances:
    case ToolsId::fixBrightness:
    case ToolsId::fixNormalisation: fix(state); return true;
    case ToolsId::stitch:
        playDesktopCue("sound6", "ok");
        showPreview(state);
        return true;
    // These act on the views or on the step multiplier, not on a shot, so they are left to the
    // caller.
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

bool generalToolsScroll(GeneralSetState& state, int id, int code, int position)
{
    if (!state.session.open())
        return false;
    if (id != ToolsId::brightness1)
        return true;
    // Dragging only stores the position and warps nothing. A code without a case of its own goes
    // on below and shows the level stored last. Paging up lowers the level: with a multiplier of
    // 5, 127 becomes 122.
    switch (code) {
    case kPageUp: state.brightnessLevel -= stepSize; break;
    case kPageDown: state.brightnessLevel += stepSize; break;
    case kThumbTrack: state.brightnessLevel = position; return true;
    case kEndTrack: return true;
    default: break;
    }
    // The lower limit of 1 keeps the factor above zero; the upper one gives 254 / 127, twice the
    // brightness.
    state.brightnessLevel = std::clamp(state.brightnessLevel, 1, kHighestLevel);
    previewRigCorrection(state.session, RigCorrection::brightness, double(state.brightnessLevel) / kNeutralLevel);
    showPreview(state);
    return true;
}

} // namespace

bool openGeneralSet(GeneralSetState& state, const std::vector<std::string>& paths, std::string& reason)
{
    RigSession opened;
    if (!openRigSession(desktopStitcher(), opened, paths, reason) || !showRigPanorama(desktopStitcher(), opened.set, opened.fixed, warpOptions(), reason))
        return false;
    state.session = std::move(opened);
    // Undo must not lead from a newly opened set back to a three-part panorama kept by an earlier
    // alignment.
    state.threePartPanorama.reset();
    resetBrightnessSlider(state);
    // The size label names the first picture, as after a three-shot set.
    const PixelBuffer& first = state.session.set.pictures.front();
    callHook(desktopStitcher().uiHooks.pictureSizeKnown, first.width, first.height);
    return true;
}

bool autoAlignGeneralSet(GeneralSetState& state, std::string& reason)
{
    // The flag is set before the messages run, so that commands arriving there are refused and the
    // busy cursor appears. Each way out below clears it again.
    desktopStitcher().project.busyFlag = true;
    callHook(desktopStitcher().uiHooks.processPendingMessages);
    // A session can still be open although a three-part panorama is on screen; the project's flag
    // then decides.
    const bool fromThreeParts = !state.session.open() || !desktopStitcher().project.generalSet;
    RigSession aligned;
    if (fromThreeParts) {
        const std::array<std::string, 3>& shown = desktopStitcher().fisheyePaths;
        const std::vector<std::string> paths(shown.begin(), shown.end());
        if (!openRigSession(desktopStitcher(), aligned, paths, reason)) {
            desktopStitcher().project.busyFlag = false;
            return false;
        }
    } else {
        // Fixed in the state's own session before it is copied, so the correction stays fixed even
        // when the alignment fails.
        fixRigCorrection(state.session);
        aligned = state.session;
    }
    // Kept before the warp replaces the panorama on screen: a failure puts it back, a success
    // stores it for undo.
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
        state.threePartPanorama = std::move(kept);
    }
    state.session = std::move(aligned);
    resetBrightnessSlider(state);
    // A new panorama replaced the three-part one: it is shown fitted, as a
    // loaded set is, and the zoom field follows.
    if (fromThreeParts)
        callHook(desktopStitcher().uiHooks.fitZentraZoom);
    refreshViews(desktopStitcher());
    showShotValues(state);
    return true;
}

// Undoes corrections first, then the alignment that came from a three-part set. It returns true
// even when nothing is left to undo, so that the caller does not run the three-part undo on a
// general set.
bool undoGeneralSet(GeneralSetState& state)
{
    if (!state.session.open() || !desktopStitcher().project.generalSet)
        return false;
    if (undoRigCorrection(state.session)) {
        resetBrightnessSlider(state);
        showPreview(state);
    } else if (state.threePartPanorama) {
        // Back past the alignment: the three-part set as it was before.
        restorePanorama(desktopStitcher(), std::move(*state.threePartPanorama));
        state.threePartPanorama.reset();
        // With an empty session the Tools handlers return false again and the three-part handling
        // takes over.
        state.session = RigSession{};
        refreshViews(desktopStitcher());
    }
    return true;
}

void forgetGeneralSetUnlessShown(GeneralSetState& state)
{
    if (!desktopStitcher().project.generalSet) {
        state.session = RigSession{};
        state.threePartPanorama.reset();
    }
}

// The handlers hold a reference to state, which must therefore outlive them; desktopGeneralSet()
// does, being static.
void installGeneralSetTools(GeneralSetState& state)
{
    generalSetTools.command = [&state](const ToolsCommand& command) { return generalToolsCommand(state, command); };
    generalSetTools.scroll = [&state](int id, int code, int position) {
        return generalToolsScroll(state, id, code, position);
    };
    generalSetTools.showValues = [&state] { showShotValues(state); };
}
