#pragma once
// The state of one panorama in the making: the project with its buffers, the
// decoded pictures of its set and their positioning, the nadir logo, the
// hooks to the windows that show it, the sound player, the
// settings in use with the folders the program works in, and the warp's
// vector switch. Every engine step takes the stitcher it works on, so several
// panoramas can be made at once: the desktop program keeps one, velmora-cli
// makes one per set. A default-constructed stitcher is the engine's state at
// program start.

#include <array>
#include <string>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"

struct Stitcher {
    PanoramaProject project;
    // The decoded-picture slot: the picture being positioned and cut, or the
    // last one read.
    PixelBuffer currentPicture;
    // The set's pictures decoded side by side before the detection.
    SetPictures setPictures;
    // Full paths of pictures 1, 2 and 3 of the set being loaded.
    std::array<std::string, 3> fisheyePaths;
    // The detected circle and the square frame of the set being loaded.
    FisheyePositioning positioning;
    NadirLogoPicture nadirLogoPicture;
    NadirStrip nadirStrip;
    UiHooks uiHooks; // none installed: the engine runs without windows
    SoundOutput soundOutput; // unset: the cues are silent
    // The settings in use, and the defaults that the options dialog restores.
    SettingsRecord settings;
    SettingsRecord defaultSettings;
    // Folders the program works in; not part of the settings record.
    std::string fisheyeFolder;
    std::string settingsFolder;
    std::string logoFolder; // of the logo dialog, ending in "/"
    // The warp samples with 256-bit vectors where the processor has them; the
    // tests clear this to check that the baseline form gives the same bytes.
    bool warpWideVectors = true;
};

// Plays a cue through the stitcher's player unless its settings' sound switch is off.
inline void playCue(const Stitcher& stitcher, const std::string& type, const std::string& name,
                    SoundMode mode = SoundMode::asynchronous)
{
    playSoundCue(stitcher.soundOutput, stitcher.settings, type, name, mode);
}
