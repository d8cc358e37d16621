#pragma once
// The state of one panorama in the making: the project with its buffers, the
// nadir logo, the kept alignment, the hooks to the windows that show it and
// the warp's vector switch. Every engine
// step takes the stitcher it works on, so several panoramas can be made at
// once: the desktop program keeps one, velmora-cli makes one per set. A
// default-constructed stitcher is the engine's state at program start.

#include "common/settings_record.h"
#include "common/sound_cues.h"
#include "engine/align_undo.h"
#include "engine/nadir_logo.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"

struct Stitcher {
    PanoramaProject project;
    NadirLogoPicture nadirLogoPicture;
    NadirStrip nadirStrip;
    AlignmentUndo alignmentUndo;
    UiHooks uiHooks; // none installed: the engine runs without windows
    SoundOutput soundOutput; // unset: the cues are silent
    // Folders the program works in; not part of the settings record.
    std::string fisheyeFolder;
    std::string settingsFolder;
    std::string logoFolder; // of the logo dialog, ending in "/"
    // The warp samples with 256-bit vectors where the processor has them; the
    // tests clear this to check that the baseline form gives the same bytes.
    bool warpWideVectors = true;
};
