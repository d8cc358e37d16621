#pragma once
// The values of the options dialog: its drop-down lists, and the texts of its
// fields read back into the settings record's ranges.

#include <cstdint>
#include <string>
#include <vector>

// Items of the lists, in order: seam sizes (stored as the position), compile
// mode, fisheye mode, viewer size and JPEG quality (stored as position + 1).
const std::vector<std::string>& seamSizeItems();
const std::vector<std::string>& compileModeItems();
const std::vector<std::string>& fisheyeModeItems();
const std::vector<std::string>& viewerSizeItems();
const std::vector<std::string>& jpegQualityItems();

// The number a text starts with; a text that is not a number counts as 0.
double numberOf(const std::string& text);
// A number of a field pulled into [low, high] without a message.
double limitedNumberOf(const std::string& text, double low, double high);
// A part offset: within -100 to 100, rounded halves to even.
int32_t partOffsetOf(const std::string& text);
// The "0.000" format of the distance, rotation and focus fields.
std::string threeDecimals(double value);
