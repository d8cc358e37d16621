/*
 * Gives the options dialog's controls fixed numbers, so that code can address a control by a name;
 * the values all differ, because an id has to pick out one control.
 */
#pragma once
// Control ids of the options dialog.

namespace OptionsId {

constexpr int part3Offset = 3300;
constexpr int part2Offset = 3301;
constexpr int rotation = 3302;
constexpr int horizontalDistance = 3303;
constexpr int verticalDistance = 3304;
constexpr int seam = 3305;
constexpr int focus = 3306;
constexpr int compileMode = 3308;
constexpr int fisheyeMode = 3309;
constexpr int viewerSize = 3311;
constexpr int jpegQuality = 3314;
constexpr int autoStitch = 3012;
constexpr int autoRotate = 3013;
constexpr int autoLock = 3424;
constexpr int normalise = 3425;
// This id and blend's differ in one digit only, 3016 against 3316; mixing them up addresses the
// wrong control.
constexpr int blendLabel = 3016;
constexpr int blend = 3316; // kept outside the settings record
constexpr int soundOff = 3840;
constexpr int loadFolder = 3700;
constexpr int saveFolder = 3701;
constexpr int ok = 610;
constexpr int cancel = 611;
constexpr int defaults = 612;
constexpr int save = 613;
constexpr int currentPosition = 3590;
constexpr int browseLoadFolder = 3800;
constexpr int browseSaveFolder = 3801;

} // namespace OptionsId
