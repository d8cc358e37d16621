#pragma once
// Control ids of the main window's labels. The engine writes label fisheyeSize
// and the progress caption through its hooks.

namespace MainId {

constexpr int captionLabel = 501; // "Image transformation"
constexpr int progressBar = 441;  // caption of long steps; its width shows their progress
constexpr int fisheyeSize = 505;  // size of the loaded fisheye
constexpr int startDate = 504;

} // namespace MainId
