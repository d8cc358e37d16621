#include "engine/projection.h"

#include "engine/panorama_project.h"

void updateProjection()
{
    project.pixelsPerRadian = static_cast<float>(project.panoramaWidth / project.angleSpan);
    project.radiansPerPixel = 1.0f / project.pixelsPerRadian;
    project.fisheyeScaleY = project.pixelsPerRadian / project.verticalDistance;
    project.fisheyeScaleX = project.pixelsPerRadian / project.horizontalDistance;
}

float loadScaleFor(float focus)
{
    const double f = focus;
    return static_cast<float>(f < 1.0 ? f - f / 20 : f - f / 30);
}
