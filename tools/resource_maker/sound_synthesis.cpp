/*
 * Synthesises each named sound cue in memory and returns it as the bytes of a mono 16-bit WAV
 * file. A cue adds notes, glides or taps into a buffer of doubles, or shapes filtered noise, and
 * waveFile then scales the result to a chosen peak and packs it. The generators that add into a
 * buffer lengthen it as needed and sum with what is there, so sounds may overlap and exceed 1
 * until the final scaling. The random generators have fixed seeds, so a cue comes out the same on
 * each call.
 */
#include "tools/resource_maker/sound_synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
using Samples = std::vector<double>;

// Rounds down, so at a rate of 22050, say, 0.25 seconds gives 5512 samples and not 5512.5. The
// argument must not be negative.
size_t sampleCount(double seconds)
{
    return static_cast<size_t>(seconds * kSoundRate);
}

// A bell-like note: a few decaying partials with a soft attack, added into out at start.
void addNote(Samples& out, double start, double frequency, double length, double level,
             double decay = 6.0, double brightness = 0.35)
{
    const size_t first = sampleCount(start);
    const size_t count = sampleCount(length);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    // Each row holds a multiple of the base frequency and a level. With brightness 0.35 the levels
    // are 1, 0.35, 0.14 and 0.0525. The multiples 3.01 and 4.2 are off the harmonic series, which
    // gives the metallic ring.
    const double partials[][2] = {{1.0, 1.0}, {2.0, brightness}, {3.01, brightness * 0.4}, {4.2, brightness * 0.15}};
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        // The level rises over the first 4 milliseconds and falls over the last 20, so the note
        // starts and ends near zero without a click.
        const double attack = std::min(1.0, t / 0.004);
        const double release = std::min(1.0, (length - t) / 0.02);
        double value = 0.0;
        for (const auto& partial : partials)
            value += partial[1] * std::sin(2 * kPi * frequency * partial[0] * t) * std::exp(-decay * partial[0] * t);
        out[first + i] += level * attack * std::max(0.0, release) * value;
    }
}

// A tone that glides from one frequency to another.
void addGlide(Samples& out, double start, double from, double to, double length, double level)
{
    const size_t first = sampleCount(start);
    const size_t count = sampleCount(length);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i) / count;
        // The pitch moves by equal ratios in equal times: from 380 to 950 it passes about 601
        // halfway, not 665. Both frequencies must be above zero.
        const double frequency = from * std::pow(to / from, x);
        // The phase is summed step by step; computing it as frequency times time would bend the
        // wave wrongly while the frequency changes.
        phase += 2 * kPi * frequency / kSoundRate;
        // The sine is zero at the start and falls to nearly zero at the end, and the second factor
        // moves the loudest point ahead of the middle.
        const double envelope = std::sin(kPi * x) * (1.0 - 0.5 * x);
        out[first + i] += level * envelope * (std::sin(phase) + 0.2 * std::sin(2 * phase));
    }
}

// A short percussive tap: a damped tone and a breath of noise.
void addTap(Samples& out, double start, double frequency, double level, std::mt19937& random)
{
    const size_t first = sampleCount(start);
    const size_t count = sampleCount(0.06);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double smooth = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        // A one-pole low-pass: each step goes half the way to the new random value, which takes
        // the hiss off the noise. The noise also fades faster than the tone, so it is heard mainly
        // at the strike.
        smooth += 0.5 * (noise(random) - smooth);
        const double tone = std::sin(2 * kPi * frequency * t) * std::exp(-70.0 * t);
        out[first + i] += level * (tone + 0.25 * smooth * std::exp(-150.0 * t));
    }
}

// Low-passed noise: the body of the surf.
Samples surfNoise(size_t count, double smoothing, std::mt19937& random)
{
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    Samples out(count);
    double a = 0.0, b = 0.0;
    for (double& sample : out) {
        // Two one-pole filters in series cut the high frequencies more steeply than one. A smaller
        // smoothing value gives a duller sound.
        a += smoothing * (noise(random) - a);
        b += smoothing * (a - b);
        sample = b;
    }
    return out;
}

// A surf that loops without a seam: the noise runs on past the end and is
// faded into the start, and its swell has the loop's period.
Samples oceanLoop()
{
    std::mt19937 random(1465);
    const size_t length = sampleCount(2.6);
    const size_t fade = sampleCount(0.4);
    // The extra samples past the end are the natural continuation of the loop and feed the
    // cross-fade.
    const Samples noise = surfNoise(length + fade, 0.08, random);
    Samples out(length);
    for (size_t i = 0; i < length; ++i) {
        double value = noise[i];
        if (i < fade) {
            const double x = static_cast<double>(i) / fade;
            // At i = 0 the value is noise[length], the sample that follows the loop's last one, so
            // the jump back to the start is continuous. By the end of the fade the start's own
            // noise has taken over.
            value = noise[i] * x + noise[length + i] * (1.0 - x);
        }
        const double phase = static_cast<double>(i) / length;
        // The gain goes from 0.45 up to 0.8 in the middle and back to 0.45, so it matches at the
        // joint too.
        out[i] = value * (0.45 + 0.35 * (1.0 - std::cos(2 * kPi * phase)) / 2.0);
    }
    return out;
}

// One wave breaking: a quick swell of brighter noise that dies away.
Samples oceanWave()
{
    std::mt19937 random(2002);
    const size_t length = sampleCount(1.25);
    Samples out = surfNoise(length, 0.18, random);
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        // Rises for 0.15 seconds, then decays; at the end, 1.1 seconds later, about 9 percent is
        // left.
        out[i] *= std::min(1.0, t / 0.15) * std::exp(-2.2 * std::max(0.0, t - 0.15));
    }
    return out;
}

std::vector<uint8_t> waveFile(Samples samples, double peak)
{
    double largest = 0.0;
    for (double sample : samples)
        largest = std::max(largest, std::fabs(sample));
    // A largest value of 2.0 and a peak of 0.5 give a gain of 0.25. Silent or empty input gets 0,
    // which avoids a division by zero.
    const double gain = largest > 0.0 ? peak / largest : 0.0;

    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    // The header takes 44 bytes and the writers below fill the file strictly in order through at,
    // so adding a field means changing this size as well.
    std::vector<uint8_t> file(44 + static_cast<size_t>(dataBytes));
    size_t at = 0;
    auto text = [&](const char* s) { std::memcpy(&file[at], s, 4); at += 4; };
    // Writes the low byte first, as WAV requires, whatever the byte order of the machine.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) file[at++] = static_cast<uint8_t>(v >> (8 * i)); };
    auto u16 = [&](uint16_t v) { file[at++] = static_cast<uint8_t>(v); file[at++] = static_cast<uint8_t>(v >> 8); };
    text("RIFF");
    // The RIFF size leaves out the first 8 bytes, the tag and this field: 44 - 8 = 36.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kSoundRate);
    // Bytes per second, then bytes per sample frame and bits per sample; all three follow from one
    // channel of 16 bits and must change together.
    u32(kSoundRate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (double sample : samples)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(sample * gain, -1.0, 1.0) * 32767))));
    return file;
}

// Equal-tempered note frequencies.
constexpr double C4 = 261.63, E4 = 329.63, G4 = 392.00, C5 = 523.25, E5 = 659.25, G5 = 783.99,
                 A5 = 880.00, C6 = 1046.50, E6 = 1318.51, G6 = 1567.98;

} // namespace

// Returns an empty vector for an unknown name.
std::vector<uint8_t> synthesiseCue(const std::string& name)
{
    // Created anew on each call and captured by reference in the tap cues. That holds because the
    // chosen cue runs before this function returns.
    std::mt19937 random(487);
    const std::map<std::string, std::function<std::vector<uint8_t>()>> cues = {
        {"ocean0", [] { return waveFile(oceanLoop(), 0.45); }},
        {"ocean1", [] { return waveFile(oceanWave(), 0.6); }},
        {"mouse", [&] { Samples s; addTap(s, 0.0, 1900, 1.0, random); return waveFile(s, 0.5); }},
        {"auto", [] {
             // Each note starts before the previous one has ended or just as it does; the last
             // begins at 0.12 and lasts 0.20, so the cue is 0.32 seconds long.
             Samples s;
             addNote(s, 0.00, C6, 0.12, 1.0, 18);
             addNote(s, 0.06, E6, 0.12, 1.0, 18);
             addNote(s, 0.12, G6, 0.20, 1.0, 14);
             return waveFile(s, 0.45);
         }},
        {"name", [] {
             Samples s;
             addNote(s, 0.00, C5, 0.30, 1.0, 7);
             addNote(s, 0.12, E5, 0.30, 1.0, 7);
             addNote(s, 0.24, G5, 0.45, 1.0, 5);
             return waveFile(s, 0.5);
         }},
        {"ok", [] {
             Samples s;
             addNote(s, 0.00, G5, 0.20, 1.0, 10);
             addNote(s, 0.10, C6, 0.35, 1.0, 7);
             return waveFile(s, 0.5);
         }},
        {"cont", [] {
             Samples s;
             // All four notes start together as a chord, with a slow decay and weak upper partials
             // for a soft sound.
             for (double f : {C4, E4, G4, C5})
                 addNote(s, 0.0, f, 0.8, 0.5, 2.5, 0.2);
             return waveFile(s, 0.45);
         }},
        {"load", [] { Samples s; addGlide(s, 0.0, 380, 950, 0.30, 1.0); return waveFile(s, 0.45); }},
        {"exit", [] {
             Samples s;
             addNote(s, 0.00, G5, 0.30, 1.0, 6);
             addNote(s, 0.15, E5, 0.30, 1.0, 6);
             addNote(s, 0.30, C5, 0.30, 1.0, 6);
             addNote(s, 0.45, G4, 0.60, 1.0, 4);
             return waveFile(s, 0.5);
         }},
        {"config", [&] {
             Samples s;
             // Both taps draw from the same generator in turn, so their noise differs.
             addTap(s, 0.00, 1200, 1.0, random);
             addTap(s, 0.09, 1600, 1.0, random);
             return waveFile(s, 0.45);
         }},
        {"tagain", [] {
             Samples s;
             addNote(s, 0.00, E4, 0.11, 1.0, 12, 0.5);
             addNote(s, 0.14, E4, 0.14, 1.0, 12, 0.5);
             return waveFile(s, 0.5);
         }},
        {"join", [] { Samples s; addNote(s, 0.0, A5 * 3, 0.30, 1.0, 9, 0.6); return waveFile(s, 0.4); }},
        {"manual", [&] { Samples s; addTap(s, 0.0, 780, 1.0, random); return waveFile(s, 0.5); }},
        {"put", [] { Samples s; addGlide(s, 0.0, 950, 280, 0.12, 1.0); return waveFile(s, 0.45); }},
    };
    const auto cue = cues.find(name);
    return cue == cues.end() ? std::vector<uint8_t>() : cue->second();
}
