#pragma once
// Saving the assembled panorama; the name's ending chooses the format.

#include <string>

// JPEG at the quality the settings give (60 + 5 x jpegQualityIndex), or the
// given quality, marked as a 360-degree panorama for viewers that know it.
// Returns 0 when the file was written, non-zero otherwise (errno tells why,
// and an existing file of that name is kept).
int savePanoramaJpeg(const std::string& fileName);
int savePanoramaJpeg(const std::string& fileName, int quality);

// The JPEG quality the settings ask for.
int settingsJpegQuality();

// Saves the panorama as BMP; returns 1 on success, 0 on failure (errno tells why).
int savePanoramaBmp(const std::string& fileName);

// The format a save name asks for: its last four characters in lower case.
enum class PanoramaFormat { none, jpeg, bmp };
PanoramaFormat panoramaFormatOf(const std::string& fileName);
