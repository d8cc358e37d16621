#pragma once
// Sound cues: WAV resources named by type and name, silenced by the settings'
// sound switch. Played through the desktop program's player; without windows
// they are silent.

#include <functional>
#include <string>

#include "common/ui_types.h"

// The desktop program's player: plays a WAV resource named by type and name
// ("sound11", "mouse"), and stops whatever is playing. Unset, cues are silent.
struct SoundOutput {
    std::function<void(const std::string& type, const std::string& name, SoundMode mode)> play;
    std::function<void()> stop;
};
extern SoundOutput soundOutput;

void playSoundCue(const std::string& type, const std::string& name,
                  SoundMode mode = SoundMode::asynchronous);

// The splash screen's looped surf; it plays whatever the sound switch says.
void playSplashLoop();

// Stops whatever the player is playing.
void stopSound();
