#pragma once
// The values of a settings record as their uses take them. A record read from
// a file is kept as it stands (its bytes go back to the file unchanged); each
// value is made safe where it is used: a real that is not finite, or an
// integer outside what its use allows, gives the field's default.
// Fields used only as switches (compared with 1 or 2) take any value as it is.

#include <cstdint>

#include "common/settings_record.h"

// Part and frame offsets move a picture by at most this many pixels, more than
// any picture or panorama is wide.
constexpr int32_t kOffsetSettingLimit = 1 << 16;
// Indices whose JPEG quality 60 + 5 x index lies in the encoder's 50 to 100.
constexpr int32_t kLowestQualityIndex = -2;
constexpr int32_t kHighestQualityIndex = 8;

int32_t usablePart3Offset(const SettingsRecord& record);
int32_t usablePart2Offset(const SettingsRecord& record);
float usableStoredRotation(const SettingsRecord& record);
float usableStoredHorizontalDistance(const SettingsRecord& record);
float usableStoredVerticalDistance(const SettingsRecord& record);
// 0 to 3, a position in the seam size list.
int32_t usableSeamIndex(const SettingsRecord& record);
int32_t usableJpegQualityIndex(const SettingsRecord& record);
int32_t usableSavedOffsetX(const SettingsRecord& record);
int32_t usableSavedOffsetY(const SettingsRecord& record);
float usableSavedFocus(const SettingsRecord& record);
