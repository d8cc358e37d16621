#pragma once
// Control ids of the main window's labels. The windows' hooks write the
// progress caption and the size of the loaded fisheye into them.

namespace MainId {

constexpr int captionLabel = 501; // "Image transformation"
constexpr int progressBar = 441;  // caption of long steps; its width shows their progress
constexpr int fisheyeSize = 505;  // size of the loaded fisheye
constexpr int startDate = 504;
// Beyond the original window: the first step, shown until a set is loaded.
constexpr int firstStepHint = 506;

} // namespace MainId
