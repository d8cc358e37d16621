/*
 * Derives the scales between angles and pixels, each from the one before, so the order of the
 * assignments matters.
 */
#include "engine/projection.h"


#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

void updateProjection(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    // A width of 2000 over a span of 1.0 gives 2000 pixels per radian.
    project.pixelsPerRadian = static_cast<float>(project.panoramaWidth / project.angleSpan);
    project.radiansPerPixel = 1.0f / project.pixelsPerRadian;
    project.fisheyeScaleY = project.pixelsPerRadian / project.verticalDistance;
    project.fisheyeScaleX = project.pixelsPerRadian / project.horizontalDistance;
}

float loadScaleFor(float focus)
{
    const double f = focus;
    // A focus of 0.9 gives 0.855 and 1.2 gives 1.16.
    return static_cast<float>(f < 1.0 ? f - f / 20 : f - f / 30);
}

void reportDistances(Stitcher& stitcher)
{
    const PanoramaProject& project = stitcher.project;
    callHook(stitcher.uiHooks.distancesChanged, project.horizontalDistance, project.verticalDistance);
}
