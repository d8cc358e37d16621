#pragma once
// How many sets velmora-cli batch stitches at once.

#include <cstdint>

// What --jobs asks for, within the cores this process may run on and the
// memory room for sets of bytesPerSet each (0: not known); at least one.
int batchJobLimit(int requested, int cores, uint64_t memoryRoom, uint64_t bytesPerSet);

// Memory a set of `shots` width x height pictures takes while it is
// stitched: the engine's buffers and the decoded pictures.
uint64_t setStitchBytes(int32_t width, int32_t height, int shots);
