#include "common/sound_cues.h"

#include "common/settings_record.h"

SoundOutput soundOutput;

void playSoundCue(const std::string& type, const std::string& name, SoundMode mode)
{
    if (settings.soundOff == 1)
        return;
    if (soundOutput.play)
        soundOutput.play(type, name, mode);
}

void playSplashLoop()
{
    if (soundOutput.play)
        soundOutput.play("sound0", "ocean0", SoundMode::looped);
}

void stopSound()
{
    if (soundOutput.stop)
        soundOutput.stop();
}
