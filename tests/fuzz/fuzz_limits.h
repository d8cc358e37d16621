#pragma once
// Limits that keep each fuzzed input small enough to run thousands a second.

#include <cstdint>

// Pictures up to 1 M pixels are decoded: a mutated size field then costs
// little before the data is found wanting.
constexpr uint64_t kFuzzMaxPicturePixels = uint64_t(1) << 20;
// The memory a fuzzed set may have for its panorama.
constexpr uint64_t kFuzzSetMemory = uint64_t(8) << 20;
