#pragma once
// Saving the assembled panorama; the name's ending chooses the format.

#include <string>

struct SettingsRecord;
struct Stitcher;

// JPEG at the quality the settings give (60 + 5 x jpegQualityIndex), or the
// given quality, marked as a 360-degree panorama for viewers that know it,
// with the camera data and colour profile of the set's first picture.
// True when the file was written; false otherwise (an existing file of that
// name is then kept), with the reason when one is asked for.
bool savePanoramaJpeg(Stitcher& stitcher, const std::string& fileName, std::string* reason = nullptr);
bool savePanoramaJpeg(Stitcher& stitcher, const std::string& fileName, int quality, std::string* reason = nullptr);
// Whether anything reads the part buffers after the save. The encoder works
// its coefficients in buffers nothing reads again instead of fresh pages:
// always the fisheye frame, which every load cuts anew, and the part buffers
// of a stitch that ends with its save.
enum class PartsAfterSave { read, notRead };
bool savePanoramaJpeg(Stitcher& stitcher, const std::string& fileName, int quality, std::string* reason,
                      PartsAfterSave parts);

// The JPEG quality the settings ask for.
int settingsJpegQuality(const SettingsRecord& settings);

// Saves the panorama as BMP; true when the file was written, false otherwise
// (with the reason when one is asked for).
bool savePanoramaBmp(Stitcher& stitcher, const std::string& fileName, std::string* reason = nullptr);

// The format a save name asks for: its last four characters in lower case.
enum class PanoramaFormat { none, jpeg, bmp };
PanoramaFormat panoramaFormatOf(const std::string& fileName);
