#pragma once
// The desktop program's sound cues: played through its stitcher's player as
// the settings in use allow.

#include <string>

#include "app/common/desktop_stitcher.h"
#include "common/sound_cues.h"

inline void playDesktopCue(const std::string& type, const std::string& name,
                           SoundMode mode = SoundMode::asynchronous)
{
    playCue(desktopStitcher(), type, name, mode);
}
