#pragma once
// The sound player: WAV files from memory on an SDL2 audio device, one sound at
// a time (a new sound cuts off the one playing). Asynchronous, synchronous or
// looped. Without an audio device every call is silent and returns at once.

#include <QByteArray>

#include "common/ui_types.h"

void playWave(const QByteArray& wave, SoundMode mode);
void stopWave();
bool wavePlaying();
// Closes the device; the next sound opens it again.
void closeSoundPlayer();
