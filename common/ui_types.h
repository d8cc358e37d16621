#pragma once
// Small value types that the engine and the windows exchange.

enum class SoundMode { asynchronous, synchronous, looped };
