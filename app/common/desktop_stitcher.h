#pragma once
// The panorama the desktop program works on: the windows' commands act on
// this one stitcher. resetGuiState() makes it fresh again.

#include "engine/stitcher.h"

inline Stitcher& desktopStitcher()
{
    static Stitcher stitcher;
    return stitcher;
}
