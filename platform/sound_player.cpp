/*
 * Plays one sound at a time from a buffer shared with SDL's audio thread. playWave opens the
 * device when needed, converts the WAV to the device's format and swaps the result in under the
 * device lock; fillBuffer then copies it out piece by piece until it ends, loops or is stopped.
 * The device keeps running between sounds and is fed silence. closeSoundPlayer returns everything
 * to the unopened state.
 */
#include "platform/sound_player.h"

#include <SDL.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// What the audio thread plays, guarded by the device lock.
struct Player {
    // Set by the first attempt, so a failed opening is not repeated for each sound;
    // closeSoundPlayer clears it.
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    // The format the device really runs at, which may differ from the one asked for; conversion
    // and timing go by this one.
    SDL_AudioSpec obtained{};
    std::vector<uint8_t> samples;
    size_t position = 0;
    bool looped = false;
    // Atomic because wavePlaying and the synchronous wait read it without the device lock.
    std::atomic<bool> playing{false};
};
Player player;

// Runs on the audio thread with the device lock held by SDL. A looped sound of 5 bytes fills a
// request of 12 as 5, 5 and 2, leaving position at 2 for the next call.
void SDLCALL fillBuffer(void*, Uint8* stream, int length)
{
    // Silence goes in first, so whatever the sound does not cover stays quiet.
    std::memset(stream, player.obtained.silence, static_cast<size_t>(length));
    size_t done = 0;
    while (player.playing && done < static_cast<size_t>(length)) {
        const size_t count = std::min(player.samples.size() - player.position, static_cast<size_t>(length) - done);
        std::memcpy(stream + done, player.samples.data() + player.position, count);
        player.position += count;
        done += count;
        if (player.position >= player.samples.size()) {
            // An empty looped sound has to stop here: it would copy nothing and keep the loop
            // turning forever.
            if (player.looped && !player.samples.empty())
                player.position = 0;
            else
                player.playing = false;
        }
    }
}

// Whether there is anything to play on: an audio driver the user chose, a
// sound server, or an ALSA card. Without any, SDL's ALSA backend prints its
// failed attempts on stderr; the cues then stay silent without trying.
bool soundOutputPresent()
{
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER"))
        return true;
    std::error_code error;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        for (const char* socket : {"/pulse/native", "/pipewire-0"})
            if (std::filesystem::exists(std::string(runtime) + socket, error))
                return true;
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    // A missing or empty list counts as no card, as does a first line saying there are none.
    return std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
}

bool openDevice()
{
    if (player.tried)
        return player.device != 0;
    player.tried = true;
    if (!soundOutputPresent())
        return false;
    // Without this hint SDL takes over SIGINT and SIGTERM and turns them into quit events of its
    // own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec wanted{};
    wanted.freq = 22050;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = fillBuffer;
    // Since any change is allowed, SDL reports the device's own format instead of converting
    // behind the scenes; convertWave does that work.
    player.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &player.obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (player.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused; from here on fillBuffer is called, even with no sound set.
    SDL_PauseAudioDevice(player.device, 0);
    return true;
}

// The WAV's samples in the device's format.
bool convertWave(const QByteArray& wave, std::vector<uint8_t>& out)
{
    // SDL reads the caller's bytes in place, without a copy. The 1 passed to SDL_LoadWAV_RW makes
    // it close source, on failure too.
    SDL_RWops* source = SDL_RWFromConstMem(wave.constData(), wave.size());
    SDL_AudioSpec format{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!source || !SDL_LoadWAV_RW(source, 1, &format, &data, &length))
        return false;
    SDL_AudioCVT conversion{};
    const int needed = SDL_BuildAudioCVT(&conversion, format.format, format.channels, format.freq,
                                         player.obtained.format, player.obtained.channels, player.obtained.freq);
    if (needed < 0) {
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place, so the buffer must hold the largest intermediate size: 1000 bytes
    // with a len_mult of 2 need 2000. The real length, len_cvt, is known only afterwards and trims
    // the buffer.
    out.assign(static_cast<size_t>(length) * static_cast<size_t>(std::max(1, conversion.len_mult)), 0);
    std::memcpy(out.data(), data, length);
    SDL_FreeWAV(data);
    if (needed > 0) {
        conversion.buf = out.data();
        conversion.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&conversion) != 0)
            return false;
        out.resize(static_cast<size_t>(conversion.len_cvt));
    } else {
        out.resize(length);
    }
    return true;
}

} // namespace

void playWave(const QByteArray& wave, SoundMode mode)
{
    if (wave.isEmpty() || !openDevice())
        return;
    std::vector<uint8_t> samples;
    if (!convertWave(wave, samples) || samples.empty())
        return;
    // Mono 16-bit sound at 22050 Hz takes 44100 bytes a second, so 88200 bytes last 2000 ms.
    const size_t bytesPerSecond = static_cast<size_t>(player.obtained.freq) * player.obtained.channels *
                                  (SDL_AUDIO_BITSIZE(player.obtained.format) / 8);
    const Uint32 milliseconds = static_cast<Uint32>(samples.size() * 1000 / std::max<size_t>(1, bytesPerSecond));
    // The lock keeps fillBuffer from seeing new samples with an old position. Only a swap happens
    // under it; the previous samples are freed later, outside the lock.
    SDL_LockAudioDevice(player.device);
    player.samples.swap(samples);
    player.position = 0;
    player.looped = mode == SoundMode::looped;
    player.playing = true;
    SDL_UnlockAudioDevice(player.device);
    if (mode != SoundMode::synchronous)
        return;
    // Wait for the end, and for the device's buffer to play out; never much
    // longer than the sound, should the device stall.
    const Uint32 deadline = SDL_GetTicks() + milliseconds + 500;
    while (player.playing && SDL_GetTicks() < deadline)
        SDL_Delay(5);
    // The last samples are only handed over when playing turns false. A buffer of 512 at 22050 Hz
    // needs about 23 ms more to be heard.
    SDL_Delay(static_cast<Uint32>(player.obtained.samples * 1000 / std::max(1, player.obtained.freq)));
}

void stopWave()
{
    if (!player.device)
        return;
    // Takes the old samples out so that they are freed after the unlock, without holding up the
    // audio thread.
    std::vector<uint8_t> released;
    SDL_LockAudioDevice(player.device);
    player.playing = false;
    player.samples.swap(released);
    player.position = 0;
    SDL_UnlockAudioDevice(player.device);
}

bool wavePlaying()
{
    return player.playing;
}

void closeSoundPlayer()
{
    if (player.device) {
        // Closing ends the callback, which is why the fields below can be reset without the lock.
        SDL_CloseAudioDevice(player.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    player.device = 0;
    player.tried = false;
    player.playing = false;
    player.samples.clear();
}
