/*
 * Checks one settings field per call, integers by range and reals for finiteness, and replaces a
 * rejected value with the same field of a default-built record instead of clamping it to the
 * nearest limit.
 */
#include "common/settings_values.h"

#include <cmath>

namespace {

// Its fields are returned unchecked, so the record's own initial values must lie within the limits
// used below.
const SettingsRecord kDefaults;
constexpr int32_t kSeamSizeCount = 4;

int32_t within(int32_t value, int32_t lowest, int32_t highest, int32_t fallback)
{
    return value >= lowest && value <= highest ? value : fallback;
}

// Zero and negative reals pass, so a caller that divides by one must test it first.
float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Both ends count: 65536 and -65536 pass, 65537 gives the fallback.
int32_t offsetOr(int32_t value, int32_t fallback)
{
    return within(value, -kOffsetSettingLimit, kOffsetSettingLimit, fallback);
}

} // namespace

int32_t usablePart3Offset(const SettingsRecord& r) { return offsetOr(r.part3Offset, kDefaults.part3Offset); }
int32_t usablePart2Offset(const SettingsRecord& r) { return offsetOr(r.part2Offset, kDefaults.part2Offset); }
float usableStoredRotation(const SettingsRecord& r) { return finiteOr(r.storedRotation, kDefaults.storedRotation); }

float usableStoredHorizontalDistance(const SettingsRecord& r)
{
    return finiteOr(r.storedHorizontalDistance, kDefaults.storedHorizontalDistance);
}

float usableStoredVerticalDistance(const SettingsRecord& r)
{
    return finiteOr(r.storedVerticalDistance, kDefaults.storedVerticalDistance);
}

int32_t usableSeamIndex(const SettingsRecord& r)
{
    // 3 is the last index accepted; 4 or -1 gives the default.
    return within(r.seamIndex, 0, kSeamSizeCount - 1, kDefaults.seamIndex);
}

int32_t usableJpegQualityIndex(const SettingsRecord& r)
{
    return within(r.jpegQualityIndex, kLowestQualityIndex, kHighestQualityIndex, kDefaults.jpegQualityIndex);
}

int32_t usableSavedOffsetX(const SettingsRecord& r) { return offsetOr(r.savedOffsetX, kDefaults.savedOffsetX); }
int32_t usableSavedOffsetY(const SettingsRecord& r) { return offsetOr(r.savedOffsetY, kDefaults.savedOffsetY); }
float usableSavedFocus(const SettingsRecord& r) { return finiteOr(r.savedFocus, kDefaults.savedFocus); }
