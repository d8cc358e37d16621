#pragma once
// The program's sound cues, synthesised: short, distinct tones and the surf of
// the splash screen, as 16-bit mono PCM WAV files.

#include <cstdint>
#include <string>
#include <vector>

constexpr int kSoundRate = 22050;

// The WAV file of the cue with that name ("mouse", "ocean0", ...); empty for an unknown name.
std::vector<uint8_t> synthesiseCue(const std::string& name);
