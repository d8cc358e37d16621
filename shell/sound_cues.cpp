/*
 * Passes sound requests on to the hooks in uiHooks. Only playSoundCue looks at settings.soundOff;
 * the splash loop and stopSound go through regardless.
 */
#include "shell/sound_cues.h"

#include "shell/settings_record.h"

void playSoundCue(const std::string& type, const std::string& name, SoundMode mode)
{
    if (settings.soundOff == 1)
        return;
    callHook(uiHooks.playSound, type, name, mode);
}

void playSplashLoop()
{
    callHook(uiHooks.playSound, std::string("sound0"), std::string("ocean0"), SoundMode::looped);
}

void stopSound()
{
    callHook(uiHooks.stopSound);
}
