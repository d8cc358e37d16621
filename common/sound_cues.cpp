/*
 * Forwards cues to the output's callbacks, testing each first because calling an empty
 * std::function throws.
 */
#include "common/sound_cues.h"

#include "common/settings_record.h"

void playSoundCue(const SoundOutput& soundOutput, const SettingsRecord& settings, const std::string& type,
                  const std::string& name, SoundMode mode)
{
    // Only 1 silences; 0, 2 or any other value plays.
    if (settings.soundOff == 1)
        return;
    playSoundCue(soundOutput, type, name, mode);
}

void playSoundCue(const SoundOutput& soundOutput, const std::string& type, const std::string& name, SoundMode mode)
{
    if (soundOutput.play)
        soundOutput.play(type, name, mode);
}

void playSplashLoop(const SoundOutput& soundOutput)
{
    playSoundCue(soundOutput, "sound0", "ocean0", SoundMode::looped);
}

void stopSound(const SoundOutput& soundOutput)
{
    // Tested apart from play, since an output may set one and not the other.
    if (soundOutput.stop)
        soundOutput.stop();
}
