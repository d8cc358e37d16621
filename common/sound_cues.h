#pragma once
// Sound cues: WAV resources named by type and name, silenced by the settings'
// sound switch. Played through the desktop program's player; without windows
// they are silent.

#include <functional>
#include <string>

#include "common/ui_types.h"

struct SettingsRecord;

// The desktop program's player: plays a WAV resource named by type and name
// ("sound11", "mouse"), and stops whatever is playing. Unset, cues are silent.
struct SoundOutput {
    std::function<void(const std::string& type, const std::string& name, SoundMode mode)> play;
    std::function<void()> stop;
};

// Plays a cue unless the settings' sound switch is off.
void playSoundCue(const SoundOutput& soundOutput, const SettingsRecord& settings, const std::string& type,
                  const std::string& name, SoundMode mode = SoundMode::asynchronous);
// Plays a cue whatever a sound switch says, for a program without settings.
void playSoundCue(const SoundOutput& soundOutput, const std::string& type, const std::string& name,
                  SoundMode mode = SoundMode::asynchronous);

// The splash screen's looped surf; it plays whatever the sound switch says.
void playSplashLoop(const SoundOutput& soundOutput);

// Stops whatever the player is playing.
void stopSound(const SoundOutput& soundOutput);
