#pragma once
// Sound cues: WAV resources named by type and name, silenced by the settings'
// sound switch. Played through the desktop program's player; without windows
// they are silent.

#include <string>

#include "engine/ui_hooks.h"

void playSoundCue(const std::string& type, const std::string& name,
                  SoundMode mode = SoundMode::asynchronous);

// The splash screen's looped surf; it plays whatever the sound switch says.
void playSplashLoop();

// Stops whatever the player is playing.
void stopSound();
