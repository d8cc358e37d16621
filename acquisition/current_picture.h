#pragma once
// The readers of a stitcher's decoded-picture slot (its currentPicture) and
// of the set's pictures decoded ahead of it (its setPictures). Every
// successful read replaces the whole slot; a failed one leaves it as it was.
// Each reader gives the reason of a failure when one is asked for.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"

// Decodes a complete picture file into currentPicture, bottom row first.
// Returns whether it did; no caller of the stitcher needs the answer.
bool decodePicture(PixelBuffer& currentPicture, const std::vector<uint8_t>& bytes, std::string* reason = nullptr);

// TIFF files: whether currentPicture was set up (false when the file was refused).
bool readTiffPicture(PixelBuffer& currentPicture, const std::string& path, std::string* reason = nullptr);

// Chooses the reader by the trimmed name: ".tif" (any case) goes to the TIFF
// reader, everything else to the JPEG decoder. Returns whether currentPicture
// (the slot or any picture of the caller's) now holds the file's picture,
// bottom row first; it is untouched when the file cannot be read.
bool loadPictureFile(PixelBuffer& currentPicture, const std::string& path, std::string* reason = nullptr);

// The three JPEG pictures of a set, decoded side by side on the worker
// threads before the detection reads them. Each is then handed to
// currentPicture once, by loadSetPicture, instead of being decoded again.
struct SetPicture {
    std::string path; // trimmed; empty for an entry that holds nothing
    bool decoded = false;
    std::string reason; // why it did not decode
    PixelBuffer picture;
};
using SetPictures = std::array<SetPicture, 3>;

// Decodes the three files into setPictures when none of them is a TIFF (whose
// reader writes the slot itself) and the pictures their headers declare fit
// in memoryForPictures together; returns whether it did. Earlier entries are
// dropped.
bool decodeSetPictures(SetPictures& setPictures, const std::array<std::string, 3>& paths,
                       uint64_t memoryForPictures);

// The size of the picture a file's header declares (JPEG or TIFF, chosen as
// loadPictureFile does), without decoding it; false when it cannot be read.
bool readDeclaredSize(const std::string& path, int32_t& width, int32_t& height);

// The first entry of setPictures for the trimmed path, when there is one:
// currentPicture takes its picture when it decoded and stays as it is when it
// did not, and the entry is dropped. Any other path goes to loadPictureFile.
bool loadSetPicture(SetPictures& setPictures, PixelBuffer& currentPicture, const std::string& path,
                    std::string* reason = nullptr);

void releaseSetPictures(SetPictures& setPictures);
