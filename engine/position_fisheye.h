#pragma once
// Positioning of a fisheye picture: decode, detect the image circle (first
// picture of a set), let the positioning dialog confirm it, and cut the square
// frame into project.fisheyeFrame.

#include <string>

#include "common/pixel_buffer.h"

struct Stitcher;

// False when the user abandoned the positioning or the picture was refused
// (reported through uiHooks.setRefused), else true.
bool positionFisheye(Stitcher& stitcher, const std::string& path, int pictureNumber);
// The same, handing out the store of the picture the slot held before, which
// nothing reads once this picture has decoded; empty when there was none or
// the picture did not decode.
bool positionFisheye(Stitcher& stitcher, const std::string& path, int pictureNumber, PixelStore& deadPicture);
