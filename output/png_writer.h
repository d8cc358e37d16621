#pragma once
// PNG files of 32-bit pixels as 8-bit RGB, each row filtered as libpng
// would and the whole deflated with zlib: viewer frames and the like.

#include <cstdint>
#include <string>

// Writes width x height pixels (bottom row first, blue in the lowest byte).
// Returns whether the file was written (with the system's reason of a failure
// when one is asked for); an existing file is then left as it was.
bool writePngFile(const std::string& fileName, const uint32_t* pixels, int32_t width, int32_t height,
                  std::string* reason = nullptr);
