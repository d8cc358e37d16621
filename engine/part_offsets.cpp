/*
 * Turns the places of parts 2 and 3 back into offsets, reversing resetPanoramaState: with N =
 * 1000, part 3 at 170 stores 3.
 */
#include "engine/part_offsets.h"

#include "common/rounding.h"
#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"

void storePartOffsetsInSettings(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const double n = project.partWidth;
    stitcher.settings.part3Offset = roundHalfEven(project.part3X - n / 6);
    stitcher.settings.part2Offset = roundHalfEven(project.part2X - (n - n / 6));
}
