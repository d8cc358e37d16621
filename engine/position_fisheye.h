#pragma once
// Positioning of a fisheye picture: decode, detect the image circle (first
// picture of a set), let the positioning dialog confirm it, and cut the square
// frame into project.fisheyeFrame.

#include <string>

struct Stitcher;

// False when the user abandoned the positioning or the picture was refused
// (reported through uiHooks.setRefused), else true.
bool positionFisheye(Stitcher& stitcher, const std::string& path, int pictureNumber);
