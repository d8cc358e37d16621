#pragma once
// Writes a whole file so that a failure never leaves a half-written file in
// place of an existing one: the bytes go to a temporary file beside the target,
// which is then renamed over it.

#include <cstddef>
#include <cstdint>
#include <string>

// Returns true when the file now holds exactly the given bytes; on failure
// errno tells why.
bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size);
