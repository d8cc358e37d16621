#pragma once
// Writes a whole file so that a failure never leaves a half-written file in
// place of an existing one: the bytes go to a temporary file beside the target,
// named "TARGET.unfinished-PID-XXXXXX" after the target and the writing
// process (the target's name cut short where the whole would be too long),
// which is then renamed over it. A save that was killed leaves such a file;
// the next save to the same target removes those whose process is gone.
// A target that is a symbolic link is written through it to the file it
// names; a file written over keeps its mode and owner.

#include <cstddef>
#include <cstdint>
#include <string>

// Returns true when the file now holds exactly the given bytes; otherwise
// false with the system's reason when one is asked for.
bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size, std::string* reason = nullptr);

// Why writeFileAtomically(path) would fail before writing a byte (the target
// is a folder, its folder is missing or does not take new files), or "".
std::string atomicWriteRefusal(const std::string& path);

// The temporary file name's part after the target's name.
constexpr const char* kUnfinishedMarker = ".unfinished-";
