/*
 * Sizes batch work: one function estimates a set's memory, the other divides the memory room by
 * such a figure.
 */
#include "tools/velmora_cli/batch_jobs.h"

#include <algorithm>

#include "engine/set_limits.h"

int batchJobLimit(int requested, int cores, uint64_t memoryRoom, uint64_t bytesPerSet)
{
    uint64_t limit = uint64_t(std::max(1, std::min(requested, cores)));
    if (bytesPerSet > 0)
        limit = std::min(limit, std::max<uint64_t>(1, memoryRoom / bytesPerSet));
    return int(limit);
}

uint64_t setStitchBytes(int32_t width, int32_t height, int shots)
{
    // Widened before multiplying, since the product can pass 32 bits; negative sizes count as 0.
    const uint64_t pictures =
        uint64_t(std::max(shots, 0)) * uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 4;
    return panoramaBufferBytes(height) + pictures;
}
