#pragma once
// Saving the assembled panorama; the name's ending chooses the format.

#include <string>

// JPEG at the quality the settings give (60 + 5 x jpegQualityIndex), or the
// given quality, marked as a 360-degree panorama for viewers that know it.
// Returns 0 when the file was written, non-zero otherwise (an existing file of
// that name is then kept), with the reason when one is asked for.
int savePanoramaJpeg(const std::string& fileName, std::string* reason = nullptr);
int savePanoramaJpeg(const std::string& fileName, int quality, std::string* reason = nullptr);

// The JPEG quality the settings ask for.
int settingsJpegQuality();

// Saves the panorama as BMP; returns 1 on success, 0 on failure (with the
// reason when one is asked for).
int savePanoramaBmp(const std::string& fileName, std::string* reason = nullptr);

// The format a save name asks for: its last four characters in lower case.
enum class PanoramaFormat { none, jpeg, bmp };
PanoramaFormat panoramaFormatOf(const std::string& fileName);
