#pragma once
// The stitcher's decoded-picture slot and its readers. Every successful read
// replaces the whole slot; a failed one leaves it as it was. Each reader gives
// the reason of a failure when one is asked for.

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"

extern PixelBuffer currentPicture;

// Decodes a complete picture file into currentPicture, bottom row first.
// Returns whether it did; no caller of the stitcher needs the answer.
bool decodePicture(const std::vector<uint8_t>& bytes, std::string* reason = nullptr);

// TIFF files: 1 when currentPicture was set up, 0 when the file was refused.
int readTiffPicture(const std::string& path, std::string* reason = nullptr);

// Chooses the reader by the trimmed name: ".tif" (any case) goes to the TIFF
// reader, everything else to the JPEG decoder. Returns whether currentPicture
// now holds the file's picture.
bool loadPictureFile(const std::string& path, std::string* reason = nullptr);
