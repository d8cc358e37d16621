/*
 * Works out the square frame's offsets and the focus to start from. lockFrameOnCircle replaces the
 * offsets that startPositioning loads, so it has to run second.
 */
#include "acquisition/fisheye_positioning.h"

#include "common/rounding.h"
#include "common/settings_record.h"
#include "common/settings_values.h"

void startPositioning(SettingsRecord& settings, FisheyePositioning& positioning)
{
    positioning.frameOffsetX = usableSavedOffsetX(settings);
    positioning.frameOffsetY = usableSavedOffsetY(settings);
    positioning.workingFocus = usableSavedFocus(settings);
    if (settings.autoLock == 1) {
        positioning.workingFocus = positioning.detectedFocus;
        settings.savedFocus = positioning.workingFocus;
    }
}

float positioningDisplayScale(const SettingsRecord& settings, const FisheyePositioning& positioning)
{
    const PixelBuffer& shown = positioning.shownPicture;
    const double side = settings.orientation == 1 ? shown.width : shown.height;
    return static_cast<float>(side / 480);
}

void lockFrameOnCircle(const SettingsRecord& settings, FisheyePositioning& positioning)
{
    const double scale = positioningDisplayScale(settings, positioning);
    // Without a shown picture the scale is 0 and the divisions below would have no usable result.
    if (!(scale > 0))
        return;
    const double shownHeight = positioning.shownPicture.height;
    // 240 is the middle of the 480-pixel side. With a landscape height of 2400 the scale is 5, so
    // centre column 1800 gives 1800 / 5 - 240 = 120, an offset of 600.
    const int32_t dx = roundHalfEven(positioning.circleCentreX / scale - 240);
    const int32_t dy = roundHalfEven((shownHeight - positioning.circleCentreY) / scale - 240);
    positioning.frameOffsetX = roundHalfEven(scale * dx);
    positioning.frameOffsetY = roundHalfEven(scale * dy);
}
